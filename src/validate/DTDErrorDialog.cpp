/*
 * Builds a fixed-size, non-modal window: a heading and a bevel-bordered list of messages above a
 * right-aligned OK button. setErrorMessage fills the list; OK, Escape (through reject) and the
 * window's close button all end in close().
 */
#include "validate/DTDErrorDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Util.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"

DTDErrorDialog::DTDErrorDialog(QWidget *owner, Editor *editor) : QDialog(owner), orvex(editor)
{
    setWindowTitle(TITLE);
    setModal(false);
    // With this attribute Qt deletes the dialog once it is closed, so no pointer to it, nor to the
    // list or button from getList() and getOkButton(), stays usable after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    auto *messagePanel = new QWidget(this);
    auto *messageLayout = new QVBoxLayout(messagePanel);
    messageLayout->setContentsMargins(5, 5, 5, 5);
    messageLayout->setSpacing(0);
    auto *heading = new QLabel(HEADING, messagePanel);
    heading->setAlignment(Qt::AlignCenter);
    OrvexBorder::bevelBorder.install(heading);
    messageLayout->addWidget(heading);
    listErrorBox = new QListWidget(messagePanel);
    listErrorBox->setFrameShape(QFrame::NoFrame);
    QPalette pal = listErrorBox->palette();
    // Selection colours are set for both the active and the inactive group, so a selected message
    // looks the same whether or not the window has focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, QColor(255, 241, 151));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    listErrorBox->setPalette(pal);
    auto *listPanel = new QWidget(messagePanel);
    OrvexBorder::bevelBorder.install(listPanel);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(OrvexBorder::bevelBorder.insets());
    listLayout->addWidget(listErrorBox);
    messageLayout->addWidget(listPanel, 1);
    content->addWidget(messagePanel, 1);

    auto *buttonRow = new QWidget(this);
    auto *buttons = new QGridLayout(buttonRow);
    buttons->setContentsMargins(3, 0, 3, 3);
    okButton = new QPushButton(QStringLiteral("&OK"), buttonRow);
    okButton->setFont(OrvexFont::smallFont);
    okButton->setFixedSize(88, 21);
    okButton->setDefault(true);
    buttons->addWidget(okButton, 0, 0, Qt::AlignRight);
    // Column 0 takes all spare width and the button is aligned right within it, so the button
    // keeps to the right edge.
    buttons->setColumnStretch(0, 1);
    content->addWidget(buttonRow);
    connect(okButton, &QPushButton::clicked, this, &DTDErrorDialog::closeDialog);

    adjustSize();
    setLocation();
    // Fixed after setLocation has resized to WIDTH x HEIGHT, so the window stays 370 x 230.
    setFixedSize(size());
}

DTDErrorDialog::~DTDErrorDialog() = default;

void DTDErrorDialog::setLocation()
{
    Util::centerDialog(this);
    resize(WIDTH, HEIGHT);
}

void DTDErrorDialog::setErrorMessage(const QStringList &texts)
{
    // Replaces what the list showed rather than appending to it.
    listErrorBox->clear();
    listErrorBox->addItems(texts);
    listErrorBox->updateGeometry();
    listErrorBox->update();
}

void DTDErrorDialog::closeDialog()
{
    // Only hides: a sub-document lock belongs to the Component Manager,
    // which releases it itself.
    close();
}

void DTDErrorDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void DTDErrorDialog::reject()
{
    close();
}
