#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "editor/OrvexTextEditor.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "gui/StatusBar.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs work on a thread of its own while the GUI thread goes on handling
// events, as a load or save worker does.
void onWorker(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    t.join();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSourceView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theXmlTabEditsThroughTheView();
    void readAndWriteOnWorkers();
};

void TestSourceView::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
}

void TestSourceView::theXmlTabEditsThroughTheView()
{
    auto w = LoadedOrvex::open();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    LoadedOrvex *orvex = w.orvex;
    TextCanvas *view = orvex->getMyEditor();
    QVERIFY(view);
    auto *panel = qobject_cast<OrvexTextEditor *>(orvex->myEditor);
    QVERIFY(panel && panel->getEditor() == view && panel->getCanvas() == view);
    QCOMPARE(orvex->tpane->widget(Editor::DOC_MODE), panel);

    // The view's five commands are the table's, in the order of the list.
    const QStringList names{"Undo", "Redo", "copy", "cut", "paste"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(orvex->getAction(names.at(i)), view->getActions().at(i));
    QCOMPARE(view->getActions(), view->getActions());

    orvex->focusSourceView();
    QTRY_VERIFY(view->isFocused());
    QAction *undoItem = orvex->getMenuItem(QStringLiteral("undo"));
    QAction *copyItem = orvex->getMenuItem(QStringLiteral("copy"));
    QVERIFY(undoItem && copyItem);
    QVERIFY(!undoItem->isEnabled());
    QVERIFY(!copyItem->isEnabled());

    StatusBar *bar = orvex->getStatusBar();
    bar->setValidated(true);
    bar->setSynchronized(true);
    QTest::keyClicks(view, QStringLiteral("<a>"));
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));
    // The changed mark, the indicators, the menu and the caret's place follow.
    QVERIFY(orvex->xman->getTop()->isUpdated(Editor::DOC_MODE));
    QTRY_VERIFY(orvex->tpane->tabText(Editor::DOC_MODE).endsWith(QStringLiteral(" *")));
    QVERIFY(!bar->isValidated() && !bar->isSynchronized());
    QVERIFY(undoItem->isEnabled());
    QTRY_COMPARE(bar->lineCell()->text().simplified(), QStringLiteral("Line 1"));
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. 4"));
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(copyItem->isEnabled());

    // The window's Ctrl+Z and the menu item reach the same journal.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->getLine(0), QString());
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));
    undoItem->trigger();
    QCOMPARE(view->getLine(0), QString());

    // Outside the text mode the menu commands leave the text alone and the
    // view no longer edits.
    orvex->setEnableTab(Editor::TREE_MODE, true);
    orvex->changeEditingMode(Editor::TREE_MODE);
    QTRY_COMPARE(orvex->getEditingMode(), int(Editor::TREE_MODE));
    QVERIFY(!view->isFocused());
    QVERIFY(!view->isDocMode());
    orvex->getAction(QStringLiteral("Redo"))->trigger();
    QCOMPARE(view->getLine(0), QString());
    orvex->changeEditingMode(Editor::DOC_MODE);
    QTRY_VERIFY(view->isFocused());
    orvex->getAction(QStringLiteral("Redo"))->trigger();
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));

    // A sub-document lock makes the view edit whatever tab is in front.
    orvex->changeEditingMode(Editor::TREE_MODE);
    orvex->locked = true;
    QVERIFY(view->isDocMode());
    view->focusGained();
    QVERIFY(view->isFocused());
    orvex->locked = false;

    // Starting a new document empties the view.
    orvex->changeEditingMode(Editor::DOC_MODE);
    view->setCaretPosition(1, 2, true);
    orvex->xman->getTop()->initNewFile();
    QCOMPARE(view->getLineCount(), 1);
    QCOMPARE(view->getLine(0), QString());
    QCOMPARE(view->getErrorLine(), -1);
    QCOMPARE(view->getCaretPosition(), QPoint(0, 0));
    QVERIFY(!undoItem->isEnabled());
}

void TestSourceView::readAndWriteOnWorkers()
{
    auto w = LoadedOrvex::open();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    TextCanvas *view = w.orvex->getMyEditor();
    StatusBar *bar = w.orvex->getStatusBar();
    XMLDocument *record = w.orvex->xman->getTop();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    for (int i = 0; i < 200; ++i)
        bytes += "  <item n=\"" + QByteArray::number(i) + "\">caf\xc3\xa9 \xed\x95\x9c</item>\n";
    bytes += "</list>\n";
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    bar->setProgressBar(0, bytes.size());
    TextFile::ReadResult read;
    onWorker([&] {
        read = view->read(path, bar);
        view->setCaretPosition(3, 5);
    });
    bar->removeProgressBar();
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.bytes, qint64(bytes.size()));
    QCOMPARE(view->getLineCount(), 203);
    QCOMPARE(view->getLine(2), QStringLiteral("  <item n=\"0\">caf\u00e9 \ud55c</item>"));
    QCOMPARE(view->getCaretPosition(), QPoint(4, 2));
    QCOMPARE(bar->getProgressValue(), qint64(bytes.size()));

    // A file that cannot be read: said so, the text stays.
    TextFile::ReadResult missing;
    onWorker([&] { missing = view->read(dir.filePath(QStringLiteral("none.xml")), bar); });
    QVERIFY(!missing.ok);
    QVERIFY(!missing.error.isEmpty());
    QCOMPARE(view->getLineCount(), 203);

    // An unchanged text is saved byte for byte; the changed mark goes.
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(record->isUpdated(Editor::DOC_MODE));
    const QString copy = dir.filePath(QStringLiteral("copy.xml"));
    TextFile::WriteResult written;
    onWorker([&] { written = view->write(copy, bar); });
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(readFile(copy), bytes);
    QVERIFY(!record->isUpdated(Editor::DOC_MODE));
    QVERIFY(!view->isDirty());

    // A failed save keeps the mark and says so.
    QTest::keyClicks(view, QStringLiteral("y"));
    TextFile::WriteResult failed;
    onWorker([&] { failed = view->write(dir.path(), bar); });
    QVERIFY(!failed.ok);
    QVERIFY(!failed.error.isEmpty());
    QVERIFY(record->isUpdated(Editor::DOC_MODE));
    QVERIFY(view->isDirty());
}

QTEST_MAIN(TestSourceView)
#include "tst_sourceview.moc"
