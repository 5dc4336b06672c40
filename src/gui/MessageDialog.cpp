/*
 * Builds and runs the program's modal message box. The static show functions wrap their arguments
 * in a Request for ask. ask runs on the GUI thread through GuiThread::call and hands the Request
 * to the installed responder or to runBox. runBox builds a MessageDialog, lets ModalBox::run
 * execute it, and reads the input line, the yes/no answer and the check box off the closed box
 * into an Answer. The buttons, Enter and Escape only record an answer in m_yes_no, m_input or
 * m_warning and hide the box, which ends its exec.
 */
#include "gui/MessageDialog.h"

#include "app/OrvexIcon.h"
#include "base/GuiThread.h"
#include "base/OrvexFont.h"
#include "gui/ModalBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

const char *const MessageDialog::CHECK_TEXT = "Do not check while editing current document.";

namespace {

// A QPointer, so once the main window is destroyed mainFrame returns null and ownerWindow falls
// back to the owner's window.
QPointer<QWidget> &frameRef()
{
    static QPointer<QWidget> frame;
    return frame;
}

} // namespace

// The parent is the main window when one is set, else the owner's window, and may be null.
MessageDialog::MessageDialog(QWidget *owner, const QString &message, const QString &title, int kind)
    : QDialog(ModalBox::ownerWindow(owner)), m_messageType(kind)
{
    setModal(true);
    setWindowTitle(ModalBox::shownTitle(title));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The row count below is taken from the shown (escaped and cut) text, not the raw message.
    loadComponent(kind, ModalBox::shownMessage(message));
    setLocation(owner);
}

MessageDialog::MessageDialog(QWidget *owner, const QString &message, int kind)
    : MessageDialog(owner, message, QStringLiteral("Warning!"), kind)
{
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::loadComponent(int kind, const QString &message)
{
    // One font serves both the metrics and the text area, so the row estimate matches the drawn
    // text.
    const QFont &font = OrvexFont::warningMessageFont;
    const QFontMetrics fm(font);
    const int rows = rowsFor(message, fm);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    // Message panel: the icon at the left, the text (and the input line) beside it.
    auto *messagePanel = new QWidget(this);
    auto *messageLayout = new QVBoxLayout(messagePanel);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(0);
    auto *inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_icon = new QLabel(messagePanel);
    m_icon->setPixmap(OrvexIcon::pixmap(OrvexIcon::warnIcon));
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_icon->setContentsMargins(12, 14, 4, 0);
    inner->addWidget(m_icon, 0, Qt::AlignTop);

    auto *textPanel = new QVBoxLayout;
    textPanel->setContentsMargins(4, 0, 10, 0);
    textPanel->setSpacing(0);
    m_text = new QPlainTextEdit(messagePanel);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(font);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->document()->setDocumentMargin(0);
    QPalette pal = m_text->palette();
    // The read-only editor gets the window's background, so the message reads like a label and not
    // an input field.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    m_text->setPalette(pal);
    // The leading newline is the blank line that rowsFor counts as its first row.
    m_text->setPlainText(QStringLiteral("\n") + message);
    m_text->setMinimumHeight(fm.height() * 2);
    textPanel->addWidget(m_text, 1);

    if (kind == INPUT_OPTION) {
        m_p = new QWidget(messagePanel);
        auto *row = new QHBoxLayout(m_p);
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(0);
        m_input = new QLineEdit(m_p);
        m_input->setFont(font);
        // Enter in the input line closes the box like OK, keeping the typed text.
        connect(m_input, &QLineEdit::returnPressed, this, &MessageDialog::ok);
        row->addWidget(m_input, 1);
        // Leaves room the width of four spaces plus 6 pixels to the right of the input line.
        row->addSpacing(fm.horizontalAdvance(QStringLiteral("    ")) + 6);
        textPanel->addWidget(m_p);
    }
    inner->addLayout(textPanel, 1);
    messageLayout->addLayout(inner, 1);

    if (kind == ASK_WARNING_OPTION) {
        auto *checkPanel = new QHBoxLayout;
        checkPanel->setContentsMargins(12, 4, 0, 5);
        m_check = new QCheckBox(QString::fromLatin1(CHECK_TEXT), messagePanel);
        m_check->setChecked(false);
        // The member defaults to false; kind 11 starts it at true, so an untouched box answers
        // with the warning kept.
        m_warning = true;
        // The answer is the box's state when it closes, however it was ticked.
        connect(m_check, &QCheckBox::toggled, this, [this](bool ticked) { m_warning = !ticked; });
        checkPanel->addWidget(m_check);
        checkPanel->addStretch(1);
        messageLayout->addLayout(checkPanel);
    }
    content->addWidget(messagePanel, 1);

    // Buttons, centred.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    // Kind 1 and unknown kinds get no buttons; only Escape or the close button ends them.
    switch (kind) {
    case MESSAGE_OPTION:
        m_ok = ModalBox::button(QStringLiteral("&OK"), this);
        buttons->addWidget(m_ok);
        break;
    case INPUT_OPTION:
        m_ok = ModalBox::button(QStringLiteral("&OK"), this);
        m_cancel = ModalBox::button(QStringLiteral("&Cancel"), this);
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        break;
    case YES_NO_OPTION:
    case ASK_WARNING_OPTION:
    case YES_NO_CANCEL_OPTION:
        m_yes = ModalBox::button(QStringLiteral("&Yes"), this);
        m_no = ModalBox::button(QStringLiteral("&No"), this);
        buttons->addWidget(m_yes);
        buttons->addWidget(m_no);
        if (kind == YES_NO_CANCEL_OPTION) {
            m_cancel = ModalBox::button(QStringLiteral("&Cancel"), this);
            buttons->addWidget(m_cancel);
        }
        break;
    default: break;
    }
    buttons->addStretch(1);
    // Only the buttons made for this kind exist; the others stay null and are skipped.
    if (m_ok)
        connect(m_ok, &QPushButton::clicked, this, &MessageDialog::ok);
    if (m_cancel)
        connect(m_cancel, &QPushButton::clicked, this, &MessageDialog::cancel);
    if (m_yes)
        connect(m_yes, &QPushButton::clicked, this, &MessageDialog::yes);
    if (m_no)
        connect(m_no, &QPushButton::clicked, this, &MessageDialog::no);
    content->addLayout(buttons);

    // The size of the kind; never smaller than the controls need.
    QSize size = boxSize(kind, rows, fm.height());
    // The layout's minimum wins over the estimate, but the screen bound comes after, so a huge
    // message can still be cut to the available area; setFixedSize stops the user from resizing.
    // Example: kind 0, 3 rows of 15 pixels gives 300 x 120.
    size = size.expandedTo(content->minimumSize());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    setFixedSize(size);
}

int MessageDialog::rowsFor(const QString &message, const QFontMetrics &metrics)
{
    int rows = 1; // the blank line above the message
    const QStringList lines = message.split(u'\n');
    for (const QString &line : lines)
        rows += metrics.horizontalAdvance(line) / 200 + 1;
    return rows;
}

QSize MessageDialog::boxSize(int kind, int rows, int lineHeight)
{
    switch (kind) {
    // Fixed widths per kind; the height is the rows plus room for buttons, the input line or the
    // check box.
    case INPUT_OPTION: return QSize(300, rows * lineHeight + 90);
    case ASK_WARNING_OPTION: return QSize(350, rows * lineHeight + 100);
    default: return QSize(300, rows * lineHeight + 75);
    }
}

QPoint MessageDialog::centredOver(const QRect &frame, const QSize &box)
{
    // Example: frame (0, 0, 1000, 800) and box 300 x 120 give (350, 340).
    return QPoint(frame.x() + frame.width() / 2 - box.width() / 2, frame.y() + frame.height() / 2 - box.height() / 2);
}

void MessageDialog::setLocation(QWidget *owner)
{
    // The main window takes precedence over the owner; a frame that is not visible is passed over
    // for the primary screen's full geometry.
    QWidget *frame = ModalBox::ownerWindow(owner);
    if (frame && frame->isVisible()) {
        move(centredOver(frame->geometry(), size()));
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(centredOver(screen->geometry(), size()));
    }
}

void MessageDialog::selectInitialValue()
{
    // The box itself takes focus first, so kind 1 and unknown kinds keep it there.
    setFocus(Qt::OtherFocusReason);
    switch (m_messageType) {
    case MESSAGE_OPTION:
        if (m_ok)
            m_ok->setFocus(Qt::OtherFocusReason);
        break;
    case INPUT_OPTION:
        if (m_input)
            m_input->setFocus(Qt::OtherFocusReason);
        break;
    case YES_NO_OPTION:
    case ASK_WARNING_OPTION:
    case YES_NO_CANCEL_OPTION:
        if (m_yes)
            m_yes->setFocus(Qt::OtherFocusReason);
        break;
    default: break;
    }
}

QString MessageDialog::getInput() const
{
    // An empty line reads as null, so callers cannot tell it from Cancel.
    if (!m_input || m_input->text().isEmpty())
        return QString();
    return m_input->text();
}

int MessageDialog::yes_no() const
{
    return m_yes_no;
}

bool MessageDialog::warning() const
{
    return m_warning;
}

void MessageDialog::ok()
{
    // Hiding the modal dialog ends exec in runBox; nothing else is recorded.
    hide();
}

void MessageDialog::cancel()
{
    // Clearing the line makes getInput null after Cancel; m_yes_no becomes 2 only for kind 12.
    if (m_input)
        m_input->setText(QString());
    if (m_messageType == YES_NO_CANCEL_OPTION)
        m_yes_no = 2;
    hide();
}

void MessageDialog::yes()
{
    // Hiding ends exec, and runBox then reads 0 through yes_no.
    m_yes_no = 0;
    hide();
}

void MessageDialog::no()
{
    // Hiding ends exec, and runBox then reads 1 through yes_no.
    m_yes_no = 1;
    hide();
}

void MessageDialog::closeBox()
{
    // Maps Escape and closing to the answer that declines for each kind.
    switch (m_messageType) {
    case INPUT_OPTION:
    case YES_NO_CANCEL_OPTION: cancel(); break;
    case YES_NO_OPTION:
    case ASK_WARNING_OPTION: no(); break;
    default: ok(); break;
    }
}

// QDialog's own reject would hide without recording an answer; this records the kind's declining
// answer first.
void MessageDialog::reject()
{
    // Escape and the window's close button.
    closeBox();
}

void MessageDialog::setMainFrame(QWidget *frame)
{
    frameRef() = frame;
}

QWidget *MessageDialog::mainFrame()
{
    return frameRef().data();
}

MessageDialog::Responder &MessageDialog::responder()
{
    // Empty until setResponder gives it a function.
    static Responder responder;
    return responder;
}

void MessageDialog::setResponder(Responder standIn)
{
    // An empty function removes the responder, and boxes are shown again.
    responder() = std::move(standIn);
}

bool MessageDialog::hasResponder()
{
    return bool(responder());
}

MessageDialog::Answer MessageDialog::runBox(const Request &request)
{
    // Without windows to show a box in, it is said where it can be read and
    // answered as if closed; so is a box whose window went away while it was open.
    if (!ModalBox::canShow(request.title, request.message))
        return Answer();
    auto *box = new MessageDialog(request.owner.data(), request.message, request.title, request.kind);
    // The box must outlive closing, so that ModalBox::run can read it and then delete it itself.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->selectInitialValue();
    // If the window went away, the fallback Answer() reads as No, so kind 12 returns 1 rather than
    // Cancel and kind 11 returns 1 | WARNING_BIT.
    return ModalBox::run(box, Answer(), [](const MessageDialog &closed) {
        Answer answer;
        answer.input = closed.getInput();
        answer.yesNo = closed.yes_no();
        answer.warning = closed.warning();
        return answer;
    });
}

MessageDialog::Answer MessageDialog::ask(const Request &request)
{
    Answer answer;
    // The responder is looked up on the GUI thread at each call; the lambda writes the local
    // answer that is returned after the call.
    GuiThread::call([&] { answer = responder() ? responder()(request) : runBox(request); });
    return answer;
}

void MessageDialog::showMessageDialog(QWidget *owner, const QString &message, const QString &title, int kind)
{
    ask(Request{owner, message, title, kind});
}

QString MessageDialog::showInputMessageDialog(QWidget *owner, const QString &message, const QString &title)
{
    const Answer a = ask(Request{owner, message, title, INPUT_OPTION});
    return a.input.isEmpty() ? QString() : a.input;
}

int MessageDialog::showConfirmDialog(QWidget *owner, const QString &message, const QString &title, int)
{
    // Any answer other than Yes counts as No, including the fallback's 1.
    return ask(Request{owner, message, title, YES_NO_OPTION}).yesNo == 0 ? 0 : 1;
}

int MessageDialog::showYesNoCancelDialog(QWidget *owner, const QString &message, const QString &title)
{
    const int answer = ask(Request{owner, message, title, YES_NO_CANCEL_OPTION}).yesNo;
    // Values other than 0 and 1 fold into 2.
    return answer == 0 || answer == 1 ? answer : 2;
}

int MessageDialog::showAskWarningMessage(QWidget *owner, const QString &message, const QString &title)
{
    const Answer a = ask(Request{owner, message, title, ASK_WARNING_OPTION});
    // Yes with the box unticked gives 0 | 0xF000; No with it ticked gives 1; callers test with &
    // WARNING_BIT.
    return (a.yesNo == 0 ? 0 : 1) | (a.warning ? WARNING_BIT : 0);
}
