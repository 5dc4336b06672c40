#include <QTest>

#include "arbolex/util/RoundTripTable.h"

using arbolex::RoundTripTable;

// Which bytes read back as themselves, and which characters do, per
// encoding, as the converter decodes and encodes them.
class TestRoundTripTable : public QObject
{
    Q_OBJECT
private slots:
    void bytes_data();
    void bytes();
    void text_data();
    void text();
    void onlyEncodingsReadACharacterAtATime();
};

void TestRoundTripTable::bytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readBack");
    // Two sequences for one character: the one the encoder writes comes back.
    QTest::newRow("Big5 A4 51") << QByteArray("Big5") << QByteArray("<a>\xa4\x51</a>") << true;
    QTest::newRow("Big5 A2 CC") << QByteArray("Big5") << QByteArray("<a>\xa2\xcc</a>") << false;
    QTest::newRow("CP932 ED 40") << QByteArray("CP932") << QByteArray("\xed\x40") << false;
    QTest::newRow("CP932 88 9F") << QByteArray("CP932") << QByteArray("\x88\x9f") << true;
    QTest::newRow("EUC-TW plane 1 in four bytes") << QByteArray("EUC-TW") << QByteArray("\x8e\xa1\xfa\xa1") << false;
    // A high byte that reads as an ASCII character.
    QTest::newRow("ARMSCII-8 A4") << QByteArray("ARMSCII-8") << QByteArray("<a>\xa4</a>") << false;
    QTest::newRow("ARMSCII-8 29") << QByteArray("ARMSCII-8") << QByteArray("<a>)</a>") << true;
    // Bytes that cannot be decoded are kept as they are.
    QTest::newRow("Shift_JIS lead byte at the end") << QByteArray("Shift_JIS") << QByteArray("<a>\x82\xa0\x81") << true;
    QTest::newRow("Shift_JIS lead byte before <") << QByteArray("Shift_JIS") << QByteArray("\x81<") << true;
    QTest::newRow("windows-1252 undefined 81") << QByteArray("windows-1252") << QByteArray("\x80\x81") << true;
    // EUC-KR is read as CP949 but written as EUC-KR: a syllable only CP949
    // has is not written back (the line keeps its bytes).
    QTest::newRow("EUC-KR 8C 63") << QByteArray("EUC-KR") << QByteArray("<a>\x8c\x63</a>") << false;
    QTest::newRow("EUC-KR C7 D1") << QByteArray("EUC-KR") << QByteArray("<a>\xc7\xd1</a>") << true;
    QTest::newRow("CP949 8C 63") << QByteArray("CP949") << QByteArray("<a>\x8c\x63</a>") << true;
}

void TestRoundTripTable::bytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    const RoundTripTable *table = RoundTripTable::of(encoding);
    QVERIFY(table);
    QTEST(table->bytesReadBack(bytes), "readBack");
}

void TestRoundTripTable::text_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readsBack");
    QTest::newRow("Shift_JIS kana and a yen sign") << QByteArray("Shift_JIS") << QString::fromUtf8("<a>あ¥</a>") << true;
    // written as 5C, which reads as a yen sign
    QTest::newRow("Shift_JIS backslash") << QByteArray("Shift_JIS") << QStringLiteral("<a>\\</a>") << false;
    QTest::newRow("CP932 wave dash U+301C") << QByteArray("CP932") << QString(QChar(0x301C)) << false;
    QTest::newRow("a kept byte") << QByteArray("Shift_JIS") << QString(QChar(0xDC81)) << false;
    QTest::newRow("windows-1252 euro sign") << QByteArray("windows-1252") << QString::fromUtf8("€ é") << true;
    // U+B620 is 8C 63 in CP949 only; EUC-KR's standard reader reads 8C 63
    // as U+008C and 'c'.
    QTest::newRow("EUC-KR, a syllable only CP949 has") << QByteArray("EUC-KR") << QStringLiteral("\uB620") << false;
    QTest::newRow("EUC-KR Hangul") << QByteArray("EUC-KR") << QStringLiteral("\uD55C\uAD6D\uC5B4") << true;
    QTest::newRow("CP949, a syllable only it has") << QByteArray("CP949") << QStringLiteral("\uB620") << true;
    // A control character EUC-KR writes as one byte, which CP949 reads as
    // the first of two.
    QTest::newRow("EUC-KR U+008C") << QByteArray("EUC-KR") << QStringLiteral("\u008Cc") << false;
}

void TestRoundTripTable::text()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    const RoundTripTable *table = RoundTripTable::of(encoding);
    QVERIFY(table);
    QTEST(table->textReadsBack(text), "readsBack");
}

void TestRoundTripTable::onlyEncodingsReadACharacterAtATime()
{
    QVERIFY(RoundTripTable::of("EUC-KR"));
    QCOMPARE(RoundTripTable::of("EUC-KR"), RoundTripTable::of("euc-kr"));
    QVERIFY(!RoundTripTable::of("UTF-8"));
    QVERIFY(!RoundTripTable::of("ISO-2022-JP"));
    // a letter is held back to join a mark that may follow
    QVERIFY(!RoundTripTable::of("windows-1258"));
}

QTEST_GUILESS_MAIN(TestRoundTripTable)
#include "tst_roundtriptable.moc"
