// The status line: its cells as built, the message cell swapped with the
// progress bar, the indicators, and progress driven from a worker thread.

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <thread>

#include "app/Editor.h"
#include "app/OrvexIcon.h"
#include "gui/StatusBar.h"

// Each test gets a fresh editor panel and bar from init, shown at 500 by 25. Cleanup throws them
// away, so no test sees another test's progress or messages.
class TestStatusBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void asBuilt();
    void caretPosition_data();
    void caretPosition();
    void messagesDroppedWhileProgressing();
    void removeWithoutProgress();
    void indicators();
    void buildFlag();
    void progressFromWorker();
    void rangesBeyondInt();

private:
    // The bar is built on the panel; cleanup deletes only the panel and merely forgets the bar.
    Editor *panel = nullptr;
    StatusBar *bar = nullptr;
};

void TestStatusBar::initTestCase()
{
    // Icons are loaded once for the whole run; asBuilt checks that the indicator cells start with
    // non-null pixmaps.
    OrvexIcon::loadIcon();
}

void TestStatusBar::init()
{
    panel = new Editor(nullptr);
    bar = new StatusBar(panel);
    bar->resize(500, 25);
    panel->resize(500, 25);
    panel->show();
}

void TestStatusBar::cleanup()
{
    delete panel;
    panel = nullptr;
    bar = nullptr;
}

void TestStatusBar::asBuilt()
{
    QCOMPARE(bar->messageCell()->text(), QStringLiteral(" Welcome to ORVEX! XML Editor"));
    QCOMPARE(bar->lineCell()->text(), QStringLiteral("Line 1"));
    QCOMPARE(bar->columnCell()->text(), QStringLiteral("Col. 1"));
    QVERIFY(!bar->synchronizedCell()->pixmap().isNull());
    QVERIFY(!bar->validatedCell()->pixmap().isNull());
    QVERIFY(!bar->isValidated() && !bar->isSynchronized() && !bar->isProgressing());
    // As built, the indicator cells are 19 by 19 and the line cell is 70 by 19.
    QCOMPARE(bar->synchronizedCell()->size(), QSize(19, 19));
    QCOMPARE(bar->lineCell()->size(), QSize(70, 19));
    QVERIFY(!bar->progressCell()->isVisible());
    // Left to right: message, in-step, validated, line, column.
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(bar->messageCell()->x() < bar->synchronizedCell()->x());
    QVERIFY(bar->synchronizedCell()->x() < bar->validatedCell()->x());
    QVERIFY(bar->validatedCell()->x() < bar->lineCell()->x());
    QVERIFY(bar->lineCell()->x() < bar->columnCell()->x());
    // The column cell ends at the right edge of the bar's contents.
    QCOMPARE(bar->columnCell()->geometry().right(), bar->contentsRect().right());
}

void TestStatusBar::caretPosition_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::newRow("column first") << 5 << 12;
    QTest::newRow("large") << 7 << 120;
    QTest::newRow("seven-digit column") << 5242929 << 1;
    QTest::newRow("seven-digit line") << 1 << 1000000;
    // 2147483647 is the largest int, the widest number either cell can be given.
    QTest::newRow("widest numbers") << 2147483647 << 2147483647;
}

void TestStatusBar::caretPosition()
{
    QFETCH(int, column);
    QFETCH(int, line);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    bar->setCaretPosition(column, line);
    QCOMPARE(bar->columnCell()->text(), QStringLiteral("Col. %1").arg(column));
    QCOMPARE(bar->lineCell()->text(), QStringLiteral("Line %1").arg(line));
    // Each cell keeps 70 x 19 and grows to show its whole text.
    for (QLabel *cell : {bar->columnCell(), bar->lineCell()}) {
        // The layout may settle only after events run, so the width check is retried. The failure
        // message names the text that did not fit.
        QTRY_VERIFY2(cell->contentsRect().width() >= cell->fontMetrics().horizontalAdvance(cell->text()),
                     qPrintable(cell->text()));
        QVERIFY(cell->width() >= 70);
        QCOMPARE(cell->height(), 19);
    }
    // Back to short numbers, they shrink to their least size again.
    bar->setCaretPosition(1, 1);
    QTRY_COMPARE(bar->columnCell()->size(), QSize(70, 19));
    QTRY_COMPARE(bar->lineCell()->size(), QSize(70, 19));
}

void TestStatusBar::messagesDroppedWhileProgressing()
{
    bar->setMessage(QStringLiteral("before"));
    bar->setProgressBar(0, 10);
    QVERIFY(bar->isProgressing());
    QVERIFY(bar->progressCell()->isVisible());
    QVERIFY(!bar->messageCell()->isVisible());
    // This message is set while the progress bar is up, so it is dropped: after removal the cell
    // still shows "before".
    bar->setMessage(QStringLiteral("during"));
    bar->setProgressValue(4);
    QCOMPARE(bar->getProgressValue(), qint64(4));
    // The stored value is a qint64 and the bar's own value is an int; both read 4 here.
    QCOMPARE(bar->progressCell()->value(), 4);
    bar->removeProgressBar();
    QVERIFY(!bar->isProgressing());
    QVERIFY(bar->messageCell()->isVisible());
    QVERIFY(!bar->progressCell()->isVisible());
    QCOMPARE(bar->messageCell()->text(), QStringLiteral("before"));
    bar->setMessage(QStringLiteral("after"));
    QCOMPARE(bar->messageCell()->text(), QStringLiteral("after"));
}

void TestStatusBar::removeWithoutProgress()
{
    const QRect before = bar->messageCell()->geometry();
    // Removing a progress bar that was never shown leaves the message cell visible and where it
    // was.
    bar->removeProgressBar();
    QVERIFY(bar->messageCell()->isVisible());
    QTRY_COMPARE(bar->messageCell()->geometry(), before);
    // Twice in a row keeps one progress bar.
    bar->setProgressBar(0, 5);
    // A second setProgressBar replaces the first range rather than adding a second bar.
    bar->setProgressBar(0, 8);
    bar->removeProgressBar();
    QVERIFY(!bar->progressCell()->isVisible());
}

void TestStatusBar::indicators()
{
    // Clearing an indicator removes its pixmap, but the cell keeps its 19 by 19 place.
    bar->setValidated(false);
    bar->setSynchronized(false);
    QVERIFY(bar->validatedCell()->pixmap().isNull());
    QVERIFY(bar->synchronizedCell()->pixmap().isNull());
    QCOMPARE(bar->validatedCell()->size(), QSize(19, 19)); // keeps its place
    bar->setValidated(true);
    QVERIFY(bar->isValidated());
    QVERIFY(!bar->validatedCell()->pixmap().isNull());
    QVERIFY(bar->synchronizedCell()->pixmap().isNull());
    bar->setSynchronized(true);
    QVERIFY(bar->isSynchronized());
    QVERIFY(!bar->synchronizedCell()->pixmap().isNull());
}

void TestStatusBar::buildFlag()
{
    QVERIFY(!bar->isBuildIcon());
    bar->setBuildIcon(true);
    QVERIFY(bar->isBuildIcon());
}

void TestStatusBar::progressFromWorker()
{
    bar->setMessage(QStringLiteral("ready"));
    std::atomic<bool> readBack{true};
    // The worker calls the bar directly. Each getProgressValue right after setProgressValue must
    // return the value just set, and readBack collects the result of every check.
    std::thread worker([&] {
        bar->setProgressBar(0, 1000);
        for (int i = 0; i <= 1000; i += 10) {
            bar->setProgressValue(i);
            readBack = readBack && bar->getProgressValue() == i;
        }
        // Sent while progress is on, so it is dropped like "during" above; the final message, sent
        // after removal, is the one that shows.
        bar->setMessage(QStringLiteral("dropped"));
        bar->setValidated(true);
        bar->removeProgressBar();
        bar->setMessage(QStringLiteral("File is successfully loaded"));
    });
    worker.join();
    QVERIFY(readBack);
    // Nothing on screen changed yet: the worker only queued its changes.
    QCOMPARE(bar->messageCell()->text(), QStringLiteral("ready"));
    // QTRY runs the event loop until the queued changes arrive.
    QTRY_COMPARE(bar->messageCell()->text(), QStringLiteral("File is successfully loaded"));
    QVERIFY(bar->messageCell()->isVisible());
    QVERIFY(!bar->progressCell()->isVisible());
    QCOMPARE(bar->getProgressValue(), qint64(1000));
    QCOMPARE(bar->progressCell()->value(), 1000);
    QVERIFY(!bar->validatedCell()->pixmap().isNull());
}

void TestStatusBar::rangesBeyondInt()
{
    // 5,000,000,000 is past the int maximum of 2,147,483,647, so the progress cell cannot hold it
    // as it is.
    const qint64 size = qint64(5) * 1000 * 1000 * 1000;
    bar->setProgressBar(0, size);
    bar->setProgressValue(size / 2);
    QCOMPARE(bar->getProgressValue(), size / 2);
    QCOMPARE(bar->getProgressMaxValue(), size);
    // The cell shows a scaled value: half the 64-bit range must show as half the cell's maximum,
    // within 0.001.
    const double shown = double(bar->progressCell()->value()) / bar->progressCell()->maximum();
    QVERIFY(qAbs(shown - 0.5) < 0.001);
    // Lowering the maximum to 10 brings the stored value of 2,500,000,000 down to 10, and the cell
    // shows itself full.
    bar->setProgressMaxValue(10);
    QCOMPARE(bar->getProgressValue(), qint64(10)); // the value stays within the range
    QCOMPARE(bar->progressCell()->value(), bar->progressCell()->maximum());
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
