// The main panel after loading: the command table and its merge order, the
// view tabs and their listener, the commands switched by editing mode and by
// a running validation, the structure tree's listeners, the views' height
// budget, status texts and message boxes.

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <thread>

#include "LoadedOrvex.h"
#include "app/MenuAndButton.h"
#include "app/OrvexIcon.h"
#include "app/XMLDocument.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/util/Name.h"
#include "app/XMLDocumentMan.h"
#include "base/Action.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"

namespace {

// Commands named by "name:tag" words, so that a test sees which one won.
QList<Action *> commandList(const QString &words, QObject *owner)
{
    // Each "name:tag" word becomes a FunctionAction named by the part before ':', with the whole
    // word as object name; "paste:panel" gives name "paste" and object name "paste:panel". An
    // empty string yields an empty list.
    QList<Action *> list;
    for (const QString &w : words.split(u' ', Qt::SkipEmptyParts)) {
        // The null function is never run; these commands are only merged and compared, and owner
        // deletes them.
        auto *a = new FunctionAction(w.section(u':', 0, 0), nullptr, owner);
        a->setObjectName(w);
        list << a;
    }
    return list;
}

QString describe(QList<Action *> list)
{
    // The list is taken by value, so sorting does not touch the caller's order. QString's
    // operator< compares code points, so "Undo" sorts before "copy".
    std::sort(list.begin(), list.end(), [](Action *a, Action *b) { return a->getName() < b->getName(); });
    QStringList out;
    for (Action *a : list)
        out << a->objectName();
    return out.join(u' ');
}

// Yields the space-joined keys whose item, or tool-bar button when buttons is true, exists and is
// enabled; missing keys are skipped, so an absent item reads the same as a disabled one.
QString enabledItems(Orvex *orvex, const QStringList &keys, bool buttons)
{
    QStringList on;
    for (const QString &k : keys) {
        QAction *a = buttons ? orvex->getToolbarButton(k) : orvex->getMenuItem(k);
        if (a && a->isEnabled())
            on << k;
    }
    return on.join(u' ');
}

// The menu items whose state the editing mode decides, in the order in which enabledItems reports
// them.
const QStringList MODE_ITEMS{"cut", "copy", "paste", "undo", "redo", "val", "editSubDoc", "treeToDoc",
                             "insertElement", "insertPCDATA", "insertCDATA", "insertPI", "insertComment",
                             "deleteElement", "editAttribute", "expandTree", "collapseTree", "moveUp", "moveDown"};
// The tool-bar buttons that follow the editing mode.
const QStringList MODE_BUTTONS{"copy", "cut", "paste", "val", "treeToDoc"};
// The menu items that follow the type of the selected tree node.
const QStringList NODE_ITEMS{"insertElement", "insertPCDATA", "insertCDATA", "deleteElement", "editAttribute",
                             "expandTree", "collapseTree", "editSubDoc", "insertPI", "insertComment"};
// The file commands, switched off while a validation runs and otherwise left alone by the mode.
const QStringList FILE_ITEMS{"new", "newWizard", "save", "saveas", "open", "openval", "print"};
const QStringList FILE_BUTTONS{"newWizard", "openval", "save", "print"};

} // namespace

class TestMainPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loaded();
    void mergeOrder_data();
    void mergeOrder();
    void changeEditingMode();
    void disablingHoldsTheSelection_data();
    void disablingHoldsTheSelection();
    void structureTabStateKept();
    void dtdTextLoadedOnFirstSelection();
    void dtdLoadFailures();
    void commandsByMode_data();
    void commandsByMode();
    void commandsByNode_data();
    void commandsByNode();
    void validating_data();
    void validating();
    void validatingFromWorker();
    void listenersAttachOnce();
    void upperPanelHeight_data();
    void upperPanelHeight();
    void statusAndMessages();
    void initEditorEmptiesTheViews();

private:
    // A fresh window is opened for each test in init and dropped in cleanup, so no state carries
    // between tests.
    LoadedOrvex::Window w;
    QTabWidget *results = nullptr;
};

void TestMainPanel::init()
{
    // The enabling rules are seen on every item they name: the commands of
    // features built elsewhere are stood in for.
    w = LoadedOrvex::open(LoadedOrvex::standInCommands());
    // The Interaction Manager's result tabs.
    results = new QTabWidget(w.orvex);
    for (const char *t : {"Attributes", "Content", "Search Results", "Validation"})
        results->addTab(new QWidget, QString::fromLatin1(t));
    // Mode changes act on these result tabs through tpResult.
    w.orvex->tpResult = results;
}

void TestMainPanel::cleanup()
{
    // Resetting the frame deletes the Orvex and the result tabs it owns, so their pointers are
    // cleared too.
    w.frame.reset();
    w.orvex = nullptr;
    results = nullptr;
}

void TestMainPanel::loaded()
{
    // Ten steps advance while the panel loads; start-up adds the last two.
    QCOMPARE(Editor::progressCount, 10);
    QCOMPARE(w.orvex->getEditingMode(), Editor::DOC_MODE);
    QCOMPARE(w.orvex->editMode, 0);
    for (const char *name : {"exit", "garbage collection", "copy-to-clipboard", "select-all"})
        QVERIFY2(w.orvex->getAction(QString::fromLatin1(name)), name);
    // Command names are looked up case-sensitively, so "Exit" finds nothing although "exit"
    // exists.
    QVERIFY(!w.orvex->getAction(QStringLiteral("Exit")));
    // The command table holds each command under its own name.
    for (auto it = w.orvex->commands.cbegin(); it != w.orvex->commands.cend(); ++it)
        QCOMPARE(it.value()->getName(), it.key());

    // select-all works on the editor's text, so a selection is only possible once there is text.
    w.orvex->getEditor()->setPlainText(QStringLiteral("<!ELEMENT a (#PCDATA)>"));
    w.orvex->getAction(QStringLiteral("select-all"))->trigger();
    QVERIFY(w.orvex->getEditor()->textCursor().hasSelection());
}

void TestMainPanel::mergeOrder_data()
{
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QString>("merged");
    // For equal names the command from the later list replaces the earlier one; describe shows
    // which tag survived.
    QTest::newRow("later list wins") << QStringList{"paste:panel copy:panel", "paste:view"} << "copy:panel paste:view";
    // exit:app gives way to exit:file and copy:panel to copy:view, gc:app stays, and Undo sorts
    // first by code point.
    QTest::newRow("three lists") << QStringList{"exit:app gc:app", "copy:panel", "copy:view Undo:view", "exit:file"}
                                 << "Undo:view copy:view exit:file gc:app";
    // Two commands of one name in one list keep only the later one.
    QTest::newRow("within one list") << QStringList{"a:1 a:2"} << "a:2";
    // Empty strings give empty lists, which change nothing in the merge.
    QTest::newRow("empty lists") << QStringList{"", "b:1", ""} << "b:1";
}

void TestMainPanel::mergeOrder()
{
    QFETCH(QStringList, lists);
    QFETCH(QString, merged);
    QObject owner;
    QList<Action *> result;
    // Each list is merged into the result so far, so later lists take precedence over all earlier
    // ones.
    for (const QString &l : lists)
        result = Editor::mergeActions(result, commandList(l, &owner));
    QCOMPARE(describe(result), merged);
}

void TestMainPanel::changeEditingMode()
{
    // With true as second argument the test expects the mode to stay DOC_MODE.
    w.orvex->changeEditingMode(Editor::TREE_MODE, true);
    QCOMPARE(w.orvex->getEditingMode(), Editor::DOC_MODE);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QCOMPARE(w.orvex->getEditingMode(), Editor::TREE_MODE);
    QVERIFY(w.orvex->isTreeMode() && !w.orvex->isDocMode());
    QCOMPARE(w.orvex->editMode, Editor::TREE_MODE);
    // The page of a disabled tab stays usable.
    QVERIFY(w.orvex->treePane()->isEnabled());
}

void TestMainPanel::disablingHoldsTheSelection_data()
{
    // shown is the tab selected first, disable the tab switched off, after the mode expected once
    // it is off.
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("disable");
    QTest::addColumn<int>("after");
    QTest::newRow("source tab disabled while shown") << int(Editor::DOC_MODE) << int(Editor::DOC_MODE)
                                                     << int(Editor::DOC_MODE);
    QTest::newRow("structure tab disabled while shown") << int(Editor::TREE_MODE) << int(Editor::TREE_MODE)
                                                        << int(Editor::TREE_MODE);
    // From the DTD tab, disabling either the structure tab or the DTD tab itself moves the
    // selection to the source tab.
    QTest::newRow("DTD tab shown, structure disabled") << int(Editor::DTD_MODE) << int(Editor::TREE_MODE)
                                                       << int(Editor::DOC_MODE);
    QTest::newRow("DTD tab disabled while shown") << int(Editor::DTD_MODE) << int(Editor::DTD_MODE)
                                                  << int(Editor::DOC_MODE);
}

void TestMainPanel::disablingHoldsTheSelection()
{
    QFETCH(int, shown);
    QFETCH(int, disable);
    QFETCH(int, after);
    // The shown tab is enabled first so that changeEditingMode can select it.
    w.orvex->setEnableTab(shown, true);
    w.orvex->changeEditingMode(shown);
    QList<int> switches;
    // Connected after the set-up switch, so only a tab change caused by disabling is recorded.
    connect(w.orvex->tpane, &QTabWidget::currentChanged, this, [&](int i) { switches << i; });
    w.orvex->setEnableTab(disable, false);
    QCOMPARE(w.orvex->getEditingMode(), after);
    QCOMPARE(w.orvex->tpane->currentWidget(), w.orvex->tpane->widget(after));
    QVERIFY(!w.orvex->tpane->isTabEnabled(disable));
    // A currentChanged signal is expected only when the selection actually moves, and then exactly
    // once.
    QCOMPARE(switches, shown == after ? QList<int>{} : QList<int>{after});
}

void TestMainPanel::structureTabStateKept()
{
    StatusBar *bar = w.orvex->getStatusBar();
    // The first switch after start-up goes to the structure tab: nothing was
    // stored, so no result tab is chosen.
    results->setCurrentIndex(Editor::FINDRESULT);
    w.orvex->setEnableTab(Editor::TREE_MODE, true);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QCOMPARE(results->currentIndex(), int(Editor::FINDRESULT));
    // In structure mode the node tabs are usable.
    QVERIFY(results->isTabEnabled(Editor::ATTRIBUTE) && results->isTabEnabled(Editor::PCDATACONTENT));

    // Structure -> source: the result tab is stored, validation shown, the
    // node tabs disabled, the status line blank.
    results->setCurrentIndex(Editor::PCDATACONTENT);
    bar->setMessage(QStringLiteral("editing"));
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    QCOMPARE(results->currentIndex(), int(Editor::VALIDATION));
    QVERIFY(!results->isTabEnabled(Editor::ATTRIBUTE) && !results->isTabEnabled(Editor::PCDATACONTENT));
    // The status line is left as a single blank, not an empty string.
    QCOMPARE(bar->messageCell()->text(), QStringLiteral(" "));

    // Source -> DTD -> structure: stored once, brought back.
    w.orvex->setEnableTab(Editor::DTD_MODE, true);
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    results->setCurrentIndex(Editor::FINDRESULT);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    // The tab stored on leaving the structure view is brought back; FINDRESULT, picked while in
    // DTD mode, does not replace it.
    QCOMPARE(results->currentIndex(), int(Editor::PCDATACONTENT));
    QVERIFY(results->isTabEnabled(Editor::ATTRIBUTE) && results->isTabEnabled(Editor::PCDATACONTENT));
}

void TestMainPanel::dtdTextLoadedOnFirstSelection()
{
    XMLDocument *record = w.orvex->xman->getTop();
    // A document without a name loads nothing.
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    // loads counts DTD load attempts, so zero shows that no load was tried.
    QCOMPARE(w.orvex->loads, 0);
    QVERIFY(!record->loadDTD);

    const QUrl doc = QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/om/article.xml"));
    record->setURLXML(doc);
    // The DTD view is left and entered again so that selecting it runs the load once the record
    // has a URL.
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QCOMPARE(w.orvex->loads, 1);
    QCOMPARE(w.orvex->loadedFrom, doc);
    QVERIFY(record->loadDTD);
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    // loadDTD is now set, so entering the DTD tab again loads nothing more.
    QCOMPARE(w.orvex->loads, 1);
}

void TestMainPanel::dtdLoadFailures()
{
    XMLDocument *record = w.orvex->xman->getTop();
    record->setURLXML(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/om/article.xml")));
    // A failed load leaves loadDTD unset, so each new selection of the DTD tab tries again.
    w.orvex->loadSucceeds = false;
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QCOMPARE(w.orvex->loads, 2); // tried again
    QVERIFY(!record->loadDTD);

    // Something missing on the way empties the DTD area.
    w.orvex->getEditor()->setPlainText(QStringLiteral("<!ELEMENT old ANY>"));
    // A throwing load empties the DTD area and still leaves the DTD tab selected.
    w.orvex->loadThrows = true;
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QCOMPARE(w.orvex->loads, 3);
    QVERIFY(w.orvex->getEditor()->toPlainText().isEmpty());
    QVERIFY(!record->loadDTD);
    QCOMPARE(w.orvex->getEditingMode(), Editor::DTD_MODE);
}

void TestMainPanel::commandsByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("buttons");
    // Tree mode enables the tree items and only the treeToDoc button; text mode enables the
    // editing items and four buttons; DTD mode disables them all.
    QTest::newRow("tree") << int(Editor::TREE_MODE)
                          << "editSubDoc treeToDoc insertElement insertPCDATA insertCDATA insertPI insertComment "
                             "deleteElement editAttribute expandTree collapseTree moveUp moveDown"
                          << "treeToDoc";
    QTest::newRow("text") << int(Editor::DOC_MODE)
                          << "cut copy paste undo redo val insertElement insertPCDATA insertCDATA insertPI "
                             "insertComment"
                          << "copy cut paste val";
    QTest::newRow("dtd") << int(Editor::DTD_MODE) << "" << "";
    // Sub-document editing leaves the items as they were.
    QTest::newRow("sub-document") << int(Editor::SUBDOC_MODE) << MODE_ITEMS.join(u' ') << "";
    // Mode 7 is none of Editor's modes and changes neither items nor buttons.
    QTest::newRow("unknown mode") << 7 << MODE_ITEMS.join(u' ') << MODE_BUTTONS.join(u' ');
}

void TestMainPanel::commandsByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, items);
    QFETCH(QString, buttons);
    // Everything the mode controls is switched on first, so each row shows exactly what the mode
    // turns off.
    for (const QString &k : MODE_ITEMS)
        w.orvex->getMenuItem(k)->setEnabled(true);
    for (const QString &k : MODE_BUTTONS)
        w.orvex->getToolbarButton(k)->setEnabled(true);
    // save is turned off so that the file items' snapshot is not all enabled; a mode that
    // re-enabled it would show up.
    w.orvex->getMenuItem(QStringLiteral("save"))->setEnabled(false);
    const QString fileItems = enabledItems(w.orvex, FILE_ITEMS, false);
    w.orvex->setEditingMode(mode);
    QCOMPARE(enabledItems(w.orvex, MODE_ITEMS, false), items);
    QCOMPARE(enabledItems(w.orvex, MODE_BUTTONS, true), buttons);
    // The file commands are not the mode's business.
    QCOMPARE(enabledItems(w.orvex, FILE_ITEMS, false), fileItems);
}

void TestMainPanel::commandsByNode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("enabled");
    const QString all = NODE_ITEMS.join(u' ');
    // Elements enable every node item; text, CDATA and entity nodes lose editAttribute, editSubDoc
    // and the expand and collapse items.
    QTest::newRow("element") << int(arbolex::Element::ELEMENT) << all;
    QTest::newRow("text") << int(arbolex::Element::PCDATA)
                          << "insertElement insertPCDATA insertCDATA deleteElement insertPI insertComment";
    QTest::newRow("CDATA") << int(arbolex::Element::CDATA)
                           << "insertElement insertPCDATA insertCDATA deleteElement insertPI insertComment";
    QTest::newRow("entity") << int(arbolex::Element::ENTITY)
                            << "insertElement insertPCDATA insertCDATA deleteElement insertPI insertComment";
    // Comments and processing instructions keep only deleteElement, insertPI and insertComment.
    QTest::newRow("comment") << int(arbolex::Element::COMMENT) << "deleteElement insertPI insertComment";
    QTest::newRow("processing instruction") << int(arbolex::Element::PI) << "deleteElement insertPI insertComment";
    // Document and entity-reference nodes leave the items exactly as they were.
    QTest::newRow("document: unchanged") << int(arbolex::Element::DOCUMENT) << all;
    QTest::newRow("entity reference: unchanged") << int(arbolex::Element::ENTITYREF) << all;
}

void TestMainPanel::commandsByNode()
{
    QFETCH(int, type);
    QFETCH(QString, enabled);
    for (const QString &k : NODE_ITEMS)
        w.orvex->getMenuItem(k)->setEnabled(true);
    // moveUp is outside NODE_ITEMS and switched off, to show that the node update never turns it
    // on.
    w.orvex->getMenuItem(QStringLiteral("moveUp"))->setEnabled(false);
    const auto node = arbolex::makeRef<arbolex::ElementImpl>(arbolex::Name::create(QStringLiteral("n")),
                                                             type);
    w.orvex->updateElementMenu(node.get());
    QCOMPARE(enabledItems(w.orvex, NODE_ITEMS, false), enabled);
    QVERIFY(!w.orvex->getMenuItem(QStringLiteral("moveUp"))->isEnabled()); // not the node's business
    // A null node leaves the items as the last node set them.
    w.orvex->updateElementMenu(nullptr);
    QCOMPARE(enabledItems(w.orvex, NODE_ITEMS, false), enabled);
}

void TestMainPanel::validating_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("valFollows");
    // In text mode the val command follows the validation state; in tree mode it keeps whatever
    // state it had.
    QTest::newRow("text mode") << int(Editor::DOC_MODE) << true;
    QTest::newRow("tree mode") << int(Editor::TREE_MODE) << false;
}

void TestMainPanel::validating()
{
    QFETCH(int, mode);
    QFETCH(bool, valFollows);
    w.orvex->changeEditingMode(mode);
    const bool valItemBefore = w.orvex->getMenuItem(QStringLiteral("val"))->isEnabled();
    const bool valButtonBefore = w.orvex->getToolbarButton(QStringLiteral("val"))->isEnabled();
    // The idle icon is kept and compared as an image, since the pixmaps themselves are new
    // objects.
    const QPixmap idle = w.orvex->validatingLabel->pixmap();

    w.orvex->setValidating(true);
    QVERIFY(w.orvex->stopButton->isEnabled());
    QVERIFY(w.orvex->validatingLabel->pixmap().toImage() != idle.toImage());
    // While validating, every file item and file button is off.
    QCOMPARE(enabledItems(w.orvex, FILE_ITEMS, false), QString());
    QCOMPARE(enabledItems(w.orvex, FILE_BUTTONS, true), QString());
    QCOMPARE(w.orvex->getMenuItem(QStringLiteral("val"))->isEnabled(), valFollows ? false : valItemBefore);
    QCOMPARE(w.orvex->getToolbarButton(QStringLiteral("val"))->isEnabled(), valFollows ? false : valButtonBefore);

    w.orvex->setValidating(false);
    QVERIFY(!w.orvex->stopButton->isEnabled());
    QCOMPARE(w.orvex->validatingLabel->pixmap().toImage(), idle.toImage());
    // Afterwards all file items and buttons come back on, whatever they were before.
    QCOMPARE(enabledItems(w.orvex, FILE_ITEMS, false), FILE_ITEMS.join(u' '));
    QCOMPARE(enabledItems(w.orvex, FILE_BUTTONS, true), FILE_BUTTONS.join(u' '));
    QCOMPARE(w.orvex->getMenuItem(QStringLiteral("val"))->isEnabled(), valFollows ? true : valItemBefore);
}

void TestMainPanel::validatingFromWorker()
{
    // The worker is joined before checking; QTRY_VERIFY spins the event loop so that work handed
    // to the GUI thread can take effect.
    std::thread([this] { w.orvex->setValidating(true); }).join();
    QTRY_VERIFY(w.orvex->stopButton->isEnabled());
    QVERIFY(!w.orvex->getMenuItem(QStringLiteral("print"))->isEnabled());
    std::thread([this] { w.orvex->setValidating(false); }).join();
    QTRY_VERIFY(!w.orvex->stopButton->isEnabled());
    QVERIFY(w.orvex->getMenuItem(QStringLiteral("print"))->isEnabled());
}

void TestMainPanel::listenersAttachOnce()
{
    QVERIFY(w.orvex->isListenerAttached()); // emptying the views attached them
    w.orvex->removeAllListeners(w.orvex->getEditor());
    QVERIFY(!w.orvex->isListenerAttached());
    // A second removal is harmless: the listeners stay detached.
    w.orvex->removeAllListeners(w.orvex->getEditor());
    QVERIFY(!w.orvex->isListenerAttached());
    // Two threads attach at once; the test expects one attached state afterwards.
    std::thread a([this] { w.orvex->addAllListeners(w.orvex->getEditor()); });
    std::thread b([this] { w.orvex->addAllListeners(w.orvex->getEditor()); });
    a.join();
    b.join();
    QVERIFY(w.orvex->isListenerAttached());
}

void TestMainPanel::upperPanelHeight_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("height");
    // The upper panel's hint is the budget less 208 in each row: 480 gives 272, 580 gives 372 and
    // 680 gives 472.
    QTest::newRow("small screen") << 480 << 272;
    QTest::newRow("medium screen") << 580 << 372;
    QTest::newRow("large screen") << 680 << 472;
}

void TestMainPanel::upperPanelHeight()
{
    QFETCH(int, budget);
    QFETCH(int, height);
    Editor::orvexHeight = budget;
    QWidget *upper = w.orvex->tpane->parentWidget();
    QCOMPARE(upper->sizeHint().height(), height);
    // A zero minimum lets the splitter shrink the upper panel completely.
    QCOMPARE(upper->minimumSizeHint(), QSize(0, 0));
}

void TestMainPanel::statusAndMessages()
{
    StatusBar *bar = w.orvex->getStatusBar();
    // The key names a resource text and the argument fills it, so "a.xml" gives "Saved a.xml".
    w.orvex->setStatus(QStringLiteral("orvex.status.save.successful"), QStringLiteral("a.xml"));
    QCOMPARE(bar->messageCell()->text(), QStringLiteral("Saved a.xml"));
    w.orvex->setStatus(QStringLiteral("orvex.status.edit.attribute"));
    QCOMPARE(bar->messageCell()->text(), QStringLiteral("Edit the attributes in the Interaction Manager."));
    // An int argument set from a worker thread appears as "Saved 7" once the event loop has run.
    std::thread([this] { w.orvex->setStatus(QStringLiteral("orvex.status.save.successful"), 7); }).join();
    QTRY_COMPARE(bar->messageCell()->text(), QStringLiteral("Saved 7"));

    QList<MessageDialog::Request> asked;
    // The responder records every request and returns an empty answer, so no box is shown.
    MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
        asked << r;
        return MessageDialog::Answer{};
    });
    w.orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Warning!"));
    QCOMPARE(asked.first().kind, 0);
    QCOMPARE(asked.first().message, OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected")));
    // A non-empty text ensures both sides are not merely equal because the key was missing.
    QVERIFY(!asked.first().message.isEmpty());
}

void TestMainPanel::initEditorEmptiesTheViews()
{
    // Parented to the Orvex, so the window deletes it in cleanup.
    auto *content = new QPlainTextEdit(w.orvex);
    w.orvex->pcdataContent = content;
    content->setPlainText(QStringLiteral("text of a node"));
    w.orvex->getEditor()->setPlainText(QStringLiteral("<!ELEMENT a ANY>"));
    StatusBar *bar = w.orvex->getStatusBar();
    bar->setValidated(true);
    bar->setSynchronized(true);
    // initEditor(false) empties the node content view and clears the validated and synchronized
    // marks, keeps the DTD text and leaves the listeners attached.
    w.orvex->initEditor(false);
    QVERIFY(content->toPlainText().isEmpty());
    QVERIFY(!bar->isValidated() && !bar->isSynchronized());
    QCOMPARE(w.orvex->getEditor()->toPlainText(), QStringLiteral("<!ELEMENT a ANY>")); // kept until a DTD loads
    QVERIFY(w.orvex->isListenerAttached());
}

QTEST_MAIN(TestMainPanel)
#include "tst_mainpanel.moc"
