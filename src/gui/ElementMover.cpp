/*
 * Carries out the delete, move up and move down commands on the structure tree's selected node,
 * changing the document element and the tree model together. Both edits first check tree mode, a
 * selected node with a parent, StructureEdit's protection of the root and the XML declaration, and
 * the dialog's lock; any refusal stops them before a change. Afterwards validity is checked again,
 * and select shows the row and refreshes the element list unless selecting has already asked for
 * that.
 */
#include "gui/ElementMover.h"

#include <QTreeView>

#include "app/Orvex.h"
#include "arbolex/om/Element.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/StructureEdit.h"
#include "gui/TOCTree.h"
#include "validate/ValMenu.h"

using arbolex::Element;
using arbolex::ElementRef;

ElementMover::ElementMover(ElementDialog &dialog) : dialog(dialog), orvex(dialog.orvex) {}

void ElementMover::remove()
{
    if (!orvex || !orvex->isTreeMode() || !orvex->tocTree)
        return;
    TOCTree *tree = orvex->tocTree;
    // remove takes the tree's selected node, while move asks the dialog for it.
    const ElementTreeNodeRef node(tree->getSelectedNode());
    if (!node)
        return;
    const ElementRef s(node->getElement());
    Element *parent = s ? s->getParent() : nullptr;
    if (!parent || isProtected(s.get(), true) || dialog.refuseLocked(s.get(), true))
        return;
    // Holds the parent in an ElementRef for the rest of the call, across the removal of its child.
    const ElementRef keepParent(parent);
    // Computed before the removal, while s is still among its siblings.
    const ElementRef next(StructureEdit::nextSelection(s.get()));
    parent->removeChild(s.get());
    tree->getModel()->removeNodeFromParent(node.get());
    // The first remaining child is checked; a parent left empty gets no check.
    if (parent->numElements() > 0 && orvex->valMenu)
        orvex->valMenu->checkValidity(parent->getChild(0));
    select(next.get());
}

void ElementMover::move(bool up)
{
    if (!orvex || !orvex->isTreeMode() || !orvex->tocTree)
        return;
    TOCTree *tree = orvex->tocTree;
    const ElementTreeNodeRef node(dialog.selectedTreeNode());
    ElementTreeNode *parentNode = node ? node->getParent() : nullptr;
    if (!parentNode)
        return;
    const int i = node->row();
    // Row 0 cannot go up and the last row (i + 1 equal to the row count) cannot go down; both
    // leave everything unchanged.
    if (up ? i == 0 : i + 1 >= parentNode->childCount())
        return;
    const ElementRef s(node->getElement());
    if (!s || !s->getParent() || isProtected(s.get(), false) || dialog.refuseLocked(s.get()))
        return;
    Element *over = StructureEdit::stepOver(s.get(), up);
    if (!over)
        return;
    // Nothing may stand before the XML declaration.
    if (up && StructureEdit::isXmlDeclaration(over)) {
        dialog.status(StructureEdit::CANNOT_MOVE_XML);
        return;
    }
    // The row moves one place, and the element moves past over, the sibling the tree shows next to
    // it.
    tree->getModel()->moveNode(node.get(), up ? i - 1 : i + 1);
    StructureEdit::move(s.get(), over, up);
    if (orvex->valMenu)
        orvex->valMenu->checkValidity(s.get());
    select(s.get());
}

bool ElementMover::isProtected(const Element *s, bool removing)
{
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    switch (StructureEdit::protection(s, doc ? doc->getRoot() : nullptr)) {
    case StructureEdit::ROOT:
        dialog.status(removing ? StructureEdit::CANNOT_REMOVE_ROOT : StructureEdit::CANNOT_MOVE_ROOT);
        return true;
    case StructureEdit::XML_DECLARATION:
        dialog.status(removing ? StructureEdit::CANNOT_REMOVE_XML : StructureEdit::CANNOT_MOVE_XML);
        return true;
    default:
        return false;
    }
}

void ElementMover::select(const Element *e)
{
    TOCTree *tree = orvex->tocTree;
    QTreeView *view = tree->getJTree();
    view->viewport()->update();
    // Read before selecting; if selecting changes the count, the list has already been asked to
    // follow and is not refreshed again.
    const quint64 asked = dialog.requestedGeneration();
    const QModelIndex at = tree->parseTreePathToJTreePath(e);
    if (at.isValid()) {
        view->setCurrentIndex(at);
        view->scrollTo(at);
    }
    // The list follows what the selected node now stands beside or holds,
    // unless selecting it has asked for that already.
    if (dialog.requestedGeneration() == asked)
        dialog.showValidElement();
}
