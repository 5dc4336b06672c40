// Start-up: the command line and its usage text, the main window's size and
// place by the screen, the splash window, and the program started for real:
// its main window, the frame's close request, the click on the validation
// indicator. Screenshots of the main window and the splash go to the build's
// bin folder (startup-main-window.png, startup-splash.png).

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QToolBar>

#include <memory>

#include "app/LaunchBrowser.h"
#include "app/Logo.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "base/Action.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "support/Screenshot.h"

namespace {

// Qt Test cases for the program's start-up. Most run in the test's own process, but the -help and
// missing-table paths start the built binary through QProcess, since those paths must end a
// process. Argument reading is checked against the static Orvex::lang and Orvex::fileName. The
// start() helper builds the whole main window through Orvex::startUp after fixing the language to
// English, and the window cases inspect the returned frame and its Orvex central widget. USAGE is
// the exact text a help request must print, compared whole against both the in-process stream and
// the child's standard output.
const QString USAGE = QStringLiteral("Usage: [-lang language] [-help] filename\n"
                                     "\n"
                                     "Version: 1.0\n"
                                     "\n"
                                     "This program parses the given XML file and optionally dumps\n"
                                     "the resulting data structures to standard output.\n"
                                     "\n"
                                     "Arguments:\n"
                                     "-lang\tLanguage, ex) ko - Korean\n"
                                     "-help\thelp\n");

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void parseArgs_data();
    void parseArgs();
    void helpEndsTheProgram_data();
    void helpEndsTheProgram();
    void missingTablesStopStartUp();
    void placement_data();
    void placement();
    void splash();
    void mainWindow();
    void frameCloseGoesToQuit();
    void homepageClick_data();
    void homepageClick();
    void ownCommands();

private:
    std::unique_ptr<QMainWindow> start();
};

void TestStartup::parseArgs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("fileName");
    // With nothing given, lang keeps its default en and no file is named; in the next rows a later
    // -lang value or a later file name replaces an earlier one.
    QTest::newRow("none") << QStringList{} << true << "en" << QString();
    QTest::newRow("last -lang wins") << QStringList{"-lang", "ko", "-lang", "de"} << true << "de" << QString();
    QTest::newRow("last file wins") << QStringList{"a.xml", "b.xml"} << true << "en" << "b.xml";
    QTest::newRow("mixed") << QStringList{"a.xml", "-lang", "ko"} << true << "ko" << "a.xml";
    // A trailing -lang with no value is dropped and leaves the default language in place.
    QTest::newRow("-lang at the end") << QStringList{"a.xml", "-lang"} << true << "en" << "a.xml";
    // Reading stops at -help: the language and file read before it are kept, y.xml after it is
    // never taken, and the usage text is written.
    QTest::newRow("help after others") << QStringList{"-lang", "ko", "x.xml", "-help", "y.xml"} << false << "ko"
                                       << "x.xml";
    // The word after -lang is taken as its value even when it is -help, so this row asks for no
    // help and goes on.
    QTest::newRow("-help as the language") << QStringList{"-lang", "-help", "a.xml"} << true << "-help" << "a.xml";
}

void TestStartup::parseArgs()
{
    QFETCH(QStringList, args);
    QFETCH(bool, goesOn);
    QFETCH(QString, lang);
    QFETCH(QString, fileName);
    // The expected values assume these defaults, so each row starts from them rather than from
    // whatever the previous row left in the statics.
    Orvex::lang = QStringLiteral("en");
    Orvex::fileName = QString();
    QString out;
    QTextStream stream(&out);
    // What is looked for before the toolkit starts agrees with the reading.
    QCOMPARE(Orvex::asksForHelp(args), !goesOn);
    QCOMPARE(Orvex::parseArgs(args, stream), goesOn);
    QCOMPARE(Orvex::lang, lang);
    QCOMPARE(Orvex::fileName, fileName);
    // The usage text goes to the given stream only when reading stops; a run that goes on writes
    // nothing at all.
    QCOMPARE(out, goesOn ? QString() : USAGE);
}

void TestStartup::helpEndsTheProgram_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display"); // false: no display and no platform named
    QTest::newRow("alone") << QStringList{"-help"} << true;
    QTest::newRow("after others") << QStringList{"-lang", "ko", "doc.xml", "-help"} << true;
    QTest::newRow("after a toolkit option") << QStringList{"-style", "fusion", "-help"} << true;
    // These rows strip the display and platform variables, so the usage must be printed before any
    // window system is needed.
    QTest::newRow("without a display") << QStringList{"-help"} << false;
    QTest::newRow("without a display, after others") << QStringList{"doc.xml", "-lang", "ko", "-help"} << false;
}

void TestStartup::helpEndsTheProgram()
{
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QProcess program;
    if (!display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
    }
    // ORVEX_BIN_DIR is a path fixed at build time; the child gets the row's arguments exactly as
    // listed.
    program.start(QStringLiteral(ORVEX_BIN_DIR "/orvex"), args);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // A help request ends the program with status 1, not 0, and prints USAGE on standard output.
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), USAGE);
}

void TestStartup::missingTablesStopStartUp()
{
    // Started from a folder without its message tables, the program says
    // which table is missing and ends with status 1.
    const QString copy = QDir::temp().filePath(QStringLiteral("orvex-startup-%1").arg(QCoreApplication::applicationPid()));
    // The folder name carries this test's process id, so runs side by side don't share one copy.
    QVERIFY(QDir().mkpath(copy));
    const QString exe = copy + QStringLiteral("/orvex");
    // A copy left by an earlier failed run is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(exe);
    QVERIFY(QFile::copy(QStringLiteral(ORVEX_BIN_DIR "/orvex"), exe));
    QProcess program;
    program.start(exe, {});
    const bool finished = program.waitForFinished(60000);
    // A hung child is killed so that the folder can still be removed and the timeout reported by
    // the check below.
    if (!finished)
        program.kill();
    // The folder is removed before any check, so a failing check does not leave it behind.
    QDir(copy).removeRecursively();
    QVERIFY(finished);
    QCOMPARE(program.exitCode(), 1);
    // The missing table in this layout is the editor's, so its name must appear on standard error.
    QVERIFY2(program.readAllStandardError().contains("editor"), "names the missing table");
}

void TestStartup::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("frame");
    // The 799 and 1023 rows sit one pixel below 800 and 1024 and still get the smaller size: below
    // 800 wide 460 by 480, below 1024 wide 600 by 580, otherwise 600 by 680. The frame is always
    // 140 shorter than height, and y is the vertical centre less 70: 1280x1024 gives x
    // (1280-600)/2 = 340, y (1024-540)/2-70 = 172. Below 1024 wide x also lies 80 right of centre:
    // 640 gives (640-460)/2+80 = 170.
    QTest::newRow("640x480") << QSize(640, 480) << 460 << 480 << QRect(170, 0, 460, 340);
    QTest::newRow("799 wide") << QSize(799, 600) << 460 << 480 << QRect(249, 60, 460, 340);
    QTest::newRow("800x600") << QSize(800, 600) << 600 << 580 << QRect(180, 10, 600, 440);
    QTest::newRow("1023 wide") << QSize(1023, 768) << 600 << 580 << QRect(291, 94, 600, 440);
    QTest::newRow("1024x768") << QSize(1024, 768) << 600 << 680 << QRect(212, 44, 600, 540);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << 600 << 680 << QRect(340, 172, 600, 540);
}

void TestStartup::placement()
{
    QFETCH(QSize, screen);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, frame);
    // placement takes a bare size, so the table is checked without any screen or window.
    const Orvex::Placement p = Orvex::placement(screen);
    QCOMPARE(p.width, width);
    QCOMPARE(p.height, height);
    QCOMPARE(p.frame, frame);
}

void TestStartup::splash()
{
    // The two expected points move by 128 each way when the screen grows by 256 each way, as
    // centring a window of fixed size does.
    QCOMPARE(Logo::position(QSize(1024, 768)), QPoint(312, 252));
    QCOMPARE(Logo::position(QSize(1280, 1024)), QPoint(440, 380));
    // progressCount is shared static state that start-up also advances in later cases, so it is
    // zeroed before the splash is built.
    Editor::progressCount = 0;
    Logo logo;
    QVERIFY(logo.isVisible());
    QCOMPARE(logo.size(), QSize(Orvex::LOGO_WIDTH, Orvex::LOGO_HEIGHT));
    // The label starts as the waiting text padded with 25 spaces.
    QCOMPARE(logo.label()->text(), QStringLiteral("Loading, please wait...") + QString(25, u' '));
    QCOMPARE(logo.bar()->maximum(), Editor::MaxProgressCount);
    QCOMPARE(logo.bar()->geometry(), QRect(9, 221, 240, 13));
    QVERIFY(Orvex::logoImage && !Orvex::logoImage->isNull());

    // With false the text changes but the bar stays; without it each call advances the bar by one,
    // so after Creating Editor it stands at 1.
    Editor::setProgressText(QStringLiteral("Loading fonts"), false);
    QCOMPARE(logo.bar()->value(), 0);
    Editor::setProgressText(QStringLiteral("Creating Editor"));
    QCOMPARE(logo.label()->text(), QStringLiteral("Creating Editor"));
    QCOMPARE(logo.bar()->value(), 1);
    Editor::setProgressText(QStringLiteral("Creating Menu Components"));
    Editor::setProgressText(QStringLiteral("Creating Status Bar"));
    // The image is taken after two more steps, so it shows a partly filled bar at 3.
    QVERIFY(saveScreenshot(logo.grab(), QStringLiteral(ORVEX_BIN_DIR "/startup-splash.png")));
}

std::unique_ptr<QMainWindow> TestStartup::start()
{
    // The language is fixed before startUp so that menu texts and tab titles match the English
    // strings the cases compare.
    Orvex::lang = QStringLiteral("en");
    OrvexResource::setLanguage(Orvex::lang);
    // The caller owns the returned frame; it is destroyed at the end of each case, before the next
    // case starts its own.
    return std::unique_ptr<QMainWindow>(Orvex::startUp());
}

void TestStartup::mainWindow()
{
    const auto frame = start();
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QVERIFY(orvex);
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

    // Every start-up step ran: the splash's bar is full and hidden.
    QCOMPARE(Editor::progressCount, Editor::MaxProgressCount);
    QCOMPARE(Editor::progressBar->value(), Editor::MaxProgressCount);
    QVERIFY(!Editor::progressBar->window()->isVisible());

    // Size and place follow the screen.
    const Orvex::Placement p = Orvex::placement(frame->screen()->geometry().size());
    QCOMPARE(Editor::orvexWidth, p.width);
    QCOMPARE(Editor::orvexHeight, p.height);
    // Only the size is compared here; the place was checked by the placement rows.
    QCOMPARE(frame->size(), p.frame.size());
    QCOMPARE(frame->windowTitle(), QStringLiteral("ORVEX! XML Editor"));
    QVERIFY(!frame->windowIcon().isNull());

    // The source tab in front; structure and DTD tabs disabled.
    QCOMPARE(orvex->getEditingMode(), Editor::DOC_MODE);
    QVERIFY(orvex->isDocMode() && !orvex->isTreeMode());
    QCOMPARE(orvex->tpane->count(), 3);
    QVERIFY(!orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QVERIFY(orvex->tpane->isTabEnabled(Editor::DOC_MODE));
    QVERIFY(!orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QCOMPARE(orvex->tpane->tabText(0), QStringLiteral("Structure"));
    QCOMPARE(orvex->tpane->tabText(1), QStringLiteral("XML"));
    QCOMPARE(orvex->tpane->tabText(2), QStringLiteral("DTD"));

    // The window row: menus of the table, the tool bar, the indicator.
    QStringList menus;
    for (QAction *a : orvex->menuBar()->actions())
        menus << a->text();
    // Order and mnemonics both count: the ampersand marks each menu's shortcut letter, as in
    // Sea&rch.
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&View", "Sea&rch", "E&lement", "&XML", "&Help"}));
    QVERIFY(orvex->menuBar()->isVisible());
    QVERIFY(orvex->toolBar()->isVisible());
    // The stop button must exist and start disabled.
    QVERIFY(orvex->stopButton && !orvex->stopButton->isEnabled());
    QVERIFY(orvex->validatingLabel->isVisible());
    // Check items are looked up by key, not by text: the element list and result window start
    // checked, the DTD tree unchecked.
    QVERIFY(orvex->getCheckMenuItem(QStringLiteral("elementlist"))->isChecked());
    QVERIFY(orvex->getCheckMenuItem(QStringLiteral("resultWindow"))->isChecked());
    QVERIFY(!orvex->getCheckMenuItem(QStringLiteral("dtdTree"))->isChecked());
    QVERIFY(orvex->getMenuItem(QStringLiteral("exit"))->isEnabled());
    // The text mode's commands.
    QVERIFY(orvex->getMenuItem(QStringLiteral("val"))->isEnabled());
    // In the text mode the tree commands, both in the menu and on the tool bar, start disabled
    // while validation is offered.
    QVERIFY(!orvex->getMenuItem(QStringLiteral("treeToDoc"))->isEnabled());
    QVERIFY(!orvex->getMenuItem(QStringLiteral("deleteElement"))->isEnabled());
    QVERIFY(!orvex->getToolbarButton(QStringLiteral("treeToDoc"))->isEnabled());
    QVERIFY(orvex->tocPopupMenu);

    // The status line at the bottom, indicators off after the reset.
    StatusBar *bar = orvex->getStatusBar();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(!bar->isValidated() && !bar->isSynchronized());
    // The point at the bar's bottom-left corner must map onto the frame's height, so the status
    // line is flush with the frame's bottom edge.
    QCOMPARE(bar->mapTo(frame.get(), QPoint(0, bar->height())).y(), frame->height());

    // The record was reset.
    XMLDocument *record = orvex->xman->getTop();
    // A fresh record is held to the WFC constraint and reports no update for 0 or 1.
    QCOMPARE(record->getConstraint(), XMLDocument::WFC);
    QVERIFY(!record->isUpdated(0) && !record->isUpdated(1));

    QVERIFY(saveScreenshot(frame->grab(), QStringLiteral(ORVEX_BIN_DIR "/startup-main-window.png")));
}

void TestStartup::frameCloseGoesToQuit()
{
    const auto frame = start();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // The frame never closes by itself: the request goes to the quit step,
    // which ends the event loop (none runs here).
    QVERIFY(!frame->close());
    // The frame stays shown because its close event was refused.
    QVERIFY(frame->isVisible());
}

void TestStartup::homepageClick_data()
{
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("messages");
    // A launcher that returns false makes the program show one warning; one that returns true
    // shows nothing.
    QTest::newRow("browser opens") << true << QStringList{};
    QTest::newRow("browser fails") << false << QStringList{"Warning!: Cannot launch WWW Browser!"};
}

void TestStartup::homepageClick()
{
    QFETCH(bool, opens);
    QFETCH(QStringList, messages);
    const auto frame = start();
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QList<QUrl> opened;
    // The launcher records each URL it is asked to open and answers with the row's result instead
    // of starting a browser.
    LaunchBrowser::ScopedLauncher launcher([&](const QUrl &url) {
        opened << url;
        return opens;
    });
    QStringList shown;
    // The responder records each dialog as title and message and returns a default Answer, so no
    // modal dialog waits for input.
    MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
        shown << r.title + QStringLiteral(": ") + r.message;
        return MessageDialog::Answer{};
    });
    // The validating label also acts as the home-page link: one click must open exactly one URL.
    QTest::mouseClick(orvex->validatingLabel, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    // The URL is the resource string under homepageKey, and its scheme must begin with http.
    QCOMPARE(opened.first().toString(), Editor::getResourceString(Orvex::homepageKey));
    QVERIFY(opened.first().scheme().startsWith(QLatin1String("http")));
    QCOMPARE(shown, messages);
}

void TestStartup::ownCommands()
{
    const auto frame = start();
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QVERIFY(orvex->getAction(QStringLiteral("exit")));
    Action *gc = orvex->getAction(QStringLiteral("garbage collection"));
    QVERIFY(gc);
    // A document is installed first, so the gc command has one to drop.
    orvex->setDocument(arbolex::makeRef<arbolex::Document>());
    QVERIFY(orvex->getDocument());
    // Triggering the menu item keyed gc must leave the window without a document.
    orvex->getMenuItem(QStringLiteral("gc"))->trigger();
    QVERIFY(!orvex->getDocument());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
