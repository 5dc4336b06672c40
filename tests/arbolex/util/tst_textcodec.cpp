#include <QTest>

#include "arbolex/util/TextCodec.h"

using arbolex::TextCodec;

class TestTextCodec : public QObject
{
    Q_OBJECT
private slots:
    void detect_data();
    void detect();
    void roundTripInPieces_data();
    void roundTripInPieces();
    void invalidInputBecomesReplacement_data();
    void invalidInputBecomesReplacement();
    void unmappableCharacterIsReported();
    void unknownEncoding();
    void declaredEncodingOfText();
};

void TestTextCodec::detect_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF<a/>") << QByteArray("UTF-8");
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE<\0a\0", 6) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0<\0a", 6) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le no bom") << QByteArray("<\0?\0x\0m\0l\0", 10) << QByteArray("UTF-16LE");
    QTest::newRow("utf-32le bom") << QByteArray("\xFF\xFE\0\0<\0\0\0", 8) << QByteArray("UTF-32LE");
    QTest::newRow("declared") << QByteArray("<?xml version=\"1.0\" encoding='EUC-KR'?><a/>") << QByteArray("EUC-KR");
    QTest::newRow("declared spaced") << QByteArray("<?xml version='1.0' encoding = \"ISO-8859-1\" ?>") << QByteArray("ISO-8859-1");
    QTest::newRow("no declaration") << QByteArray("<a/>") << QByteArray("UTF-8");
    QTest::newRow("empty") << QByteArray() << QByteArray("UTF-8");
    QTest::newRow("declaration without encoding") << QByteArray("<?xml version='1.0'?><a encoding='x'/>") << QByteArray("UTF-8");
    QTest::newRow("lying utf-16 declaration") << QByteArray("<?xml version='1.0' encoding='UTF-16'?>") << QByteArray("UTF-8");
}

void TestTextCodec::detect()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, encoding);
    QCOMPARE(TextCodec::detect(head), encoding);
}

void TestTextCodec::roundTripInPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bom");
    const QString mixed = QString::fromUtf8("caf\xc3\xa9 \xed\x95\x9c\xea\xb8\x80 \xf0\x9f\x98\x80 end\n");
    QTest::newRow("utf-8") << QByteArray("UTF-8") << mixed << false;
    QTest::newRow("utf-8 bom") << QByteArray("UTF-8") << mixed << true;
    QTest::newRow("utf-16le bom") << QByteArray("UTF-16LE") << mixed << true;
    QTest::newRow("utf-16be") << QByteArray("UTF-16BE") << mixed << false;
    QTest::newRow("utf-32le") << QByteArray("UTF-32LE") << mixed << false;
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("caf\xc3\xa9 \xc3\xbf") << false;
    QTest::newRow("euc-kr") << QByteArray("EUC-KR") << QString::fromUtf8("\xed\x95\x9c\xea\xb8\x80 abc") << false;
    // An extended CP949 syllable that strict EUC-KR tables turn into another character.
    QTest::newRow("euc-kr extended") << QByteArray("EUC-KR") << QString::fromUtf8("\xea\xb0\x82") << false;
    QTest::newRow("shift_jis") << QByteArray("Shift_JIS") << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac") << false;
}

// Encodes, then decodes the bytes one, two, three ... bytes at a time, so that
// every character is cut at every possible place once.
void TestTextCodec::roundTripInPieces()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QFETCH(bool, bom);
    auto enc = TextCodec::create(encoding);
    QVERIFY(enc);
    enc->setWriteByteOrderMark(bom);
    QByteArray bytes;
    // Encode in two pieces cut inside the surrogate pair where there is one.
    const qsizetype cut = text.indexOf(QChar(0xD83D)) >= 0 ? text.indexOf(QChar(0xD83D)) + 1 : text.size() / 2;
    bytes += enc->encode(QStringView(text).left(cut));
    bytes += enc->encode(QStringView(text).mid(cut));
    bytes += enc->finishEncoding();
    QVERIFY(!enc->hasEncodingError());

    for (int step = 1; step <= 4; ++step) {
        auto dec = TextCodec::create(encoding);
        QString back;
        for (qsizetype i = 0; i < bytes.size(); i += step)
            back += dec->decode(bytes.constData() + i, qMin<qsizetype>(step, bytes.size() - i));
        back += dec->finishDecoding();
        QCOMPARE(back, text);
        QCOMPARE(dec->hadByteOrderMark(), bom);
        QVERIFY(!dec->hasDecodingError());
    }
}

void TestTextCodec::invalidInputBecomesReplacement_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8 stray byte") << QByteArray("UTF-8") << QByteArray("a\xFF" "b") << QString::fromUtf8("a\xef\xbf\xbd" "b");
    QTest::newRow("utf-8 cut at end") << QByteArray("UTF-8") << QByteArray("a\xE2\x82") << QString::fromUtf8("a\xef\xbf\xbd");
    QTest::newRow("euc-kr cut at end") << QByteArray("EUC-KR") << QByteArray("a\xC7") << QString::fromUtf8("a\xef\xbf\xbd");
    QTest::newRow("euc-kr invalid pair") << QByteArray("EUC-KR") << QByteArray("\xFF\xFF" "a") << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd" "a");
}

void TestTextCodec::invalidInputBecomesReplacement()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    auto dec = TextCodec::create(encoding);
    QString out = dec->decode(bytes);
    out += dec->finishDecoding();
    QCOMPARE(out, text);
    QVERIFY(dec->hasDecodingError());
}

void TestTextCodec::unmappableCharacterIsReported()
{
    for (const QByteArray &name : {QByteArray("ISO-8859-1"), QByteArray("EUC-KR")}) {
        auto enc = TextCodec::create(name);
        const QByteArray out = enc->encode(QString::fromUtf8("a\xf0\x9f\x98\x80" "b")); // an emoji
        QVERIFY2(enc->hasEncodingError(), name.constData());
        QVERIFY(out.startsWith('a') && out.endsWith('b'));
    }
}

void TestTextCodec::unknownEncoding()
{
    QVERIFY(!TextCodec::create("no-such-encoding"));
    QVERIFY(!TextCodec::create(""));
    QVERIFY(TextCodec::create("utf-8"));
    QVERIFY(TextCodec::create("windows-1252"));
}

void TestTextCodec::declaredEncodingOfText()
{
    QCOMPARE(TextCodec::declaredEncoding(u"<?xml version=\"1.0\" encoding=\"EUC-KR\"?>"), QByteArray("EUC-KR"));
    QCOMPARE(TextCodec::declaredEncoding(u"<a/>"), QByteArray());
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
