#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

#include "gui/ScopedStandIn.h"

class QCheckBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The program's modal message box: a message with OK (kind 0), a message
// without buttons (1), an input line with OK and Cancel (2), a Yes/No
// question (10), a Yes/No question with the check box "Do not check while
// editing current document." (11) and a Yes/No/Cancel question (12). Escape
// and the window's close button answer Cancel or No.
//
// Callers use the static show functions (or the short forms in Util); they
// may be called from any thread: the box is shown on the GUI thread and the
// calling thread waits for the answer. A test can install a responder that
// answers instead of a box.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MESSAGE_OPTION = 0;
    static constexpr int NO_BUTTON_OPTION = 1;
    static constexpr int INPUT_OPTION = 2;
    static constexpr int YES_NO_OPTION = 10;
    static constexpr int ASK_WARNING_OPTION = 11;
    static constexpr int YES_NO_CANCEL_OPTION = 12;
    static constexpr int WARNING_BIT = 0xF000;

    static const char *const CHECK_TEXT; // "Do not check while editing current document."

    MessageDialog(QWidget *owner, const QString &message, const QString &title, int kind);
    MessageDialog(QWidget *owner, const QString &message, int kind); // titled "Warning!"
    ~MessageDialog() override;

    // The input line's text when the box has one and it is not empty; else null.
    virtual QString getInput() const;
    // 0 after "Yes", 1 after "No", 2 after "Cancel" (0 until answered).
    virtual int yes_no() const;
    // Kind 11: true while the check box is not ticked.
    virtual bool warning() const;
    // Centres the box over the main window (or, without one, the owner's window).
    virtual void setLocation(QWidget *owner);
    // Gives the focus to OK (kind 0), the input line (2), Yes (10, 11, 12) or the box (1).
    virtual void selectInitialValue();

    // What the controls do.
    void ok();
    void cancel();
    void yes();
    void no();
    // Escape and the window's close button: OK for kinds 0 and 1, Cancel for 2
    // and 12, No for 10 and 11.
    void closeBox();

    int messageType() const { return m_messageType; }
    QLineEdit *inputField() const { return m_input; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QCheckBox *checkBox() const { return m_check; }
    QPlainTextEdit *textArea() const { return m_text; }

    // Shows a box of the kind and returns when it is closed.
    static void showMessageDialog(QWidget *owner, const QString &message, const QString &title, int kind);
    // Kind 2: the text typed, or null after Cancel, Escape, closing or an empty line.
    static QString showInputMessageDialog(QWidget *owner, const QString &message, const QString &title);
    // Always kind 10, whatever kind says: 0 Yes, 1 No.
    static int showConfirmDialog(QWidget *owner, const QString &message, const QString &title, int kind);
    // Kind 11: 0 Yes or 1 No, plus WARNING_BIT when the check box is not ticked as the box closes.
    static int showAskWarningMessage(QWidget *owner, const QString &message, const QString &title);
    // Kind 12: 0 Yes, 1 No, 2 Cancel (also Escape and closing).
    static int showYesNoCancelDialog(QWidget *owner, const QString &message, const QString &title);

    // The main window, which owns every box and over which boxes are centred.
    static void setMainFrame(QWidget *frame);
    static QWidget *mainFrame();

    // Layout arithmetic: rows of text for a message (per line: its width / 200 + 1,
    // plus one for the blank line above it), the box's size, and its place
    // centred over a frame.
    static int rowsFor(const QString &message, const QFontMetrics &metrics);
    static QSize boxSize(int kind, int rows, int lineHeight);
    static QPoint centredOver(const QRect &frame, const QSize &box);

    // A stand-in for the user. When set, the static show functions ask it
    // (on the GUI thread) instead of showing a box.
    struct Request
    {
        QPointer<QWidget> owner;
        QString message;
        QString title;
        int kind = 0;
    };
    struct Answer
    {
        QString input;       // what was typed (kind 2); empty counts as none
        int yesNo = 1;       // 0 Yes, 1 No (kinds 10, 11), 2 Cancel (kind 12)
        bool warning = true; // kind 11: the check box is not ticked
    };
    using Responder = std::function<Answer(const Request &)>;
    static void setResponder(Responder standIn);
    static bool hasResponder();
    // Installs a responder for its lifetime.
    using ScopedResponder = ScopedStandIn<MessageDialog>;

public slots:
    void reject() override;

private:
    friend ScopedResponder;
    // Where the responder is kept.
    static Responder &responder();
    void loadComponent(int kind, const QString &message);
    static Answer ask(const Request &request);
    static Answer runBox(const Request &request);

    int m_messageType;
    QLineEdit *m_input = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
    QWidget *m_p = nullptr;
    QCheckBox *m_check = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_icon = nullptr;
    int m_yes_no = 0;
    bool m_warning = false;
};
