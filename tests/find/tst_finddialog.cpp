// The search window and its commands in a loaded main panel: the page each
// command opens in each view and the view a page brings to the front; Next
// selecting hits in the structure tree; All filling the find results; what
// happens without a selection or a parsed document; hiding; the window made
// at start-up; and searches in real DocBook and XHTML documents.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "app/LoadedOrvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "find/FindDialog.h"
#include "find/FindElement.h"
#include "find/FindMenu.h"
#include "gui/FindResultTable.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"
#include "validate/ValMenu.h"

using arbolex::Element;

namespace {

// The root list has item n="1" as child 0, items holding item n="2" as child 1, and note as the
// last child; the tree tests address hits by these child positions.
const char *const DOC = "<list kind=\"a\"><item n=\"1\">one</item><items><item n=\"2\">two</item></items>"
                        "<note>see one</note></list>";

// Builds an empty document with ValMenu::newDocument and parses xml from a string stream into it.
arbolex::DocumentRef parseText(const QString &xml)
{
    arbolex::DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(xml);
    d->parse(in, QUrl(), true);
    return d;
}

arbolex::DocumentRef parseFile(const QString &name)
{
    arbolex::DocumentRef d = ValMenu::newDocument();
    // Reads a file from the parser directory under ORVEX_TEST_DATA; realDocuments checks that the
    // parse reported no error.
    d->parse(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/") + name));
    return d;
}

// Returns an empty string for a null element or one without a tag name, so a walk that selects
// nothing still adds an entry to the compared list.
QString tagOf(const Element *e)
{
    return e && e->getTagName() ? e->getTagName()->getName() : QString();
}

} // namespace

class TestFindDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandPages_data();
    void commandPages();
    void wiredToMenusAndToolBar();
    void pagesAsBuilt();
    void nextSelectsHitsInTheTree();
    void nextUpFromTheBeginning();
    void allFillsTheResults_data();
    void allFillsTheResults();
    void nothingWithoutSelectionOrDocument();
    void cancelHidesAndKeeps();
    void madeAtStartUp();
    void realDocuments_data();
    void realDocuments();

private:
    // Loads xml (or the document d) into the record and the structure tree.
    void show(const arbolex::DocumentRef &d);
    FindDialog *dialog();
    void trigger(const QString &command);

    // Loaded anew for each test in init and released in cleanup.
    LoadedOrvex::Window win;
    // Texts of every message box shown during a test, in order; tests expect it empty or holding
    // just FindDialog::NO_MORE.
    QStringList boxes;
    // Holds the responder that answers message boxes for the test's duration; reset first in
    // cleanup.
    std::unique_ptr<MessageDialog::ScopedResponder> responder;
    // The shown document; tests look up expected hits through its root.
    arbolex::DocumentRef doc;
};

void TestFindDialog::init()
{
    win = LoadedOrvex::open();
    boxes.clear();
    // Each message box is recorded in boxes and answered with a default Answer, so no box waits
    // for a user.
    responder = std::make_unique<MessageDialog::ScopedResponder>([this](const MessageDialog::Request &r) {
        boxes << r.message;
        return MessageDialog::Answer{};
    });
    // Every test starts with DOC loaded and its root selected in the structure tree.
    show(parseText(QString::fromLatin1(DOC)));
}

void TestFindDialog::cleanup()
{
    responder.reset();
    doc = nullptr;
    // Dropping the frame releases the main window and the find window it owns.
    win.frame.reset();
}

void TestFindDialog::show(const arbolex::DocumentRef &d)
{
    doc = d;
    // A document without a root would make the later tree checks meaningless.
    QVERIFY(doc->getRoot());
    win.orvex->setDocument(doc);
    win.orvex->tocTree->setNewTree(doc);
    // Loading a new tree selects the root, the starting point of every Next from the cursor.
    QCOMPARE(win.orvex->tocTree->getSelectedElement(), doc->getRoot());
}

FindDialog *TestFindDialog::dialog()
{
    // Tests call this repeatedly and expect the same window each time, as cancelHidesAndKeeps
    // checks against findMenu->findDialog.
    return win.orvex->findMenu->createFindDialog();
}

void TestFindDialog::trigger(const QString &command)
{
    // Fails the test with the command's name when no action is registered under it.
    Action *a = win.orvex->getAction(command);
    QVERIFY2(a, qPrintable(command));
    a->trigger(command);
}

void TestFindDialog::commandPages_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("treeEnabled");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("view");

    const int tree = Editor::TREE_MODE, source = Editor::DOC_MODE, dtd = Editor::DTD_MODE;
    // A row gives the command, the view before it, whether the structure tab is enabled, the page
    // the window showed last, the expected page and the expected view; from the tree view
    // findDialog opens page 0 whatever page 3 showed before.
    QTest::newRow("findDialog in the tree view") << "findDialog" << tree << true << 3 << 0 << tree;
    QTest::newRow("findDialog in the source view") << "findDialog" << source << true << 0 << 3 << source;
    // In the DTD view findDialog keeps the page shown last and leaves the view unchanged.
    QTest::newRow("findDialog in the DTD view: the last page") << "findDialog" << dtd << true << 2 << 2 << dtd;
    QTest::newRow("findElement brings the tree") << "findElement" << source << true << 3 << 0 << tree;
    // With the structure tab disabled findElement still opens page 0 but the source view stays in
    // front.
    QTest::newRow("a disabled structure tab stays behind") << "findElement" << source << false << 3 << 0 << source;
    QTest::newRow("the page shown already is no change") << "findElement" << source << true << 0 << 0 << source;
    QTest::newRow("findMiscElement") << "findMiscElement" << dtd << true << 4 << 1 << tree;
    QTest::newRow("findAttribute") << "findAttribute" << source << true << 0 << 2 << tree;
    QTest::newRow("findString brings the source") << "findString" << tree << true << 0 << 3 << source;
    QTest::newRow("replace from the DTD view") << "replace" << dtd << true << 1 << 4 << source;
}

void TestFindDialog::commandPages()
{
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(bool, treeEnabled);
    QFETCH(int, lastPage);
    QFETCH(int, page);
    QFETCH(int, view);

    if (!treeEnabled)
        win.orvex->setEnableTab(Editor::TREE_MODE, false);
    // The last page is set before the view changes, so each row shows whether a command keeps or
    // replaces it.
    dialog()->showTab(lastPage);
    win.orvex->changeEditingMode(mode);
    QCOMPARE(win.orvex->getEditingMode(), mode);

    trigger(command);
    QVERIFY(dialog()->isVisible());
    QCOMPARE(dialog()->getTabbedPane()->currentIndex(), page);
    QCOMPARE(win.orvex->getEditingMode(), view);
}

void TestFindDialog::wiredToMenusAndToolBar()
{
    // Every search command is registered, and its items work.
    for (const QString &name : {FindMenu::findDialogAction, FindMenu::findElementAction,
                                FindMenu::findMiscElementAction, FindMenu::findAttributeAction,
                                FindMenu::findStringAction, FindMenu::ReplaceAction}) {
        QVERIFY2(win.orvex->getAction(name), qPrintable(name));
        QAction *item = win.orvex->getMenuItem(name);
        QVERIFY2(item && item->isEnabled(), qPrintable(name));
    }
    // findStructAction must not be registered as an action.
    QVERIFY(!win.orvex->getAction(FindMenu::findStructAction));
    QAction *item = win.orvex->getMenuItem(FindMenu::findDialogAction);
    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QAction *button = win.orvex->getToolbarButton(FindMenu::findDialogAction);
    QVERIFY(button && button->isEnabled());

    // Ctrl+F in the main window opens the window on the String page.
    win.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.frame.get()));
    QTest::keyClick(win.frame.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(win.orvex->findMenu->findDialog && win.orvex->findMenu->findDialog->isVisible());
    QCOMPARE(dialog()->getTabbedPane()->currentIndex(), FindMenu::FINDSTRING);
    // Hides the window so the tool-bar button has to show it again.
    dialog()->cancel();
    // The tool-bar button and the Replace item.
    button->trigger();
    QVERIFY(dialog()->isVisible());
    win.orvex->getMenuItem(FindMenu::ReplaceAction)->trigger();
    QCOMPARE(dialog()->getTabbedPane()->currentIndex(), FindMenu::REPLACESTRING);
}

void TestFindDialog::pagesAsBuilt()
{
    FindDialog *d = dialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Find"));
    QVERIFY(!d->isModal());
    QVERIFY(!d->windowIcon().isNull());
    QTabWidget *tabs = d->getTabbedPane();
    QCOMPARE(tabs->count(), 5);
    // Resource keys of the tab titles in page order, 0 to 4.
    const char *keys[] = {"orvex.text.find.element", "orvex.text.find.comp", "orvex.text.find.attr",
                          "orvex.text.find.string", "orvex.text.replace"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tabs->tabText(i), OrvexResource::getMessage(OrvexResource::FIND, QString::fromLatin1(keys[i])));
        // Each selector starts at the cursor, each direction Down.
        QCOMPARE(d->getSelectedWhere(i), FindMenu::FROM_CURSOR);
        auto *selector = tabs->widget(i)->findChild<QComboBox *>();
        // Each page's start selector offers two choices.
        QCOMPARE(selector->count(), 2);
    }
    for (QRadioButton *down : {d->elementDown, d->otherDown, d->attrDown, d->stringDown, d->replaceDown})
        QVERIFY(down->isChecked());
    // Buttons: Next, All, Cancel on the tree pages; no All on the text pages.
    QCOMPARE(tabs->widget(FindMenu::FINDELEMENT)->findChildren<QPushButton *>().size(), 3);
    QCOMPARE(tabs->widget(FindMenu::FINDSTRING)->findChildren<QPushButton *>().size(), 2);
    QCOMPARE(tabs->widget(FindMenu::REPLACESTRING)->findChildren<QPushButton *>().size(), 3);
    QVERIFY(d->pcdata->isChecked() && !d->cdata->isChecked() && !d->entity->isChecked());
    QVERIFY(d->elementWithContent->isChecked() && !d->elementCaseSensitive->isChecked());
    // Setting a page number that does not exist changes nothing.
    d->setSelectedWhere(7, FindMenu::ENTIRE_DOCUMENT);
    QCOMPARE(d->getSelectedWhere(7), FindMenu::FROM_CURSOR);

    // Unticking "with text" greys the text out and the search ignores it.
    d->elementFindElement->setText(QStringLiteral("item"));
    d->elementFindText->setText(QStringLiteral("nothing like it"));
    // Once "with text" is unticked the text field is disabled and All finds both item elements
    // although "nothing like it" matches neither.
    d->elementWithContent->setChecked(false);
    QVERIFY(!d->elementFindText->isEnabled());
    d->showTab(FindMenu::FINDELEMENT);
    // find(true) runs the All search that fills the result table.
    d->find(true);
    QCOMPARE(win.orvex->findResultTable->getFindResult().size(), 2);
    d->elementWithContent->setChecked(true);
    QVERIFY(d->elementFindText->isEnabled());

    // The focus goes to the page's first field; on the Attribute page to
    // the attribute name.
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->showTab(FindMenu::FINDATTRIBUTE);
    // Showing a page moves the focus to that page's first field, except on the Attribute page
    // where it goes to the attribute name.
    QCOMPARE(QApplication::focusWidget(), d->attrFindAttrName);
    d->showTab(FindMenu::REPLACESTRING);
    QCOMPARE(QApplication::focusWidget(), d->replaceFindText);
}

void TestFindDialog::nextSelectsHitsInTheTree()
{
    FindDialog *d = dialog();
    TOCTree *tree = win.orvex->tocTree;
    d->showTab(FindMenu::FINDELEMENT);
    d->elementFindElement->setText(QStringLiteral("item"));
    // ENTIRE_DOCUMENT makes the next Next begin at the document's start instead of at the
    // selection.
    d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);

    // From the beginning: the first hit, and the selector back at the cursor.
    QTest::mouseClick(d->getTabbedPane()->widget(0)->findChildren<QPushButton *>().at(0), Qt::LeftButton);
    QCOMPARE(tree->getSelectedElement(), doc->getRoot()->getChild(0));
    // After Next the start selector returns to FROM_CURSOR, so later searches continue from the
    // hit.
    QCOMPARE(d->getSelectedWhere(FindMenu::FINDELEMENT), FindMenu::FROM_CURSOR);
    // Enter in the name field is Next: from the hit on.
    QTest::keyClick(d->elementFindElement, Qt::Key_Return);
    // The second item sits inside items, child 0 of the root's child 1.
    QCOMPARE(tree->getSelectedElement(), doc->getRoot()->getChild(1)->getChild(0));
    QVERIFY(boxes.isEmpty());
    // No further hit: the box, and the selection stays.
    d->find();
    QCOMPARE(boxes, QStringList{FindDialog::NO_MORE});
    QCOMPARE(tree->getSelectedElement(), doc->getRoot()->getChild(1)->getChild(0));

    // From the beginning again the root itself is tested first.
    d->elementFindElement->setText(QStringLiteral("list"));
    d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);
    // From the start the root itself is tested before its children, so "list" selects the root.
    d->find();
    QCOMPARE(tree->getSelectedElement(), doc->getRoot());

    // The other kinds page: text nodes containing "one".
    d->showTab(FindMenu::FINDOTHERELEMENT);
    // "ONE" matches text nodes holding "one", so this search ignores letter case here.
    d->otherFindText->setText(QStringLiteral("ONE"));
    d->find();
    QCOMPARE(tree->getSelectedElement()->getText(), QStringLiteral("one"));
    d->find();
    QCOMPARE(tree->getSelectedElement()->getText(), QStringLiteral("see one"));
}

void TestFindDialog::nextUpFromTheBeginning()
{
    FindDialog *d = dialog();
    TOCTree *tree = win.orvex->tocTree;
    d->showTab(FindMenu::FINDELEMENT);
    // Searches upward with an empty name and the text "one".
    d->elementUp->setChecked(true);
    d->elementFindText->setText(QStringLiteral("one"));
    d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);
    // Up from the beginning: from the last node back to the root.
    QStringList found;
    // Three upward steps from the start give note ("see one"), the first item ("one") and then the
    // root list.
    for (int i = 0; i < 3; ++i) {
        d->find();
        found << tagOf(tree->getSelectedElement());
    }
    QCOMPARE(found, QStringList({"note", "item", "list"}));
    QVERIFY(boxes.isEmpty());
    // A fourth step has no hit left and shows NO_MORE.
    d->find();
    QCOMPARE(boxes, QStringList{FindDialog::NO_MORE});
}

void TestFindDialog::allFillsTheResults_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("cells");

    // inputs fill the page's fields in order, and cells lists column 1 of the results; two inputs
    // serve the element page and three the attribute page.
    QTest::newRow("elements by name") << int(FindMenu::FINDELEMENT) << QStringList{"item", ""}
                                      << QStringList{"one", "two"};
    QTest::newRow("elements by text") << int(FindMenu::FINDELEMENT) << QStringList{"", "one"}
                                      << QStringList{"one", "see one"};
    QTest::newRow("attribute form") << int(FindMenu::FINDATTRIBUTE) << QStringList{"item", "n", ""}
                                    << QStringList{"n=\"1\"", "n=\"2\""};
    QTest::newRow("no hits") << int(FindMenu::FINDELEMENT) << QStringList{"nothing", ""} << QStringList{};
    // With pcdata unticked and cdata and entity unticked by default, no node kind is searched and
    // All finds nothing.
    QTest::newRow("no kind ticked") << int(FindMenu::FINDOTHERELEMENT) << QStringList{""} << QStringList{};
}

void TestFindDialog::allFillsTheResults()
{
    QFETCH(int, page);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, cells);

    FindDialog *d = dialog();
    d->showTab(page);
    switch (page) {
    case FindMenu::FINDELEMENT:
        d->elementFindElement->setText(inputs.at(0));
        d->elementFindText->setText(inputs.at(1));
        break;
    case FindMenu::FINDOTHERELEMENT:
        d->pcdata->setChecked(false);
        d->otherFindText->setText(inputs.at(0));
        break;
    case FindMenu::FINDATTRIBUTE:
        d->attrFindElement->setText(inputs.at(0));
        d->attrFindAttrName->setText(inputs.at(1));
        d->attrFindAttrValue->setText(inputs.at(2));
        break;
    }
    // Shows another results tab first, so the test can see All bring the find results to the
    // front.
    win.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
    // Button 1 on a tree page is All.
    QTest::mouseClick(d->getTabbedPane()->widget(page)->findChildren<QPushButton *>().at(1), Qt::LeftButton);

    QTableView *table = win.orvex->findResultTable->getTable();
    QStringList shown;
    // Column 1 of the result table holds each hit's cell text.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        shown << table->model()->index(row, 1).data().toString();
    QCOMPARE(shown, cells);
    // The table records ATTRIBUTE_SEARCH for the attribute page and 0 for the other pages.
    QCOMPARE(win.orvex->findResultTable->findType,
             page == FindMenu::FINDATTRIBUTE ? FindResultTable::ATTRIBUTE_SEARCH : 0);
    QCOMPARE(win.orvex->tpResult->currentIndex(), int(Editor::FINDRESULT));
    // The status bar reports the number of hits, zero included.
    QCOMPARE(win.orvex->getStatusBar()->messageCell()->text(),
             OrvexResource::getMessage(QStringLiteral("orvex.status.find.element"), int(cells.size())));
    // All keeps the start selector and shows no box.
    QVERIFY(boxes.isEmpty());
    QCOMPARE(d->getSelectedWhere(page), FindMenu::FROM_CURSOR);
}

void TestFindDialog::nothingWithoutSelectionOrDocument()
{
    FindDialog *d = dialog();
    d->showTab(FindMenu::FINDELEMENT);
    d->elementFindElement->setText(QStringLiteral("item"));
    d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);
    // Empties the results so any hit from the following calls would show.
    win.orvex->findResultTable->clear();

    // No selection, whatever the start choice.
    QTreeView *view = win.orvex->tocTree->getJTree();
    // Without a tree selection neither Next nor All does anything, even with ENTIRE_DOCUMENT
    // chosen.
    view->clearSelection();
    QVERIFY(!win.orvex->tocTree->getSelectedElement());
    d->find();
    d->find(true);
    QVERIFY(boxes.isEmpty());
    QVERIFY(win.orvex->findResultTable->getFindResult().isEmpty());

    // A selection left in the tree, but no parsed document.
    view->setCurrentIndex(win.orvex->tocTree->parseTreePathToJTreePath(doc->getRoot()));
    // The root stays selected in the tree, but the editor no longer has a parsed document.
    win.orvex->setDocument(nullptr);
    d->find();
    d->find(true);
    QVERIFY(boxes.isEmpty());
    QVERIFY(win.orvex->findResultTable->getFindResult().isEmpty());
    // Nothing ran, so the selector still holds ENTIRE_DOCUMENT instead of going back to
    // FROM_CURSOR.
    QCOMPARE(d->getSelectedWhere(FindMenu::FINDELEMENT), FindMenu::ENTIRE_DOCUMENT);
}

void TestFindDialog::cancelHidesAndKeeps()
{
    trigger(FindMenu::findElementAction);
    FindDialog *d = dialog();
    d->elementFindElement->setText(QStringLiteral("kept"));
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Escape hides the window; the field text is expected again when the command shows it once
    // more.
    QTest::keyClick(d->elementFindElement, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    trigger(FindMenu::findElementAction);
    QCOMPARE(d->elementFindElement->text(), QStringLiteral("kept"));
    // Button 2 on the element page is Cancel.
    QTest::mouseClick(d->getTabbedPane()->widget(0)->findChildren<QPushButton *>().at(2), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    trigger(FindMenu::findElementAction);
    d->close();
    QVERIFY(!d->isVisible());
    // Closing only hides the window; the menu keeps the same window.
    QCOMPARE(win.orvex->findMenu->findDialog.data(), d);
}

void TestFindDialog::madeAtStartUp()
{
    // Releases the window made by init, since startUp builds its own main window.
    cleanup();
    // The language is set to English before start-up, matching the English title checked in
    // pagesAsBuilt.
    Orvex::lang = QStringLiteral("en");
    OrvexResource::setLanguage(Orvex::lang);
    std::unique_ptr<QMainWindow> frame(Orvex::startUp());
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QVERIFY(orvex && orvex->findMenu);
    FindDialog *d = orvex->findMenu->findDialog;
    QVERIFY(d);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->parentWidget(), frame.get());
    QVERIFY(!d->windowIcon().isNull());
    // The find window made at start-up is hidden and sized to its size hint.
    QCOMPARE(d->size(), d->sizeHint());
    // The window goes with the main window.
    QPointer<FindDialog> watch(d);
    // Deleting the main window deletes the find window parented to it, which clears the QPointer.
    frame.reset();
    QVERIFY(!watch);
    // Opens a loaded window again, as the other tests have after init.
    win = LoadedOrvex::open();
}

void TestFindDialog::realDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("cells");

    // Each row names a file from the parser test data, the page to use, its field inputs and the
    // expected result cells in document order.
    QTest::newRow("DocBook titles") << "docbook-valid.xml" << int(FindMenu::FINDELEMENT) << QStringList{"title", ""}
                                    << QStringList{"Small & valid", "First", "Second"};
    QTest::newRow("DocBook para with this")
        << "docbook-valid.xml" << int(FindMenu::FINDELEMENT) << QStringList{"para", "this"}
        << QStringList{QStringLiteral("See  and this\u2014done.")};
    QTest::newRow("DocBook linkend") << "docbook-valid.xml" << int(FindMenu::FINDATTRIBUTE)
                                     << QStringList{"", "linkend", ""}
                                     << QStringList{"linkend=\"s2\"", "linkend=\"intro\""};
    // The entity branch reads only the second input as the text, which is empty here, so every
    // entity node is a hit.
    QTest::newRow("DocBook entity nodes") << "docbook-valid.xml" << int(FindMenu::FINDOTHERELEMENT)
                                          << QStringList{"entity", ""} << QStringList{QStringLiteral("\u2014")};
    QTest::newRow("XHTML href") << "xhtml-valid.html" << int(FindMenu::FINDATTRIBUTE) << QStringList{"a", "href", "#"}
                                << QStringList{"href=\"#top\""};
    // The name "TITLE" finds the element "title" in the XHTML file.
    QTest::newRow("XHTML title") << "xhtml-valid.html" << int(FindMenu::FINDELEMENT) << QStringList{"TITLE", "page"}
                                 << QStringList{"Valid page"};
    QTest::newRow("XHTML entity nodes") << "xhtml-valid.html" << int(FindMenu::FINDOTHERELEMENT)
                                        << QStringList{"entity", ""} << QStringList{QStringLiteral("\u00a0")};
}

void TestFindDialog::realDocuments()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, cells);

    arbolex::DocumentRef d = parseFile(file);
    // Stops with the file name if the parse reported an error.
    QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(file));
    show(d);
    FindDialog *w = dialog();
    w->showTab(page);
    // Starts at the document's beginning so All and the later walk of Next cover the same nodes.
    w->setSelectedWhere(page, FindMenu::ENTIRE_DOCUMENT);
    switch (page) {
    case FindMenu::FINDELEMENT:
        w->elementFindElement->setText(inputs.at(0));
        w->elementFindText->setText(inputs.at(1));
        break;
    case FindMenu::FINDOTHERELEMENT:
        // Entity nodes only.
        w->pcdata->setChecked(false);
        w->entity->setChecked(true);
        w->otherFindText->setText(inputs.at(1));
        break;
    case FindMenu::FINDATTRIBUTE:
        w->attrFindElement->setText(inputs.at(0));
        w->attrFindAttrName->setText(inputs.at(1));
        w->attrFindAttrValue->setText(inputs.at(2));
        break;
    }
    w->find(true);
    QTableView *table = win.orvex->findResultTable->getTable();
    QStringList shown;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        shown << table->model()->index(row, 1).data().toString();
    QCOMPARE(shown, cells);

    // Next walks the same hits through the tree, then says there are no more.
    QStringList walked;
    // Runs at most one Next per expected hit plus one more, which must show NO_MORE; the loop
    // stops at the first box.
    for (int i = 0; i <= cells.size(); ++i) {
        w->find(false);
        if (!boxes.isEmpty())
            break;
        // cellText formats the selected node as column 1 of the result table does, so the walk can
        // be compared with cells.
        walked << FindResultTable::cellText(win.orvex->tocTree->getSelectedElement(),
                                            page == FindMenu::FINDATTRIBUTE ? FindResultTable::ATTRIBUTE_SEARCH : 0);
    }
    QCOMPARE(walked, cells);
    QCOMPARE(boxes, QStringList{FindDialog::NO_MORE});
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
