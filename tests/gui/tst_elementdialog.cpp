// The Component Manager on a loaded main panel: its registered commands and
// tool bar, the element list following the tree's selection (also when
// selections come faster than lists), insertions into the tree in the order
// the DTD asks that keep DocBook and XHTML documents valid, refusals, tag
// text in the source view, the context menu, the view tabs, the source
// view's keys and start-up.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "app/ComponentManagerWindow.h"
#include "app/LoadedOrvex.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/file/FileMenu.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/ElementPlacement.h"
#include "gui/ElementTreeNode.h"
#include "gui/InsertElementDialog.h"
#include "gui/ListSorter.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"
#include "gui/ValidElementList.h"
#include "support/FileBytes.h"
#include "support/Screenshot.h"
#include "support/TeardownProbe.h"
#include "support/Xmllint.h"
#include "validate/SourceText.h"
#include "validate/ValMenu.h"

using namespace arbolex;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/validate/") + name;
}

// The document as a tree save writes it, checked by xmllint against its DTD.
QString xmllintValid(const DocumentRef &d, const QString &path)
{
    const QString text = serialise(d);
    if (!writeAll(path, text.toUtf8()))
        return QStringLiteral("cannot write");
    const QString problems = xmllintRejects(path, {QStringLiteral("--valid"), QStringLiteral("--noout")});
    // An empty result means xmllint accepted the file; otherwise the serialised text is appended
    // so a QVERIFY2 failure shows both what xmllint said and the document it judged.
    return problems.isEmpty() ? problems : problems + text;
}

} // namespace

// Each test function is a private slot run by Qt Test; the names used below but not declared here,
// such as w, dialog, user, dir, record(), pane(), view(), select(), child() and waitForList(),
// come from the private ComponentManagerWindow base.
class TestElementDialog : public QObject, private ComponentManagerWindow
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after every test function, so each test starts from a
    // freshly opened window and a fresh document record.
    void init();
    void cleanup();

    void commands();
    void toolBar();
    void window();
    void listsFollowSelection();
    void fastSelectionsEndWithTheLast();
    void docBookArticle();
    void xhtmlPage();
    void refusals();
    void contextMenu();
    void tagTextInSourceView_data();
    void tagTextInSourceView();
    void tabsKeepTheFilter();
    void sourceViewKeys();
    void importedNames();
    void expandAndCollapse();
    void insertBeforeOpensTheSelectedNode();
    void startUp();
    void goneParts();

private:
    // Loads a file from the validate fixture directory through the main window, which makes its
    // document the current record; tests stop at once if this returns false.
    bool validate(const QString &file) { return w.validateFile(fixture(file)); }
    // One string for the whole element list, rows separated by single spaces and inactive rows
    // prefixed with "-", so a section list might read "-title para note"; tests split it on spaces
    // to look for one row.
    QString rows() const;
    bool selectRow(const QString &name) { return selectListRow(dialog->getElementList(), name); }
    void doubleClickRow(const QString &name);
};

void TestElementDialog::init()
{
    openWindow();
}

void TestElementDialog::cleanup()
{
    closeWindow();
}

QString TestElementDialog::rows() const
{
    QStringList out;
    const ListSorter *m = dialog->getElementModel();
    // Row order follows the sorted model, so the string can be compared whole only where the list
    // is empty.
    for (int i = 0; i < m->getSize(); ++i)
        out << (m->getElementAt(i)->active ? QString() : QStringLiteral("-")) + m->getElementAt(i)->value->toString();
    return out.join(u' ');
}

// Used for insertions made straight from the list, which the tests expect to happen without the
// insert dialog.
void TestElementDialog::doubleClickRow(const QString &name)
{
    QVERIFY(selectRow(name));
    QListView *list = dialog->getElementList();
    const QModelIndex row = list->currentIndex();
    list->scrollTo(row);
    // The scroll has to take effect before visualRect gives the row's place on screen; without it
    // the clicks could land on another row.
    QCoreApplication::processEvents();
    // A double click as the window system delivers it: press, release, then
    // the double click and its release.
    const QPoint at = list->visualRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    // The double click must act on the selected row, not move the selection.
    QCOMPARE(list->currentIndex(), row);
}

void TestElementDialog::commands()
{
    // Exactly the commands whose work is built are registered, in table order.
    QStringList names;
    // Names come from the dialog's own action list, in its order, so the comparison checks both
    // which commands exist and their order.
    for (Action *a : dialog->getActions())
        names << a->getName();
    QCOMPARE(names, (QStringList{"insertElement", "editAttribute", "insertPCDATA", "insertCDATA", "insertComment",
                                 "insertPI", "expandTree", "collapseTree", "deleteElement", "editSubDoc", "moveUp", "moveDown",
                                 "declareElement"}));
    // Every registered name must resolve on the main panel to the very Action object the dialog
    // holds at the same index.
    for (const QString &name : names)
        QCOMPARE(w.orvex->getAction(name), dialog->getActions().at(names.indexOf(name)));
    QVERIFY(dialog->isBuilt(ElementDialog::editSubDocAction));
    // The string name and the EDIT_SUBDOC index must lead to the same action.
    QCOMPARE(w.orvex->getAction(ElementDialog::editSubDocAction), dialog->getAction(ElementDialog::EDIT_SUBDOC));
}

void TestElementDialog::toolBar()
{
    // Eight tool bar entries, but slot 3 has no button, so indices and button positions differ.
    QCOMPARE(dialog->getToolBar()->actions().size(), 8);
    QVERIFY(!dialog->getToolBarButton(3));
    // The create member is the same action as the DECLARE button.
    QCOMPARE(dialog->create, dialog->getToolBarButton(ElementDialog::DECLARE));
    const auto enabled = [this](int i) { return dialog->getToolBarButton(i)->isEnabled(); };
    // The buttons whose work applies to a tree node; the mode tables below switch them all
    // together.
    const QList<int> tree{ElementDialog::EDIT, ElementDialog::INSERT, ElementDialog::DEL, ElementDialog::UP,
                          ElementDialog::DOWN, ElementDialog::EDITSUBDOC};

    // The tables switch the buttons.
    dialog->setEditingMode(Editor::TREE_MODE);
    for (int i : tree)
        QVERIFY2(enabled(i), qPrintable(QString::number(i)));
    dialog->setEnableCreate(true);
    QVERIFY(enabled(ElementDialog::DECLARE));
    dialog->setEnableCreate(false);
    QVERIFY(!enabled(ElementDialog::DECLARE));
    // In the DTD mode none of the tree buttons may be used.
    dialog->setEditingMode(Editor::DTD_MODE);
    for (int i : tree)
        QVERIFY(!enabled(i));
    dialog->setEditingMode(Editor::SUBDOC_MODE);
    QVERIFY(!enabled(ElementDialog::INSERT));
    // The document (source) mode offers insertion but not deletion.
    dialog->setEditingMode(Editor::DOC_MODE);
    QVERIFY(enabled(ElementDialog::INSERT));
    QVERIFY(!enabled(ElementDialog::DEL));

    // Tabs: insertion offered where it is built.
    QAction *insert = dialog->getToolBarButton(ElementDialog::INSERT);
    // On the entity pane the insert button changes its tip and stays on; on the notation pane it
    // keeps the element tip but turns off.
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    QCOMPARE(insert->toolTip(), QStringLiteral("Insert Entity"));
    QVERIFY(insert->isEnabled());
    dialog->getTabs()->setCurrentIndex(ElementDialog::NotationPane);
    QCOMPARE(insert->toolTip(), QStringLiteral("Insert Element"));
    QVERIFY(!insert->isEnabled());
    dialog->getTabs()->setCurrentIndex(ElementDialog::ElementPane);
    QVERIFY(insert->isEnabled());

    // By the selected node in the tree mode.
    QVERIFY(validate(QStringLiteral("article.xml")));
    // The section found with the flag set is the one that holds a comment among its children.
    Element *section = child(record()->getDocument()->getRoot(), "section", true);
    Element *comment = nullptr;
    // The loop stops at the first comment found.
    for (int i = 0; i < section->numElements() && !comment; ++i) {
        if (section->getChild(i)->getType() == Element::COMMENT)
            comment = section->getChild(i);
    }
    QVERIFY(comment);
    // A comment can be deleted but neither edited as an element nor used as an insertion point.
    select(comment);
    QVERIFY(!enabled(ElementDialog::INSERT));
    QVERIFY(!enabled(ElementDialog::EDIT));
    QVERIFY(enabled(ElementDialog::DEL));
    select(child(section, "title"));
    QVERIFY(enabled(ElementDialog::INSERT));
    QVERIFY(enabled(ElementDialog::EDITSUBDOC));
}

void TestElementDialog::window()
{
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Component Manager"));
    // Fixed size hint and four filter entries; the fourth entry is the child message with a
    // leading space.
    QCOMPARE(dialog->sizeHint(), QSize(212, 350));
    QCOMPARE(dialog->getListBox()->count(), 4);
    QCOMPARE(dialog->getListBox()->itemText(3), u' ' + OrvexResource::getMessage(QStringLiteral("orvex.text.el.child")));
    // With the frame only 100 pixels from the left there is no room for the dialog beside it, so
    // it is pinned at x 0 and aligned with the frame's top.
    w.frame->move(100, 60);
    dialog->setLocation();
    QCOMPARE(dialog->pos(), QPoint(0, w.frame->frameGeometry().y()));
    // At x 600 there is room, so the dialog's right edge ends exactly where the frame's left edge
    // starts.
    w.frame->move(600, 60);
    dialog->setLocation();
    QCOMPARE(dialog->frameGeometry().right() + 1, w.frame->frameGeometry().x());
    // Closing hides it and unticks its View menu item.
    QAction *item = w.orvex->getCheckMenuItem(QStringLiteral("elementlist"));
    QVERIFY(item && item->isChecked());
    // Closing hides the dialog rather than destroying it, and the View menu item follows.
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!item->isChecked());
}

void TestElementDialog::listsFollowSelection()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    // Loading a document with a DTD leaves the filter on the valid-element mode.
    QCOMPARE(dialog->getValidMode(), int(ElementDialog::ValidElement));
    Element *section = child(record()->getDocument()->getRoot(), "section");
    select(section);
    // The list is computed after the selection changes, so every check of rows waits for it first.
    waitForList();
    // A section holds one title: the row is shown, greyed.
    QVERIFY2(rows().split(u' ').contains(QStringLiteral("-title")), qPrintable(rows()));
    QVERIFY(rows().split(u' ').contains(QStringLiteral("para")));
    // A section holds no text of its own, so the text choice is off while comments stay allowed.
    QVERIFY(!dialog->textChoice(Element::PCDATA)->isEnabled());
    QVERIFY(dialog->textChoice(Element::COMMENT)->isEnabled());
    QCOMPARE(dialog->getElementList()->currentIndex().row(), 0);
    // The context menu mirrors the list.
    QMenu *sub = w.orvex->tocPopupMenu->elementSubMenu;
    // The tree's context submenu has one action per list row, with the same inactive rows turned
    // off.
    QCOMPARE(sub->actions().size(), dialog->getElementModel()->getSize());
    for (QAction *item : sub->actions()) {
        if (item->text() == QLatin1String("title"))
            QVERIFY(!item->isEnabled());
    }
    // The main menu's text command follows the same rule as the text choice in the dialog.
    QVERIFY(!w.orvex->getMenuItem(ElementDialog::insertPCDATAAction)->isEnabled());

    // Mixed content: text choices on.
    select(child(section, "para"));
    waitForList();
    QVERIFY(dialog->textChoice(Element::PCDATA)->isEnabled());
    QVERIFY(w.orvex->getMenuItem(ElementDialog::insertPCDATAAction)->isEnabled());
    QVERIFY(rows().split(u' ').contains(QStringLiteral("emphasis")));

    // A comment among the blocks of a section: a new node goes beside it, so
    // the list is the section's, without text.
    Element *how = child(record()->getDocument()->getRoot(), "section", true);
    // Unlike the loop in toolBar, this one keeps the last comment found.
    Element *comment = nullptr;
    for (int i = 0; i < how->numElements(); ++i) {
        if (how->getChild(i)->getType() == Element::COMMENT)
            comment = how->getChild(i);
    }
    QVERIFY(comment);
    select(comment);
    waitForList();
    QVERIFY2(rows().split(u' ').contains(QStringLiteral("para")), qPrintable(rows()));
    QVERIFY(!dialog->textChoice(Element::PCDATA)->isEnabled());
    QVERIFY(!dialog->textChoice(Element::CDATA)->isEnabled());
    QVERIFY(!w.orvex->getMenuItem(ElementDialog::insertPCDATAAction)->isEnabled());

    // The filter: every tag name met.
    dialog->getListBox()->setCurrentIndex(ElementDialog::AllElement);
    waitForList();
    QCOMPARE(dialog->getValidMode(), int(ElementDialog::AllElement));
    QCOMPARE(dialog->getElementModel()->getSize(), record()->getAllTagNames().size());
    // Before the root: nothing may stand there.
    dialog->setValidMode(ElementDialog::AboveElement);
    select(record()->getDocument()->getRoot());
    waitForList();
    QCOMPARE(rows(), QString());
}

void TestElementDialog::fastSelectionsEndWithTheLast()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    Element *article = record()->getDocument()->getRoot();
    Element *why = child(article, "section");
    Element *how = child(article, "section", true);
    // Nine nodes across both sections and several depths, so that many computations are pending at
    // once; the last one, the first section, decides what the list must show.
    QList<Element *> nodes{article,
                           child(article, "articleinfo"),
                           child(why, "para"),
                           child(child(why, "para"), "emphasis"),
                           how,
                           child(how, "orderedlist"),
                           child(child(how, "orderedlist"), "listitem"),
                           child(why, "title"),
                           why};
    for (Element *e : nodes)
        QVERIFY(e);
    // Five rounds give forty-five selections in quick succession before any wait.
    for (int round = 0; round < 5; ++round) {
        for (Element *e : nodes)
            select(e);
    }
    // Lists asked for earlier that finish later are dropped.
    waitForList();
    // A second wait after a pause lets any late result arrive, which would replace the right list
    // if stale results were not dropped.
    QTest::qWait(50);
    waitForList();
    // The expected rows are computed synchronously for the last selected node with the same mode,
    // DTD and name sets, and only the row count is compared.
    const ValidElementList::Result expected = ValidElementList::compute(ValidElementList::take(
        nodes.last(), XMLDocument::VC, ElementDialog::ValidElement, record()->getDocument()->getDTD(),
        record()->getAllTagNames(), record()->getImportedNames()));
    QCOMPARE(dialog->getElementModel()->getSize(), expected.rows.size());
    QVERIFY(rows().split(u' ').contains(QStringLiteral("-title")));
    // Recomputations asked for directly, the older one second to finish.
    dialog->showValidElement(nodes.at(2));
    dialog->showValidElement(nodes.at(0));
    waitForList();
    QVERIFY2(rows().split(u' ').contains(QStringLiteral("section")), qPrintable(rows()));
}

void TestElementDialog::docBookArticle()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    // The tester checks the tree model's signals and indices throughout the insertions and fails
    // the test on any inconsistency.
    QAbstractItemModelTester tester(pane()->getModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Element *article = record()->getDocument()->getRoot();
    select(article);
    waitForList();
    QVERIFY(selectRow(QStringLiteral("section")));

    // The insert dialog: the section gets an id.
    int shown = 0;
    // The runner replaces showing the insert dialog: it checks title and constraint, fills the id
    // row's value column and accepts; it is called by each insertion that opens the dialog.
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        QCOMPARE(d.windowTitle(), QStringLiteral("Insert Element"));
        QCOMPARE(d.getConstraint(), int(XMLDocument::VC));
        AttributeTable *table = d.getAttributeTable();
        for (int r = 0; r < table->getModel()->rowCount(); ++r) {
            if (table->getModel()->getValueAt(r, 0) == QLatin1String("id"))
                table->getModel()->setData(table->getModel()->index(r, 1), QStringLiteral("added"));
        }
        d.ok();
    });
    QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->getToolBarButton(ElementDialog::INSERT)),
                      Qt::LeftButton);
    // The tool bar insertion went through the dialog exactly once.
    QCOMPARE(shown, 1);
    Element *section = child(article, "section", true);
    QCOMPARE(section->getAttribute(QStringLiteral("id")), QStringLiteral("added"));
    // The new section is appended as the article's last child while the article itself stays
    // selected.
    QCOMPARE(article->getIndex(section), article->numElements() - 1);
    QCOMPARE(pane()->getSelectedElement(), article);
    QVERIFY(record()->isUpdated(0));
    // An empty string means the tree model's rows still match the document after the insertion.
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());

    // A title and a paragraph into it, with double clicks on the list.
    select(section);
    waitForList();
    doubleClickRow(QStringLiteral("title"));
    waitForList();
    // Once the title is in, the section's list greys the title row, since a section holds one
    // title.
    QVERIFY2(rows().split(u' ').contains(QStringLiteral("-title")), qPrintable(rows()));
    doubleClickRow(QStringLiteral("para"));
    // The count is still 1: double clicks on the list insert without opening the dialog.
    QCOMPARE(shown, 1);
    QCOMPARE(section->numElements(), 2);
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());

    // Text into the title and into the paragraph, through the content pane.
    Element *title = child(section, "title");
    Element *para = child(section, "para");
    // For both elements, a double click on the text choice adds one text child, selects it and
    // opens the text pane.
    for (Element *e : {title, para}) {
        select(e);
        waitForList();
        QRadioButton *text = dialog->textChoice(Element::PCDATA);
        // x 6 lands near the radio button's indicator, at mid height.
        QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
        QCOMPARE(e->numElements(), 1);
        Element *added = e->getChild(0);
        QCOMPARE(added->getType(), int(Element::PCDATA));
        QCOMPARE(pane()->getSelectedElement(), added);
        QCOMPARE(w.orvex->tpResult->currentIndex(), int(Editor::PCDATACONTENT));
        w.orvex->pcdataContent->setPlainText(QStringLiteral("Added & kept"));
        // Only setContent writes the pane's text into the node; the ampersand is kept as typed,
        // and the xmllint check at the end covers the saved form.
        w.orvex->getContentDialog()->setContent();
        QCOMPARE(added->getText(), QStringLiteral("Added & kept"));
    }

    // A comment after the paragraph's text.
    select(para);
    // The comment goes after the paragraph's text, at index 1, and holds one CDATA child that
    // takes the content pane's text.
    w.orvex->getAction(ElementDialog::insertCOMMENTAction)->trigger();
    QCOMPARE(para->numElements(), 2);
    Element *comment = para->getChild(1);
    QCOMPARE(comment->getType(), int(Element::COMMENT));
    QCOMPARE(comment->numElements(), 1);
    QCOMPARE(comment->getChild(0)->getType(), int(Element::CDATA));
    w.orvex->pcdataContent->setPlainText(QStringLiteral("checked"));
    w.orvex->getContentDialog()->setContent();
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());

    // The saved file goes into the fixture's directory and must pass xmllint against its DTD.
    const QString problems = xmllintValid(record()->getDocument(), dir.filePath(QStringLiteral("article.xml")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestElementDialog::xhtmlPage()
{
    QVERIFY(validate(QStringLiteral("page.html")));
    QAbstractItemModelTester tester(pane()->getModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Element *body = child(record()->getDocument()->getRoot(), "body");
    QVERIFY(body);
    select(body);
    waitForList();
    // A paragraph inserted from the list is appended as the body's last child.
    doubleClickRow(QStringLiteral("p"));
    Element *p = child(body, "p", true);
    QCOMPARE(body->getIndex(p), body->numElements() - 1);

    // An image with its required attributes given in the dialog.
    select(p);
    waitForList();
    QVERIFY(selectRow(QStringLiteral("img")));
    // img is inserted through the dialog here; the runner fills src and alt before accepting.
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        AttributeTable *table = d.getAttributeTable();
        QStringList required;
        for (int r = 0; r < table->getModel()->rowCount(); ++r) {
            const QString name = table->getModel()->getValueAt(r, 0);
            if (name == QLatin1String("src"))
                table->getModel()->setData(table->getModel()->index(r, 1), QStringLiteral("tide.png"));
            if (name == QLatin1String("alt"))
                table->getModel()->setData(table->getModel()->index(r, 1), QStringLiteral("Tide chart"));
        }
        d.ok();
    });
    w.orvex->getAction(ElementDialog::insertElementAction)->trigger();
    Element *img = child(p, "img");
    QVERIFY(img);
    QCOMPARE(img->getAttribute(QStringLiteral("src")), QStringLiteral("tide.png"));
    QCOMPARE(img->getAttribute(QStringLiteral("alt")), QStringLiteral("Tide chart"));

    // A second image straight from the list: its required attributes get a blank.
    select(p);
    waitForList();
    // The second image is inserted straight from the list without the dialog; its required alt
    // attribute then holds a single space.
    doubleClickRow(QStringLiteral("img"));
    Element *second = child(p, "img", true);
    QVERIFY(second != img);
    QCOMPARE(second->getAttribute(QStringLiteral("alt")), QStringLiteral(" "));
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());

    const QString problems = xmllintValid(record()->getDocument(), dir.filePath(QStringLiteral("page.html")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestElementDialog::refusals()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    DocumentRef doc = record()->getDocument();
    Element *article = doc->getRoot();
    // The count of the document's own children: the root plus anything beside it.
    const int topLevel = doc->numElements();

    // Nothing but comments and processing instructions beside the root.
    dialog->setValidMode(ElementDialog::BelowElement);
    select(article);
    waitForList();
    // The list is replaced by one active section row so the refusal cannot come from an inactive
    // row.
    dialog->setElement({ListData(Name::create(QStringLiteral("section")), true)});
    // The status is reset to "-" so the later check sees only what this insertion writes.
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    dialog->getElementList()->setCurrentIndex(dialog->getElementModel()->index(0, 0));
    // chooseTarget picks where the insertion goes; with the tree shown it is the tree, while in
    // the source view tests it is the view.
    dialog->chooseTarget();
    dialog->insertElement(false);
    QCOMPARE(doc->numElements(), topLevel);
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.el.not.here")));
    // Text beside the root is refused as well, and the document keeps its size.
    w.orvex->getAction(ElementDialog::insertPCDATAAction)->trigger();
    QCOMPARE(doc->numElements(), topLevel);

    // Processing-instruction targets: refused unless a name other than xml,
    // in a box that says what is wrong with the target typed.
    const char *reserved = "orvex.msg.el.pi.target.reserved";
    const char *notAName = "orvex.msg.el.pi.target.name";
    // The typed target is trimmed before it is judged, so " XmL " is refused like "xml"; "two
    // words" and "1app" are not names; a blank target yields no refusal box.
    for (const auto &[typed, key] : {std::pair{"xml", reserved}, std::pair{" XmL ", reserved},
                                     std::pair{"two words", notAName}, std::pair{"1app", notAName},
                                     std::pair{"  ", ""}}) {
        // user.input answers the question for the target; user.asked records every question and
        // box shown.
        user.input = QString::fromLatin1(typed);
        user.asked.clear();
        w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
        w.orvex->getAction(ElementDialog::insertPIAction)->trigger();
        QCOMPARE(doc->numElements(), topLevel);
        // None of these refusals touches the status bar.
        QCOMPARE(status(), QStringLiteral("-"));
        // The question for the target, then the refusal.
        QCOMPARE(user.asked.size(), *key ? 2 : 1);
        if (*key) {
            // The refusal names the trimmed target in double quotes, and it must be the last box
            // shown.
            const QString refusal = OrvexResource::getMessage(QString::fromLatin1(key), user.input.trimmed());
            QVERIFY(refusal.contains(u'"' + user.input.trimmed() + u'"'));
            QCOMPARE(user.boxes().last(), refusal);
        }
    }
    // Surrounding spaces are trimmed, so "app" is accepted and the instruction goes straight after
    // the root and is selected.
    user.input = QStringLiteral("  app  ");
    w.orvex->getAction(ElementDialog::insertPIAction)->trigger();
    QCOMPARE(doc->numElements(), topLevel + 1);
    Element *pi = doc->getChild(doc->getIndex(article) + 1);
    QCOMPARE(pi->getType(), int(Element::PI));
    QCOMPARE(pi->getTagName()->toString(), QStringLiteral("app"));
    QCOMPARE(pane()->getSelectedElement(), pi);

    // An inactive row is refused with its message.
    dialog->setValidMode(ElementDialog::ValidElement);
    select(child(article, "section"));
    waitForList();
    user.asked.clear();
    // title is inactive in a section that has its title, so insertion stops with a box.
    QVERIFY(selectRow(QStringLiteral("title")));
    dialog->insertElement(false);
    QCOMPARE(user.boxes(), QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.element.not.inserted"))});
    // Nothing chosen at all.
    user.asked.clear();
    // With no row selected the box says nothing was chosen.
    dialog->getElementList()->selectionModel()->clearSelection();
    dialog->insertElement(false);
    QCOMPARE(user.boxes(), QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.element.not.selected"))});
    // The dialog cancelled: nothing inserted.
    QVERIFY(selectRow(QStringLiteral("para")));
    const int before = child(article, "section")->numElements();
    // A cancelled dialog leaves the section's child count unchanged.
    ElementDialog::setDialogRunner([](InsertElementDialog &d) { d.cancel(); });
    dialog->insert();
    QCOMPARE(child(article, "section")->numElements(), before);
}

void TestElementDialog::contextMenu()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    Element *section = child(record()->getDocument()->getRoot(), "section");
    select(section);
    waitForList();
    QAction *note = nullptr;
    for (QAction *item : w.orvex->tocPopupMenu->elementSubMenu->actions()) {
        if (item->text() == QLatin1String("note"))
            note = item;
    }
    // The submenu entries insert like the list rows; note must be offered and enabled for a
    // section.
    QVERIFY(note && note->isEnabled());
    const int before = section->numElements();
    note->trigger();
    // The note is appended after the existing children while the section stays selected.
    QCOMPARE(section->numElements(), before + 1);
    QCOMPARE(child(section, "note", true), section->getChild(before));
    QCOMPARE(pane()->getSelectedElement(), section);
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());
}

void TestElementDialog::tagTextInSourceView_data()
{
    // Each row gives what to insert, whether two characters are selected first, the resulting text
    // and the caret after it.
    QTest::addColumn<QString>("entry"); // a list row, or a text choice "#comment", "#pi"
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("caret"); // column, line (from 0)
    // With "abcd" and the caret after "ab", the caret ends at column 8, just after "ab<para>",
    // between the tags.
    QTest::newRow("element at the caret") << "para" << false << "ab<para></para>cd" << QPoint(8, 0);
    // With "bc" selected the tags wrap the selection and the caret ends at column 1, before the
    // start tag.
    QTest::newRow("element around a selection") << "para" << true << "a<para>bc</para>d" << QPoint(1, 0);
    QTest::newRow("comment at the caret") << "#comment" << false << "ab<!---->cd" << QPoint(6, 0);
    QTest::newRow("comment around a selection") << "#comment" << true << "a<!--bc-->d" << QPoint(1, 0);
    // The literal is split so the two question marks never stand together, where they would begin
    // a trigraph; the caret ends at column 4, after "ab<?".
    QTest::newRow("processing instruction") << "#pi" << false << "ab<?" "?>cd" << QPoint(4, 0);
}

void TestElementDialog::tagTextInSourceView()
{
    QFETCH(QString, entry);
    QFETCH(bool, selection);
    QFETCH(QString, text);
    QFETCH(QPoint, caret);

    // The fresh window starts in the document (source) mode, which these rows need.
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::DOC_MODE));
    // A single tag name makes para the only row of the all-element list.
    record()->setAllTagNames({Name::create(QStringLiteral("para"))});
    dialog->showAllElement();
    view()->setText(QStringLiteral("abcd"));
    if (selection) {
        // Caret after "a"; two select-forward steps then select "bc".
        view()->setCaretPosition(1, 2);
        view()->getAction(QStringLiteral("cursor-select-forward"))->trigger();
        view()->getAction(QStringLiteral("cursor-select-forward"))->trigger();
        QVERIFY(view()->isSelectedText());
    } else {
        // Caret after "ab", where the unselected rows expect the insertion.
        view()->setCaretPosition(1, 3);
    }
    if (entry.startsWith(u'#')) {
        QRadioButton *choice = dialog->textChoice(entry == QLatin1String("#pi") ? Element::PI : Element::COMMENT);
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
        QVERIFY(choice->isChecked());
        // Choosing a text kind clears the list's selection, so insertElement uses the radio choice
        // rather than a row.
        QVERIFY(!dialog->getElementList()->selectionModel()->hasSelection());
    } else {
        QVERIFY(selectRow(entry));
    }
    dialog->chooseTarget();
    QCOMPARE(dialog->getEditor(), view());
    dialog->insertElement(false);
    QCOMPARE(SourceText::text(view()), text);
    QCOMPARE(view()->getCaretPosition(), caret);
    // The record is marked as changed at index 1, where the tree insertion in docBookArticle
    // checks index 0.
    QVERIFY(record()->isUpdated(1));
}

void TestElementDialog::tabsKeepTheFilter()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    // The filter chosen in the tree mode must come back after a visit to the source mode.
    dialog->setValidMode(ElementDialog::BelowElement);
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    // The source mode forces the all-element filter, and the combo box shows it.
    QCOMPARE(dialog->getValidMode(), int(ElementDialog::AllElement));
    QCOMPARE(dialog->getListBox()->currentIndex(), int(ElementDialog::AllElement));
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QCOMPARE(dialog->getValidMode(), int(ElementDialog::BelowElement));
}

void TestElementDialog::sourceViewKeys()
{
    record()->setAllTagNames({Name::create(QStringLiteral("a")), Name::create(QStringLiteral("b")),
                              Name::create(QStringLiteral("c"))});
    dialog->showAllElement();
    QListView *list = dialog->getElementList();
    list->selectionModel()->clearSelection();
    Action *up = view()->getAction(QStringLiteral("element-list-up"));
    Action *down = view()->getAction(QStringLiteral("element-list-down"));
    // With nothing selected, up goes to the last row, 2; down at the last row stays there, and
    // three ups from 2 stop at row 0.
    up->trigger();
    QCOMPARE(list->selectionModel()->selectedIndexes().value(0).row(), 2);
    down->trigger();
    QCOMPARE(list->selectionModel()->selectedIndexes().value(0).row(), 2);
    up->trigger();
    up->trigger();
    up->trigger();
    QCOMPARE(list->selectionModel()->selectedIndexes().value(0).row(), 0);

    // Insert: the selected entry at the caret, the caret where it was.
    view()->setText(QStringLiteral("xy"));
    view()->setCaretPosition(1, 2);
    // Down moves from row 0 to row 1, "b".
    down->trigger();
    view()->getAction(QStringLiteral("element-list-insert"))->trigger();
    // The caret sat after "x"; the tags go there and the caret ends at column 4, after "x<b>".
    QCOMPARE(SourceText::text(view()), QStringLiteral("x<b></b>y"));
    QCOMPARE(view()->getCaretPosition(), QPoint(4, 0));
    QVERIFY(!dialog->fromDocument);
}

void TestElementDialog::importedNames()
{
    // Tag names imported from another document join the list at once.
    QCOMPARE(record()->getConstraint(), int(XMLDocument::WFC));
    QCOMPARE(dialog->getElementModel()->getSize(), 0);
    // The chooser answers the file dialog with memo.xml in place of a user.
    FileMenu::ScopedChooser chooser([](QFileDialog &) { return fixture(QStringLiteral("memo.xml")); });
    w.orvex->getAction(QStringLiteral("importTag"))->trigger();
    QVERIFY2(rows().split(u' ').contains(QStringLiteral("memo")), qPrintable(rows()));
    const int once = dialog->getElementModel()->getSize();
    // Importing the same file again adds no duplicate rows.
    w.orvex->getAction(QStringLiteral("importTag"))->trigger();
    QCOMPARE(dialog->getElementModel()->getSize(), once);
}

void TestElementDialog::expandAndCollapse()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    QTreeView *tree = pane()->getJTree();
    Element *section = child(record()->getDocument()->getRoot(), "section", true);
    select(section);
    // Expanding reaches beyond direct children: the section's orderedlist is open afterwards.
    w.orvex->getAction(ElementDialog::expandTreeAction)->trigger();
    const QModelIndex list = pane()->parseTreePathToJTreePath(child(section, "orderedlist"));
    QVERIFY(tree->isExpanded(list));
    w.orvex->getAction(ElementDialog::collapseTreeAction)->trigger();
    QVERIFY(!tree->isExpanded(list));
    user.asked.clear();
    tree->selectionModel()->clearSelection();
    // With nothing selected, expanding shows a box instead of acting.
    w.orvex->getAction(ElementDialog::expandTreeAction)->trigger();
    QCOMPARE(user.boxes(), QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.expand.not.selected"))});
    // Outside the tree mode nothing happens.
    user.asked.clear();
    // In the source mode the command neither expands nor shows a box.
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->getAction(ElementDialog::expandTreeAction)->trigger();
    QVERIFY(user.asked.isEmpty());
}

void TestElementDialog::insertBeforeOpensTheSelectedNode()
{
    // A node put in before the selected one moves it down a row: the node
    // that opens is still the selected one, not the new one in its old row.
    QVERIFY(validate(QStringLiteral("article.xml")));
    QTreeView *tree = pane()->getJTree();
    Element *article = record()->getDocument()->getRoot();
    Element *section = child(article, "section", true);
    // A persistent index follows its node when rows are inserted above it.
    const QPersistentModelIndex at(pane()->parseTreePathToJTreePath(section));
    // Collapsed first, so that an expansion seen afterwards comes from the insertion.
    tree->collapse(at);
    select(section);
    // The above-element filter puts the new node before the selected section, moving the section
    // down a row.
    dialog->setValidMode(ElementDialog::AboveElement);
    const int before = article->numElements();
    ElementViewFactory factory;
    dialog->insertElementAtTree(
        factory.createElement2(nullptr, 0, Name::create(QStringLiteral("section")), QString(), 0, 0));
    QCOMPARE(article->numElements(), before + 1);
    // The persistent index moved with the section, so its row is the section's current one.
    QCOMPARE(at.row(), pane()->parseTreePathToJTreePath(section).row());
    QVERIFY(tree->isExpanded(at));
    // The section is both opened and still current, not the new node in its old row.
    QCOMPARE(tree->currentIndex(), QModelIndex(at));
}

void TestElementDialog::startUp()
{
    // The fixture window is closed first so start-up builds its own frame and component manager.
    cleanup();
    // Messages and titles checked elsewhere are the English ones.
    Orvex::lang = QStringLiteral("en");
    OrvexResource::setLanguage(Orvex::lang);
    // The unique_ptr owns the frame and destroys it when the test ends.
    std::unique_ptr<QMainWindow> frame(Orvex::startUp());
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QVERIFY(orvex && orvex->getElementDialog());
    ElementDialog *components = orvex->getElementDialog();
    QVERIFY(QTest::qWaitForWindowExposed(components));
    // The dialog stands left of the frame, clamped at x 0 when there is no room, and aligned with
    // its top.
    QCOMPARE(components->x(), std::max(0, frame->frameGeometry().x() - components->frameGeometry().width()));
    QCOMPARE(components->y(), frame->frameGeometry().y());
    QCOMPARE(components->getValidMode(), int(ElementDialog::AllElement));
    QVERIFY(components->getToolBarButton(ElementDialog::INSERT)->isEnabled());
    // A new document is well-formed: names may be declared.
    QVERIFY(components->create->isEnabled());
    // The screenshot of the started dialog goes into the build directory.
    QVERIFY(saveScreenshot(components->grab(), QStringLiteral(ORVEX_BIN_DIR "/component-manager.png")));
}

// Once the window's own destructor has run, nothing its tabs, lists,
// selections and buttons emit as they go reaches it.
void TestElementDialog::goneParts()
{
    QVERIFY(validate(QStringLiteral("article.xml")));
    // Teardown starts with the entity pane current.
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    // The probe is attached before closeWindow so it sees the dialog's destructor run.
    TeardownProbe<ElementDialog> probe(dialog);
    closeWindow();
    QVERIFY(probe.fired());
    QCOMPARE(probe.left(), 0);
}

// QTEST_MAIN builds the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestElementDialog)
#include "tst_elementdialog.moc"
