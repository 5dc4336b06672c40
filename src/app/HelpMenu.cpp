/*
 * Backs the Help menu's two commands: each action forwards to showAbout or showHelp on its
 * HelpMenu. The about box is built once, parented to the main frame, and reused. The help page
 * comes from the editor's resource table and is opened through LaunchBrowser.
 */
#include "app/HelpMenu.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "app/LaunchBrowser.h"
#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "app/Util.h"

HelpMenu::AboutAction::AboutAction(HelpMenu *h) : Action(aboutAction, h), helpMenu(h) {}

void HelpMenu::AboutAction::actionPerformed(const QString &)
{
    helpMenu->showAbout();
}

HelpMenu::UsingHelpAction::UsingHelpAction(HelpMenu *h) : Action(usingHelpAction, h), helpMenu(h) {}

void HelpMenu::UsingHelpAction::actionPerformed(const QString &)
{
    helpMenu->showHelp();
}

HelpMenu::AboutBox::AboutBox(QWidget *owner) : QDialog(owner)
{
    setModal(false);
    setWindowTitle(QStringLiteral("About ORVEX!"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel;
    picture->setPixmap(OrvexIcon::getImage(QStringLiteral("images/AboutOrvex!.gif")));
    layout->addWidget(picture, 0, Qt::AlignTop);
    adjustSize();
}

void HelpMenu::AboutBox::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    // Any click, wherever it lands, hides the box; the box stays alive for the next showAbout.
    hide();
}

HelpMenu::HelpMenu(Orvex *o) : QObject(o), orvex(o)
{
    helpActions = {new AboutAction(this), new UsingHelpAction(this)};
}

HelpMenu::~HelpMenu()
{
    // The box's parent is the frame (or none), not this object; the QPointer is null if the frame
    // has already deleted it.
    delete aboutBox.data();
}

void HelpMenu::showAbout()
{
    if (!aboutBox)
        aboutBox = new AboutBox(orvex ? orvex->getFrame() : nullptr);
    Util::centerDialog(aboutBox);
    aboutBox->show();
    aboutBox->raise();
}

QString HelpMenu::helpPage()
{
    const QString page = Editor::getResourceString(helpKey);
    // A missing or blank entry gives DEFAULT_HELP; otherwise the entry is used trimmed.
    return page.trimmed().isEmpty() ? DEFAULT_HELP : page.trimmed();
}

void HelpMenu::showHelp()
{
    if (!LaunchBrowser::launchHelp(helpPage()))
        Util::showMessageBox(orvex, Orvex::BROWSER_FAILED);
}
