/*
 * Builds the six search commands and owns the single search window they show. Each command's
 * actionPerformed asks its page() for a tab index and passes it to showFindDialog. showFindDialog
 * makes the window on first use, brings it to the front and switches to that tab. The window is
 * held through a QPointer, so a window destroyed elsewhere counts as missing and is made again.
 */
#include "find/FindMenu.h"

#include <QMainWindow>
#include <QTabWidget>

#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "find/FindDialog.h"

FindMenu::ShowPageAction::ShowPageAction(const QString &name, FindMenu *m) : Action(name, m), menu(m) {}

void FindMenu::ShowPageAction::actionPerformed(const QString &)
{
    // page() is virtual, so each subclass picks the tab, and Find_Dialog decides at the moment of
    // the call.
    menu->showFindDialog(page());
}

FindMenu::Find_Dialog::Find_Dialog(FindMenu *m) : ShowPageAction(findDialogAction, m) {}

int FindMenu::Find_Dialog::page() const
{
    switch (menu->orvex->getEditingMode()) {
    case Editor::TREE_MODE:
        return FINDELEMENT;
    case Editor::DOC_MODE:
        return FINDSTRING;
    default:
        // The page last shown.
        return menu->findDialog ? menu->findDialog->getTabbedPane()->currentIndex() : FINDELEMENT;
    }
}

FindMenu::Find_Element::Find_Element(FindMenu *m) : ShowPageAction(findElementAction, m) {}
FindMenu::FindMiscElement::FindMiscElement(FindMenu *m) : ShowPageAction(findMiscElementAction, m) {}
FindMenu::FindAttribute::FindAttribute(FindMenu *m) : ShowPageAction(findAttributeAction, m) {}
FindMenu::Find_String::Find_String(FindMenu *m) : ShowPageAction(findStringAction, m) {}
FindMenu::Replace_String::Replace_String(FindMenu *m) : ShowPageAction(ReplaceAction, m) {}

FindMenu::FindMenu(Orvex *o) : QObject(o), orvex(o)
{
    findActions = {new Find_Dialog(this),    new Find_Element(this), new FindMiscElement(this),
                   new FindAttribute(this),  new Find_String(this),  new Replace_String(this)};
}

FindMenu::~FindMenu()
{
    // When the window is already gone the QPointer is null, and deleting null does nothing.
    delete findDialog.data();
}

FindDialog *FindMenu::createFindDialog()
{
    if (!findDialog) {
        QWidget *frame = orvex->getFrame();
        // Without a main frame, the Orvex object itself becomes the window's parent.
        findDialog = new FindDialog(frame ? frame : static_cast<QWidget *>(orvex), orvex);
        const QPixmap icon = OrvexIcon::getImage(DIALOG_ICON);
        if (!icon.isNull())
            findDialog->setWindowIcon(icon);
    }
    return findDialog;
}

void FindMenu::showFindDialog(int page)
{
    FindDialog *dialog = createFindDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->showTab(page);
}
