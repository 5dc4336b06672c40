// The structure tree: node labels and the leaf rule by node kind, lazy rows,
// the model under the element commands' edits, path lookup, building and
// clearing the tree, selection, the expansion history with its collapse walk
// and the size rule, clicks, and the hand-off from worker threads.

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <thread>

#include "app/LoadedOrvex.h"
#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/MenuAndButton.h"
#include "app/OrvexResource.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "base/OrvexFont.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/MessageDialog.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"
#include "gui/TOCTreeCellRenderer.h"
#include "editor/TextCanvas.h"
#include "support/DocBookGenerator.h"
#include "support/Screenshot.h"
#include "support/TeardownProbe.h"
#include "validate/SourceText.h"
#include "validate/ValMenu.h"

using namespace arbolex;

namespace {

// One factory serves every test here. make() passes a null Name when the tag is null, which gives
// the "element without tag" label row.
ElementViewFactory factory;

ElementRef make(Element *parent, int type, const QString &tag, const QString &text = QString())
{
    return factory.createElement2(parent, type, tag.isNull() ? nullptr : Name::create(tag), text, 0, 0);
}

// Parses a file from the tree test data and swallows any XMLException, so the caller gets the
// document in whatever state parsing left it; tests check getRoot() themselves.
DocumentRef parsedFile(const QString &name)
{
    DocumentRef d = makeRef<Document>(std::make_shared<ElementViewFactory>());
    try {
        d->parse(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/tree/") + name));
    } catch (const XMLException &) {
    }
    return d;
}

// A document of groups of sections of paragraphs: tall enough for the size rule.
QString tallDocument(int groups, int sections, int paragraphs)
{
    // Every paragraph holds the text "x", so paragraphs are not leaves. For example, (3, 8, 20)
    // gives 3 groups, 24 sections and 480 paragraphs.
    QString text = QStringLiteral("<r>");
    for (int g = 0; g < groups; ++g) {
        text += QStringLiteral("<g>");
        for (int s = 0; s < sections; ++s) {
            text += QStringLiteral("<s>");
            for (int p = 0; p < paragraphs; ++p)
                text += QStringLiteral("<p>x</p>");
            text += QStringLiteral("</s>");
        }
        text += QStringLiteral("</g>");
    }
    return text + QStringLiteral("</r>");
}

} // namespace

class TestTOCTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void leafRule_data();
    void leafRule();
    void rowsByKind();
    void modelUnderEdits();
    void pathLookup();

    void newTree();
    void treeWithoutRoot();
    void clearingLetsGoOfNodes();
    void openingDoesNotMarkChanged();
    void selectionShowsNode_data();
    void selectionShowsNode();
    void sameElementTwice();
    void selectionDrivesCommands();
    void detachedListeners();

    void topLevelStaysOpen();
    void bulkExpansion();
    void bulkCollapse();
    void asteriskKey_data();
    void asteriskKey();
    void expandAllThenCollapseAllOnABook();
    void expansionFromWorker();
    void collapseWalk_data();
    void collapseWalk();
    void sizeRule();
    void sizeRuleAmongSiblings();
    void heightAfterRowsCloseGoOrChange();
    void columnAndScrollFollowRowsInView();
    void clicks();
    void docBookTree();
    void goneParts();

private:
    LoadedOrvex::Window w;
    TOCTree *pane = nullptr;
    QTreeView *view = nullptr;
    QPlainTextEdit *content = nullptr;
    QTabWidget *results = nullptr;

    // Builds the tree for d and returns the root element's row; tests use it as the top-level row
    // that stays open.
    QModelIndex show(const DocumentRef &d)
    {
        pane->setNewTree(d);
        return pane->parseTreePathToJTreePath(d->getRoot());
    }
};

void TestTOCTree::initTestCase()
{
    // Every message box gets a default answer at once so no modal dialog blocks; asteriskKey
    // replaces this for its scope to record the messages.
    MessageDialog::setResponder([](const MessageDialog::Request &) { return MessageDialog::Answer{}; });
}

void TestTOCTree::init()
{
    // The Component Manager's commands stood in for: their items follow the selection.
    w = LoadedOrvex::open(LoadedOrvex::standInCommands());
    pane = w.orvex->tocTree;
    QVERIFY(pane);
    view = pane->getJTree();
    // The result panes are set up before tpResult and pcdataContent are read, so the selection
    // tests have a tab widget and a content editor to look at.
    w.orvex->standInResultPanes();
    results = w.orvex->tpResult;
    content = w.orvex->pcdataContent;
}

void TestTOCTree::cleanup()
{
    // Destroying the frame destroys the pane and view; clearing the pointers stops any use of them
    // after the window is gone.
    w.frame.reset();
    w.orvex = nullptr;
    pane = nullptr;
}

void TestTOCTree::labels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QString>("label"); // "<none>" for a null label

    const QString twenty = QStringList(20, QStringLiteral("line")).join(u'\n');
    QTest::newRow("element") << 0 << "para" << QString() << QStringList() << "para ";
    QTest::newRow("element without tag") << 0 << QString() << QString() << QStringList() << "<none>";
    QTest::newRow("text") << 1 << "#PCDATA" << "words" << QStringList() << "words ";
    QTest::newRow("empty text: one blank") << 1 << "#PCDATA" << "" << QStringList() << " ";
    QTest::newRow("comment") << 2 << "#COMMENT" << " note " << QStringList() << " note  ";
    QTest::newRow("comment of 20 lines") << 2 << "#COMMENT" << twenty << QStringList() << twenty + u' ';
    QTest::newRow("CDATA") << 6 << "#CDATA" << "a<b" << QStringList() << "a<b ";
    // The declaration's label is rebuilt from its pseudo-attributes, and its version is shown as
    // "1.0" even when "1.1" was set. Encoding and standalone are added only when present.
    QTest::newRow("XML declaration") << 5 << "xml" << QString()
                                     << QStringList{"version", "1.1", "encoding", "UTF-8", "standalone", "yes"}
                                     << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> ";
    // The target is matched without regard to case: "XML" and "Xml" are also treated as the
    // declaration.
    QTest::newRow("declaration, upper case, no pseudo-attributes")
        << 5 << "XML" << QString() << QStringList{"version", "1.0"} << "<?xml version=\"1.0\"?> ";
    QTest::newRow("declaration, mixed case, standalone only")
        << 5 << "Xml" << QString() << QStringList{"standalone", "no"} << "<?xml version=\"1.0\" standalone=\"no\"?> ";
    QTest::newRow("processing instruction") << 5 << "xml-stylesheet" << "href=\"a.css\"" << QStringList()
                                            << "xml-stylesheet ";
    // A processing instruction with a target shows the target; without one it shows its text.
    QTest::newRow("processing instruction without target") << 5 << QString() << "data" << QStringList() << "data ";
    // The document's label is "DOCUMENT" with no trailing blank, unlike every other non-null
    // label.
    QTest::newRow("document") << 3 << QString() << QString() << QStringList() << "DOCUMENT";
    QTest::newRow("element declaration") << 9 << "chapter" << QString() << QStringList() << "chapter ";
    QTest::newRow("entity") << 11 << "amp" << "&" << QStringList() << "amp ";
    QTest::newRow("notation") << 8 << "gif" << "image/gif" << QStringList() << "image/gif ";
    // A document type or an entity reference has a null label.
    QTest::newRow("document type") << 4 << "book" << " SYSTEM \"b.dtd\"" << QStringList() << "<none>";
    QTest::newRow("entity reference") << 7 << "amp" << "&" << QStringList() << "<none>";
}

void TestTOCTree::labels()
{
    QFETCH(int, type);
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(QStringList, attributes);
    QFETCH(QString, label);
    // A document cannot come from the factory, so that row builds a Document directly.
    ElementRef e = type == Element::DOCUMENT ? ElementRef(makeRef<Document>()) : make(nullptr, type, tag, text);
    for (qsizetype i = 0; i + 1 < attributes.size(); i += 2)
        e->setAttribute(attributes.at(i), attributes.at(i + 1));
    // Each node is constructed with the window as well as the element.
    const ElementTreeNodeRef node(new ElementTreeNode(w.orvex, e.get()));
    if (label == QLatin1String("<none>"))
        QVERIFY(node->toString().isNull());
    else
        QCOMPARE(node->toString(), label);
    // A node without element has no label and is a leaf.
    const ElementTreeNodeRef none(new ElementTreeNode(w.orvex, nullptr));
    QVERIFY(none->toString().isNull());
    QVERIFY(none->isLeaf());
}

void TestTOCTree::leafRule_data()
{
    QTest::addColumn<QString>("path"); // from the root element; "-" the document, "^0" its child 0
    QTest::addColumn<bool>("leaf");
    QTest::newRow("document") << "-" << false;
    QTest::newRow("document type") << "^1" << false;
    QTest::newRow("root element") << "" << false;
    QTest::newRow("declared EMPTY, given children") << "0" << true;
    QTest::newRow("declared, with text") << "1" << false;
    QTest::newRow("undeclared, with children") << "2" << false;
    QTest::newRow("no children") << "3" << true;
    QTest::newRow("comment") << "4" << true;
    QTest::newRow("processing instruction") << "5" << true;
    QTest::newRow("CDATA") << "6" << true;
    QTest::newRow("entity") << "7" << true;
    QTest::newRow("text") << "1/0" << true;
}

void TestTOCTree::leafRule()
{
    QFETCH(QString, path);
    QFETCH(bool, leaf);
    const DocumentRef d = parsedFile(QStringLiteral("leaf.xml"));
    QVERIFY(d->getRoot());
    // Resolves the row's path: "-" is the document itself, "^n" is the document's child n, and
    // anything else is walked from the root element with at().
    Element *e = path == QLatin1String("-") ? d.get()
                 : path.startsWith(u'^')    ? d->getChild(path.mid(1).toInt())
                                            : at(d->getRoot(), path);
    QVERIFY(e);
    const ElementTreeNodeRef node(new ElementTreeNode(w.orvex, e));
    // leafRule's rows expect an element declared EMPTY in leaf.xml to be a leaf even with
    // children. An element with no children is a leaf, and text is always a leaf.
    QCOMPARE(node->isLeaf(), leaf);
    // isLeaf answers from the element alone; building the node's child rows is not needed.
    QVERIFY(!node->isLoaded()); // answered without making rows

    // Taken out of its document, an element has no DTD to say EMPTY.
    if (path == QLatin1String("0")) {
        // keep holds a reference so the element outlives removeChild and node still points at
        // something live.
        const ElementRef keep(e);
        d->getRoot()->removeChild(e);
        QVERIFY(!node->isLeaf());
    }
}

void TestTOCTree::rowsByKind()
{
    const ElementRef parent = make(nullptr, Element::ELEMENT, QStringLiteral("p"));
    // One child of each kind 0 to 11 is made. Only kinds 0, 1, 2, 5, 6, 9 and 11 become rows, so
    // seven rows come from the element.
    const QList<int> kinds{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int k : kinds)
        make(parent.get(), k, QStringLiteral("k%1").arg(k), QStringLiteral("t"));
    const ElementTreeNodeRef node(new ElementTreeNode(w.orvex, parent.get()));
    // A node put in before the first load stays behind the loaded ones.
    const ElementRef early = make(nullptr, Element::ELEMENT, QStringLiteral("early"));
    // The node is inserted before anything is loaded. The first load then adds the element's seven
    // rows ahead of it, giving eight children, while numElements counts only the seven loaded
    // ones.
    node->insert(new ElementTreeNode(w.orvex, early.get()), 0);
    QCOMPARE(node->getChildCount(), 8);
    QCOMPARE(node->numElements, 7);
    QStringList tags;
    for (int i = 0; i < node->childCount(); ++i)
        tags << node->getChildAt(i)->getElement()->getTagName()->getName();
    QCOMPARE(tags.join(u' '), QStringLiteral("k0 k1 k2 k5 k6 k9 k11 early"));
    // Asking again returns the same eight rows; the children are not loaded a second time.
    QCOMPARE(node->getChildCount(), 8); // loaded once
}

void TestTOCTree::modelUnderEdits()
{
    const DocumentRef d = parsed(QStringLiteral(
        "<?xml version=\"1.0\"?><!--c--><book><title>T</title><chapter><para>one</para><para>two</para>"
        "</chapter><chapter><para>three</para></chapter><empty/></book>"));
    const QModelIndex rootRow = show(d);
    TOCTree::TOCTreeModel *model = pane->getModel();
    Element *book = d->getRoot();
    ElementTreeNode *bookNode = model->nodeFromIndex(rootRow);
    const auto node = [&](Element *e) { return model->nodeFromIndex(pane->parseTreePathToJTreePath(e)); };
    // rowsMismatch compares the model with the elements; the step name tells which edit broke that
    // agreement.
    const auto check = [&](const char *step) {
        const QString mismatch = rowsMismatch(model);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step), mismatch)));
    };

    // Into a parent nobody has opened yet (the tester below opens everything).
    Element *chapter2 = at(book, "2");
    // The book's children are title, chapter, chapter and empty at this point, so "2" is the
    // second chapter, whose node has not been loaded yet.
    ElementTreeNode *chapter2Node = bookNode->getChildAt(2);
    QVERIFY(!chapter2Node->isLoaded());
    ElementRef added = make(nullptr, 0, QStringLiteral("para"));
    chapter2->addChild(added.get(), 0, nullptr);
    // In every edit here, the element is changed first and the model told afterwards, with the
    // node and row the element now has.
    model->insertNodeInto(new ElementTreeNode(w.orvex, added.get()), chapter2Node, 0);
    QCOMPARE(chapter2Node->childCount(), 2);
    check("insert into an unopened node");

    // The tester is attached after the first edit. From here on it checks every signal the model
    // emits against Qt's model rules.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    check("built");

    // Into a loaded parent, between two rows.
    ElementRef note = make(nullptr, 0, QStringLiteral("note"));
    book->addChild(note.get(), 1, nullptr);
    // Inserting note at 1 shifts the later children by one: empty is now "4" and the first chapter
    // is "2".
    QVERIFY(model->insertNodeInto(new ElementTreeNode(w.orvex, note.get()), bookNode, 1).isValid());
    check("insert into a loaded node");

    // Into an element that had no children (it was a leaf).
    Element *empty = at(book, "4");
    ElementTreeNode *emptyNode = node(empty);
    // The element has no children yet, so its row must report none before the insert and some
    // after it.
    QVERIFY(!model->hasChildren(pane->parseTreePathToJTreePath(empty)));
    ElementRef text = make(empty, Element::PCDATA, QStringLiteral("#PCDATA"), QStringLiteral("now"));
    model->insertNodeInto(new ElementTreeNode(w.orvex, text.get()), emptyNode, 0);
    QVERIFY(model->hasChildren(pane->parseTreePathToJTreePath(empty)));
    check("insert into a leaf");

    // Moving a row down: the element first, then the node.
    Element *chapter1 = at(book, "2");
    Element *one = at(chapter1, "0");
    // The node is held in a ref so it survives being removed from its parent and can be inserted
    // again at row 1.
    ElementTreeNodeRef oneNode(node(one));
    chapter1->addChild(one, 1, nullptr);
    model->removeNodeFromParent(oneNode.get());
    model->insertNodeInto(oneNode.get(), node(chapter1), 1);
    check("move down");

    // Removing, down to a leaf again.
    empty->removeChild(text.get());
    // Removing the only child must make the row childless again, matching the element.
    model->removeNodeFromParent(emptyNode->getChildAt(0));
    check("remove the only child");
    QVERIFY(!model->hasChildren(pane->parseTreePathToJTreePath(empty)));

    // A text changed, then a subtree rebuilt after its element changed.
    at(book, "0/0")->setText(QStringLiteral("Title, longer"));
    // After setText, nodeChanged updates the row's label; the row's place in the tree stays the
    // same.
    model->nodeChanged(node(at(book, "0/0")));
    make(chapter1, 0, QStringLiteral("para"));
    make(chapter1, Element::COMMENT, QStringLiteral("#COMMENT"), QStringLiteral("late"));
    make(chapter1, Element::ENTITYREF, QStringLiteral("amp"), QStringLiteral("&"));
    // Three children were added straight to the element, one of them an entity reference that
    // never becomes a row. nodeStructureChanged must rebuild the subtree to match.
    model->nodeStructureChanged(node(chapter1));
    check("subtree rebuilt");
    // Reloading from the model's root rebuilds every row, and the tester and check must both still
    // pass.
    model->reload(model->getRoot());
    check("everything rebuilt");
}

void TestTOCTree::pathLookup()
{
    const DocumentRef d = parsedFile(QStringLiteral("leaf.xml"));
    show(d);
    // Deep down, through rows not made yet.
    Element *text = at(d->getRoot(), "1/0");
    // The text node lies two levels below the root, in rows not built yet; the lookup must build
    // them along the way.
    const QModelIndex found = pane->parseTreePathToJTreePath(text);
    QVERIFY(found.isValid());
    QCOMPARE(pane->getModel()->nodeFromIndex(found)->getElement(), text);
    // Two steps up from the text's row is the root element's row: text, then its element, then the
    // root.
    QCOMPARE(found.parent().parent(), pane->parseTreePathToJTreePath(d->getRoot()));
    // No row: below a leaf, the document itself, another document's node, none.
    QVERIFY(!pane->parseTreePathToJTreePath(at(d->getRoot(), "0/0")).isValid());
    // The document itself has no row: the top-level rows are its children.
    QVERIFY(!pane->parseTreePathToJTreePath(d.get()).isValid());
    const DocumentRef other = parsed(QStringLiteral("<doc/>"));
    // An element from a document not shown in the tree, and a null element, both yield an invalid
    // index.
    QVERIFY(!pane->parseTreePathToJTreePath(other->getRoot()).isValid());
    QVERIFY(!pane->parseTreePathToJTreePath(nullptr).isValid());
}

void TestTOCTree::newTree()
{
    // The constraint is set on the top record before the tree is built, as in selectionShowsNode.
    w.orvex->xman->getTop()->setConstraint(XMLDocument::WFC);
    const DocumentRef d = parsed(QStringLiteral("<?xml version=\"1.0\"?><!--top--><book id=\"b\"><title>T</title></book>"));
    pane->setNewTree(d);
    QCOMPARE(view->model(), pane->getModel());
    const QModelIndex rootRow = pane->parseTreePathToJTreePath(d->getRoot());
    // setNewTree opens and selects the root element's row and enables the tree tab.
    QVERIFY(view->isExpanded(rootRow));
    QCOMPARE(view->currentIndex(), rootRow);
    QCOMPARE(pane->getSelectedElement(), d->getRoot());
    QCOMPARE(pane->selElement.get(), d->getRoot());
    QVERIFY(w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    // The top level holds the document's children in order, so the declaration is row 0 with its
    // rebuilt label.
    QCOMPARE(pane->getModel()->rowCount(), 3); // declaration, comment, root element
    QCOMPARE(pane->getModel()->index(0, 0).data().toString(), QStringLiteral("<?xml version=\"1.0\"?> "));
    // The root's own expansion by setNewTree is not recorded in the history.
    QVERIFY(pane->expandedHistory.isEmpty());
}

void TestTOCTree::treeWithoutRoot()
{
    pane->setNewTree(parsed(QStringLiteral("<a/>")));
    // Replacing the tree with a document that has no root leaves no rows and no selection.
    pane->setNewTree(makeRef<Document>());
    QVERIFY(!view->model() || view->model()->rowCount() == 0);
    QVERIFY(!pane->selElement);
    QVERIFY(!pane->getSelectedElement());
}

void TestTOCTree::clearingLetsGoOfNodes()
{
    DocumentRef d = parsed(QStringLiteral("<a><b><c/></b><b><c/></b></a>"));
    const QModelIndex rootRow = show(d);
    const QModelIndex b = pane->getModel()->index(0, 0, rootRow);
    view->expand(b);
    // Expanding an ordinary node adds exactly one history entry.
    QCOMPARE(pane->expandedHistory.size(), 1);
    view->setCurrentIndex(pane->getModel()->index(0, 0, b));
    // While the tree shows d, something besides the test also holds a reference to it.
    QVERIFY(d->refCount() > 1);

    pane->clearTree();
    QVERIFY(!view->model() || view->model()->rowCount() == 0);
    QVERIFY(!pane->selElement);
    // clearTree empties the view and drops the selection.
    QVERIFY(!pane->getSelectedElement());
    QVERIFY(!pane->parseTreePathToJTreePath(d->getRoot()).isValid());
    // Nothing holds the document any more: no view, selection or history.
    QCOMPARE(d->refCount(), 1);

    // The memory reset empties the tree and the record alike.
    pane->setNewTree(d);
    // The window is given the same document, so both the tree and the window hold it before
    // initMemory.
    w.orvex->setDocument(d);
    w.orvex->initMemory();
    // initMemory must release both the window's reference and the tree's, leaving d with only the
    // test's own reference.
    QVERIFY(!w.orvex->getDocument());
    QCOMPARE(d->refCount(), 1);
}

void TestTOCTree::openingDoesNotMarkChanged()
{
    const DocumentRef d = parsed(QStringLiteral("<a><b><c>x</c></b><b/></a>"));
    const QModelIndex rootRow = show(d);
    XMLDocument *record = w.orvex->xman->getTop();
    // The tree-mode updated flag is cleared first, so any later setting of it comes from the steps
    // below.
    record->setUpdated(Editor::TREE_MODE, false);
    const QModelIndex b = pane->getModel()->index(0, 0, rootRow);
    view->expand(b);
    view->expand(pane->getModel()->index(0, 0, b));
    view->collapse(b);
    // Opening, closing and looking up a path all build rows, but none of them may count as an
    // edit.
    pane->parseTreePathToJTreePath(at(d->getRoot(), "0/0/0"));
    QVERIFY(!record->isUpdated(Editor::TREE_MODE));
    // An edit does.
    pane->getModel()->nodeChanged(pane->getModel()->nodeFromIndex(b));
    // nodeChanged stands for a real edit and does mark the record updated.
    QVERIFY(record->isUpdated(Editor::TREE_MODE));
}

void TestTOCTree::selectionShowsNode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fromFind");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("contentEnabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    // Selecting an element shows the attribute tab, and the content editor is disabled and
    // emptied.
    QTest::newRow("element") << "0" << false << int(Editor::ATTRIBUTE) << false << true << "";
    // Coming from the search results, the selection leaves the validation tab in front; fromFind
    // changes only which tab is shown.
    QTest::newRow("element from the search results") << "0" << true << int(Editor::VALIDATION) << false << true << "";
    QTest::newRow("text") << "0/0" << false << int(Editor::PCDATACONTENT) << true << false << "words";
    QTest::newRow("text from the search results") << "0/0" << true << int(Editor::VALIDATION) << true << false
                                                   << "words";
    QTest::newRow("comment") << "1" << false << int(Editor::PCDATACONTENT) << true << false << "note";
    QTest::newRow("CDATA") << "2" << false << int(Editor::PCDATACONTENT) << true << false << "a<b";
    QTest::newRow("processing instruction") << "3" << false << int(Editor::PCDATACONTENT) << true << false << "d";
    // An entity's content is shown read-only; text, comment, CDATA and PI content can be edited.
    QTest::newRow("entity: read-only") << "4" << false << int(Editor::PCDATACONTENT) << true << true << "E";
}

void TestTOCTree::selectionShowsNode()
{
    QFETCH(QString, path);
    QFETCH(bool, fromFind);
    QFETCH(int, tab);
    QFETCH(bool, contentEnabled);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    w.orvex->xman->getTop()->setConstraint(XMLDocument::WFC);
    const DocumentRef d = parsed(QStringLiteral(
        "<!DOCTYPE doc [<!ENTITY e \"E\">]><doc><p>words</p><!--note--><![CDATA[a<b]]><?t d?>&e;</doc>"));
    show(d);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    results->setCurrentIndex(Editor::VALIDATION);
    // "old" is put in first so the element rows prove the editor is cleared, not merely left
    // alone.
    content->setPlainText(QStringLiteral("old"));
    pane->setFromFind(fromFind);
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(d->getRoot(), path)));
    // fromFind is reset straight away so it cannot affect the checks or later tests.
    pane->setFromFind(false);
    QCOMPARE(pane->selElement.get(), at(d->getRoot(), path));
    QCOMPARE(results->currentIndex(), tab);
    QCOMPARE(content->isEnabled(), contentEnabled);
    QCOMPARE(content->isReadOnly(), readOnly);
    QCOMPARE(content->toPlainText(), text);
}

void TestTOCTree::sameElementTwice()
{
    const DocumentRef d = parsed(QStringLiteral("<doc><p>words</p></doc>"));
    show(d);
    Element *text = at(d->getRoot(), "0/0");
    // The first selection loads the text into the editor.
    pane->elementSelection(text);
    QCOMPARE(content->toPlainText(), QStringLiteral("words"));
    content->setPlainText(QStringLiteral("typed"));
    // Selecting the same element again must not reload it: the typed text stays in the editor.
    pane->elementSelection(text);
    QCOMPARE(content->toPlainText(), QStringLiteral("typed"));
}

void TestTOCTree::selectionDrivesCommands()
{
    const DocumentRef d = parsed(QStringLiteral("<doc><!--c--><p/></doc>"));
    show(d);
    w.orvex->setEditingMode(Editor::TREE_MODE);
    TOCPopupMenu *popup = w.orvex->tocPopupMenu;
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(d->getRoot(), "0")));
    // With the comment selected, insert element is off in both the menu bar and the popup, while
    // insert comment and delete element are on.
    QVERIFY(!w.orvex->mab->insertElement->isEnabled());
    QVERIFY(w.orvex->mab->insertComment->isEnabled());
    QVERIFY(!popup->getComponentAtIndex(TOCPopupMenu::INSERTELEMENT)->isEnabled());
    QVERIFY(popup->getComponentAtIndex(TOCPopupMenu::DELETEELEMENT)->isEnabled());
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(d->getRoot(), "1")));
    // Selecting the empty element p enables insert element in both places.
    QVERIFY(w.orvex->mab->insertElement->isEnabled());
    QVERIFY(popup->getComponentAtIndex(TOCPopupMenu::INSERTELEMENT)->isEnabled());
}

void TestTOCTree::detachedListeners()
{
    const DocumentRef d = parsed(QStringLiteral("<doc><p>words</p><q/></doc>"));
    const QModelIndex rootRow = show(d);
    // With the editor's listeners removed, selection and expansion no longer reach the pane:
    // selElement stays on the root that show() selected, and the history stays empty.
    w.orvex->removeAllListeners(w.orvex->getEditor());
    QVERIFY(!pane->isListenerAttached());
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(d->getRoot(), "1")));
    QCOMPARE(pane->selElement.get(), d->getRoot());
    view->expand(pane->getModel()->index(0, 0, rootRow));
    QVERIFY(pane->expandedHistory.isEmpty());
    // Once the listeners are added back, selection reaches the pane again.
    w.orvex->addAllListeners(w.orvex->getEditor());
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(d->getRoot(), "0")));
    QCOMPARE(pane->selElement.get(), at(d->getRoot(), "0"));
}

void TestTOCTree::topLevelStaysOpen()
{
    const DocumentRef d = parsed(QStringLiteral("<a><b><c/></b></a>"));
    const QModelIndex rootRow = show(d);
    view->collapse(rootRow);
    // Collapsing the top-level row is undone: it stays open.
    QVERIFY(view->isExpanded(rootRow));
    const QModelIndex b = pane->getModel()->index(0, 0, rootRow);
    view->expand(b);
    QCOMPARE(pane->expandedHistory.size(), 1);
    view->collapse(b);
    // Collapsing an ordinary node closes it and removes it from the history.
    QVERIFY(!view->isExpanded(b));
    QVERIFY(pane->expandedHistory.isEmpty());
}

void TestTOCTree::bulkExpansion()
{
    // a1 has six levels below it; a sibling chain b1 stays as it is.
    const DocumentRef d = parsed(QStringLiteral(
        "<r><a1><a2><a3><a4><a5><a6><a7/></a6></a5></a4></a3></a2></a1><b1><b2/></b1></r>"));
    const QModelIndex rootRow = show(d);
    const QModelIndex b1 = pane->getModel()->index(1, 0, rootRow);
    // b1 is opened first so the history already has an entry before the bulk expansion.
    view->expand(b1);
    Element *a1 = at(d->getRoot(), "0");
    const QModelIndex a1Row = pane->parseTreePathToJTreePath(a1);
    view->setCurrentIndex(a1Row);
    // expandDescendents opens a1 and four levels below it, a2 to a5. a6 still has a child but
    // stays closed.
    pane->expandDescendents(pane->getModel()->nodeFromIndex(a1Row));
    QStringList expanded, history;
    for (int level = 0; level < 6; ++level) {
        // Level n is reached by n "0" steps below a1, so the loop visits a1 to a6.
        const QModelIndex row = pane->parseTreePathToJTreePath(at(a1, QStringList(level, QStringLiteral("0")).join(u'/')));
        QVERIFY(row.isValid());
        if (view->isExpanded(row))
            expanded << row.data().toString().trimmed();
    }
    QCOMPARE(expanded.join(u' '), QStringLiteral("a1 a2 a3 a4 a5"));
    for (const ElementTreeNodeRef &n : pane->expandedHistory)
        history << n->toString().trimmed();
    // The bulk expansion's nodes stand where the history ended, latest first.
    QCOMPARE(history.join(u' '), QStringLiteral("b1 a5 a4 a3 a2 a1"));
}

void TestTOCTree::bulkCollapse()
{
    const DocumentRef d = parsed(QStringLiteral("<r><a><b><c><d/></c></b></a><e/></r>"));
    const QModelIndex rootRow = show(d);
    const QModelIndex a = pane->getModel()->index(0, 0, rootRow);
    view->setCurrentIndex(a);
    pane->expandDescendents(pane->getModel()->nodeFromIndex(a));
    // a, b and c are opened; d is a leaf. That makes three history entries.
    QCOMPARE(pane->expandedHistory.size(), 3);
    // A whole subtree, from the top-level node: it stays open itself.
    pane->collapseDescendents(pane->getModel()->nodeFromIndex(rootRow));
    // The top-level node keeps its rule even in a bulk collapse: it stays open.
    QVERIFY(view->isExpanded(rootRow));
    QVERIFY(!view->isExpanded(a));
    QVERIFY(!view->isExpanded(pane->parseTreePathToJTreePath(at(d->getRoot(), "0/0"))));
    QVERIFY(pane->expandedHistory.isEmpty());

    // A subtree below the top level, far down a long tree, with another
    // branch open: the subtree's nodes leave the history, the other
    // branch's stay open and in it, and the collapsed node is in view.
    const DocumentRef tall = parsed(tallDocument(3, 8, 20));
    const QModelIndex tallRoot = show(tall);
    TOCTree::TOCTreeModel *model = pane->getModel();
    const QModelIndex first = model->index(0, 0, tallRoot);
    const QModelIndex last = model->index(2, 0, tallRoot);
    view->expand(first);
    view->expand(model->index(3, 0, first));
    view->setCurrentIndex(last);
    pane->expandDescendents(model->nodeFromIndex(last));
    // 171 entries: the first group and its section 3 (2), the last group (1), its 8 sections (8),
    // and their 160 paragraphs (8 * 20).
    QCOMPARE(pane->expandedHistory.size(), 2 + 1 + 8 + 8 * 20);
    const QModelIndex section = model->index(7, 0, last);
    view->scrollToBottom();
    QCoreApplication::processEvents();
    // After scrolling to the bottom, the last group's row is out of view; collapsing must bring it
    // back.
    QVERIFY(!view->viewport()->rect().intersects(view->visualRect(last)));
    pane->collapseDescendents(model->nodeFromIndex(last));
    QCoreApplication::processEvents();
    QVERIFY(!view->isExpanded(last));
    QVERIFY(!view->isExpanded(section));
    QVERIFY(view->isExpanded(first));
    QVERIFY(view->isExpanded(model->index(3, 0, first)));
    QCOMPARE(pane->expandedHistory.size(), 2);
    // Only the other branch's two entries remain, the first group still at the front.
    QCOMPARE(pane->expandedHistory.at(0).get(), model->nodeFromIndex(first));
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(last)));
    // The rows laid out are those of the open nodes.
    int shown = 0;
    for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->indexBelow(i))
        ++shown;
    // 1 + 3 + 8 + 20 rows: the root, its three groups, the first group's eight sections, and the
    // twenty paragraphs of its open section 3.
    QCOMPARE(shown, 1 + 3 + 8 + 20);
}

void TestTOCTree::asteriskKey_data()
{
    QTest::addColumn<QString>("how"); // "keypad", "shifted 8" or the command "Expand All"
    QTest::addColumn<bool>("selected");
    for (const bool selected : {true, false}) {
        for (const char *how : {"keypad", "shifted 8", "Expand All"}) {
            // Each of the three ways is tried once with the root row selected and once with no
            // selection.
            const QString name = QString::fromLatin1(how) + (selected ? "" : ", no row selected");
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(how) << selected;
        }
    }
}

void TestTOCTree::asteriskKey()
{
    // "*" is Element > Expand All: on a row it opens the row and four levels
    // below it, laid out and in the history, deeper rows staying closed;
    // with no row selected it says so, and opens nothing.
    QFETCH(QString, how);
    // Above, the document has branch a reaching only level 3 and branch e reaching level 6 below
    // the root, so the four-level cut falls inside e.
    QFETCH(bool, selected);
    const DocumentRef d = parsed(QStringLiteral("<r><a><b><c/></b><b2><c2/></b2></a><e><f><g><h><i><j/></i></h></g></f></e>"
                                                "<k/></r>"));
    const QModelIndex rootRow = show(d);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    TOCTree::TOCTreeModel *model = pane->getModel();
    if (selected)
        view->setCurrentIndex(rootRow);
    else
        view->selectionModel()->clearSelection();
    const auto openRows = [&] {
        QStringList shown, open;
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->indexBelow(i)) {
            shown << i.data().toString().trimmed();
            if (view->isExpanded(i))
                open << i.data().toString().trimmed();
        }
        return shown.join(u' ') + u'|' + open.join(u' ');
    };
    const QString before = openRows();
    QStringList boxes;
    // Every message box is recorded and answered, so the not-selected case can check its message.
    MessageDialog::ScopedResponder responder([&boxes](const MessageDialog::Request &r) {
        boxes << r.message;
        return MessageDialog::Answer{};
    });
    view->setFocus();
    if (how == u"keypad")
        QTest::keyClick(view, Qt::Key_Asterisk, Qt::KeypadModifier);
    else if (how == u"shifted 8")
        QTest::keyClick(view, Qt::Key_Asterisk, Qt::ShiftModifier);
    else
        w.orvex->getAction(ElementDialog::expandTreeAction)->trigger();
    QCoreApplication::processEvents();

    QStringList history;
    for (const ElementTreeNodeRef &n : pane->expandedHistory)
        history << n->toString().trimmed();
    if (!selected) {
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.expand.not.selected"))});
        QCOMPARE(openRows(), before);
        QVERIFY(history.isEmpty());
        return;
    }
    QVERIFY(boxes.isEmpty());
    // The text before the bar lists every row laid out, the text after it every open row. Under r,
    // levels 1 to 4 open except leaves; i, at level 5, is shown but closed.
    QCOMPARE(openRows(), QStringLiteral("r a b c b2 c2 e f g h i k|r a b b2 e f g h"));
    // "1/0/0/0/0" is i, five levels down under e, which must stay closed.
    QVERIFY(!view->isExpanded(pane->parseTreePathToJTreePath(at(d->getRoot(), "1/0/0/0/0"))));
    // The history leaves out the top-level r and the leaves. Its entries come in the order the
    // test expects: h, g, f, e, b2, b, a.
    QCOMPARE(history.join(u' '), QStringLiteral("h g f e b2 b a"));
    // The selection stays on the row "*" was pressed on.
    QCOMPARE(view->currentIndex(), rootRow);
}

void TestTOCTree::expandAllThenCollapseAllOnABook()
{
    // A generated DocBook book of 2 MB (about 150 chapters), validated, its
    // book element selected, then Element > Expand All and Element >
    // Collapse All from the main window's menu, then "*" and Collapse All.
    QTemporaryDir dir;
    // The book is written into a temporary directory removed at the end of the test; the generator
    // gets a target size of 2 MB.
    const QString path = dir.filePath(QStringLiteral("book.xml"));
    QVERIFY(DocBookGenerator::writeFile(path, 2 * 1024 * 1024));
    w.orvex->getMyEditor()->setText(SourceText::fileText(path));
    XMLDocument *record = w.orvex->xman->getTop();
    record->setURLXML(QUrl::fromLocalFile(path));
    record->setCheckValidation(false);
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.orvex->getAction(ValMenu::valAction)->trigger();
    // Validation runs asynchronously; the test waits up to 300 seconds for validationFinished and
    // needs its first argument to be true.
    QVERIFY(done.wait(300000));
    QVERIFY(done.first().first().toBool());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QVERIFY(w.orvex->isTreeMode());

    Element *book = record->getDocument()->getRoot();
    TOCTree::TOCTreeModel *model = pane->getModel();
    const QModelIndex bookRow = pane->parseTreePathToJTreePath(book);
    QCOMPARE(bookRow.data().toString(), QStringLiteral("book "));
    view->setCurrentIndex(bookRow);
    // One of book's rows is not counted as a chapter. The closing loop below still covers every
    // row, 0 to chapters.
    const int chapters = model->rowCount(bookRow) - 1;
    QVERIFY(chapters > 100);

    // The row reached from book through row numbers, "2/1" = row 1 of row 2.
    const auto row = [&](const char *rows) {
        // Follows row numbers down from book, for example "2/1" is row 1 of book's row 2.
        QModelIndex i = bookRow;
        for (const QString &r : QString::fromLatin1(rows).split(u'/'))
            i = model->index(r.toInt(), 0, i);
        return i;
    };
    // Opened from the menu, then with "*" on the keypad: the same rows open.
    for (const bool key : {false, true}) {
        const char *how = key ? "*" : "Expand All";
        if (key) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Asterisk, Qt::KeypadModifier);
        } else {
            QVERIFY(w.orvex->mab->expandTree->isEnabled());
            w.orvex->mab->expandTree->trigger();
        }
        QCoreApplication::processEvents();
        // grab() paints without the event loop, so the rows must be laid out by the time the
        // checks run.
        pane->grab();
        // Four levels below book are open, their rows laid out: chapter,
        // section, para, emphasis.
        for (const char *open : {"1", "1/1", "1/1/1", "1/1/1/1", "80/3/2/1"}) {
            QVERIFY2(row(open).isValid(), open);
            QVERIFY2(view->isExpanded(row(open)), open);
            // The row just below an open row must be its first child; that proves the children
            // were laid out, not only marked open.
            QVERIFY2(view->indexBelow(row(open)) == model->index(0, 0, row(open)), how);
        }
        QVERIFY(!pane->expandedHistory.isEmpty());
        // Expand All and Collapse All keep book as the current row.
        QCOMPARE(view->currentIndex(), bookRow);

        QVERIFY(w.orvex->mab->collapseTree->isEnabled());
        w.orvex->mab->collapseTree->trigger();
        QCoreApplication::processEvents();
        pane->grab();
        // Everything below book is closed; book, a top-level node, stays open.
        QVERIFY(view->isExpanded(bookRow));
        for (int c = 0; c <= chapters; ++c) {
            const QModelIndex chapter = model->index(c, 0, bookRow);
            QVERIFY2(!view->isExpanded(chapter), how);
            for (int s = 0; s < model->rowCount(chapter); ++s)
                QVERIFY2(!view->isExpanded(model->index(s, 0, chapter)), how);
        }
        for (const char *closed : {"1/1/1", "1/1/1/1", "80/3/2/1"})
            QVERIFY2(!view->isExpanded(row(closed)), closed);
        QVERIFY(pane->expandedHistory.isEmpty());
        QCOMPARE(view->currentIndex(), bookRow);
        // The view shows the top level and book's children, nothing more.
        int shown = 0;
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->indexBelow(i))
            ++shown;
        // Only the top-level rows and book's own rows remain laid out.
        QCOMPARE(shown, model->rowCount() + model->rowCount(bookRow));
    }

    // Expand All again, then the user closes the rows of the first chapters
    // one by one, children first, without the event loop in between.
    w.orvex->mab->expandTree->trigger();
    QCoreApplication::processEvents();
    // Closes children before parents, and only where a row is open, so unopened subtrees are not
    // walked.
    const std::function<void(const QModelIndex &)> closeRows = [&](const QModelIndex &at) {
        if (!view->isExpanded(at))
            return;
        for (int r = 0; r < model->rowCount(at); ++r)
            closeRows(model->index(r, 0, at));
        view->collapse(at);
    };
    for (int c = 1; c <= 3; ++c)
        closeRows(model->index(c, 0, bookRow));
    // The first three chapters are closed all the way down, while chapter 4 keeps its open rows.
    QVERIFY(!view->isExpanded(row("3/1")));
    QVERIFY(view->isExpanded(row("4/1")));
    // After the closings, chapter 3's row must be in view.
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(row("3"))));
}

void TestTOCTree::expansionFromWorker()
{
    const DocumentRef d = parsed(QStringLiteral("<r><a><b><c/></b></a></r>"));
    const QModelIndex rootRow = show(d);
    const QModelIndex a = pane->getModel()->index(0, 0, rootRow);
    view->setCurrentIndex(a);
    // The node is held in a ref so it stays alive for the worker thread.
    ElementTreeNodeRef node(pane->getModel()->nodeFromIndex(a));
    // The call is made on a worker thread that is joined first. QTRY_VERIFY then runs the event
    // loop until the GUI thread has applied the expansion.
    std::thread([&] { pane->expandDescendents(node.get()); }).join();
    QTRY_VERIFY(view->isExpanded(pane->parseTreePathToJTreePath(at(d->getRoot(), "0/0"))));
    std::thread([&] { pane->collapseDescendents(node.get()); }).join();
    QTRY_VERIFY(!view->isExpanded(a));
    // A tree built from a worker shows up on the GUI thread.
    const DocumentRef next = parsed(QStringLiteral("<next/>"));
    // setNewTree from a worker must also end up on the GUI thread, with the new root selected.
    std::thread([&] { pane->setNewTree(next); }).join();
    QTRY_COMPARE(pane->getSelectedElement(), next->getRoot());
}

void TestTOCTree::collapseWalk_data()
{
    // The history as letters: lower case stays, upper case goes.
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("maxRemovals");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("stop");
    // Removing A shifts B into place 0 and the walk moves on to C, so every second entry survives.
    // After the walk wraps back to the start it ends, returning 0.
    QTest::newRow("every entry goes: every second one is passed over") << "ABCDEF" << 0 << 300 << "BDF" << 0;
    QTest::newRow("nothing goes: back at the start") << "abcdef" << 2 << 300 << "abcdef" << 2;
    // From 1, B goes, then D, which has shifted to 2; the walk wraps to 0, keeps a, and stops back
    // at 1.
    QTest::newRow("mixed") << "aBcDe" << 1 << 300 << "ace" << 1;
    // A start past the end counts as 0, so from a the walk removes B and wraps back to the start.
    QTest::newRow("start beyond the end counts as 0") << "aBc" << 7 << 300 << "ac" << 0;
    // A history of one entry is left untouched and 0 is returned.
    QTest::newRow("one entry is never walked") << "A" << 0 << 300 << "A" << 0;
    // After two removals the walk stops at once and returns the place it reached, 2, with the rest
    // unvisited.
    QTest::newRow("stops at the removal limit") << "ABCDEFGH" << 0 << 2 << "BDEFGH" << 2;
    // Removals shrink the history below the start, and the start never
    // comes round again: one pass ends it.
    QTest::newRow("start lost behind the end") << "aaBB" << 3 << 300 << "aa" << 0;
    // G is removed first; after wrapping, D is removed and E, shifted into its place, is passed
    // over, then F goes. The walk ends after one pass and returns 1.
    QTest::newRow("start lost, longer") << "abcDEFG" << 6 << 300 << "abcE" << 1;
}

void TestTOCTree::collapseWalk()
{
    QFETCH(QString, history);
    QFETCH(int, start);
    QFETCH(int, maxRemovals);
    QFETCH(QString, left);
    QFETCH(int, stop);
    QString h = history;
    // The stays predicate treats lower case as kept, and the remove callback erases from h, so h
    // shows exactly what the walk removed.
    const int at = TOCTree::collapseWalk(
        int(h.size()), start, maxRemovals, [&](int i) { return h.at(i).isLower(); }, [&](int i) { h.remove(i, 1); });
    QCOMPARE(h, left);
    QCOMPARE(at, stop);
}

void TestTOCTree::sizeRule()
{
    // Every section has 40 paragraph rows, so opening one adds 40 rows at once.
    const DocumentRef d = parsed(tallDocument(10, 8, 40));
    const QModelIndex rootRow = show(d);
    TOCTree::TOCTreeModel *model = pane->getModel();
    const int rowHeight = view->sizeHintForIndex(rootRow).height();
    QVERIFY(rowHeight > 0);
    // Open groups and their sections in order until a walk shortens the history.
    QModelIndex trigger;
    int before = 0;
    for (int g = 0; g < 10 && !trigger.isValid(); ++g) {
        const QModelIndex group = model->index(g, 0, rootRow);
        view->expand(group);
        for (int s = 0; s < 8 && !trigger.isValid(); ++s) {
            // Records the history length and view height before each opening, to tell when a walk
            // removed entries.
            const qsizetype entries = pane->expandedHistory.size();
            before = pane->getViewHeight();
            const QModelIndex section = model->index(s, 0, group);
            view->expand(section);
            // The opening added one entry; a history that did not grow means the walk removed at
            // least one.
            if (pane->expandedHistory.size() <= entries)
                trigger = section;
        }
    }
    QVERIFY(trigger.isValid());
    // The walk started just when the opening pushed the height past MAX_HEIGHT: before it the view
    // fitted, and the 40 new rows crossed the bound.
    QVERIFY(before <= TOCTree::MAX_HEIGHT);
    QVERIFY(before + 40 * rowHeight > TOCTree::MAX_HEIGHT);
    // Once the walk is done, the view is lower than it was before the opening.
    QVERIFY(pane->getViewHeight() < before);
    // The node just opened, its open siblings and the top level stay open;
    // so is its parent, whether the walk closed it or not.
    QVERIFY(view->isExpanded(trigger));
    for (int s = 0; s < trigger.row(); ++s)
        QVERIFY(view->isExpanded(model->index(s, 0, trigger.parent())));
    QVERIFY(view->isExpanded(rootRow));
    QVERIFY(view->isExpanded(trigger.parent()));
    // What the history keeps is open; some older branches were closed.
    int closed = 0;
    for (const ElementTreeNodeRef &n : pane->expandedHistory)
        QVERIFY(view->isExpanded(model->indexOf(n.get())));
    for (int g = 0; g < trigger.parent().row(); ++g)
        closed += view->isExpanded(model->index(g, 0, rootRow)) ? 0 : 1;
    // At least one earlier group was closed by the walk.
    QVERIFY(closed > 0);
}

void TestTOCTree::sizeRuleAmongSiblings()
{
    // Groups of 300 rows each, opened one after the other past the height
    // bound: siblings are never closed for each other, and the history keeps
    // them all. A section opened then is no sibling of theirs: older groups close.
    const DocumentRef d = parsed(tallDocument(12, 300, 1));
    const QModelIndex rootRow = show(d);
    TOCTree::TOCTreeModel *model = pane->getModel();
    for (int g = 0; g < 12; ++g)
        view->expand(model->index(g, 0, rootRow));
    // Twelve groups of 300 rows go well past the bound, yet none is closed and all twelve stay in
    // the history.
    QVERIFY(pane->getViewHeight() > TOCTree::MAX_HEIGHT);
    QCOMPARE(pane->expandedHistory.size(), 12);
    for (int g = 0; g < 12; ++g) {
        QVERIFY(view->isExpanded(model->index(g, 0, rootRow)));
        // All entries share one parent: they are siblings.
        QCOMPARE(pane->expandedHistory.at(g)->getParent(), pane->expandedHistory.at(0)->getParent());
    }
    const QModelIndex last = model->index(11, 0, rootRow);
    const QModelIndex section = model->index(0, 0, last);
    // The section's parent is the last group, so it is no sibling of the groups, and the walk may
    // close older ones.
    view->expand(section);
    QVERIFY(view->isExpanded(section));
    QVERIFY(view->isExpanded(last));
    int closed = 0;
    for (int g = 0; g < 11; ++g)
        closed += view->isExpanded(model->index(g, 0, rootRow)) ? 0 : 1;
    QVERIFY(closed > 0);
    for (const ElementTreeNodeRef &n : pane->expandedHistory)
        QVERIFY(view->isExpanded(model->indexOf(n.get())));
    // With the section added, fewer than 13 entries remain: at least one group left the history.
    QVERIFY(pane->expandedHistory.size() < 13);
}

void TestTOCTree::heightAfterRowsCloseGoOrChange()
{
    // The quick answer to "taller than" must be the full count's, after rows
    // open, close, go away or change their height.
    const DocumentRef d = parsed(tallDocument(6, 8, 40));
    const QModelIndex rootRow = show(d);
    TOCTree::TOCTreeModel *model = pane->getModel();
    const int rowHeight = view->sizeHintForIndex(rootRow).height();
    const auto agree = [&](const char *step) {
        const int height = pane->getViewHeight();
        // For each limit, isTallerThan must agree with the full height: three rows, just below the
        // height, the height itself, half the bound and the bound.
        for (int limit : {rowHeight * 3, height - 1, height, TOCTree::MAX_HEIGHT / 2, TOCTree::MAX_HEIGHT}) {
            QVERIFY2(pane->isTallerThan(limit) == (height > limit),
                     qPrintable(QStringLiteral("%1: height %2, limit %3").arg(QLatin1String(step)).arg(height).arg(limit)));
        }
    };
    agree("shown");
    for (int g = 0; g < 6; ++g) {
        const QModelIndex group = model->index(g, 0, rootRow);
        view->expand(group);
        for (int s = 0; s < 8; ++s)
            view->expand(model->index(s, 0, group));
        agree("opened");
    }
    // Groups 5, 4 and 3 are collapsed one by one, and the heights must agree after each.
    for (int g = 5; g >= 3; --g) {
        view->collapse(model->index(g, 0, rootRow));
        agree("closed");
    }
    // The first open section goes, with its element.
    QModelIndex section = model->index(0, 0, model->index(0, 0, rootRow));
    // Finds the first open section among the groups still open.
    for (int g = 0; g < 6 && !view->isExpanded(section); ++g)
        section = model->index(0, 0, model->index(g, 0, rootRow));
    QVERIFY(view->isExpanded(section));
    ElementTreeNodeRef gone(model->nodeFromIndex(section));
    // The element is removed before its node, in that order.
    gone->getElement()->getParent()->removeChild(gone->getElement());
    model->removeNodeFromParent(gone.get());
    agree("removed");
    // A paragraph's text of several lines makes its row taller, and back.
    Element *text = at(d->getRoot(), "0/1/0/0");
    QVERIFY(text);
    // The paragraph's row is opened so the text has a row whose height can change.
    view->expand(pane->parseTreePathToJTreePath(text->getParent()));
    ElementTreeNode *textNode = model->nodeFromIndex(pane->parseTreePathToJTreePath(text));
    for (const QString &value : {QStringLiteral("one\ntwo\nthree\nfour"), QStringLiteral("x")}) {
        text->setText(value);
        model->nodeChanged(textNode);
        // The text goes to four lines and then back to one line, and both changes must be
        // reflected in the height.
        agree("label changed");
    }
}

void TestTOCTree::columnAndScrollFollowRowsInView()
{
    // The column's width and the scroll to a node opened past the height
    // bound are worked out once the work in hand is done: by the next paint
    // or event loop they are what the rows in view ask for.
    QString text = tallDocument(12, 300, 1);
    const QString wide(300, u'w');
    // One 300-character paragraph is put first in the first group, making its row much wider than
    // any other.
    text.replace(QStringLiteral("<r><g>"), QStringLiteral("<r><g><p>%1</p>").arg(wide));
    const DocumentRef d = parsed(text);
    const QModelIndex rootRow = show(d);
    TOCTree::TOCTreeModel *model = pane->getModel();
    QCoreApplication::processEvents();
    const int narrow = view->columnWidth(0);
    const QModelIndex first = model->index(0, 0, rootRow);
    const QModelIndex wideRow = model->index(0, 0, first);
    view->expand(first);
    // The paint happens without the event loop, yet the column must already fit the wide row.
    pane->grab(); // a paint without the event loop
    // The wide row sits two levels down (r, then g), so the hint is two indentations plus its own
    // width.
    const int widthHint = view->indentation() * 2 + view->sizeHintForIndex(wideRow).width();
    QVERIFY2(view->columnWidth(0) >= widthHint, qPrintable(QStringLiteral("%1 < %2").arg(view->columnWidth(0)).arg(widthHint)));
    QVERIFY(view->columnWidth(0) > narrow);

    // Opened one after the other past the bound, the groups scroll once, to
    // the last one; the wide row is out of view then and no longer counts.
    for (int g = 1; g < 12; ++g)
        view->expand(model->index(g, 0, rootRow));
    // Opening all twelve groups passes the bound.
    QVERIFY(pane->getViewHeight() > TOCTree::MAX_HEIGHT);
    QCoreApplication::processEvents();
    const QModelIndex last = model->index(11, 0, rootRow);
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(last)));
    QVERIFY(!view->viewport()->rect().intersects(view->visualRect(wideRow)));
    for (QModelIndex row = view->indexAt(QPoint(0, 0)); row.isValid() && view->visualRect(row).top() < view->viewport()->height();
         row = view->indexBelow(row)) {
        int depth = 0;
        for (QModelIndex p = row.parent(); p.isValid(); p = p.parent())
            ++depth;
        // Every row in view fits in the column: its indentation by depth plus its own width.
        QVERIFY(view->columnWidth(0) >= view->indentation() * depth + view->sizeHintForIndex(row).width());
    }
    // With the wide row out of view, the column is narrower than that row would need.
    QVERIFY(view->columnWidth(0) < widthHint);

    // A scroll still waiting when its row goes does nothing.
    view->collapse(last);
    view->expand(last);
    // Collapsing and expanding the last group past the bound leaves a scroll pending; clearTree
    // then removes its row before the event loop runs it.
    QVERIFY(pane->getViewHeight() > TOCTree::MAX_HEIGHT);
    pane->clearTree();
    QCoreApplication::processEvents();
    QCOMPARE(view->model(), nullptr);
}

void TestTOCTree::clicks()
{
    const DocumentRef d = parsed(QStringLiteral("<doc><p>words</p><q/></doc>"));
    const QModelIndex rootRow = show(d);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    // 300 by 300 leaves empty space below the three rows, where the click at y = 290 lands.
    view->resize(300, 300);
    TOCPopupMenu *popup = w.orvex->tocPopupMenu;
    const QModelIndex q = pane->parseTreePathToJTreePath(at(d->getRoot(), "1"));
    const QPoint onQ = view->visualRect(q).center();

    // A right click opens the menu for the selected node and moves nothing.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, onQ);
    QTRY_VERIFY(popup->isVisible());
    // The popup starts on the open-time index, and the current row stays on the root even though q
    // was clicked.
    QCOMPARE(popup->getSelectedIndex(), TOCPopupMenu::SELECTED_ON_OPEN);
    QCOMPARE(view->currentIndex(), rootRow);
    popup->hide();

    // Below the last row nothing happens.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(5, 290));
    // A right click below the last row opens no popup.
    QVERIFY(!popup->isVisible());

    // A left click selects and shows; a text node's content takes the focus.
    view->expand(pane->parseTreePathToJTreePath(at(d->getRoot(), "0")));
    const QModelIndex text = pane->parseTreePathToJTreePath(at(d->getRoot(), "0/0"));
    // The text row lies under the paragraph just opened; clicking it selects the text and loads it
    // into the content editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(text).center());
    QCOMPARE(pane->selElement.get(), at(d->getRoot(), "0/0"));
    QCOMPARE(content->toPlainText(), QStringLiteral("words"));

    // Without a selection a right click opens nothing.
    view->selectionModel()->clearSelection();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, onQ);
    // With the selection cleared, even a right click on a row opens nothing.
    QVERIFY(!popup->isVisible());
}

void TestTOCTree::docBookTree()
{
    // A real DocBook article, its DTD found through the system catalog.
    const DocumentRef d = parsedFile(QStringLiteral("article.xml"));
    QVERIFY(d->getRoot());
    // The parse must report no errors; otherwise the first message is shown.
    QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(d->getErrorMsg().value(0).toString()));
    w.frame->resize(520, 760);
    w.orvex->setDocument(d);
    pane->setNewTree(d);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    TOCTree::TOCTreeModel *model = pane->getModel();
    QStringList top;
    for (int i = 0; i < model->rowCount(); ++i)
        top << model->index(i, 0).data().toString();
    // The top-level rows are the declaration, a stylesheet PI, the comment with its extra blank,
    // and article.
    QCOMPARE(top, (QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\"?> ", "xml-stylesheet ",
                               " Release notes, kept with the sources.  ", "article "}));

    Element *article = d->getRoot();
    // The note is marked invalid directly, so the screenshot shows the invalid icon.
    static_cast<ElementView *>(at(article, "3/2"))->valid = false; // a note that failed validation
    // The section at "2" is opened with all its descendants; "3" and two of its children are
    // opened by hand.
    pane->expandDescendents(model->nodeFromIndex(pane->parseTreePathToJTreePath(at(article, "2"))));
    view->expand(pane->parseTreePathToJTreePath(at(article, "3")));
    view->expand(pane->parseTreePathToJTreePath(at(article, "3/1")));
    view->expand(pane->parseTreePathToJTreePath(at(article, "3/2")));
    // The four-line comment and the three-line paragraph are as tall as their lines.
    const QModelIndex comment = pane->parseTreePathToJTreePath(at(article, "2/2"));
    const int line = QFontMetrics(OrvexFont::otherElementFont).height();
    // Multi-line rows are as tall as their lines: four for the comment, three for the paragraph
    // text.
    QCOMPARE(view->visualRect(comment).height(), 4 * line);
    QCOMPARE(view->visualRect(pane->parseTreePathToJTreePath(at(article, "2/1/0"))).height(), 3 * line);
    view->setCurrentIndex(pane->parseTreePathToJTreePath(at(article, "2/1")));

    const QImage shot = w.orvex->treePane()->grab().toImage();
    QVERIFY(saveScreenshot(shot, QStringLiteral(ORVEX_BIN_DIR "/screenshots/structure-tree.png")));
    // The selected row's frame and fill are on screen.
    const QRect selected = view->visualRect(view->currentIndex());
    const QImage rows = view->viewport()->grab().toImage();
    // Just left of where text starts (icon 16 plus gap 4), the selected row shows the selection
    // fill. Five pixels left of the row the base colour shows, so the fill stays inside the row.
    QCOMPARE(rows.pixelColor(selected.left() + 16 + 4 - 1, selected.center().y()), TOCTreeCellRenderer::selectedBackground);
    QCOMPARE(rows.pixelColor(selected.left() - 5, selected.center().y()), view->palette().color(QPalette::Base));
}

// Once the pane's own destructor has run, nothing its tree, its selection or
// its model emit as they go reaches it (or the listeners it deleted).
void TestTOCTree::goneParts()
{
    const DocumentRef d = parsed(tallDocument(2, 2, 2));
    const QModelIndex root = show(d);
    QVERIFY(root.isValid());
    view->setCurrentIndex(root);
    // The probe is attached to the pane before the window goes; fired() and a count of 0 from
    // left() are this test's pass condition.
    TeardownProbe<TOCTree> probe(pane);
    w.frame.reset();
    w.orvex = nullptr;
    // The pointers are cleared here, so cleanup() finds nothing left to release.
    pane = nullptr;
    QVERIFY(probe.fired());
    QCOMPARE(probe.left(), 0);
}

QTEST_MAIN(TestTOCTree)
#include "tst_toctree.moc"
