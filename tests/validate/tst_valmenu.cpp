// The validation commands on a loaded main panel: validating real documents
// and broken ones from the source text, stopping a large validation, the
// question boxes, writing the tree back as text, open-and-validate, and the
// validity marks after tree edits.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/TreeFixtures.h"
#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "gui/ContentDialog.h"
#include "gui/ListErrorBox.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"
#include "support/CustomisedBook.h"
#include "support/FileBytes.h"
#include "support/LoopbackServer.h"
#include "support/Screenshot.h"
#include "validate/DTDErrorDialog.h"
#include "validate/GenerateDTDDialog.h"
#include "editor/TextCanvas.h"
#include "validate/SourceText.h"
#include "validate/ValMenu.h"

using arbolex::DocumentRef;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/validate/") + name;
}

QString statusKeyText(const char *key)
{
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

// A node whose serialisation fails, as a stream that runs out of room would.
class FailingNode : public ElementView
{
public:
    FailingNode() : ElementView(arbolex::Name::create(QStringLiteral("bad")), arbolex::Element::ELEMENT, 0, 0) {}
    void save(arbolex::XMLOutputStream &) const override { throw arbolex::IOException(QStringLiteral("no room")); }
};

// A factory that fails in a way no parse foresees.
class FailingFactory : public ElementViewFactory
{
public:
    arbolex::Ref<arbolex::Element> createElement(arbolex::Element *parent, int type, arbolex::Name *tag,
                                                 const QString &text, int a, int b) override
    {
        if (++made > 3)
            throw std::logic_error("unforeseen");
        return ElementViewFactory::createElement(parent, type, tag, text, a, b);
    }
    int made = 0;
};

// The panel's validation with its file commands played by the test.
class ScriptedValMenu : public ValMenu
{
public:
    using ValMenu::ValMenu;
    DocumentRef createDocument() const override
    {
        return failing ? arbolex::makeRef<arbolex::Document>(std::make_shared<FailingFactory>())
                       : ValMenu::createDocument();
    }
    bool failing = false;
    int saveDirtyDocument() override { return dirtyAnswer; }
    QString showFileDialog() override { return chosen; }
    void load(const QString &file, std::function<void()> ended) override
    {
        loaded << file;
        if (holdLoad)
            heldLoad = [this, file, ended] { ValMenu::load(file, ended); };
        else
            ValMenu::load(file, std::move(ended));
    }

    int dirtyAnswer = 0;
    QString chosen;
    QStringList loaded;
    // The load is started only when the test runs heldLoad.
    bool holdLoad = false;
    std::function<void()> heldLoad;
};

// A document whose DTD a server sends two bytes a second.
QByteArray slowDocument(const LoopbackServer &server)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"http://127.0.0.1:" + QByteArray::number(server.port()) +
           "/slow.dtd\">\n<d/>\n";
}
const QByteArray SLOW_DTD = "<!-- sent two bytes a second -->\n<!ELEMENT d EMPTY>\n";

// A document with a DOCTYPE that is not well-formed: the parser recovers a
// tree in which body's text has moved into em.
const QByteArray MISMATCHED = "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE doc [<!ELEMENT doc ANY><!ELEMENT title ANY><!ELEMENT em ANY>"
                              "<!ELEMENT body ANY>]>\n"
                              "<doc>\n<title>Title <em>x</title>\n<body>important body text</body>\n</doc>\n";

// A large valid document with an internal DTD.
QString largeText(int items)
{
    QString t = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ELEMENT r (i*)><!ELEMENT i (#PCDATA)>]>\n<r>\n");
    t.reserve(items * 32);
    for (int i = 0; i < items; ++i)
        t += QStringLiteral("<i>item number %1</i>\n").arg(i);
    t += QStringLiteral("</r>\n");
    return t;
}

} // namespace

class TestValMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsAreRegistered();
    void validateText_data();
    void validateText();
    void pictures();
    void fixAndValidateAgain_data();
    void fixAndValidateAgain();
    void stopDuringLargeValidation();
    void stopWhileTheDTDIsRead();
    void stopWithoutOrAfterARun();
    void editDuringParseLeavesNotSynchronised();
    void laterRunReplacesEarlier();
    void lockedSubDocumentRefuses();
    void unforeseenFailure();
    void askFlags_data();
    void askFlags();
    void saveFirstMessageByRoutine();
    void treeToTextRoundTrip_data();
    void treeToTextRoundTrip();
    void treeToTextFailureKeepsSource();
    void openAndValidate_data();
    void openAndValidate();
    void verdictIsTheLastWord_data();
    void verdictIsTheLastWord();
    void notWellFormedLeavesNoTree_data();
    void notWellFormedLeavesNoTree();
    void errorsInsideAnEntity();
    void booksAsPeopleKeepThem();
    void encodingDeclarationOnEveryPath_data();
    void encodingDeclarationOnEveryPath();
    void emptyTextReportedAtLineOne();
    void importTag();
    void checkValidity_data();
    void checkValidity();

private:
    // Sets the source text (and the record's place) as opening the file would.
    void showFile(const QString &name, bool named);
    // Runs the "val" command, answering every box with Yes (check box
    // ticked); returns when the outcome is applied.
    bool validate();
    ValMenu *val() const { return win.orvex->valMenu; }
    TextCanvas *view() const { return win.orvex->getMyEditor(); }
    XMLDocument *record() const { return win.orvex->xman->getTop(); }

    LoadedOrvex::Window win;
    QStringList boxes;
    std::unique_ptr<MessageDialog::ScopedResponder> responder;
};

void TestValMenu::init()
{
    win = LoadedOrvex::open();
    boxes.clear();
    responder = std::make_unique<MessageDialog::ScopedResponder>([this](const MessageDialog::Request &r) {
        // Questions are answered Yes; messages are kept.
        if (r.kind != MessageDialog::ASK_WARNING_OPTION)
            boxes << r.message;
        MessageDialog::Answer a;
        a.yesNo = 0;
        a.warning = false;
        return a;
    });
}

void TestValMenu::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DTDErrorDialog *>(w))
            delete w;
    }
    responder.reset();
    win.frame.reset();
}

void TestValMenu::showFile(const QString &name, bool named)
{
    view()->setText(SourceText::fileText(fixture(name)));
    record()->setURLXML(named ? QUrl::fromLocalFile(fixture(name)) : QUrl());
}

bool TestValMenu::validate()
{
    QSignalSpy done(val(), &ValMenu::validationFinished);
    Action *command = win.orvex->getAction(ValMenu::valAction);
    if (!command)
        return false;
    command->trigger();
    if (!done.wait(60000))
        return false;
    return done.first().first().toBool();
}

void TestValMenu::commandsAreRegistered()
{
    for (const QString &name : {ValMenu::valAction, ValMenu::stopvalAction, ValMenu::openvalAction,
                                ValMenu::dtdgenAction, ValMenu::tree2DocAction})
        QVERIFY2(win.orvex->getAction(name), qPrintable(name));
    // Start-up made a new document: both commands ask first.
    QVERIFY(val()->valWarning);
    QVERIFY(val()->tree2docWarning);
}

void TestValMenu::validateText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("indicators"); // synchronised and validated
    QTest::addColumn<bool>("treeTab");
    QTest::addColumn<int>("errorRows"); // -1: some
    QTest::addColumn<QString>("document"); // new, kept (the previous one), none
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("dtdDialog");

    const QString valid = statusKeyText("orvex.msg.val.success.valid");
    const QString wf = statusKeyText("orvex.msg.val.success.wf");
    const QString fail = statusKeyText("orvex.msg.val.fail");
    QTest::newRow("valid DocBook") << "article.xml" << true << valid << true << true << 0 << "new" << "" << false;
    QTest::newRow("valid XHTML") << "page.html" << true << valid << true << true << 0 << "new" << "" << false;
    QTest::newRow("DTD beside the file") << "memo.xml" << true << valid << true << true << 0 << "new" << "" << false;
    QTest::newRow("well-formed only") << "notes.xml" << false << wf << true << true << 0 << "new" << "" << false;
    QTest::newRow("invalid DocBook") << "article-invalid.xml" << true << fail << false << false << 3 << "kept" << ""
                                     << false;
    QTest::newRow("invalid XHTML") << "page-invalid.html" << true << fail << false << false << -1 << "kept" << ""
                                   << false;
    QTest::newRow("malformed") << "malformed.xml" << false << fail << false << false << -1 << "none" << "" << false;
    QTest::newRow("DTD missing") << "missing-dtd.xml" << true << fail << false << false << 1 << "none"
                                 << ValMenu::DTD_NOT_FOUND << false;
    QTest::newRow("DTD broken") << "broken-dtd.xml" << true << fail << false << false << 0 << "none" << "" << true;
    QTest::newRow("unnamed, relative DTD") << "memo.xml" << false << fail << false << false << 0 << "none"
                                           << ValMenu::SAVE_FIRST + u'.' << false;
}

void TestValMenu::validateText()
{
    QFETCH(QString, file);
    QFETCH(bool, named);
    QFETCH(QString, status);
    QFETCH(bool, indicators);
    QFETCH(bool, treeTab);
    QFETCH(int, errorRows);
    QFETCH(QString, document);
    QFETCH(QString, box);
    QFETCH(bool, dtdDialog);

    showFile(file, named);
    const DocumentRef previous = arbolex::makeRef<arbolex::Document>();
    record()->setDocument(previous);
    StatusBar *bar = win.orvex->getStatusBar();
    bar->setMessage(QStringLiteral("before"));

    const bool result = validate();
    QCOMPARE(result, status != statusKeyText("orvex.msg.val.fail"));
    QCOMPARE(bar->messageCell()->text(), status);
    QCOMPARE(bar->isSynchronized(), indicators);
    QCOMPARE(bar->isValidated(), indicators);
    QCOMPARE(win.orvex->tpane->isTabEnabled(Editor::TREE_MODE), treeTab);
    const QStringList rows = win.orvex->ErrorBox->rows();
    if (errorRows < 0)
        QVERIFY(!rows.isEmpty());
    else
        QCOMPARE(rows.size(), errorRows);

    const DocumentRef now = record()->getDocument();
    if (document == QLatin1String("new")) {
        QVERIFY(now && now != previous && now->getRoot());
        // The structure tree shows it, its root selected.
        QCOMPARE(win.orvex->tocTree->getSelectedElement(), now->getRoot());
    }
    else if (document == QLatin1String("kept"))
        QCOMPARE(now, previous);
    else
        QVERIFY(!now);

    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
    DTDErrorDialog *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<DTDErrorDialog *>(w); d && d->isVisible())
            shown = d;
    }
    QCOMPARE(shown != nullptr, dtdDialog);
    if (shown)
        QVERIFY(shown->getList()->count() > 0);

    if (!result) {
        // The source view and the error list are in front.
        QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
        QCOMPARE(win.orvex->tpResult->currentIndex(), int(Editor::VALIDATION));
    } else {
        QCOMPARE(record()->getConstraint(), status == statusKeyText("orvex.msg.val.success.valid")
                                                ? XMLDocument::VC
                                                : XMLDocument::WFC);
        QVERIFY(!record()->getAllTagNames().isEmpty());
    }
    // Whatever happened, the window is no longer validating.
    QVERIFY(!win.orvex->stopButton->isEnabled());
}

void TestValMenu::pictures()
{
    // The Interaction Manager with the errors of a DocBook article, one selected.
    showFile("article-invalid.xml", true);
    QVERIFY(!validate());
    ContentDialog *results = win.orvex->contentDialog;
    Editor::orvexWidth = 600;
    results->setLocation();
    results->show();
    QVERIFY(QTest::qWaitForWindowExposed(results));
    QListView *list = win.orvex->ErrorBox->getList();
    list->setCurrentIndex(list->model()->index(1, 0));
    const QImage manager = results->grab().toImage();
    QVERIFY(saveScreenshot(manager, QStringLiteral(ORVEX_BIN_DIR "/screenshots/interaction-manager-errors.png")));
    QCOMPARE(manager.size(), QSize(Editor::orvexWidth, ContentDialog::HEIGHT));
    // A click on that error: the source view with its line marked.
    win.orvex->ErrorBox->clickedRow(1);
    QCOMPARE(win.orvex->getMyEditor()->getErrorLine(), 12);
    QVERIFY(saveScreenshot(win.frame->grab(), QStringLiteral(ORVEX_BIN_DIR "/screenshots/main-window-error-line.png")));

    // The DTD error window of a faulty DTD.
    showFile("broken-dtd.xml", true);
    QVERIFY(!validate());
    DTDErrorDialog *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<DTDErrorDialog *>(w); d && d->isVisible())
            shown = d;
    }
    QVERIFY(shown);
    const QImage dialog = shown->grab().toImage();
    QVERIFY(saveScreenshot(dialog, QStringLiteral(ORVEX_BIN_DIR "/screenshots/dtd-error.png")));
    QCOMPARE(dialog.size(), QSize(DTDErrorDialog::WIDTH, DTDErrorDialog::HEIGHT));
}

void TestValMenu::fixAndValidateAgain_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("DocBook") << "article-invalid.xml" << "article.xml";
    QTest::newRow("XHTML") << "page-invalid.html" << "page.html";
}

void TestValMenu::fixAndValidateAgain()
{
    QFETCH(QString, broken);
    QFETCH(QString, fixed);
    showFile(broken, true);
    QVERIFY(!validate());
    const QList<arbolex::ErrorMsg> errors = win.orvex->ErrorBox->messages();
    QVERIFY(!errors.isEmpty());
    // Each error takes the caret to its place in the source.
    for (int row = 0; row < errors.size(); ++row) {
        win.orvex->ErrorBox->clickedRow(row);
        QCOMPARE(view()->model().caret().line, errors.at(row).getLine() - 1);
        QCOMPARE(view()->getErrorLine(), errors.at(row).getLine() - 1);
    }
    // The user mends the text and validates again.
    view()->setText(SourceText::fileText(fixture(fixed)));
    QVERIFY(validate());
    QVERIFY(win.orvex->ErrorBox->rows().isEmpty());
    QVERIFY(record()->getDocument() && record()->getDocument()->getRoot());
    QVERIFY(win.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QCOMPARE(win.orvex->tocTree->getSelectedElement(), record()->getDocument()->getRoot());
    QCOMPARE(record()->getConstraint(), XMLDocument::VC);
}

void TestValMenu::stopDuringLargeValidation()
{
    view()->setText(largeText(300000));
    const DocumentRef previous = arbolex::makeRef<arbolex::Document>();
    record()->setDocument(previous);
    StatusBar *bar = win.orvex->getStatusBar();
    bar->setMessage(QStringLiteral("before"));
    QSignalSpy applied(val(), &ValMenu::validationFinished);

    win.orvex->getAction(ValMenu::valAction)->trigger();
    QVERIFY(val()->isRunning());
    QVERIFY(win.orvex->stopButton->isEnabled());
    win.orvex->getAction(ValMenu::stopvalAction)->trigger();

    // The window is back at once; the worker ends by itself.
    QVERIFY(!val()->isRunning());
    QVERIFY(!val()->parsingThread);
    QVERIFY(!win.orvex->stopButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!val()->hasWorkers(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(applied.count(), 0);
    QCOMPARE(record()->getDocument(), previous);
    // No verdict: the status line says the run was stopped.
    QCOMPARE(bar->messageCell()->text(), statusKeyText("orvex.msg.val.stopped"));
    QVERIFY(win.orvex->ErrorBox->rows().isEmpty());
}

// A validation waiting for a DTD that comes two bytes a second: Stop ends
// the read, the worker ends, and the status line no longer says the earlier
// verdict.
void TestValMenu::stopWhileTheDTDIsRead()
{
    LoopbackServer server;
    server.serveSlowly("/slow.dtd", SLOW_DTD);
    showFile("notes.xml", false);
    QVERIFY(validate());
    StatusBar *bar = win.orvex->getStatusBar();
    QCOMPARE(bar->messageCell()->text(), statusKeyText("orvex.msg.val.success.wf"));
    const DocumentRef previous = record()->getDocument();
    // The toolbar's Stop and the XML menu's are enabled while there is
    // something to stop, and only then.
    QAction *menuStop = win.orvex->getMenuItem(QStringLiteral("stopValidate"));
    QVERIFY(menuStop);
    QVERIFY(!menuStop->isEnabled());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.xml"));
    QVERIFY(writeAll(path, slowDocument(server)));
    view()->setText(SourceText::fileText(path));
    record()->setURLXML(QUrl::fromLocalFile(path));
    QSignalSpy applied(val(), &ValMenu::validationFinished);
    win.orvex->getAction(ValMenu::valAction)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(server.slowAnswersOpen(), 1, 30000);
    // The window takes edits meanwhile.
    view()->insertString(2, 0, QStringLiteral(" "));
    QVERIFY(win.orvex->stopButton->isEnabled());
    QVERIFY(menuStop->isEnabled());
    win.orvex->getAction(ValMenu::stopvalAction)->trigger();

    QCOMPARE(bar->messageCell()->text(), statusKeyText("orvex.msg.val.stopped"));
    QVERIFY(!bar->isValidated());
    QVERIFY(!win.orvex->stopButton->isEnabled());
    QVERIFY(!menuStop->isEnabled());
    // The read is broken off and nothing is left running.
    QTRY_COMPARE_WITH_TIMEOUT(server.slowAnswersOpen(), 0, 30000);
    QCOMPARE(server.slowAnswersCut(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!val()->hasWorkers(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(applied.count(), 0);
    QCOMPARE(record()->getDocument(), previous);
    QCOMPARE(bar->messageCell()->text(), statusKeyText("orvex.msg.val.stopped"));
}

void TestValMenu::stopWithoutOrAfterARun()
{
    // Nothing started: nothing happens.
    win.orvex->setValidating(true);
    win.orvex->getAction(ValMenu::stopvalAction)->trigger();
    QVERIFY(win.orvex->stopButton->isEnabled());
    win.orvex->setValidating(false);

    // After a finished run the run is still known: Stop turns the state off.
    showFile("notes.xml", false);
    QVERIFY(validate());
    QVERIFY(val()->parsingThread);
    win.orvex->setValidating(true);
    win.orvex->getAction(ValMenu::stopvalAction)->trigger();
    QVERIFY(!val()->parsingThread);
    QVERIFY(!win.orvex->stopButton->isEnabled());
    // The finished run's document stays.
    QVERIFY(record()->getDocument() && record()->getDocument()->getRoot());
}

void TestValMenu::editDuringParseLeavesNotSynchronised()
{
    view()->setText(largeText(50000));
    QSignalSpy done(val(), &ValMenu::validationFinished);
    win.orvex->getAction(ValMenu::valAction)->trigger();
    // Typed while the worker parses the snapshot.
    view()->insertString(2, 0, QStringLiteral(" "));
    QVERIFY(done.wait(60000));
    QVERIFY(done.first().first().toBool());
    StatusBar *bar = win.orvex->getStatusBar();
    QVERIFY(!bar->isSynchronized());
    QVERIFY(!bar->isValidated());
    QVERIFY(record()->getDocument() && record()->getDocument()->getRoot());
}

void TestValMenu::laterRunReplacesEarlier()
{
    view()->setText(largeText(50000));
    win.orvex->getAction(ValMenu::valAction)->trigger();
    const std::shared_ptr<ValMenu::Run> first = val()->parsingThread;
    // A second run (the command is disabled meanwhile; open-and-validate
    // starts one the same way) replaces the first.
    view()->setText(SourceText::fileText(fixture("notes.xml")));
    QSignalSpy done(val(), &ValMenu::validationFinished);
    val()->startValidation(ValMenu::VALINSCREEN, QUrl(), false);
    QVERIFY(done.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(!val()->hasWorkers(), 60000);
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
    QCOMPARE(record()->getDocument()->getRoot()->getTagName()->toString(), QStringLiteral("notes"));
    QVERIFY(first != val()->parsingThread);
}

void TestValMenu::lockedSubDocumentRefuses()
{
    showFile("notes.xml", false);
    win.orvex->locked = true;
    win.orvex->getAction(ValMenu::valAction)->trigger();
    QCOMPARE(boxes, QStringList{ValMenu::LOCKED});
    QVERIFY(!val()->parsingThread);
    QVERIFY(!win.orvex->stopButton->isEnabled());
}

void TestValMenu::unforeseenFailure()
{
    showFile("notes.xml", false);
    ScriptedValMenu menu(win.orvex);
    menu.failing = true;
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    menu.startValidation(ValMenu::VALINSCREEN, QUrl(), false);
    QVERIFY(win.orvex->stopButton->isEnabled());
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toBool(), false);
    // The window is not left validating, and says the validation failed.
    QVERIFY(!win.orvex->stopButton->isEnabled());
    QCOMPARE(win.orvex->getStatusBar()->messageCell()->text(), statusKeyText("orvex.msg.val.fail"));
    QVERIFY(!record()->getDocument());
}

void TestValMenu::askFlags_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("yesNo"); // 0 Yes, 1 No (a closed box answers No)
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("proceeds");
    QTest::addColumn<bool>("asksAgain");

    for (const QString &command : {ValMenu::valAction, ValMenu::tree2DocAction}) {
        const QByteArray c = command.toUtf8();
        QTest::newRow(c + ": yes") << command << true << 0 << false << true << true << true;
        QTest::newRow(c + ": yes, do not ask") << command << true << 0 << true << true << true << false;
        QTest::newRow(c + ": no") << command << true << 1 << false << true << false << true;
        QTest::newRow(c + ": no, do not ask") << command << true << 1 << true << true << false << false;
        QTest::newRow(c + ": checks off") << command << false << 1 << false << false << true << true;
    }
}

void TestValMenu::askFlags()
{
    QFETCH(QString, command);
    QFETCH(bool, check);
    QFETCH(int, yesNo);
    QFETCH(bool, ticked);
    QFETCH(bool, asked);
    QFETCH(bool, proceeds);
    QFETCH(bool, asksAgain);

    showFile("notes.xml", false);
    if (command == ValMenu::tree2DocAction) {
        win.orvex->setValidating(false);
        QVERIFY(validate());
        val()->tree2docWarning = true;
        view()->setText(QStringLiteral("changed"));
    }
    record()->setCheckValidation(check);
    int questions = 0;
    MessageDialog::ScopedResponder answer([&](const MessageDialog::Request &) {
        ++questions;
        MessageDialog::Answer a;
        a.yesNo = yesNo;
        a.warning = !ticked;
        return a;
    });
    QSignalSpy done(val(), &ValMenu::validationFinished);
    win.orvex->getAction(command)->trigger();
    QCOMPARE(questions, asked ? 1 : 0);
    if (command == ValMenu::valAction) {
        QCOMPARE(bool(val()->parsingThread), proceeds);
        if (proceeds)
            QVERIFY(done.wait(60000));
        QCOMPARE(bool(val()->valWarning), asksAgain);
    } else {
        QCOMPARE(SourceText::text(view()) != QLatin1String("changed"), proceeds);
        QCOMPARE(bool(val()->tree2docWarning), asksAgain);
    }
    // The next new document asks again.
    record()->initNewFile();
    QVERIFY(val()->valWarning);
    QVERIFY(val()->tree2docWarning);
}

void TestValMenu::saveFirstMessageByRoutine()
{
    showFile("memo.xml", false);
    QVERIFY(!val()->parseXMLInScreen());
    QVERIFY(!val()->parseXMLInScreen2());
    QCOMPARE(boxes, (QStringList{ValMenu::SAVE_FIRST + u'.', ValMenu::SAVE_FIRST}));
}

void TestValMenu::treeToTextRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("named");
    QTest::newRow("DocBook") << "article.xml" << true;
    QTest::newRow("XHTML") << "page.html" << true;
    QTest::newRow("well-formed") << "notes.xml" << false;
    QTest::newRow("local DTD") << "memo.xml" << true;
}

void TestValMenu::treeToTextRoundTrip()
{
    QFETCH(QString, file);
    QFETCH(bool, named);
    showFile(file, named);
    QVERIFY(validate());
    const QString first = serialise(record()->getDocument());
    win.orvex->ErrorBox->setErrorMsg(QStringLiteral("stale"));
    win.orvex->changeEditingMode(Editor::TREE_MODE);

    win.orvex->getAction(ValMenu::tree2DocAction)->trigger();
    QCOMPARE(SourceText::text(view()) + u'\n', first);
    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
    QVERIFY(win.orvex->getStatusBar()->isSynchronized());
    QVERIFY(win.orvex->ErrorBox->rows().isEmpty());

    QVERIFY(validate());
    QCOMPARE(serialise(record()->getDocument()), first);
}

void TestValMenu::treeToTextFailureKeepsSource()
{
    record()->setCheckValidation(false);
    // No document at all.
    view()->setText(QStringLiteral("kept"));
    record()->setDocument(nullptr);
    win.orvex->getAction(ValMenu::tree2DocAction)->trigger();
    QCOMPARE(SourceText::text(view()), QStringLiteral("kept"));
    QCOMPARE(boxes.size(), 1);

    // A serialisation that fails part-way writes nothing.
    showFile("notes.xml", false);
    QVERIFY(validate());
    record()->getDocument()->getRoot()->addChild(arbolex::makeRef<FailingNode>());
    view()->setText(QStringLiteral("kept"));
    boxes.clear();
    win.orvex->getAction(ValMenu::tree2DocAction)->trigger();
    QCOMPARE(SourceText::text(view()), QStringLiteral("kept"));
    QCOMPARE(boxes, QStringList{statusKeyText("orvex.msg.tree2doc.fail")});
}

void TestValMenu::openAndValidate_data()
{
    QTest::addColumn<int>("dirtyAnswer");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("result");
    QTest::newRow("valid file") << 0 << fixture("article.xml") << true << true;
    QTest::newRow("file with errors") << 0 << fixture("article-invalid.xml") << true << false;
    QTest::newRow("well-formed file") << 1 << fixture("notes.xml") << true << true;
    QTest::newRow("cancelled") << 2 << fixture("article.xml") << false << false;
    QTest::newRow("nothing chosen") << 0 << QString() << false << false;
    QTest::newRow("missing file") << 0 << fixture("gone.xml") << false << false;
}

void TestValMenu::openAndValidate()
{
    QFETCH(int, dirtyAnswer);
    QFETCH(QString, chosen);
    QFETCH(bool, opens);
    QFETCH(bool, result);

    ScriptedValMenu menu(win.orvex);
    menu.dirtyAnswer = dirtyAnswer;
    menu.chosen = chosen;
    record()->setURLXML(QUrl::fromLocalFile(fixture("before.xml")));
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(&menu).actionPerformed(QString());
    if (!opens) {
        QVERIFY(menu.loaded.isEmpty());
        QVERIFY(!menu.parsingThread);
        QCOMPARE(record()->getURLXML(), QUrl::fromLocalFile(fixture("before.xml")));
        return;
    }
    QCOMPARE(menu.loaded, QStringList{chosen});
    QCOMPARE(record()->getURLXML(), QUrl::fromLocalFile(chosen));
    QVERIFY(!win.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toBool(), result);
    QVERIFY(!win.orvex->getStatusBar()->isValidated());
    // Past errors the failed document is kept and its tree shown.
    const DocumentRef d = record()->getDocument();
    QVERIFY(d && d->getRoot());
    QCOMPARE(d->getErrorMsg().isEmpty(), result);
    QCOMPARE(win.orvex->ErrorBox->rows().isEmpty(), result);
    QVERIFY(!record()->getAllTagNames().isEmpty());
    // The file's text reaches the source view, both views unchanged, the
    // panel's listeners back.
    QTRY_COMPARE(SourceText::text(view()) + u'\n', SourceText::fileText(chosen));
    QTRY_VERIFY(win.orvex->isListenerAttached());
    QVERIFY(!record()->isUpdated(Editor::DOC_MODE));
    // What was validated is the file, not the text on screen: the validated
    // indicator stays off, whatever the parse found.
    QVERIFY(!win.orvex->getStatusBar()->isValidated());
}

void TestValMenu::verdictIsTheLastWord_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("verdict"); // its message key
    QTest::newRow("valid") << fixture("article.xml") << "orvex.msg.val.success.valid";
    QTest::newRow("invalid") << fixture("article-invalid.xml") << "orvex.msg.val.fail";
    QTest::newRow("not well-formed") << fixture("malformed.xml") << "orvex.msg.val.fail";
}

// Open and validate loads the file and parses it side by side; however the
// two end, the status line's last word is the verdict. Here the load starts
// only after the parse has ended.
void TestValMenu::verdictIsTheLastWord()
{
    QFETCH(QString, file);
    QFETCH(QString, verdict);
    ScriptedValMenu menu(win.orvex);
    menu.chosen = file;
    menu.holdLoad = true;
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(&menu).actionPerformed(QString());
    QVERIFY(menu.heldLoad);
    // the parse has ended (its outcome applied, or held for the load)
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 || (menu.parsingThread && menu.parsingThread->held), 30000);
    menu.heldLoad();
    QVERIFY(win.settle());
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 30000);
    QTRY_VERIFY(win.orvex->isListenerAttached());
    QCoreApplication::processEvents();
    QCOMPARE(win.status(), OrvexResource::getMessage(verdict));
    QTRY_COMPARE(SourceText::text(view()) + u'\n', SourceText::fileText(file));
}

void TestValMenu::notWellFormedLeavesNoTree_data()
{
    QTest::addColumn<QString>("path"); // how the text is parsed
    QTest::addColumn<bool>("doctype");
    for (const char *path : {"open and validate", "validate", "wizard's parse"}) {
        QTest::addRow("%s, with a DOCTYPE", path) << QString::fromLatin1(path) << true;
        QTest::addRow("%s, without", path) << QString::fromLatin1(path) << false;
    }
}

// A parse that is not well-formed leaves no tree on any path: the structure
// tab stays disabled, the record holds no document, and Write Tree to Text
// leaves the text as it was.
void TestValMenu::notWellFormedLeavesNoTree()
{
    QFETCH(QString, path);
    QFETCH(bool, doctype);
    QByteArray bytes = MISMATCHED;
    if (!doctype)
        bytes.remove(bytes.indexOf("<!DOCTYPE"), bytes.indexOf("<doc>") - bytes.indexOf("<!DOCTYPE"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mismatched.xml"));
    QVERIFY(writeAll(file, bytes));

    ScriptedValMenu menu(win.orvex);
    if (path == QLatin1String("open and validate")) {
        menu.chosen = file;
        QSignalSpy done(&menu, &ValMenu::validationFinished);
        ValMenu::OpenValAction(&menu).actionPerformed(QString());
        QVERIFY(done.wait(60000));
        QVERIFY(win.settle());
        QTRY_VERIFY(win.orvex->isListenerAttached());
    } else {
        view()->setText(QString::fromUtf8(bytes));
        record()->setURLXML(QUrl::fromLocalFile(file));
        if (path == QLatin1String("validate"))
            QVERIFY(!validate());
        else
            QVERIFY(!val()->parseXMLInScreen2());
    }
    QVERIFY(!record()->getDocument());
    QVERIFY(!win.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QVERIFY(!win.orvex->ErrorBox->rows().isEmpty());
    QCOMPARE(win.status(), statusKeyText("orvex.msg.val.fail"));

    const QString shown = SourceText::text(view());
    boxes.clear();
    win.orvex->getAction(ValMenu::tree2DocAction)->trigger();
    QCOMPARE(SourceText::text(view()), shown);
    QCOMPARE(boxes, QStringList{statusKeyText("orvex.msg.tree2doc.nodocument")});
}

void TestValMenu::errorsInsideAnEntity()
{
    // A DocBook book whose chapter is an external entity with three errors:
    // Validate and Open and Validate list them, naming the chapter's file,
    // and call the document invalid; a click on a row takes the caret to the
    // reference to the chapter and says in the status line where the error is.
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.xml"));
    const QString chapter = dir.filePath(QStringLiteral("ch1.xml"));
    QVERIFY(writeAll(book, "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
                           "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\" [\n"
                           "<!ENTITY ch1 SYSTEM \"ch1.xml\">\n"
                           "]>\n"
                           "<book><title>Split</title>\n"
                           "  &ch1;</book>\n"));
    QVERIFY(writeAll(chapter, "<chapter id=\"c1\"><title>One</title><para>Fine <bogus>x</bogus> text.</para>"
                              "<section><para>no title</para></section></chapter>\n"));
    StatusBar *bar = win.orvex->getStatusBar();
    const QString note = OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.status.error.otherfile"),
                                                   chapter, QStringLiteral("1"), QVariant(), QVariant());
    const auto checkRowsAndClick = [&] {
        const QStringList rows = win.orvex->ErrorBox->rows();
        QCOMPARE(rows.size(), 3);
        for (const QString &row : rows)
            QVERIFY2(row.startsWith(QLatin1String("Line 1, Column ")) && row.contains(QLatin1String(": ch1.xml: ")),
                     qPrintable(row));
        QCOMPARE(bar->messageCell()->text(), statusKeyText("orvex.msg.val.fail"));
        view()->setCaretPosition(2, 1);
        QListView *list = win.orvex->ErrorBox->getList();
        win.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
        win.orvex->contentDialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.orvex->contentDialog));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(2, 0)).center());
        // line 7, "  &ch1;": at the "&"
        QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
        QCOMPARE(view()->model().caret().line, 6);
        QCOMPARE(view()->model().caret().column, 2);
        QCOMPARE(view()->getErrorLine(), 6);
        QCOMPARE(bar->messageCell()->text(), note);
    };

    // Validate: the text in the view
    view()->setText(SourceText::fileText(book));
    record()->setURLXML(QUrl::fromLocalFile(book));
    QVERIFY(!validate());
    QVERIFY(!bar->isValidated());
    checkRowsAndClick();
    if (QTest::currentTestFailed())
        return;

    // Open and Validate: the file
    ScriptedValMenu menu(win.orvex);
    menu.chosen = book;
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(&menu).actionPerformed(QString());
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toBool(), false);
    QTRY_COMPARE(SourceText::text(view()) + u'\n', SourceText::fileText(book));
    checkRowsAndClick();
}

// What the origin rule must leave working, through the window: a local book
// with a local customisation layer over catalogued DocBook and chapters in
// local files (Validate, Open and Validate, and Generate DTD, which reads
// the chapters again), and a local document whose DTD is on a web server
// with modules of its own there.
void TestValMenu::booksAsPeopleKeepThem()
{
    QTemporaryDir dir;
    const QString book = writeCustomisedBook(dir.path());
    QVERIFY(!book.isEmpty());
    view()->setText(SourceText::fileText(book));
    record()->setURLXML(QUrl::fromLocalFile(book));
    QVERIFY2(validate(), qPrintable(win.orvex->ErrorBox->rows().join(u'\n') + boxes.join(u'\n')));
    QVERIFY(record()->getDocument()->getErrorMsg().isEmpty());

    win.orvex->getAction(ValMenu::dtdgenAction)->trigger();
    GenerateDTDDialog *dialog = val()->getGenerateDTDDialog();
    QVERIFY(dialog);
    const QString generated = dialog->getText();
    // mine and xref stand only in the chapters' files
    QVERIFY2(generated.contains(QLatin1String("<!ELEMENT mine ")) && generated.contains(QLatin1String("<!ELEMENT xref ")),
             qPrintable(generated));
    dialog->close();

    ScriptedValMenu menu(win.orvex);
    menu.chosen = book;
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(&menu).actionPerformed(QString());
    QVERIFY(done.wait(60000));
    QVERIFY2(done.first().first().toBool(), qPrintable(win.orvex->ErrorBox->rows().join(u'\n')));

    LoopbackServer server;
    server.serve("/modular.dtd", "<!ENTITY % base SYSTEM \"base.mod\">\n%base;\n");
    server.serve("/base.mod", "<!ELEMENT d (e*)>\n<!ELEMENT e EMPTY>\n<!ENTITY % more SYSTEM \"more.mod\">\n%more;\n");
    server.serve("/more.mod", "<!ATTLIST e n CDATA #REQUIRED>\n");
    const QString doc = dir.filePath(QStringLiteral("net.xml"));
    QVERIFY(writeAll(doc, QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:%1/modular.dtd\">\n<d><e n=\"1\"/></d>\n")
                              .arg(server.port())
                              .toUtf8()));
    view()->setText(SourceText::fileText(doc));
    record()->setURLXML(QUrl::fromLocalFile(doc));
    QVERIFY2(validate(), qPrintable(win.orvex->ErrorBox->rows().join(u'\n') + boxes.join(u'\n')));
    QCOMPARE(server.requests(), (QList<QByteArray>{"/modular.dtd", "/base.mod", "/more.mod"}));
    // and the DTD's own rules hold: n is required
    view()->setText(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:%1/modular.dtd\">\n<d><e/></d>\n").arg(server.port()));
    QVERIFY(!validate());
    QCOMPARE(win.orvex->ErrorBox->rows().size(), 1);
}

void TestValMenu::encodingDeclarationOnEveryPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Open: the warning that the file is not well-formed, its mark saying
    // another encoding than its declaration
    QTest::addColumn<bool>("markDisagrees");
    QTest::addColumn<int>("fileRows"); // Open and Validate: the rows of the error list (-1: some)
    QTest::addColumn<bool>("textValid"); // Validate: the text in the view
    const auto utf16 = [](const QString &text) {
        return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<d>caf\u00e9</d>\n");
    QTest::newRow("UTF-8 mark, UTF-8 declared")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d>caf\xc3\xa9</d>\n") << false << 0
        << true;
    // The text in the view was read in the encoding of the mark; the file
    // is not well-formed, whatever its mark, and nor is the text, which is
    // saved in that encoding under the same declaration.
    QTest::newRow("UTF-8 mark, ISO-8859-1 declared")
        << QByteArray("\xef\xbb\xbf") + latin1.toUtf8() << true << 1 << false;
    QTest::newRow("UTF-16 mark, ISO-8859-1 declared") << utf16(latin1) << true << 1 << false;
    // A declaration giving no encoding name at all: the parser refuses it.
    QTest::newRow("UTF-16 mark, no encoding name")
        << utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF 16\"?>\n<d>caf\u00e9</d>\n")) << false << -1
        << false;
}

// The verdicts on a file's encoding declaration agree: the warning Open
// gives, Open and Validate of the file (one row for the declaration), and
// Validate of the text the view shows.
void TestValMenu::encodingDeclarationOnEveryPath()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, markDisagrees);
    QFETCH(int, fileRows);
    QFETCH(bool, textValid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("declared.xml"));
    QVERIFY(writeAll(path, bytes));

    ScriptedValMenu menu(win.orvex);
    menu.chosen = path;
    QSignalSpy done(&menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(&menu).actionPerformed(QString());
    QVERIFY(done.wait(60000));
    QTRY_VERIFY(win.orvex->isListenerAttached());
    // the load's warning comes when the load ends, which the parse beside it
    // may finish before
    QTRY_COMPARE(boxes.filter(QStringLiteral("so it is not well-formed")).size(), markDisagrees ? 1 : 0);
    QCOMPARE(done.first().first().toBool(), fileRows == 0);
    const QStringList rows = win.orvex->ErrorBox->rows();
    if (fileRows < 0)
        QVERIFY(!rows.isEmpty());
    else
        QVERIFY2(rows.size() == fileRows, qPrintable(rows.join(u'\n')));
    QCOMPARE(SourceText::text(view()).contains(QStringLiteral("caf\u00e9")), true);

    QCOMPARE(validate(), textValid);
}

void TestValMenu::emptyTextReportedAtLineOne()
{
    view()->setText(QString());
    record()->setURLXML(QUrl());
    QVERIFY(!validate());
    const QStringList rows = win.orvex->ErrorBox->rows();
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first().startsWith(QLatin1String("Line 1")) && rows.first().contains(QLatin1String("Document is empty")),
             qPrintable(rows.first()));
}

void TestValMenu::importTag()
{
    const DocumentRef withErrors = val()->importTag(QUrl::fromLocalFile(fixture("article-invalid.xml")));
    QVERIFY(withErrors && !withErrors->getErrorMsg().isEmpty());
    QVERIFY(!val()->importTag(QUrl::fromLocalFile(fixture("malformed.xml"))));
    QVERIFY(!val()->importTag(QUrl::fromLocalFile(fixture("gone.xml"))));
    // The record is not touched.
    QVERIFY(!record()->getDocument());
    QVERIFY(boxes.isEmpty());
}

void TestValMenu::checkValidity_data()
{
    QTest::addColumn<QString>("children"); // the parent's children, by tag
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("constraint");
    QTest::addColumn<QString>("parent"); // memo, document (the change is the root), undeclared
    QTest::addColumn<QString>("flags");  // per child; "=" leaves every flag as it was

    QTest::newRow("all fit") << "to from body" << 0 << XMLDocument::VC << "memo" << "111";
    QTest::newRow("none fit") << "from to body" << 1 << XMLDocument::VC << "memo" << "000";
    QTest::newRow("first two fit") << "to to em" << 2 << XMLDocument::VC << "memo" << "110";
    QTest::newRow("incomplete") << "to to" << 1 << XMLDocument::VC << "memo" << "11";
    QTest::newRow("well-formed only") << "from to body" << 1 << XMLDocument::WFC << "memo" << "=";
    QTest::newRow("child of the document") << "from to body" << 0 << XMLDocument::VC << "document" << "=";
    QTest::newRow("undeclared parent") << "from to body" << 0 << XMLDocument::VC << "undeclared" << "=";
}

void TestValMenu::checkValidity()
{
    QFETCH(QString, children);
    QFETCH(int, changed);
    QFETCH(int, constraint);
    QFETCH(QString, parent);
    QFETCH(QString, flags);

    showFile("memo.xml", true);
    QVERIFY(validate());
    const DocumentRef d = record()->getDocument();
    arbolex::Element *memo = d->getRoot();
    while (memo->numElements() > 0)
        memo->removeChild(memo->getChild(0));
    arbolex::Element *host = memo;
    if (parent == QLatin1String("undeclared"))
        host = d->getFactory()->createElement(memo, arbolex::Element::ELEMENT, arbolex::Name::create(QStringLiteral("x")),
                                              QString(), 0, 0);
    QList<ElementView *> views;
    for (const QString &tag : children.split(u' ')) {
        arbolex::ElementRef c = d->getFactory()->createElement(host, arbolex::Element::ELEMENT,
                                                               arbolex::Name::create(tag), QString(), 0, 0);
        views << dynamic_cast<ElementView *>(c.get());
    }
    record()->setConstraint(constraint);
    arbolex::Element *target = parent == QLatin1String("document") ? memo : views.at(changed);

    for (bool before : {false, true}) {
        for (ElementView *v : views)
            v->valid = before;
        val()->checkValidity(target);
        QString marks;
        for (ElementView *v : views)
            marks += v->valid ? u'1' : u'0';
        QCOMPARE(marks, flags == QLatin1String("=") ? QString(views.size(), before ? u'1' : u'0') : flags);
    }
}

QTEST_MAIN(TestValMenu)
#include "tst_valmenu.moc"
