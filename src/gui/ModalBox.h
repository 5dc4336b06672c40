#pragma once

#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;

// What the program's modal boxes (MessageDialog, DocUpdateDialog) share:
// the window that owns them, what they show of their text, their buttons,
// and running one to its answer. A box's message and title are the
// program's own text with parts from outside (names, values, reasons) in
// them: a box shows control and direction characters as escapes, so that
// no such part can turn the words around it backwards or pass for a line of
// its own, and cuts what grows without bound.
class ModalBox
{
public:
    // The window that owns a box and over which it stands: the main window,
    // or without one the owner's window.
    static QWidget *ownerWindow(QWidget *owner);
    // A button of the boxes' size; Enter presses it while it has the focus.
    static QPushButton *button(const QString &text, QWidget *parent);
    // What a box shows of its message: the message as shownLines shows it
    // (escaped and cut line by line, the program's own line breaks kept).
    static QString shownMessage(const QString &message);
    // What a box shows of its title: a single line, as shownMessage shows it.
    static QString shownTitle(const QString &title);
    // False where no window can be shown (no widget application); the box's
    // title and message are then written to standard error instead, as a
    // box would show them.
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
