// Help: the help page found below the working directory or beside the
// program and handed to the browser as a file URL (blanks, '#' and
// backslashes included), the message when there is no page or no browser,
// and the about box, made once.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/HelpMenu.h"
#include "app/LaunchBrowser.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "base/Properties.h"
#include "gui/MessageDialog.h"

#include <memory>

namespace {

// Builds dir/help/index.html with a small body. It returns false when the folder cannot be made,
// the file cannot be opened or nothing is written, so callers can wrap it in QVERIFY.
bool makePage(const QString &dir)
{
    if (!QDir().mkpath(dir + QStringLiteral("/help")))
        return false;
    QFile f(dir + QStringLiteral("/help/index.html"));
    return f.open(QIODevice::WriteOnly) && f.write("<html></html>") > 0;
}

// Runs in a working directory and goes back to the one before.
struct WorkingDirectory
{
    // Member initialisers run before the constructor body, so this holds the directory in force
    // before setCurrent changes it.
    QString previous = QDir::currentPath();
    explicit WorkingDirectory(const QString &dir) { QDir::setCurrent(dir); }
    // Restoring in the destructor brings the directory back even when a QVERIFY or QCOMPARE
    // returns early from the test.
    ~WorkingDirectory() { QDir::setCurrent(previous); }
};

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void launchHelp_data();
    void launchHelp();
    void helpCommand_data();
    void helpCommand();
    void aboutTwiceOneBox();
};

void TestHelp::launchHelp_data()
{
    // Each row creates the folder below a fresh temporary directory, optionally puts a page in it,
    // asks for page and names where the opened URL must point.
    QTest::addColumn<QString>("folder"); // the working directory, below a temporary one
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("opened"); // "work", "program" or "" (nothing opened)

    QTest::newRow("below the working directory") << "work" << true << "help/index.html" << "work";
    QTest::newRow("a blank and # in the directory") << "my docs #1" << true << "help/index.html" << "work";
    // The folder holds a literal "%20" that must not be read as an escaped blank, and the page
    // name uses a backslash; the test expects both to still reach work/help/index.html.
    QTest::newRow("backslashes") << "a%20b" << true << "help\\index.html" << "work";
    // With no page below the working directory, the expected URL points to help/index.html beside
    // the test program.
    QTest::newRow("beside the program") << "empty" << false << "help/index.html" << "program";
    // A page found in neither place makes launchHelp return false, and the launcher must never be
    // called.
    QTest::newRow("no such page") << "empty" << false << "help/none.html" << "";
}

void TestHelp::launchHelp()
{
    QFETCH(QString, folder);
    QFETCH(bool, withPage);
    QFETCH(QString, page);
    QFETCH(QString, opened);
    // Declared before cd, so cd is destroyed first and the working directory is restored before
    // the temporary folder is removed.
    QTemporaryDir tmp;
    const QString work = tmp.filePath(folder);
    QVERIFY(QDir().mkpath(work));
    if (withPage)
        QVERIFY(makePage(work));
    QList<QUrl> urls;
    // The launcher records each URL and reports success, so the test sees exactly what launchHelp
    // hands over and how often.
    LaunchBrowser::ScopedLauncher launcher([&](const QUrl &url) {
        urls << url;
        return true;
    });
    WorkingDirectory cd(work);
    QCOMPARE(LaunchBrowser::launchHelp(page), !opened.isEmpty());
    if (opened.isEmpty()) {
        QVERIFY(urls.isEmpty());
        return;
    }
    QCOMPARE(urls.size(), 1);
    // Both sides go through canonical paths, so symbolic links or "." parts in either path cannot
    // make the same file look different.
    const QString base = opened == QLatin1String("work") ? QDir(work).canonicalPath()
                                                         : QCoreApplication::applicationDirPath();
    QVERIFY(urls[0].isLocalFile());
    QCOMPARE(QFileInfo(urls[0].toLocalFile()).canonicalFilePath(),
             QFileInfo(base + QStringLiteral("/help/index.html")).canonicalFilePath());
    // A '#' in the folder, as in "my docs #1", must stay part of the file path; a fragment here
    // would mean it was cut off there.
    QVERIFY(urls[0].fragment().isNull());
}

void TestHelp::helpCommand_data()
{
    // browser is what the launcher replies, page whether the named page exists, and message
    // whether a box is expected.
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("message");
    QTest::newRow("opened") << true << true << false;
    QTest::newRow("no browser") << false << true << true;
    QTest::newRow("no page") << true << false << true;
}

void TestHelp::helpCommand()
{
    QFETCH(bool, browser);
    QFETCH(bool, page);
    QFETCH(bool, message);
    // English is chosen so that the message text compared below is fixed.
    OrvexResource::setLanguage(QStringLiteral("en"));
    auto frame = std::make_unique<QMainWindow>();
    // The frame is the Orvex's parent, so the unique_ptr deletes both when the test ends.
    auto *orvex = new Orvex(frame.get());
    Editor::orvexHeight = 580;
    orvex->loadComponent();
    frame->setCentralWidget(orvex);
    QCOMPARE(HelpMenu::helpPage(), QStringLiteral("help/index.html"));

    QTemporaryDir tmp;
    QVERIFY(makePage(tmp.path()));
    WorkingDirectory cd(tmp.path());
    // The editor table names the page; one that is nowhere cannot be shown.
    Properties table = *Editor::resources;
    if (!page)
        table.setValue(HelpMenu::helpKey, QStringLiteral("help\\none.html"));
    const Properties *loaded = Editor::resources;
    // The old pointer is put back before any comparison, so a failing QCOMPARE cannot leave
    // Editor::resources pointing at the local table once it is destroyed.
    Editor::resources = &table;
    int opened = 0;
    // The launcher counts calls and returns browser, so a false row acts as a browser that could
    // not be started.
    LaunchBrowser::ScopedLauncher launcher([&](const QUrl &) {
        ++opened;
        return browser;
    });
    QStringList boxes;
    // Each box's message is recorded and a default answer returned, so no dialog waits for a user.
    MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
        boxes << r.message;
        return MessageDialog::Answer();
    });
    orvex->getAction(HelpMenu::usingHelpAction)->trigger();
    Editor::resources = loaded;
    QCOMPARE(opened, page ? 1 : 0);
    // The same BROWSER_FAILED text is expected both when the browser fails and when the page
    // cannot be found.
    QCOMPARE(boxes, message ? QStringList{Orvex::BROWSER_FAILED} : QStringList());
}

void TestHelp::aboutTwiceOneBox()
{
    OrvexResource::setLanguage(QStringLiteral("en"));
    auto frame = std::make_unique<QMainWindow>();
    auto *orvex = new Orvex(frame.get());
    Editor::orvexHeight = 580;
    orvex->loadComponent();
    frame->setCentralWidget(orvex);
    frame->show();
    // Counts every top-level widget with the about box title, so a second box made by the second
    // trigger would show up.
    const auto boxes = [] {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == QLatin1String("About ORVEX!"))
                found << w;
        }
        return found;
    };
    Action *about = orvex->getAction(HelpMenu::aboutAction);
    QVERIFY(about);
    about->trigger();
    QCOMPARE(boxes().size(), 1);
    QWidget *box = boxes().first();
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    // A click hides it; the command shows the same box again, centred.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!box->isVisible());
    // Moving the box away from the centre makes the recentring by the second trigger visible.
    box->move(0, 0);
    about->trigger();
    // Comparing the whole list checks that the same box is reused and that no second one was made.
    QCOMPARE(boxes(), QList<QWidget *>{box});
    QVERIFY(box->isVisible());
    const QRect screen = box->screen()->geometry();
    // The centre uses integer halves: on a 1920-wide screen a 401-wide box gets x = 960 - 200 =
    // 760 from the screen's left edge.
    QCOMPARE(box->pos(), screen.topLeft() + QPoint(screen.width() / 2 - box->width() / 2,
                                                   screen.height() / 2 - box->height() / 2));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
