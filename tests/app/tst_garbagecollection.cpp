// The background trim: one at a time, none lost, none left running.

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/GarbageCollection.h"
#include "app/Util.h"

class TestGarbageCollection : public QObject
{
    Q_OBJECT

private slots:
    void trimsOneAtATime();
    void requestDuringATrimIsAnswered();
    void goingAwayWaitsForTheTrimAtWork();
    void utilGcFromManyThreads();
};

namespace {

void callFromThreads(int threads, int calls, const std::function<void()> &call)
{
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < calls; ++i)
                call();
        });
    for (std::thread &c : callers)
        c.join();
}

} // namespace

void TestGarbageCollection::trimsOneAtATime()
{
    std::atomic<int> atWork{0}, most{0}, trims{0};
    GarbageCollection collection([&] {
        const int now = ++atWork;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --atWork;
        ++trims;
    });
    callFromThreads(8, 40, [&] { collection.request(); });
    collection.waitIdle();
    QCOMPARE(most.load(), 1);
    QVERIFY(trims.load() >= 1);
    QVERIFY(trims.load() <= 8 * 40);
}

void TestGarbageCollection::requestDuringATrimIsAnswered()
{
    std::atomic<int> trims{0};
    std::atomic<bool> release{false}, started{false};
    GarbageCollection collection([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
        ++trims;
    });
    collection.request();
    QTRY_VERIFY(started.load());
    collection.request(); // while the first trim is at work
    collection.request();
    release = true;
    collection.waitIdle();
    QCOMPARE(trims.load(), 2);
}

void TestGarbageCollection::goingAwayWaitsForTheTrimAtWork()
{
    std::atomic<bool> started{false}, finished{false};
    {
        GarbageCollection collection([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        collection.request();
        QTRY_VERIFY(started.load());
    }
    QVERIFY(finished.load());

    // Gone before any request: no thread was started, nothing to wait for.
    bool ran = false;
    {
        GarbageCollection idle([&] { ran = true; });
    }
    QVERIFY(!ran);
}

// The program's own trim, asked for from many threads at once: the C
// library's trim must never run beside itself.
void TestGarbageCollection::utilGcFromManyThreads()
{
    callFromThreads(8, 25, [&] {
        std::vector<char> block(1 << 16, 'x');
        Util::gc();
    });
    GarbageCollection::shared().waitIdle();
    Util::gc();
}

QTEST_GUILESS_MAIN(TestGarbageCollection)
#include "tst_garbagecollection.moc"
