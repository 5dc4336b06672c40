/*
 * Carries an attribute edit through from start to finish. It checks the mode, the edit button and
 * the sub-document lock first. It then opens the insert dialog in edit form on a clone of the
 * element, offering the DTD's attribute definitions for its tag. Finally it copies whatever the
 * dialog returns back onto the live element.
 */
#include "gui/AttributeEditing.h"

#include <QAction>
#include <QMainWindow>
#include <QTreeView>

#include "app/Orvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/StructureEdit.h"
#include "gui/TOCTree.h"
#include "validate/SubDocDialog.h"

using arbolex::Element;
using arbolex::ElementRef;

AttributeEditing::AttributeEditing(ElementDialog &dialog) : dialog(dialog), orvex(dialog.orvex) {}

void AttributeEditing::edit()
{
    if (!orvex)
        return;
    Element *e = dialog.selectedTreeElement();
    if (!e) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return;
    }
    edit(e);
}

void AttributeEditing::edit(Element *e)
{
    if (!orvex || !orvex->isTreeMode() || !e)
        return;
    QAction *button = dialog.getToolBarButton(ElementDialog::EDIT);
    if (!button || !button->isEnabled()) {
        dialog.status(StructureEdit::NO_ATTRIBUTES);
        return;
    }
    if (e->getType() != Element::ELEMENT || dialog.refuseLocked(e))
        return;
    // Holds a reference on the element for the whole time the modal dialog runs.
    const ElementRef keep(e);
    XMLDocument *record = orvex->xman->getTop();
    const arbolex::DocumentRef doc = orvex->getDocument();
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    const arbolex::ElementDecl *decl = dtd && e->getTagName() ? dtd->findElementDecl(e->getTagName()) : nullptr;
    // The dialog works on a clone, so cancelling leaves the element untouched; a null result from
    // getElement ends the edit with no change.
    const ElementRef copy = SubDocDialog::cloneElement(e);
    InsertElementDialog ask(orvex->getFrame(), orvex, record->getConstraint(), true, copy.get(),
                            decl ? &decl->getAttDefs() : nullptr);
    ask.setWindowTitle(InsertElementDialog::EDIT_TITLE);
    ElementDialog::runDialog(ask);
    const ElementRef result(ask.getElement());
    if (!result)
        return;
    // Only when copyAttributes reports a change is the top document marked updated in tree mode
    // and the tree repainted.
    if (StructureEdit::copyAttributes(e, result.get())) {
        record->setUpdated(Editor::TREE_MODE, true);
        // The row's look follows its attributes.
        if (orvex->tocTree)
            orvex->tocTree->getJTree()->viewport()->update();
    }
    // The attribute table is reloaded from the element whether or not anything changed.
    orvex->showAttributeTable(e, false);
}
