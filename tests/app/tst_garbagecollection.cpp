// The background trim: one at a time, none lost, none left running. The
// program's own trims, asked for through Util::gc, are watched through the C
// library's malloc_trim, which this program puts in front of the library's.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

#include "app/GarbageCollection.h"
#include "app/Util.h"

namespace {

// Every malloc_trim of this process: how many run now, the most that ever
// ran at once, and how many ended.
std::atomic<int> g_trimsAtWork{0};
std::atomic<int> g_mostAtOnce{0};
std::atomic<int> g_trimsDone{0};
std::atomic<bool> g_trimStarted{false};
// Set in the run that ends the program during a trim: the file the slow
// trim writes when it ends.
const char *g_endMarker = nullptr;

} // namespace

// Each trim takes a while, so that two trims side by side would overlap; the
// one of the run that ends the program takes longer than the end itself.
extern "C" int malloc_trim(size_t pad)
{
    const int now = ++g_trimsAtWork;
    int most = g_mostAtOnce.load();
    while (now > most && !g_mostAtOnce.compare_exchange_weak(most, now)) {
    }
    g_trimStarted = true;
    std::this_thread::sleep_for(g_endMarker ? std::chrono::milliseconds(500) : std::chrono::milliseconds(5));
    using Trim = int (*)(size_t);
    static const Trim real = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    const int released = real ? real(pad) : 0;
    if (g_endMarker) {
        if (FILE *f = std::fopen(g_endMarker, "w")) {
            std::fputs("trimmed\n", f);
            std::fclose(f);
        }
    }
    --g_trimsAtWork;
    ++g_trimsDone;
    return released;
}

class TestGarbageCollection : public QObject
{
    Q_OBJECT

private slots:
    void trimsOneAtATime();
    void requestDuringATrimIsAnswered();
    void goingAwayWaitsForTheTrimAtWork();
    void utilGcFromManyThreads();
    void programEndWaitsForTheTrimAtWork();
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
    g_mostAtOnce = 0;
    const int before = g_trimsDone;
    callFromThreads(8, 25, [&] {
        std::vector<char> block(1 << 16, 'x');
        Util::gc();
    });
    GarbageCollection::shared().waitIdle();
    QTRY_COMPARE(g_trimsAtWork.load(), 0);
    QCOMPARE(g_mostAtOnce.load(), 1);
    QVERIFY(g_trimsDone > before);
    Util::gc();
}

namespace {

// This program run with "--end-during-trim FILE": asks for a trim through
// Util::gc and ends as the program does (returning from main) while the
// trim is at work. The trim writes FILE when it ends.
int endDuringTrim(const char *marker)
{
    g_endMarker = marker;
    Util::gc();
    while (!g_trimStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

} // namespace

void TestGarbageCollection::programEndWaitsForTheTrimAtWork()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("trimmed"));
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-during-trim"), marker});
    QVERIFY(run.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 0, qPrintable(errors));
    QVERIFY2(QFile::exists(marker), qPrintable(errors));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--end-during-trim") == 0)
        return endDuringTrim(argv[2]);
    QCoreApplication application(argc, argv);
    TestGarbageCollection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_garbagecollection.moc"
