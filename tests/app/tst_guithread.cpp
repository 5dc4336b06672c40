// Handing work from a worker thread to the GUI thread.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QThread>

#include "base/GuiThread.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class TestGuiThread : public QObject
{
    Q_OBJECT
private slots:
    void onTheGuiThread();
    void callFromWorkerWaitsForTheResult();
    void postFromWorkerRunsLaterInOrder();
    void runSkipsAnOwnerDeletedBeforeItsTurn();
    void cutLinkEndsAWaitingCall_data();
    void cutLinkEndsAWaitingCall();
};

void TestGuiThread::onTheGuiThread()
{
    QVERIFY(GuiThread::isGuiThread());
    int ran = 0;
    GuiThread::post([&] { ran |= 1; });
    GuiThread::call([&] { ran |= 2; });
    QObject owner;
    GuiThread::run(&owner, [&] { ran |= 4; });
    GuiThread::run(nullptr, [&] { ran |= 8; });
    // call and run at once; post waits for the event loop.
    QCOMPARE(ran, 14);
    QTRY_COMPARE(ran, 15);
}

void TestGuiThread::callFromWorkerWaitsForTheResult()
{
    QThread *seen = nullptr;
    int answer = 0;
    std::thread worker([&] {
        QVERIFY(!GuiThread::isGuiThread());
        answer = GuiThread::call(std::function<int()>([&] {
            seen = QThread::currentThread();
            return 42;
        }));
    });
    // The worker's call is served by the GUI thread's event loop.
    QTRY_COMPARE(answer, 42);
    worker.join();
    QCOMPARE(seen, qApp->thread());
}

void TestGuiThread::postFromWorkerRunsLaterInOrder()
{
    QList<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            GuiThread::post([&order, i] { order << i; });
    });
    worker.join();
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order, (QList<int>{0, 1, 2, 3, 4}));
}

void TestGuiThread::runSkipsAnOwnerDeletedBeforeItsTurn()
{
    auto gone = std::make_unique<QObject>();
    QObject alive;
    std::atomic<int> ranGone{0};
    int ranAlive = 0;
    std::thread worker([&] {
        GuiThread::run(gone.get(), [&] { ++ranGone; });
        GuiThread::run(&alive, [&] { ++ranAlive; });
    });
    worker.join();
    gone.reset();
    QTRY_COMPARE(ranAlive, 1);
    QCOMPARE(ranGone.load(), 0);
}

void TestGuiThread::cutLinkEndsAWaitingCall_data()
{
    QTest::addColumn<bool>("served"); // the first call is served before the cut
    QTest::newRow("cut while a call waits") << false;
    QTest::newRow("cut after a served call") << true;
}

// The owner waits for its worker without serving it: the waiting call
// raises, its function never runs, and neither does a later call.
void TestGuiThread::cutLinkEndsAWaitingCall()
{
    QFETCH(bool, served);
    const auto link = GuiThread::newLink();
    std::atomic<int> ran{0};
    std::atomic<int> cancelled{0};
    std::atomic<int> started{0}; // calls begun
    std::atomic<bool> go{false};
    std::thread worker([&] {
        GuiThread::Scope scope(link);
        for (int i = 0; i < 2; ++i) {
            while (i == 1 && !go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            try {
                ++started;
                GuiThread::call([&] { ++ran; });
            } catch (const GuiThread::Cancelled &) {
                ++cancelled;
            }
        }
    });
    if (served) {
        // The first call is served; the second waits unserved.
        QTRY_COMPARE(ran.load(), 1);
        go = true;
        while (started.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        go = true;
        while (started.load() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the call is queued by now
    GuiThread::cut(link);
    worker.join(); // no events are handled while this waits
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(ran.load(), served ? 1 : 0);
    QCOMPARE(cancelled.load(), served ? 1 : 2);
}

QTEST_MAIN(TestGuiThread)
#include "tst_guithread.moc"
