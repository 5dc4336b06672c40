/*
 * Fills the dialog's entity and notation lists, keeps the field under each list showing its
 * selected row, and inserts the selected entity as a reference. When the lists are filled, the
 * selection callback is wired up. Each selection change builds a fresh object over the dialog and
 * routes to setEntityTextField or setNotationValue. insertEntity chooses among three paths.
 * Selected text in the document becomes the reference. With fromDocument set, "&name;" goes in at
 * the caret. Otherwise an entity element goes into both the element tree and the structure tree's
 * model, after a check against the document's constraint outside document mode.
 */
#include "gui/EntityNotationLists.h"

#include <QItemSelection>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/EntityContent.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/ComponentList.h"
#include "gui/ElementDialog.h"
#include "gui/ElementInsertion.h"
#include "gui/ElementTreeNode.h"
#include "gui/ListSorter.h"
#include "gui/StructureEdit.h"
#include "gui/TOCTree.h"

#include <cstdio>

using arbolex::Element;
using arbolex::ElementRef;
using arbolex::Name;

EntityNotationLists::EntityNotationLists(ElementDialog &dialog) : dialog(dialog), orvex(dialog.orvex) {}

// --- The lists ---

void EntityNotationLists::setRows(QListView *list, const QList<ListData> &rows)
{
    if (!list)
        return;
    // The callback captures the dialog and the list, not this, because these objects are
    // temporaries made per call.
    ComponentList::fill(list, rows, &dialog, [d = &dialog, list](const QItemSelection &) {
        EntityNotationLists(*d).selectionChanged(list);
    });
}

const ListData *EntityNotationLists::entryAt(const QListView *list, int row)
{
    // The list's model is a ListSorter, so row counts in the sorted order the user sees.
    return row >= 0 ? static_cast<const ListSorter *>(list->model())->getElementAt(row) : nullptr;
}

const ListData *EntityNotationLists::selectedEntry(const QListView *list, const QString &notSelected)
{
    // With no row selected the answer is null and no message is shown. The message appears only
    // for a selected row that holds no value.
    const int row = ComponentList::selectedRow(list);
    if (row < 0)
        return nullptr;
    const ListData *d = entryAt(list, row);
    if (!d || !d->value) {
        if (orvex)
            orvex->setMessage(notSelected);
        return nullptr;
    }
    return d;
}

void EntityNotationLists::setEntity(const QList<arbolex::Entity *> &table, const arbolex::DTD *dtd)
{
    if (dialog.entityTextField)
        dialog.entityTextField->clear();
    if (!dtd) {
        const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
        // Without a given DTD, the open document's DTD supplies the parameter entities. Without a
        // document either, the static empty list stands in, so entityRows always gets a list.
        dtd = doc ? doc->getDTD().get() : nullptr;
    }
    static const QList<arbolex::Entity *> none;
    setRows(dialog.entityList, StructureEdit::entityRows(table, dtd ? dtd->getParameterEntities() : none));
}

void EntityNotationLists::setNotation(const QList<arbolex::Notation *> &table)
{
    setRows(dialog.notationList, StructureEdit::notationRows(table));
}

void EntityNotationLists::clear()
{
    for (QListView *list : {dialog.entityList, dialog.notationList}) {
        if (list)
            setRows(list, {});
    }
    for (QLineEdit *field : {dialog.entityTextField, dialog.systemText, dialog.publicText}) {
        if (field)
            field->clear();
    }
}

void EntityNotationLists::selectionChanged(QListView *list)
{
    if (list == dialog.entityList) {
        // Selecting an entity drops the dialog's text choices, so only one kind of selection is
        // active at a time.
        if (ComponentList::selectedRow(dialog.entityList) >= 0)
            dialog.unselectTextChoices();
        setEntityTextField();
    } else if (list == dialog.notationList) {
        setNotationValue();
    }
}

// --- The fields under the lists ---

void EntityNotationLists::setEntityTextField()
{
    QLineEdit *field = dialog.entityTextField;
    if (!field)
        return;
    const ListData *d = selectedEntry(dialog.entityList, QStringLiteral("orvex.msg.el.entity.not.selected"));
    if (!d)
        return;
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    const QString name = d->value->getName();
    const QString text = StructureEdit::entityFieldText(doc ? doc->getDTD().get() : nullptr, name);
    // A null text leaves the field as it was.
    if (text.isNull())
        return;
    field->setText(text);
    field->setCursorPosition(0);
    // Only names that are not predefined are printed to standard output, as a line such as "Entity
    // name = foo, value = bar".
    if (StructureEdit::predefinedText(name).isNull()) {
        const QByteArray line = QStringLiteral("Entity name = %1, value = %2\n").arg(name, text).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

void EntityNotationLists::setNotationValue()
{
    const ListData *d = selectedEntry(dialog.notationList, QStringLiteral("orvex.msg.el.notation.not.selected"));
    if (!d)
        return;
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    const arbolex::Notation *n = dtd ? dtd->findNotation(d->value) : nullptr;
    if (!n)
        return;
    // Both fields are set on every call, so a notation without an identifier shows an empty field
    // instead of the previous notation's value.
    dialog.systemText->setText(n->getSystemId().isNull() ? QString() : n->getSystemId());
    dialog.publicText->setText(n->getPublicId().isNull() ? QString() : n->getPublicId());
}

// --- Inserting an entity ---

void EntityNotationLists::insertEntity()
{
    if (!orvex)
        return;
    // With text selected in the document's editor, the selection becomes the reference, and no
    // list row is needed.
    if (dialog.fromDocument && dialog.editor && dialog.editor->isSelectedText()) {
        dialog.makeEntityText(dialog.editor);
        ElementInsertion(dialog).focusTarget();
        return;
    }
    // When no row is selected, selectedRow gives -1, entryAt gives null, and the not-selected
    // message follows.
    const ListData *d = entryAt(dialog.entityList, ComponentList::selectedRow(dialog.entityList));
    if (!d || !d->value) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.entity.not.selected"));
        return;
    }
    Name *name = d->value;
    // A reference typed into text goes to the caret, wherever the tree stands.
    if (dialog.fromDocument) {
        insertEntityAtDocument(name);
        return;
    }
    // The Ref keeps the selected node alive while the tree changes under it.
    const ElementTreeNodeRef node(dialog.selectedTreeNode());
    if (!node || !node->getElement()) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return;
    }
    const StructureEdit::EntityPlace place = StructureEdit::entityPlace(node->getElement());
    if (!place.ok)
        return;
    const int mode = orvex->getEditingMode();
    // Document mode skips this check. Other modes test the parent against the top document's
    // constraint and the DTD before inserting.
    if (mode != Editor::DOC_MODE) {
        const arbolex::DocumentRef doc = orvex->getDocument();
        if (!StructureEdit::entityAllowed(place.parent, orvex->xman->getTop()->getConstraint(),
                                          doc ? doc->getDTD().get() : nullptr)) {
            dialog.status(StructureEdit::CANNOT_INSERT_ENTITY);
            return;
        }
    }
    switch (mode) {
    case Editor::TREE_MODE: {
        // When the place is the node's last child, the index is the node's child count, which
        // loads its children if needed. Otherwise the new row goes right after the node: a node at
        // row 2 gives index 3.
        insertEntityAtTree(place.parent, name, place.lastChild ? node->getChildCount() : node->row() + 1);
        // The selected row is expanded so the new entity row is visible.
        if (const QModelIndex selected = orvex->tocTree->getSelectedIndex(); selected.isValid())
            orvex->tocTree->getJTree()->expand(selected);
        break;
    }
    case Editor::DOC_MODE:
        insertEntityAtDocument(name);
        break;
    default:
        break;
    }
}

bool EntityNotationLists::refuseUnreadable(Name *name)
{
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    // An entity the DTD does not declare, or a missing DTD, lets the insertion go ahead.
    const arbolex::Entity *entity = dtd && name ? dtd->findEntity(name->getName()) : nullptr;
    if (!entity)
        return false;
    const QString problem = arbolex::entityContentProblem(*dtd, *entity);
    if (problem.isNull())
        return false;
    Util::showMessageBox(orvex, OrvexResource::getMessage(OrvexResource::ORVEX,
                                                          QStringLiteral("orvex.msg.el.entity.not.content"),
                                                          name->getName(), problem, QVariant(), QVariant()));
    return true;
}

void EntityNotationLists::insertEntityAtTree(Element *parent, Name *name, int index)
{
    TOCTree *tree = orvex ? orvex->tocTree : nullptr;
    if (!parent || !name || !tree || dialog.refuseLocked(parent) || refuseUnreadable(name))
        return;
    // The Ref keeps the parent element alive until the insertion is done.
    const ElementRef keepParent(parent);
    const QModelIndex at = tree->parseTreePathToJTreePath(parent);
    // A parent that has no row in the tree gets nothing inserted.
    if (!at.isValid())
        return;
    ElementTreeNode *parentNode = tree->getModel()->nodeFromIndex(at);
    // After the selected node, or last when the parent itself is selected.
    const Element *selected = dialog.selectedTreeElement();
    // The element index is counted among all of parent's children, while the tree index counts
    // only shown rows, so the two are worked out apart. A selected sibling at element index 4
    // gives 5; otherwise the entity is appended.
    const int elementIndex = selected && selected != parent && selected->getParent() == parent
                                 ? parent->getIndex(selected) + 1
                                 : parent->numElements();
    const ElementRef e = ElementInsertion(dialog).makeNode(nullptr, Element::ENTITY, name, true);
    // The node carries the entity's text, as parsed ones do.
    const arbolex::DocumentRef doc = orvex->getDocument();
    if (const arbolex::Entity *entity = doc && doc->getDTD() ? doc->getDTD()->findEntity(name->getName()) : nullptr)
        e->setText(entity->getValue());
    // The element goes into the document before its row goes into the model, so the model sees a
    // child that already exists.
    parent->addChild(e.get(), elementIndex, nullptr);
    const ElementTreeNodeRef row(new ElementTreeNode(orvex, e.get()));
    tree->getModel()->insertNodeInto(row.get(), parentNode, index);
    tree->getModel()->reload(row.get());
}

void EntityNotationLists::insertEntityAtDocument(Name *name)
{
    if (!orvex || !name || refuseUnreadable(name))
        return;
    ElementInsertion target(dialog);
    TextCanvas *editor = target.textTarget();
    if (!editor)
        return;
    // For example, the name "copy" gives "&copy;", six characters, so a caret at column 10 ends at
    // column 16 on the same line.
    const QString text = u'&' + name->getName() + u';';
    const QPoint p = editor->getCaretPosition();
    editor->insertString(p.y(), p.x(), text);
    editor->setPos(TextPosition(p.y(), p.x() + int(text.size())));
    target.focusTarget();
}
