#include "arbolex/parser/HttpFetch.h"
#include "support/LoopbackServer.h"

#include <QHash>
#include <QTest>

// the test stands in for the client's setter below
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

using namespace arbolex;

// The http client's settings pass through here: each one made is recorded,
// and the one a test names cannot be made, as on a client too old or built
// without it.
namespace {
std::atomic<int> g_refusedOption{-1};
std::mutex g_settingsLock;
QHash<int, QByteArray> g_settings;

// A name whose lookup takes a while, as a name server that does not answer
// would have it.
std::atomic<bool> g_slowLookupEnded{false};

// The http client's own clock runs this far ahead of the read's: a time in
// all it is given ends that much early, as a timeout in whole milliseconds
// on another clock can.
std::atomic<long> g_clientClockAheadMs{0};
} // namespace

extern "C" CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    va_list args;
    va_start(args, option);
    void *const value = va_arg(args, void *);
    va_end(args);
    using Set = CURLcode (*)(CURL *, CURLoption, ...);
    static const Set next = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (int(option) == g_refusedOption)
        return CURLE_UNKNOWN_OPTION;
    if (option == CURLOPT_TIMEOUT_MS && g_clientClockAheadMs > 0)
        return next(handle, option, std::max(1L, long(reinterpret_cast<intptr_t>(value)) - g_clientClockAheadMs));
    {
        std::lock_guard<std::mutex> lock(g_settingsLock);
        const bool text = option == CURLOPT_PROXY || option == CURLOPT_NOPROXY || option == CURLOPT_PROTOCOLS_STR ||
                          option == CURLOPT_REDIR_PROTOCOLS_STR;
        g_settings.insert(int(option), text ? QByteArray(static_cast<const char *>(value))
                                            : QByteArray::number(qint64(reinterpret_cast<intptr_t>(value))));
    }
    return next(handle, option, value);
}

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **res)
{
    using Lookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, "slow.test") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        node = "127.0.0.1";
        g_slowLookupEnded = true;
    }
    return next(node, service, hints, res);
}

// Reading one http URL: only a whole answer 200 counts; the size cap holds
// whether or not the server announces a length; a redirect is followed on
// its origin only, and each hop asks before it is sent; a proxy named in
// the environment is not used; a setting of the client that cannot be made
// stops the request; a stop request ends a read whatever the server does.
class TestHttpFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void eachHopAsksFirst();
    void oneTimeBoundForAllHops();
    void aReadEndedByItsTimeSaysSo_data();
    void aReadEndedByItsTimeSaysSo();
    void settingsOfEachRequest();
    void aSettingThatCannotBeMade_data();
    void aSettingThatCannotBeMade();
    void stopEndsARead_data();
    void stopEndsARead();
    void origins_data();
    void origins();

private:
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(QLatin1String(path)); }

    LoopbackServer m_server;
    LoopbackServer m_otherPort;
    // a proxy named in the environment, which nothing may use
    LoopbackServer m_proxy;
};

void TestHttpFetch::initTestCase()
{
    QVERIFY(m_server.port() > 0 && m_otherPort.port() > 0 && m_proxy.port() > 0);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(m_proxy.port());
    qputenv("http_proxy", proxy);
    qputenv("HTTP_PROXY", proxy);
    m_server.serve("/a.dtd", "<!ELEMENT a EMPTY>\n");
    m_server.answerRaw("/unannounced", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + QByteArray(3000, 'x'));
    m_server.serve("/announced", QByteArray(3000, 'x'));
    m_server.answerRaw("/cut", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(50, 'x'));
    m_server.redirect("/moved", "/a.dtd");
    m_server.redirect("/moved-twice", url("/moved").toUtf8());
    m_server.redirect("/to-other-port",
                      QStringLiteral("http://127.0.0.1:%1/a.dtd").arg(m_otherPort.port()).toUtf8());
    m_server.redirect("/to-other-host", QStringLiteral("http://localhost:%1/a.dtd").arg(m_server.port()).toUtf8());
    m_server.redirect("/to-https", QStringLiteral("https://127.0.0.1:%1/a.dtd").arg(m_server.port()).toUtf8());
    m_server.redirect("/loop", "/loop");
    m_server.answerRaw("/heavy-moved", "HTTP/1.0 302 Found\r\nLocation: /heavy-moved-2\r\nContent-Length: 600\r\n\r\n" +
                                           QByteArray(600, 'x'));
    m_server.answerRaw("/heavy-moved-2", "HTTP/1.0 302 Found\r\nLocation: /a.dtd\r\nContent-Length: 600\r\n\r\n" +
                                             QByteArray(600, 'x'));
    m_server.trickle("/trickle", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'x'), 300);
    m_otherPort.serve("/a.dtd", "<!ELEMENT a EMPTY>\n");
}

void TestHttpFetch::reads_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QByteArray>("readFrom");
    QTest::newRow("an answer") << QByteArray("/a.dtd") << true << "" << QByteArray("/a.dtd");
    QTest::newRow("not found") << QByteArray("/none") << false << "answered 404" << QByteArray();
    // the reason quotes the URL as it is, "%2F" and all
    QTest::newRow("not found, an escape in the URL") << QByteArray("/h25/..%2Fnone") << false
                                                     << "/h25/..%2Fnone answered 404" << QByteArray();
    QTest::newRow("more than the cap, no length announced") << QByteArray("/unannounced") << false << "larger than"
                                                            << QByteArray();
    QTest::newRow("more than the cap, announced") << QByteArray("/announced") << false << "larger than" << QByteArray();
    QTest::newRow("broken off") << QByteArray("/cut") << false << "broke off" << QByteArray();
    QTest::newRow("moved on its origin") << QByteArray("/moved") << true << "" << QByteArray("/a.dtd");
    QTest::newRow("moved twice on its origin") << QByteArray("/moved-twice") << true << "" << QByteArray("/a.dtd");
    QTest::newRow("moved to another port") << QByteArray("/to-other-port") << false << "another origin" << QByteArray();
    QTest::newRow("moved to another host") << QByteArray("/to-other-host") << false << "another origin" << QByteArray();
    QTest::newRow("moved to https") << QByteArray("/to-https") << false << "another origin" << QByteArray();
    QTest::newRow("moved in a loop") << QByteArray("/loop") << false << "redirects more than" << QByteArray();
    QTest::newRow("moved twice, more than the cap on the way") << QByteArray("/heavy-moved") << false << "larger than"
                                                               << QByteArray();
}

void TestHttpFetch::reads()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, ok);
    QFETCH(QString, why);
    QFETCH(QByteArray, readFrom);
    m_server.clearRequests();
    m_otherPort.clearRequests();
    QByteArray data = "left over";
    QString error;
    QUrl read;
    QCOMPARE(HttpFetch::fetch(QUrl(url(path.constData())), data, &error, nullptr, 1000, &read), ok);
    QVERIFY2(error.contains(why), qPrintable(error));
    if (ok) {
        QCOMPARE(data, QByteArray("<!ELEMENT a EMPTY>\n"));
        QCOMPARE(read, QUrl(url(readFrom.constData())));
    } else {
        QCOMPARE(data, QByteArray());
    }
    // a redirect elsewhere is not followed: the other server hears nothing,
    // and neither does this one at the place it named
    QCOMPARE(m_otherPort.requests(), QList<QByteArray>());
    if (!ok && why == QLatin1String("another origin"))
        QCOMPARE(m_server.requests(), QList<QByteArray>{path});
    QCOMPARE(m_proxy.connections(), 0);
}

// The one asked before each request may refuse a redirect's next hop:
// nothing more is sent.
void TestHttpFetch::eachHopAsksFirst()
{
    m_server.clearRequests();
    int asked = 0;
    HttpFetch::Limits limits;
    limits.beforeRequest = [&asked] { return ++asked == 1 ? QString() : QStringLiteral("no more requests"); };
    QByteArray data;
    const HttpFetch::Result r = HttpFetch::read(QUrl(url("/moved-twice")), data, limits);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("no more requests"));
    QCOMPARE(asked, 2);
    QCOMPARE(m_server.requests(), QList<QByteArray>{"/moved-twice"});
}

// The time bound holds for a read as a whole: hops that each end well
// within it do not add up past it (the bound is scaled down here, and the
// server sends each hop's answer a byte at a time).
void TestHttpFetch::oneTimeBoundForAllHops()
{
    // as many hops as a read follows: ten redirects and the answer
    for (int i = 0; i < HttpFetch::MAX_REDIRECTS; ++i)
        m_server.trickle("/slow-hop" + QByteArray::number(i),
                         "HTTP/1.0 302 Found\r\nLocation: /slow-hop" + QByteArray::number(i + 1) +
                             "\r\nContent-Length: 0\r\n\r\n",
                         5);
    m_server.trickle("/slow-hop" + QByteArray::number(HttpFetch::MAX_REDIRECTS),
                     "HTTP/1.0 200 OK\r\nContent-Length: 19\r\n\r\n<!ELEMENT a EMPTY>\n", 5);
    m_server.clearRequests();
    HttpFetch::Limits limits;
    limits.totalMs = 1000;
    QByteArray data;
    const HttpFetch::Result r = HttpFetch::read(QUrl(url("/slow-hop0")), data, limits);
    QVERIFY2(!r.ok, "eleven slow hops were read within one bound");
    QVERIFY2(r.error.contains(QLatin1String("too slow: a read may take 1 seconds in all")), qPrintable(r.error));
    QVERIFY(!m_server.requests().contains("/slow-hop" + QByteArray::number(HttpFetch::MAX_REDIRECTS)));
    QCOMPARE(data, QByteArray());
}

// A read that its time in all ends says so, and says that it was its time,
// however close to that time it ended: the clock that ends the read is the
// one that tells (here the http client's own clock, were it given the
// read's time, would end it early). The server never finishes: the first
// hop of the redirect takes a while, the answer never ends.
void TestHttpFetch::aReadEndedByItsTimeSaysSo_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint64>("totalMs");
    QTest::newRow("one request") << QByteArray("/endless") << qint64(1000);
    QTest::newRow("the second hop of a redirect") << QByteArray("/slow-first-hop") << qint64(1500);
}

void TestHttpFetch::aReadEndedByItsTimeSaysSo()
{
    QFETCH(QByteArray, path);
    QFETCH(qint64, totalMs);
    m_server.trickle("/endless", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'), 50);
    // the first hop takes at least 500 ms
    m_server.trickle("/slow-first-hop", "HTTP/1.0 302 Found\r\nLocation: /endless\r\nContent-Length: 0\r\n\r\n", 10);
    g_clientClockAheadMs = 300;
    HttpFetch::Limits limits;
    limits.totalMs = totalMs;
    QByteArray data;
    const HttpFetch::Result r = HttpFetch::read(QUrl(url(path.constData())), data, limits);
    g_clientClockAheadMs = 0;
    QVERIFY(!r.ok);
    QVERIFY2(r.timedOut, qPrintable(r.error));
    // on a busy machine the time may run out in either hop
    const QString says = QStringLiteral(" was too slow: a read may take %1 seconds in all").arg(double(totalMs) / 1000);
    QVERIFY2(r.error.startsWith(url("/")) && r.error.endsWith(says), qPrintable(r.error));
    QCOMPARE(data, QByteArray());
}

// What every request is told: no proxy, http only, and its bounds.
void TestHttpFetch::settingsOfEachRequest()
{
    {
        std::lock_guard<std::mutex> lock(g_settingsLock);
        g_settings.clear();
    }
    QByteArray data;
    QVERIFY(HttpFetch::fetch(QUrl(url("/a.dtd")), data));
    std::lock_guard<std::mutex> lock(g_settingsLock);
    QCOMPARE(g_settings.value(CURLOPT_PROXY), QByteArray(""));
    QCOMPARE(g_settings.value(CURLOPT_NOPROXY), QByteArray("*"));
    QCOMPARE(g_settings.value(CURLOPT_PROTOCOLS_STR), QByteArray("http"));
    QCOMPARE(g_settings.value(CURLOPT_REDIR_PROTOCOLS_STR), QByteArray("http"));
    QCOMPARE(g_settings.value(CURLOPT_FOLLOWLOCATION), QByteArray("0"));
    QCOMPARE(g_settings.value(CURLOPT_CONNECTTIMEOUT), QByteArray::number(HttpFetch::CONNECT_SECONDS));
    QCOMPARE(g_settings.value(CURLOPT_LOW_SPEED_LIMIT), QByteArray("1024"));
    QCOMPARE(g_settings.value(CURLOPT_LOW_SPEED_TIME), QByteArray("30"));
    QCOMPARE(g_settings.value(CURLOPT_MAXFILESIZE_LARGE), QByteArray::number(HttpFetch::DEFAULT_MAX_BYTES));
}

void TestHttpFetch::aSettingThatCannotBeMade_data()
{
    QTest::addColumn<int>("option");
    QTest::newRow("protocols") << int(CURLOPT_PROTOCOLS_STR);
    QTest::newRow("redirect protocols") << int(CURLOPT_REDIR_PROTOCOLS_STR);
    QTest::newRow("redirects not followed") << int(CURLOPT_FOLLOWLOCATION);
    QTest::newRow("no proxy") << int(CURLOPT_PROXY);
    QTest::newRow("no proxy for any host") << int(CURLOPT_NOPROXY);
    QTest::newRow("time to connect") << int(CURLOPT_CONNECTTIMEOUT);
    QTest::newRow("lowest speed") << int(CURLOPT_LOW_SPEED_LIMIT);
    QTest::newRow("time below the lowest speed") << int(CURLOPT_LOW_SPEED_TIME);
    QTest::newRow("size") << int(CURLOPT_MAXFILESIZE_LARGE);
    QTest::newRow("the body's receiver") << int(CURLOPT_WRITEFUNCTION);
}

void TestHttpFetch::aSettingThatCannotBeMade()
{
    QFETCH(int, option);
    m_server.clearRequests();
    g_refusedOption = option;
    QByteArray data;
    QString error;
    const bool ok = HttpFetch::fetch(QUrl(url("/a.dtd")), data, &error);
    g_refusedOption = -1;
    QVERIFY(!ok);
    QVERIFY2(error.contains(QLatin1String("cannot be set up")), qPrintable(error));
    QCOMPARE(m_server.requests(), QList<QByteArray>());
    QCOMPARE(m_proxy.connections(), 0);
}

void TestHttpFetch::stopEndsARead_data()
{
    QTest::addColumn<QString>("where");
    // {silent}: a server that takes the connection and never answers
    QTest::newRow("a server that never answers") << "http://127.0.0.1:{silent}/silent";
    QTest::newRow("a server that sends a byte now and then") << url("/trickle");
    QTest::newRow("a name whose lookup takes long") << QStringLiteral("http://slow.test:%1/a.dtd").arg(m_server.port());
}

void TestHttpFetch::stopEndsARead()
{
    QFETCH(QString, where);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    QVERIFY(fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0);
    where.replace(QLatin1String("{silent}"), QString::number(ntohs(a.sin_port)));
    g_slowLookupEnded = false;
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QByteArray data;
    QString error;
    const bool ok = HttpFetch::fetch(QUrl(where), data, &error, &stop);
    // the read did not wait for the lookup to end
    const bool lookupEnded = g_slowLookupEnded;
    stopper.join();
    close(fd);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Stopped"));
    QVERIFY(!lookupEnded);
    // the lookup left behind ends on its own
    if (where.contains(QLatin1String("slow.test")))
        QTRY_VERIFY_WITH_TIMEOUT(g_slowLookupEnded, 10000);
}

void TestHttpFetch::origins_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    QTest::newRow("default port") << "http://Example.TEST/a/b.dtd" << "http://example.test:80";
    QTest::newRow("port written") << "http://example.test:8080/b.dtd" << "http://example.test:8080";
    QTest::newRow("default port written") << "http://example.test:80/b.dtd" << "http://example.test:80";
    QTest::newRow("https") << "https://example.test/b.dtd" << "https://example.test:443";
    QTest::newRow("an address") << "http://127.0.0.1:18777/x" << "http://127.0.0.1:18777";
    QTest::newRow("an IPv6 address") << "http://[::1]:81/x" << "http://[::1]:81";
    QTest::newRow("a local file") << "file:///tmp/x.dtd" << "";
}

void TestHttpFetch::origins()
{
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QCOMPARE(HttpFetch::originOf(QUrl(url)), origin);
}

QTEST_GUILESS_MAIN(TestHttpFetch)
#include "tst_httpfetch.moc"
