/*
 * Puts a new node into the document for the Component Manager, working through the dialog it was
 * made for. chooseTarget sets the dialog's editor, fromDocument and mainEditor fields, and each
 * insertion reads them back. insert and insert2 dispatch on the open tab, and insertElement takes
 * the list row or a checked text choice. The node then reaches insertElementAtTree or
 * insertElementAtScreen. Into the tree, a node is added to the parent element and to the tree
 * model at the place treePlace computes, then validated and selected. Into a text view, it is
 * written as tag text at the caret or as tags around the selected text.
 */
#include "gui/ElementInsertion.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/ComponentEnabling.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/TOCTree.h"
#include "gui/TagText.h"
#include "validate/ValMenu.h"

using arbolex::Element;
using arbolex::ElementRef;
using arbolex::Name;

// orvex is taken from the dialog and may be null, so most methods return at once when it is.
ElementInsertion::ElementInsertion(ElementDialog &dialog) : dialog(dialog), orvex(dialog.orvex) {}

// --- The target ---

void ElementInsertion::chooseTarget()
{
    TextCanvas *subDocument = dialog.getSubDocumentEditor();
    // Without an application object the choice is made as in DTD mode.
    const int mode = orvex ? orvex->getEditingMode() : Editor::DTD_MODE;
    // KEEP leaves all three target fields as an earlier choice set them.
    switch (ComponentEnabling::targetChoice(subDocument != nullptr, mode)) {
    case ComponentEnabling::TO_SUB_DOCUMENT:
        dialog.editor = subDocument;
        dialog.fromDocument = true;
        dialog.mainEditor = false;
        break;
    case ComponentEnabling::TO_TREE:
        // A null editor with fromDocument false lets insertElement choose by editing mode, which
        // sends tree-mode insertions into the structure tree.
        dialog.editor = nullptr;
        dialog.fromDocument = false;
        dialog.mainEditor = false;
        break;
    case ComponentEnabling::TO_MAIN_VIEW:
        dialog.editor = orvex->getMyEditor();
        dialog.fromDocument = true;
        dialog.mainEditor = true;
        break;
    case ComponentEnabling::KEEP:
        break;
    }
}

void ElementInsertion::intoTarget(const std::function<void()> &insertion)
{
    // Read before the insertion runs, because the insertion can change dialog.editor (textTarget
    // fills a null one with the main view).
    const bool toSubDocument = dialog.editor && dialog.editor == dialog.getSubDocumentEditor();
    insertion();
    if (toSubDocument)
        focusSubDocument();
}

TextCanvas *ElementInsertion::textTarget()
{
    // The fallback is stored, so focusTarget and makeTagging later work on the same view the text
    // went into.
    if (!dialog.editor)
        dialog.editor = orvex->getMyEditor();
    return dialog.editor;
}

void ElementInsertion::focusTarget()
{
    // The main frame is raised only when the main view is the target; the editor's own window is
    // activated whenever an editor is set.
    if (dialog.mainEditor && orvex && orvex->getFrame()) {
        orvex->getFrame()->raise();
        orvex->getFrame()->activateWindow();
    }
    if (TextCanvas *editor = dialog.editor) {
        editor->window()->activateWindow();
        editor->setFocus();
    }
}

void ElementInsertion::focusSubDocument()
{
    if (TextCanvas *view = dialog.getSubDocumentEditor()) {
        view->window()->activateWindow();
        view->setFocus();
    }
}

// --- What the open tab offers ---

void ElementInsertion::insert()
{
    insertFromOpenTab(true);
}

void ElementInsertion::insert2(TextCanvas *tc, bool main)
{
    // fromDocument is true for this one insertion only, so the node is written into tc as text
    // whatever the mode; no insert dialog is shown.
    dialog.editor = tc;
    dialog.mainEditor = main;
    dialog.fromDocument = true;
    insertFromOpenTab(false);
    dialog.fromDocument = false;
}

void ElementInsertion::insertFromOpenTab(bool withDialog)
{
    // Without a tab pane the element pane is assumed.
    switch (dialog.tpane ? dialog.tpane->currentIndex() : ElementDialog::ElementPane) {
    case ElementDialog::ElementPane:
        insertElement(withDialog);
        break;
    case ElementDialog::EntityPane:
        dialog.insertEntity();
        break;
    case ElementDialog::NotationPane:
        dialog.insertNotation();
        break;
    default:
        break;
    }
}

// --- Elements and text choices ---

void ElementInsertion::insertElement(bool withDialog)
{
    if (!orvex)
        return;
    const int mode = orvex->getEditingMode();
    const ListData *row = dialog.selectedRow();
    int kind = Element::ELEMENT;
    Name *tag = nullptr;
    if (row) {
        tag = row->value;
    } else {
        // -1 means nothing chosen; the loop takes the first checked choice in the order text,
        // CDATA, comment, processing instruction.
        kind = -1;
        for (int k : {int(Element::PCDATA), int(Element::CDATA), int(Element::COMMENT), int(Element::PI)}) {
            if (dialog.textChoice(k) && dialog.textChoice(k)->isChecked()) {
                kind = k;
                break;
            }
        }
        if (kind < 0) {
            orvex->setMessage(QStringLiteral("orvex.msg.el.element.not.selected"));
            return;
        }
        // In tree mode a text choice goes to insertElement(int), and focus moves to the content
        // field where its text is typed next.
        if (mode == Editor::TREE_MODE) {
            insertElement(kind);
            if (orvex->pcdataContent)
                orvex->pcdataContent->setFocus();
            return;
        }
        // In any mode other than tree, document and sub-document, a text choice inserts nothing.
        if (mode != Editor::DOC_MODE && mode != Editor::SUBDOC_MODE)
            return;
    }
    // An inactive row is an element the list shows but does not allow here.
    if (row && !row->active) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.element.not.inserted"));
        return;
    }
    ElementRef node;
    // Only a list row asks through the insert dialog; text choices and insert2 get a bare node
    // from makeNode.
    if (row && withDialog) {
        const arbolex::DocumentRef doc = orvex->getDocument();
        const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
        const arbolex::ElementDecl *decl = dtd ? dtd->findElementDecl(tag) : nullptr;
        const QList<arbolex::AttDef> defs = decl ? decl->getAttDefs() : QList<arbolex::AttDef>();
        InsertElementDialog ask(orvex->getFrame(), orvex, orvex->xman->getTop()->getConstraint(), tag, defs);
        // In document mode the main view becomes the target before the dialog is shown, so a
        // selection there can turn off the text field.
        if (!dialog.editor && mode == Editor::DOC_MODE)
            dialog.editor = orvex->getMyEditor();
        // A selection becomes the element's content: nothing is typed then.
        if (dialog.editor)
            ask.setTextEditable(!dialog.editor->isSelectedText());
        // Tree mode without a sub-document editor keeps the text field editable, overriding the
        // setting above.
        if (mode == Editor::TREE_MODE && !dialog.getSubDocumentEditor())
            ask.setTextEditable(true);
        ask.setWindowTitle(InsertElementDialog::INSERT_TITLE);
        ElementDialog::runDialog(ask);
        node = ask.getElement();
        // A null element means the dialog was cancelled, and nothing is inserted.
        if (!node)
            return;
    }
    if (!node)
        node = makeNode(nullptr, kind, tag, false);
    fillRequiredAttributes(node.get());
    // With fromDocument set, the node always goes into the text target, whatever the mode.
    if (dialog.fromDocument) {
        insertElementAtScreen(node);
        return;
    }
    switch (mode) {
    case Editor::TREE_MODE:
        insertElementAtTree(node);
        break;
    case Editor::DOC_MODE:
    case Editor::SUBDOC_MODE:
        insertElementAtScreen(node);
        break;
    default:
        break;
    }
}

void ElementInsertion::fillRequiredAttributes(Element *e) const
{
    const arbolex::DocumentRef doc = orvex ? orvex->getDocument() : nullptr;
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    const arbolex::ElementDecl *decl = dtd && e && e->getTagName() ? dtd->findElementDecl(e->getTagName()) : nullptr;
    if (!decl)
        return;
    for (const arbolex::AttDef &d : decl->getAttDefs()) {
        // Only a null value is filled; an attribute already set, even to an empty string, is kept.
        if (d.getDefault() == arbolex::AttDef::REQUIRED && e->getAttribute(d.getName()).isNull())
            e->setAttribute(d.getName(), QStringLiteral(" "));
    }
}

void ElementInsertion::insertElement(int kind)
{
    if (!orvex)
        return;
    Name *tag = nullptr;
    // A processing instruction has no tag at this point; its name comes from the target typed
    // below.
    switch (kind) {
    case Element::PCDATA:
        tag = arbolex::Parser::namePCDATA();
        break;
    case Element::CDATA:
        tag = arbolex::Parser::nameCDATA();
        break;
    case Element::COMMENT:
        tag = arbolex::Parser::nameComment();
        break;
    default:
        break;
    }
    // For a text target the node is written as tag text at once, with no tree place needed.
    if (dialog.fromDocument) {
        insertElementAtScreen(makeNode(nullptr, kind, tag, false));
        return;
    }
    TOCTree *tree = orvex->tocTree;
    if (!tree)
        return;
    TreePlace at = treePlace(kind);
    const ElementPlacement::Place &place = at.place;
    if (!place.ok)
        return;
    // Made by the tree's maker before the prompt; a processing instruction's node is made again
    // below under the typed name.
    ElementRef created = makeNode(nullptr, kind, tag, true);
    if (kind == Element::PI) {
        const QString typed = Util::showInputMessageBox(
            orvex, QStringLiteral("Input the application to which the instruction is directed"), QStringLiteral("PI"));
        // Blank input cancels without a message; a name that is not allowed shows the problem's
        // message with the trimmed text.
        if (typed.trimmed().isEmpty())
            return;
        const QString target = ElementPlacement::piTarget(typed);
        if (target.isNull()) {
            Util::showMessageBox(orvex, OrvexResource::getMessage(ElementPlacement::piTargetProblem(typed),
                                                                  typed.trimmed()));
            return;
        }
        // Other work ran while the box was open (a validation may have
        // put up a new tree): the place is found again in the tree as it is.
        at = treePlace(kind);
        if (!place.ok)
            return;
        created = makeNode(nullptr, kind, Name::create(target), true);
    }
    // The node's content, typed next, goes into a CDATA child.
    if (kind == Element::COMMENT || kind == Element::PI || kind == Element::CDATA)
        makeNode(created.get(), Element::CDATA, arbolex::Parser::nameCDATA(), true);
    // The element child goes in first, then the tree row; both indexes were computed before either
    // insertion.
    place.parent->addChild(created.get(), place.elementIndex, nullptr);
    TOCTree::TOCTreeModel *model = tree->getModel();
    const ElementTreeNodeRef row(new ElementTreeNode(orvex, created.get()));
    model->insertNodeInto(row.get(), place.parentNode, place.treeIndex);
    model->reload(row.get());
    if (orvex->valMenu)
        orvex->valMenu->checkValidity(created.get());
    QTreeView *view = tree->getJTree();
    view->viewport()->update();
    const QModelIndex shown = tree->parseTreePathToJTreePath(created.get());
    if (shown.isValid()) {
        view->setCurrentIndex(shown);
        view->scrollTo(shown);
    }
    // The content field is emptied and its tab opened, so the node's text can be typed straight
    // away.
    orvex->setPcdataContent(QString());
    if (orvex->tpResult)
        orvex->tpResult->setCurrentIndex(Editor::PCDATACONTENT);
    if (ContentDialog *results = orvex->getContentDialog())
        results->activateWindow();
    if (orvex->pcdataContent)
        orvex->pcdataContent->setFocus();
}

// --- Into the structure tree ---

ElementInsertion::TreePlace ElementInsertion::treePlace(int kind)
{
    // A default TreePlace has place.ok false, so each early return means refused.
    TreePlace at;
    at.selected = dialog.selectedTreeIndex();
    if (!at.selected.isValid()) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return at;
    }
    at.node = ElementTreeNodeRef(orvex->tocTree->getModel()->nodeFromIndex(at.selected));
    at.place = ElementPlacement::compute(at.node.get(), dialog.validMode, kind);
    if (!at.place.ok) {
        dialog.status(OrvexResource::getMessage(QStringLiteral("orvex.msg.el.not.here")));
        return at;
    }
    // A place whose parent refuseLocked rejects is refused as well.
    if (dialog.refuseLocked(at.place.parent))
        at.place.ok = false;
    return at;
}

void ElementInsertion::insertElementAtTree(const ElementRef &e)
{
    TOCTree *tree = orvex ? orvex->tocTree : nullptr;
    if (!e || !tree)
        return;
    // The place is computed for the new node's own kind, so top-level rules apply to it.
    const TreePlace at = treePlace(e->getType());
    const ElementPlacement::Place &place = at.place;
    if (!place.ok)
        return;
    place.parent->addChild(e.get(), place.elementIndex, nullptr);
    // A child of an ANY parent is marked ANY; when the parent's tag is declared, that
    // declaration's content kind is set instead.
    if (place.parent->isANY())
        e->setANY(arbolex::ContentModel::ANY);
    const arbolex::DocumentRef doc = orvex->getDocument();
    const arbolex::DTD *dtd = doc ? doc->getDTD().get() : nullptr;
    if (const arbolex::ElementDecl *decl =
            dtd && place.parent->getTagName() ? dtd->findElementDecl(place.parent->getTagName()) : nullptr)
        e->setANY(decl->getContent().getContentKind());
    TOCTree::TOCTreeModel *model = tree->getModel();
    QTreeView *view = tree->getJTree();
    const ElementTreeNodeRef row(new ElementTreeNode(orvex, e.get()));
    model->insertNodeInto(row.get(), place.parentNode, place.treeIndex);
    // at.selected is persistent, so it still names the selected row after the new row shifts the
    // rows below it.
    view->expand(at.selected);
    model->reload(row.get());
    // Here validity is checked only under the VC constraint; text-like nodes added through
    // insertElement(int) are checked under any constraint.
    if (orvex->xman->getTop()->getConstraint() == XMLDocument::VC && orvex->valMenu)
        orvex->valMenu->checkValidity(e.get());
    view->viewport()->update();
    // The list follows what the selected node now holds.
    dialog.showValidElement();
}

// --- Into a text view ---

void ElementInsertion::insertElementAtScreen(const ElementRef &e)
{
    if (!e || !orvex)
        return;
    TextCanvas *editor = textTarget();
    if (!editor)
        return;
    // With text selected, the tags wrap it and nothing is written at the caret.
    if (editor->isSelectedText()) {
        makeTagging(e.get());
        focusTarget();
        return;
    }
    const arbolex::DocumentRef doc = orvex->getDocument();
    const QString text = TagText::serialise(e.get(), doc ? doc->getDTD() : nullptr);
    const QPoint p = editor->getCaretPosition();
    // The caret point holds the column in x and the line in y; insertString and caretAfter take
    // the line first.
    editor->insertString(p.y(), p.x(), text);
    const TagText::Position caret = TagText::caretAfter(e.get(), text, {p.y(), p.x()});
    editor->setPos(TextPosition(caret.line, caret.column));
    focusTarget();
}

void ElementInsertion::makeTagging(const Element *e)
{
    if (!dialog.editor || !orvex)
        return;
    const arbolex::DocumentRef doc = orvex->getDocument();
    const TagText::Markers m =
        TagText::markers(e, orvex->xman->getTop()->getConstraint(), doc ? doc->getDTD().get() : nullptr);
    // Uses dialog.editor directly and does nothing when it is null; insertElementAtScreen has
    // filled it through textTarget first.
    dialog.editor->makeTagging(m.start, m.end);
}

void ElementInsertion::makeEntityText(TextCanvas *tc)
{
    if (tc)
        tc->makeTagging(QStringLiteral("&"), QStringLiteral(";"));
}

// --- Nodes ---

ElementRef ElementInsertion::makeNode(Element *parent, int kind, Name *tag, bool second) const
{
    const auto f = dialog.factory();
    // Only an ElementViewFactory has two makers; with any other factory, second is ignored.
    if (auto *views = dynamic_cast<ElementViewFactory *>(f.get()))
        return second ? views->createElement2(parent, kind, tag, QString(), 0, 0)
                      : views->createElement(parent, kind, tag, QString(), 0, 0);
    return f->createElement(parent, kind, tag, QString(), 0, 0);
}
