#pragma once

#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;

// What the program's modal boxes (MessageDialog, DocUpdateDialog) share:
// the window that owns them, their buttons, and running one to its answer.
class ModalBox
{
public:
    // The window that owns a box and over which it stands: the main window,
    // or without one the owner's window.
    static QWidget *ownerWindow(QWidget *owner);
    // A button of the boxes' size; Enter presses it while it has the focus.
    static QPushButton *button(const QString &text, QWidget *parent);
    // False where no window can be shown (no widget application); the box's
    // title and message are then written to standard error instead.
    static bool canShow(const QString &title, const QString &message);

    // Runs box modally. Once it is closed, returns read(*box) and deletes
    // the box; returns fallback when its window went away while it was open.
    template <class Box, class Answer, class Read>
    static Answer run(Box *box, Answer fallback, Read read)
    {
        QPointer<Box> open = box;
        open->exec();
        if (!open)
            return fallback;
        const Answer answer = read(*open);
        delete open.data();
        return answer;
    }
};
