/*
 * Builds and runs the Document Update box: a question with Yes, No and Cancel that, depending on
 * the request, can turn into a choice between saving the structure tree or the XML text. Every
 * button ends in finish, which stores the answer and closes the box; Cancel, Escape and the close
 * button all answer 2. ask runs on the GUI thread and hands the request to an installed responder
 * instead of the box when there is one. runBox answers 2 at once when no box can be shown.
 */
#include "app/file/DocUpdateDialog.h"

#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/file/FileMenu.h"
#include "base/GuiThread.h"
#include "gui/ModalBox.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

const QString DocUpdateDialog::TITLE = QStringLiteral("Document Update");

namespace {

// Looks the message up by key and falls back to the built-in English text when the lookup returns
// nothing.
QString formText(const char *key, const char *fallback)
{
    const QString text = OrvexResource::getMessage(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

DocUpdateDialog::DocUpdateDialog(QWidget *owner, const Request &request)
    : QDialog(ModalBox::ownerWindow(owner)), m_request(request)
{
    setModal(true);
    setWindowTitle(TITLE);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *content = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(OrvexIcon::pixmap(OrvexIcon::warnIcon));
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    m_message = new QLabel(ModalBox::shownMessage(request.message), this);
    // A file name is no markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(360);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(m_message);

    m_choicePanel = new QWidget(this);
    auto *choices = new QVBoxLayout(m_choicePanel);
    choices->setContentsMargins(12, 8, 0, 0);
    m_tree = new QRadioButton(formText("orvex.text.update.tree", "The structure tree"), m_choicePanel);
    m_text = new QRadioButton(formText("orvex.text.update.text", "The XML text"), m_choicePanel);
    auto *group = new QButtonGroup(m_choicePanel);
    group->addButton(m_tree);
    group->addButton(m_text);
    (request.proposed == FileMenu::TREESAVE ? m_tree : m_text)->setChecked(true);
    choices->addWidget(m_tree);
    choices->addWidget(m_text);
    right->addWidget(m_choicePanel);
    top->addLayout(right, 1);
    content->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_yes = ModalBox::button(QStringLiteral("Yes"), this);
    m_no = ModalBox::button(QStringLiteral("No"), this);
    m_save = ModalBox::button(QStringLiteral("Save"), this);
    m_cancel = ModalBox::button(QStringLiteral("Cancel"), this);
    for (QPushButton *b : {m_yes, m_no, m_save, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    content->addLayout(buttons);

    connect(m_yes, &QPushButton::clicked, this, &DocUpdateDialog::yes);
    connect(m_no, &QPushButton::clicked, this, [this] { finish(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(2); });
    // Save answers with whichever form is checked, so the answer can differ from the proposed one.
    connect(m_save, &QPushButton::clicked, this,
            [this] { finish(m_tree->isChecked() ? FileMenu::TREESAVE : FileMenu::DOCSAVE); });

    // Otherwise the choice panel and Save stay hidden and Yes is the default, until showChoice
    // swaps them.
    if (request.chooseAtOnce) {
        showChoice();
    } else {
        m_choicePanel->hide();
        m_save->hide();
        m_yes->setDefault(true);
        m_yes->setFocus(Qt::OtherFocusReason);
    }
}

DocUpdateDialog::~DocUpdateDialog() = default;

bool DocUpdateDialog::isChoosing() const
{
    // isHidden, unlike isVisible, gives the right answer even before the box itself is shown.
    return !m_choicePanel->isHidden();
}

void DocUpdateDialog::showChoice()
{
    m_yes->hide();
    m_no->hide();
    m_choicePanel->show();
    m_save->show();
    m_save->setDefault(true);
    (m_tree->isChecked() ? m_tree : m_text)->setFocus(Qt::OtherFocusReason);
    // The panel and Save have just appeared, so the box is resized to fit them.
    adjustSize();
}

void DocUpdateDialog::yes()
{
    // When saving one form would drop changes of the other, Yes leads to the choice; otherwise it
    // answers the proposed form at once.
    if (m_request.choice) {
        showChoice();
        return;
    }
    finish(m_request.proposed);
}

void DocUpdateDialog::finish(int answer)
{
    m_answer = answer;
    // Only 2 rejects; "No" (1) and both save forms accept, so the dialog result only separates
    // Cancel from the rest, and answer() says which.
    done(answer == 2 ? QDialog::Rejected : QDialog::Accepted);
}

void DocUpdateDialog::reject()
{
    // Escape and the window's close button.
    m_answer = 2;
    QDialog::reject();
}

DocUpdateDialog::Responder &DocUpdateDialog::responder()
{
    // One responder for the whole program, kept in a function-local static and empty until one is
    // installed.
    static Responder responder;
    return responder;
}

int DocUpdateDialog::ask(const Request &request)
{
    // The lambda writes the answer by reference on the GUI thread; an installed responder answers
    // in place of the box.
    int answer = 2;
    GuiThread::call([&] { answer = responder() ? responder()(request) : runBox(request); });
    return answer;
}

int DocUpdateDialog::runBox(const Request &request)
{
    // Without windows to show the box in, it is said where it can be read and
    // answered as if cancelled; so is a box whose window went away while it was open.
    if (!ModalBox::canShow(TITLE, request.message))
        return 2;
    // QPointer::data gives null once the owner window is gone; the lambda reads the answer from
    // the closed box.
    return ModalBox::run(new DocUpdateDialog(request.owner.data(), request), 2,
                         [](const DocUpdateDialog &closed) { return closed.answer(); });
}
