/*
 * Tests how XMLInputStream turns bytes into UTF-16 text. Each data row wraps its bytes in a
 * QBuffer, decodes them as UTF-8, as a declared encoding, or with the Korean flag, reads
 * everything back, and compares the result with the expected text. A final read must then return
 * -1. A second test checks that a missing local file and an ftp URL both throw IOException, while
 * a Korean data file decodes.
 */
#include "arbolex/parser/XMLInputStream.h"
#include "arbolex/util/IOException.h"

#include <QBuffer>
#include <QTest>

using namespace arbolex;

namespace {
QString readAll(TextInputStream &in)
{
    QString out;
    char16_t buf[7];
    qsizetype n;
    // A seven-unit buffer makes longer texts take several reads, so decoding must carry over
    // across read boundaries; the loop stops at the first non-positive count.
    while ((n = in.read(buf, 7)) > 0)
        out.append(reinterpret_cast<const QChar *>(buf), n);
    return out;
}
} // namespace

class TestXMLInputStream : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
    void missingFile();
};

void TestXMLInputStream::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("korean");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("key = caf\xc3\xa9") << false << QStringLiteral("key = caf\u00e9");
    QTest::newRow("declared encoding") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\xe9") << false
                                       << QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>\u00e9");
    QTest::newRow("Korean, extended codes") << QByteArray("a=\xb0\xa1\x81\x41") << true << QStringLiteral("a=\uac00\uac02");
    // The stray 0xFF after a complete pair becomes one U+FFFD while the pair before it still
    // decodes.
    QTest::newRow("Korean, broken sequence") << QByteArray("a=\xb0\xa1\xff") << true << QStringLiteral("a=\uac00\ufffd");
    // A lead byte with nothing after it at end of input still yields a U+FFFD rather than being
    // dropped.
    QTest::newRow("Korean, cut at the end") << QByteArray("a=\xb0") << true << QStringLiteral("a=\ufffd");
    QTest::newRow("UTF-8, broken") << QByteArray("x\xc3(") << false << QStringLiteral("x\ufffd(");
}

void TestXMLInputStream::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, korean);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    XMLInputStream in(&buf, korean);
    QTEST(readAll(in), "text");
    // Once all text has been read, the single-character read reports end of input as -1.
    QCOMPARE(in.read(), -1);
}

void TestXMLInputStream::missingFile()
{
    QVERIFY_THROWS_EXCEPTION(IOException, XMLInputStream(QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.properties"))));
    QVERIFY_THROWS_EXCEPTION(IOException, XMLInputStream(QUrl(QStringLiteral("ftp://example.org/x"))));
    XMLInputStream in(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/korean.xml")));
    QVERIFY(readAll(in).contains(QStringLiteral("\uac00\uac02")));
}

QTEST_GUILESS_MAIN(TestXMLInputStream)
#include "tst_xmlinputstream.moc"
