// Showing the result of a parse: errors with the sound and the validation
// tab, or the rebuilt tree with the document's constraint; the second form
// for the wizard and forgiving file parses; from the validation thread; and
// the Interaction Manager's two panes.

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <thread>

#include "app/ElementViewFactory.h"
#include "app/LoadedOrvex.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/AttributeTable.h"
#include "gui/ErrorSound.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"

using namespace arbolex;

namespace {

// The internal DTD allows any number of p elements in doc and text in p, so this document is
// valid.
const QString VALID = QStringLiteral("<!DOCTYPE doc [<!ELEMENT doc (p)*><!ELEMENT p (#PCDATA)>]><doc><p>x</p></doc>");
// doc must hold exactly one p but holds an undeclared q, so parsing leaves an error message on the
// document.
const QString INVALID = QStringLiteral("<!DOCTYPE doc [<!ELEMENT doc (p)><!ELEMENT p EMPTY>]><doc><q/></doc>");
// No document type, so the parse can only judge it well-formed.
const QString WELL_FORMED = QStringLiteral("<doc><p>x</p></doc>");

// Stands in for the error sound and counts each play. The count is atomic because
// fromValidationThread plays from a worker thread while the test thread reads it.
class CountingPlayer : public ErrorSound::Player
{
public:
    void play(const QString &) override { ++count; }
    std::atomic<int> count{0};
};

} // namespace

class TestParseResult : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void errors_data();
    void errors();
    void success_data();
    void success();
    void secondFormWithoutDTD();
    void fromValidationThread();
    void memoryResetFromWorker();
    void panes_data();
    void panes();

private:
    LoadedOrvex::Window w;
    QTabWidget *results = nullptr;
    QPlainTextEdit *content = nullptr;
    TOCTree *tree = nullptr;
    XMLDocument *record = nullptr;
    StatusBar *bar = nullptr;
    DocumentRef shown;
    CountingPlayer sound;
    std::unique_ptr<ErrorSound::ScopedPlayer> scope;

    QString failText() const { return OrvexResource::getMessage(QStringLiteral("orvex.msg.val.fail")); }
};

// Each test starts from a known state: an earlier document's tree in view, constraint 0, not
// validated, "before" in the status bar and the attribute tab in front. Assertions compare against
// this state to tell what a call changed.
void TestParseResult::init()
{
    w = LoadedOrvex::open();
    w.orvex->standInResultPanes();
    results = w.orvex->tpResult;
    content = w.orvex->pcdataContent;
    tree = w.orvex->tocTree;
    record = w.orvex->xman->getTop();
    bar = w.orvex->getStatusBar();
    // A tree from an earlier parse, and a known state around it.
    shown = parsed(QStringLiteral("<earlier/>"));
    tree->setNewTree(shown);
    record->setConstraint(0);
    bar->setValidated(false);
    bar->setMessage(QStringLiteral("before"));
    results->setCurrentIndex(Editor::ATTRIBUTE);
    sound.count = 0;
    scope = std::make_unique<ErrorSound::ScopedPlayer>(&sound);
}

// The sound player is removed before the window is destroyed, and the earlier document's reference
// is dropped last.
void TestParseResult::cleanup()
{
    scope.reset();
    w.frame.reset();
    shown = nullptr;
}

void TestParseResult::errors_data()
{
    // second picks showValResult2 over showValResult; refresh is passed to either.
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("refresh");
    QTest::newRow("first form") << false << true;
    QTest::newRow("second form") << true << true;
    QTest::newRow("second form, no refresh") << true << false;
}

// Every form plays the sound once and brings the validation tab forward. The first form stops
// there, while the second also shows the new tree, records the validity constraint, sets the
// indicator to refresh and shows the failure text.
void TestParseResult::errors()
{
    QFETCH(bool, second);
    QFETCH(bool, refresh);
    const DocumentRef d = parsed(INVALID);
    QVERIFY(!d->getErrorMsg().isEmpty());
    if (second)
        w.orvex->showValResult2(d, refresh);
    else
        w.orvex->showValResult(d, refresh);
    QCOMPARE(sound.count.load(), 1);
    QCOMPARE(results->currentIndex(), int(Editor::VALIDATION));
    if (!second) {
        // Nothing else changes.
        QCOMPARE(tree->getSelectedElement(), shown->getRoot());
        QCOMPARE(record->getConstraint(), 0);
        QVERIFY(!bar->isValidated());
        // The status text may be set later than the call, so it is polled until it matches or
        // times out.
        QTRY_COMPARE(bar->messageCell()->text(), QStringLiteral("before"));
        return;
    }
    // The second form goes on: tree, constraint, indicator, failure text.
    QCOMPARE(tree->getSelectedElement(), d->getRoot());
    QCOMPARE(record->getConstraint(), XMLDocument::VC);
    QCOMPARE(bar->isValidated(), refresh);
    QTRY_COMPARE(bar->messageCell()->text(), failText());
}

// constraint is what the record should hold afterwards. rebuilt says whether the new root is
// selected in the tree rather than the earlier one, validated is the status bar's indicator, and
// failText says whether the failure message is shown.
void TestParseResult::success_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<int>("constraint");
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<bool>("validated");
    QTest::addColumn<bool>("failText");
    QTest::newRow("valid") << VALID << false << true << int(XMLDocument::VC) << true << true << false;
    QTest::newRow("well-formed only") << WELL_FORMED << false << true << int(XMLDocument::WFC) << true << true
                                      << false;
    // With refresh false the first form leaves the record, the tree and the indicator untouched.
    QTest::newRow("no refresh: nothing at all") << VALID << false << false << 0 << false << false << false;
    QTest::newRow("second form, valid") << VALID << true << true << int(XMLDocument::VC) << true << true << false;
    // The second form without refresh records VC and rebuilds the tree, yet shows the failure text
    // with the indicator off.
    QTest::newRow("second form, no refresh") << VALID << true << false << int(XMLDocument::VC) << true << false
                                             << true;
    // The second form records WFC for a document with no document type but keeps the earlier tree.
    QTest::newRow("second form, no document type: no tree")
        << WELL_FORMED << true << true << int(XMLDocument::WFC) << false << true << false;
}

void TestParseResult::success()
{
    QFETCH(QString, text);
    QFETCH(bool, second);
    QFETCH(bool, refresh);
    QFETCH(int, constraint);
    QFETCH(bool, rebuilt);
    QFETCH(bool, validated);
    QFETCH(bool, failText);
    const DocumentRef d = parsed(text);
    QVERIFY(d->getErrorMsg().isEmpty());
    if (second)
        w.orvex->showValResult2(d, refresh);
    else
        w.orvex->showValResult(d, refresh);
    QCOMPARE(sound.count.load(), 0);
    // No error is reported, so the attribute tab chosen in init stays in front.
    QCOMPARE(results->currentIndex(), int(Editor::ATTRIBUTE));
    QCOMPARE(record->getConstraint(), constraint);
    QCOMPARE(tree->getSelectedElement(), rebuilt ? d->getRoot() : shown->getRoot());
    QCOMPARE(bar->isValidated(), validated);
    if (rebuilt)
        QVERIFY(w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    if (failText)
        QTRY_COMPARE(bar->messageCell()->text(), this->failText());
    else
        QTRY_VERIFY(bar->messageCell()->text() != this->failText());
}

// The document is built by hand so it names a type but has no DTD object, which parsing text would
// not give.
void TestParseResult::secondFormWithoutDTD()
{
    // A document that names its type but carries no DTD object.
    const DocumentRef d = makeRef<Document>(std::make_shared<ElementViewFactory>());
    ElementViewFactory().createElement2(d.get(), Element::ELEMENT, Name::create(QStringLiteral("doc")), QString(),
                                        1, 1);
    d->setDocType(Name::create(QStringLiteral("doc")));
    QVERIFY(!d->getDTD());
    // The second form shows the root but leaves the constraint at 0, while the first form below
    // judges the same document WFC.
    w.orvex->showValResult2(d, true);
    QCOMPARE(record->getConstraint(), 0);
    QCOMPARE(tree->getSelectedElement(), d->getRoot());
    // The first form judges it well-formed.
    w.orvex->showValResult(d, true);
    QCOMPARE(record->getConstraint(), XMLDocument::WFC);
}

// Both calls come from a plain std::thread. Reading the constraint inside that thread, right after
// the call, shows the record is set before the call returns. The tree and the tab are polled
// because they change on the GUI thread.
void TestParseResult::fromValidationThread()
{
    const DocumentRef d = parsed(VALID);
    const DocumentRef bad = parsed(INVALID);
    int constraint = 0;
    std::thread([&] {
        w.orvex->showValResult(bad, true);
        w.orvex->showValResult(d, true);
        constraint = record->getConstraint();
    }).join();
    // What the record says is set before the call returns.
    QCOMPARE(constraint, XMLDocument::VC);
    // The sound plays only for the invalid document, and the validation tab it brought forward
    // stays there after the valid one.
    QCOMPARE(sound.count.load(), 1);
    QTRY_COMPARE(tree->getSelectedElement(), d->getRoot());
    QTRY_COMPARE(results->currentIndex(), int(Editor::VALIDATION));

    // The memory reset from a worker empties the tree on the GUI thread.
    w.orvex->setDocument(d);
    // The reset runs on a worker, but the window's document and tree are cleared later on the GUI
    // thread, hence the polling.
    std::thread([&] { w.orvex->initMemory(); }).join();
    QTRY_VERIFY(!w.orvex->getDocument());
    QTRY_VERIFY(!tree->getSelectedElement());
    // A count of 1 means the test's own d is the only holder left.
    QTRY_COMPARE(d->refCount(), 1);
}

// The factory's destructor records the thread it runs on. Since it belongs to the document, that
// thread is where the last reference went.
void TestParseResult::memoryResetFromWorker()
{
    // A document whose factory says on which thread the document let go of it.
    struct Watched : ElementViewFactory
    {
        explicit Watched(std::atomic<QThread *> *freedOn) : freedOn(freedOn) {}
        ~Watched() override { freedOn->store(QThread::currentThread()); }
        std::atomic<QThread *> *freedOn;
    };
    std::atomic<QThread *> freedOn{nullptr};
    {
        DocumentRef d = makeRef<Document>(std::make_shared<Watched>(&freedOn));
        StringInputStream in(WELL_FORMED);
        d->parse(in, QUrl(), true);
        w.orvex->setDocument(d);
        record->setConstraint(XMLDocument::WFC);
        w.orvex->showAttributeTable(d->getRoot(), true);
        QCOMPARE(w.orvex->getAttrTable()->getElement(), d->getRoot());
    }
    // The worker's reset leaves the record and the document to the GUI
    // thread, which reads them.
    std::thread([&] { w.orvex->initMemory(); }).join();
    // Waits until the document is freed, which happens after the worker has returned.
    QTRY_VERIFY(freedOn.load());
    QVERIFY2(freedOn.load() == QThread::currentThread(), "the document was let go of off the GUI thread");
    QVERIFY(!w.orvex->getDocument());
    QVERIFY(!tree->getSelectedElement());
    // Nothing of the tree stays in the Interaction Manager to be edited.
    QVERIFY(!w.orvex->getAttrTable()->getElement());
    QCOMPARE(w.orvex->getAttrTable()->getModel()->rowCount(), 0);
}

// constraint is set on the record first. The rows check which tab ends in front, whether the text
// pane is enabled and editable, what text it holds and which status key is shown.
void TestParseResult::panes_data()
{
    QTest::addColumn<int>("constraint");
    QTest::addColumn<bool>("attributes"); // showAttributeTable, else showContent
    QTest::addColumn<bool>("selectTab");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("contentOn");
    QTest::addColumn<QString>("contentText");
    QTest::addColumn<QString>("status");
    QTest::newRow("attributes, well-formed") << 1 << true << true << int(Editor::ATTRIBUTE) << false << ""
                                             << "orvex.status.edit.attribute";
    QTest::newRow("attributes, valid, tab left") << 2 << true << false << int(Editor::FINDRESULT) << false << ""
                                                 << "orvex.status.edit.attribute";
    // With constraint 0 the attribute request moves no tab and leaves the text pane enabled with
    // "kept", though the status still changes.
    QTest::newRow("attributes, no constraint: panes stay") << 0 << true << true << int(Editor::FINDRESULT) << true
                                                           << "kept" << "orvex.status.edit.attribute";
    QTest::newRow("content") << 1 << false << true << int(Editor::PCDATACONTENT) << true << "node text"
                             << "orvex.status.edit.pcdata";
    QTest::newRow("content, tab left") << 1 << false << false << int(Editor::FINDRESULT) << true << "node text"
                                       << "orvex.status.edit.pcdata";
}

// The Find Result tab is put in front and the text pane made editable with "kept", so each row
// shows what the call changed.
void TestParseResult::panes()
{
    QFETCH(int, constraint);
    QFETCH(bool, attributes);
    QFETCH(bool, selectTab);
    QFETCH(int, tab);
    QFETCH(bool, contentOn);
    QFETCH(QString, contentText);
    QFETCH(QString, status);
    record->setConstraint(constraint);
    results->setCurrentIndex(Editor::FINDRESULT);
    content->setEnabled(true);
    content->setReadOnly(false);
    content->setPlainText(QStringLiteral("kept"));
    // The element belongs to no document; a PCDATA node carries the text expected in the pane, and
    // an element node carries none.
    const ElementRef e = ElementViewFactory().createElement2(
        nullptr, attributes ? Element::ELEMENT : Element::PCDATA, Name::create(QStringLiteral("n")),
        attributes ? QString() : QStringLiteral("node text"), 0, 0);
    if (attributes)
        w.orvex->showAttributeTable(e.get(), selectTab);
    else
        w.orvex->showContent(e.get(), selectTab);
    QCOMPARE(results->currentIndex(), tab);
    QCOMPARE(content->isEnabled(), contentOn);
    QCOMPARE(content->isReadOnly(), !contentOn);
    QCOMPARE(content->toPlainText(), contentText);
    // Status keys are turned into text through the main table, and the bar is polled since it may
    // update late.
    QTRY_COMPARE(bar->messageCell()->text(), OrvexResource::getMessage(status));
}

// Widgets are created, so a full GUI application is needed.
QTEST_MAIN(TestParseResult)
#include "tst_parseresult.moc"
