#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

#include "gui/ScopedStandIn.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The box "Document Update": what to do with a document whose structure
// tree and XML text hold changes the file lacks.
//
// Asked before the document is replaced or the program ends, it shows the
// question with "Yes", "No" and "Cancel"; after "Yes" it either saves the
// proposed form at once or, when the tree and the text are not in step and
// saving one would drop changes of the other, offers the choice between them
// with "Save" and "Cancel". Asked by Save, it offers the choice at once.
//
// Answers: FileMenu::TREESAVE or FileMenu::DOCSAVE (save that form), 1
// ("No": do not save) and 2 ("Cancel", also Escape and the window's close
// button). A test can install a responder that answers instead of the box.
class DocUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString TITLE; // "Document Update"

    struct Request
    {
        QPointer<QWidget> owner;
        QString message;
        bool chooseAtOnce = false; // Save: the choice without the question
        bool choice = false;       // after "Yes": the choice instead of saving at once
        int proposed = 0;          // TREESAVE or DOCSAVE: saved after "Yes", chosen first in the choice
    };

    DocUpdateDialog(QWidget *owner, const Request &request);
    ~DocUpdateDialog() override;

    // The answer once the box is closed (2 until then).
    int answer() const { return m_answer; }
    // True while the choice between the two forms is shown.
    bool isChoosing() const;

    QLabel *messageLabel() const { return m_message; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    QRadioButton *treeChoice() const { return m_tree; }
    QRadioButton *textChoice() const { return m_text; }

    // Shows the box modally (on the GUI thread, whichever thread asks) and
    // returns its answer.
    static int ask(const Request &request);

    using Responder = std::function<int(const Request &)>;
    // Installs a responder for its lifetime.
    using ScopedResponder = ScopedStandIn<DocUpdateDialog>;

public slots:
    void reject() override;

private:
    friend ScopedResponder;
    // Where the responder is kept.
    static Responder &responder();
    // Shows the box modally and returns its answer.
    static int runBox(const Request &request);
    void yes();
    void showChoice();
    void finish(int answer);

    Request m_request;
    int m_answer = 2;
    QLabel *m_message = nullptr;
    QWidget *m_choicePanel = nullptr;
    QRadioButton *m_tree = nullptr;
    QRadioButton *m_text = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
