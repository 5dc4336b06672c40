#include "arbolex/parser/HttpFetch.h"
#include "support/LoopbackServer.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace arbolex;

// Reading one http URL: only a whole answer 200 counts; the size cap holds
// whether or not the server announces a length; a redirect is followed on
// its origin only; a stop request ends a read that waits for the server.
class TestHttpFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void stopEndsAWaitingRead();
    void origins_data();
    void origins();

private:
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(QLatin1String(path)); }

    LoopbackServer m_server;
    LoopbackServer m_otherPort;
};

void TestHttpFetch::initTestCase()
{
    QVERIFY(m_server.port() > 0 && m_otherPort.port() > 0);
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
}

void TestHttpFetch::stopEndsAWaitingRead()
{
    // a server that takes the connection and never answers
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    QVERIFY(fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0);
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QByteArray data;
    QString error;
    const bool ok = HttpFetch::fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/silent").arg(ntohs(a.sin_port))), data,
                                     &error, &stop);
    stopper.join();
    close(fd);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("Stopped"));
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
