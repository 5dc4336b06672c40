#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "arbolex/util/TextCodec.h"
#include "support/DecodeCut.h"
#include "arbolex/util/XmlDeclaration.h"
#include "support/SystemBytes.h"
#include "support/Xmllint.h"

#include <iconv.h>

using arbolex::TextCodec;
using arbolex::XmlDeclaration;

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
    void keptBytesRoundTripInPieces_data();
    void keptBytesRoundTripInPieces();
    void keptByteOnlyWithoutAHighSurrogateBefore();
    void oneRuleOfKeptBytes_data();
    void oneRuleOfKeptBytes();
    void plainWideEncodingsFollowTheirMark();
    void wideEncodingsRefuseLoneSurrogates();
    void parseFeedWritesKeptBytes();
    void unmappableCharacterIsReported();
    void designationFollowsTheDeclaration_data();
    void designationFollowsTheDeclaration();
    void unknownEncoding();
    void declarationScanner_data();
    void declarationScanner();
    void onlyUndecodableBytesAreKept_data();
    void onlyUndecodableBytesAreKept();
    void statefulDecodingResumes_data();
    void statefulDecodingResumes();
    void aFaultEndsNoLaterLine_data();
    void aFaultEndsNoLaterLine();
    void statefulTextIsAFunctionOfTheBytes_data();
    void statefulTextIsAFunctionOfTheBytes();
    void utf7ReadsWhatTheConverterReads();
    void lineEndsAreTheBytesThatGaveThem_data();
    void lineEndsAreTheBytesThatGaveThem();
    void oneTableOfNames_data();
    void oneTableOfNames();
    void koreanNamesWriteWhatTheirReadersRead_data();
    void koreanNamesWriteWhatTheirReadersRead();
    void ucs2NamesWriteNoPair_data();
    void ucs2NamesWriteNoPair();
    void declarationAgainstTheEncodingRead_data();
    void declarationAgainstTheEncodingRead();
    void ebcdicHeads_data();
    void ebcdicHeads();
    void utf7WritesAsciiAsItself_data();
    void utf7WritesAsciiAsItself();
    void utf7ReadsBackInPieces();
    void utf7ReadByLibxml2();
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
    // Without a mark, UTF-32 is told by the first character, '<'.
    QTest::newRow("utf-32le no bom") << QByteArray("<\0\0\0?\0\0\0", 8) << QByteArray("UTF-32LE");
    QTest::newRow("utf-32be no bom") << QByteArray("\0\0\0<\0\0\0?", 8) << QByteArray("UTF-32BE");
    // A '>' inside the quoted name does not end the declaration; the name
    // is handed on for the caller to find unknown.
    QTest::newRow("'>' in the encoding name") << QByteArray("<?xml version=\"1.0\" encoding=\"a>b\"?><a/>")
                                              << QByteArray("a>b");
    QTest::newRow("declared") << QByteArray("<?xml version=\"1.0\" encoding='EUC-KR'?><a/>") << QByteArray("EUC-KR");
    QTest::newRow("declared spaced") << QByteArray("<?xml version='1.0' encoding = \"ISO-8859-1\" ?>") << QByteArray("ISO-8859-1");
    QTest::newRow("no declaration") << QByteArray("<a/>") << QByteArray("UTF-8");
    QTest::newRow("empty") << QByteArray() << QByteArray("UTF-8");
    QTest::newRow("declaration without encoding") << QByteArray("<?xml version='1.0'?><a encoding='x'/>") << QByteArray("UTF-8");
    QTest::newRow("lying utf-16 declaration") << QByteArray("<?xml version='1.0' encoding='UTF-16'?>") << QByteArray("UTF-8");
    // Only "<?xml" and a blank start a declaration.
    QTest::newRow("stylesheet instruction naming an encoding")
        << QByteArray("<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\" encoding=\"ISO-8859-1\"?>\n<d/>")
        << QByteArray("UTF-8");
    QTest::newRow("declaration, line end after <?xml") << QByteArray("<?xml\r\nversion='1.0' encoding='EUC-KR'?>")
                                                       << QByteArray("EUC-KR");
    // However many line ends the declaration spreads over.
    QTest::newRow("declaration over 600 CR LF line ends")
        << QByteArray("<?xml version=\"1.0\"" + QByteArray("\r\n").repeated(600) + "encoding=\"ISO-8859-1\"?>\r\n<d/>")
        << QByteArray("ISO-8859-1");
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
    QTest::newRow("utf-32be bom") << QByteArray("UTF-32BE") << mixed << true;
    QTest::newRow("utf-16, order by its mark") << QByteArray("UTF-16") << mixed << true;
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("caf\xc3\xa9 \xc3\xbf") << false;
    QTest::newRow("euc-kr") << QByteArray("EUC-KR") << QString::fromUtf8("\xed\x95\x9c\xea\xb8\x80 abc") << false;
    // An extended CP949 syllable that strict EUC-KR tables turn into another character.
    QTest::newRow("cp949 extended") << QByteArray("CP949") << QString::fromUtf8("\xea\xb0\x82") << false;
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
    QCOMPARE(dec->decodeAll(bytes), text);
    QVERIFY(dec->hasDecodingError());
}

void TestTextCodec::keptBytesRoundTripInPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const auto u = [](std::initializer_list<char16_t> l) {
        return QString(reinterpret_cast<const QChar *>(l.begin()), qsizetype(l.size()));
    };
    QTest::newRow("utf-8 stray byte") << QByteArray("UTF-8") << QByteArray("a\xe9" "b") << u({'a', 0xDCE9, 'b'});
    QTest::newRow("utf-8 mark, then a stray byte") << QByteArray("UTF-8") << QByteArray("\xef\xbb\xbf\xff\xef\xbb\xbfx")
                                                   << u({0xDCFF, 0xFEFF, 'x'});
    QTest::newRow("utf-8 lead byte without its tail") << QByteArray("UTF-8") << QByteArray("\xe6\xbc" "a\xe6\xbc\xa2")
                                                      << u({0xDCE6, 0xDCBC, 'a', 0x6F22});
    QTest::newRow("utf-8 cut at the end") << QByteArray("UTF-8") << QByteArray("a\xf0\x9f\x98")
                                          << u({'a', 0xDCF0, 0xDC9F, 0xDC98});
    QTest::newRow("utf-8 surrogate and overlong") << QByteArray("UTF-8") << QByteArray("\xed\xb3\xa9\xc1\x81")
                                                  << u({0xDCED, 0xDCB3, 0xDCA9, 0xDCC1, 0xDC81});
    // Once a byte was kept, the rest goes through the same hands: every size of character.
    QTest::newRow("utf-8 characters after a kept byte") << QByteArray("UTF-8")
                                                        << QByteArray("\xff\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80z\xfe")
                                                        << u({0xDCFF, 0xE9, 0x6F22, 0xD83D, 0xDE00, 'z', 0xDCFE});
    // A lead byte cut off by another lead byte, also where a read piece ends
    // between the two, and at the very end.
    QTest::newRow("utf-8 lead byte before a lead byte") << QByteArray("UTF-8") << QByteArray("a\xf3\xca\x80z")
                                                        << u({'a', 0xDCF3, 0x0280, 'z'});
    QTest::newRow("utf-8 ends in two cut-off lead bytes") << QByteArray("UTF-8") << QByteArray("a\xf3\xca")
                                                          << u({'a', 0xDCF3, 0xDCCA});
    QTest::newRow("euc-kr") << QByteArray("EUC-KR") << QByteArray("\xff\xb0\xa1\xc7") << u({0xDCFF, 0xAC00, 0xDCC7});
    QTest::newRow("shift_jis") << QByteArray("Shift_JIS") << QByteArray("\x80\x82\xa0") << u({0xDC80, 0x3042});
    // In UTF-16 and UTF-32 a unit that is no character, or the bytes of one
    // cut off by the end, is kept byte by byte: U+DC00 + byte.
    QTest::newRow("utf-16le lone low surrogate") << QByteArray("UTF-16LE") << QByteArray("<\0\x80\xdc" "a\0", 6)
                                                 << u({'<', 0xDC80, 0xDCDC, 'a'});
    QTest::newRow("utf-16be lone high surrogate") << QByteArray("UTF-16BE") << QByteArray("\xd8\x3d\0a", 4)
                                                  << u({0xDCD8, 0xDC3D, 'a'});
    QTest::newRow("utf-16le high surrogate and an odd byte at the end")
        << QByteArray("UTF-16LE") << QByteArray("a\0\x3d\xd8\x41", 5) << u({'a', 0xDC3D, 0xDCD8, 0xDC41});
    QTest::newRow("utf-16le character, then an odd byte") << QByteArray("UTF-16LE") << QByteArray("\x3d\xd8\0\xde\n", 5)
                                                          << u({0xD83D, 0xDE00, 0xDC0A});
    QTest::newRow("utf-32le above U+10FFFF and a surrogate")
        << QByteArray("UTF-32LE") << QByteArray("\0\0\x11\0\0\xd8\0\0" "a\0\0\0\0\xf6\x01\0", 16)
        << u({0xDC00, 0xDC00, 0xDC11, 0xDC00, 0xDC00, 0xDCD8, 0xDC00, 0xDC00, 'a', 0xD83D, 0xDE00});
    QTest::newRow("utf-32be cut at the end") << QByteArray("UTF-32BE") << QByteArray("\0\0\0a\0\x01", 6)
                                             << u({'a', 0xDC00, 0xDC01});
}

// Bytes not valid in the encoding decode to U+DC80 + byte and encode back to
// themselves, however the input is cut.
void TestTextCodec::keptBytesRoundTripInPieces()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    for (int step = 1; step <= 5; ++step) {
        auto dec = TextCodec::create(encoding);
        dec->setKeepInvalidBytes(true);
        QString back;
        for (qsizetype i = 0; i < bytes.size(); i += step)
            back += dec->decode(bytes.constData() + i, qMin<qsizetype>(step, bytes.size() - i));
        back += dec->finishDecoding();
        QCOMPARE(back, text);
        QVERIFY(dec->hasKeptBytes());
        QVERIFY(!dec->hasDecodingError());
    }
    auto enc = TextCodec::create(encoding);
    enc->setKeepInvalidBytes(true);
    enc->setWriteByteOrderMark(bytes.startsWith("\xef\xbb\xbf"));
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i)
        out += enc->encode(QStringView(text).mid(i, 1));
    out += enc->finishEncoding();
    QCOMPARE(out, bytes);
    QVERIFY(!enc->hasEncodingError());
    // Without the mode the bytes are replaced, as before.
    auto plain = TextCodec::create(encoding);
    plain->decode(bytes);
    plain->finishDecoding();
    QVERIFY(plain->hasDecodingError());
    QVERIFY(!plain->hasKeptBytes());
}

void TestTextCodec::keptByteOnlyWithoutAHighSurrogateBefore()
{
    // D800 DCE9 is U+100E9, a character, not a high surrogate and a kept byte.
    auto enc = TextCodec::create("UTF-8");
    enc->setKeepInvalidBytes(true);
    const QChar pair[] = {QChar(0xD800), QChar(0xDCE9)};
    QByteArray out = enc->encode(QStringView(pair, 1));
    out += enc->encode(QStringView(pair + 1, 1)); // the pair split between two writes
    out += enc->encode(QString(QChar(0xDCE9)));
    out += enc->finishEncoding();
    QCOMPARE(out, QByteArray("\xf0\x90\x83\xa9\xe9"));
    QCOMPARE(TextCodec::keptByteAt(QStringView(pair, 2), 1), -1);
    QCOMPARE(TextCodec::keptByteAt(QStringView(pair + 1, 1), 0), 0xE9);
}

void TestTextCodec::oneRuleOfKeptBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes"); // of a, kept 41, b, kept 00, FF, 7F
    const QByteArray plain("aAb\0\xff\x7f", 6);
    for (const char *name : {"UTF-8", "ISO-8859-1", "windows-1252", "Shift_JIS", "ISO-2022-JP", "UTF-7"})
        QTest::newRow(name) << QByteArray(name) << plain;
    QTest::newRow("ISO-2022-KR") << QByteArray("ISO-2022-KR") << "\x1b$)C" + plain;
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << QByteArray("a\0Ab\0\0\xff\x7f", 8);
    QTest::newRow("UTF-32BE") << QByteArray("UTF-32BE") << QByteArray("\0\0\0aA\0\0\0b\0\xff\x7f", 12);
}

// One rule in every encoding: a unit U+DC00-U+DCFF with no high surrogate
// right before it keeps the byte of its low eight bits, whichever the byte,
// and every encoder writes it back as that byte.
void TestTextCodec::oneRuleOfKeptBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    const char16_t units[] = {u'a', 0xDC41, u'b', 0xDC00, 0xDCFF, 0xD800, 0xDCE9, 0xDC7F};
    const QStringView text(units, std::size(units));
    const QList<int> kept{-1, 0x41, -1, 0x00, 0xFF, -1, -1, 0x7F};
    for (qsizetype i = 0; i < text.size(); ++i)
        QCOMPARE(TextCodec::keptByteAt(text, i), kept[i]);
    QCOMPARE(TextCodec::firstKeptByte(text), qsizetype(1));
    QCOMPARE(TextCodec::firstKeptByte(text, 2), qsizetype(3));
    QCOMPARE(TextCodec::firstKeptByte(text, 5), qsizetype(7));
    QCOMPARE(TextCodec::firstKeptByte(text.first(7), 5), qsizetype(-1));
    // found wherever it stands in a longer text
    for (qsizetype at = 0; at < 40; ++at) {
        QString line(40, u'x');
        line[at] = QChar(0xDC20);
        QCOMPARE(TextCodec::firstKeptByte(line), at);
        line[at] = QChar(0xDD20);
        QCOMPARE(TextCodec::firstKeptByte(line), qsizetype(-1));
    }

    auto enc = TextCodec::create(encoding);
    enc->setKeepInvalidBytes(true);
    const char16_t written[] = {u'a', 0xDC41, u'b', 0xDC00, 0xDCFF, 0xDC7F};
    QByteArray out = enc->encode(QStringView(written, std::size(written)));
    out += enc->finishEncoding();
    QVERIFY(!enc->hasEncodingError());
    QCOMPARE(out, bytes);
}

void TestTextCodec::plainWideEncodingsFollowTheirMark()
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16", QByteArray("\xfe\xff\0a\x4e\x2d", 6)},
        {"UTF-16", QByteArray("\xff\xfe" "a\0\x2d\x4e", 6)},
        {"UTF-32", QByteArray("\0\0\xfe\xff\0\0\0a\0\0\x4e\x2d", 12)},
        {"UTF-32", QByteArray("\xff\xfe\0\0" "a\0\0\0\x2d\x4e\0\0", 12)},
    };
    for (const auto &c : cases) {
        auto dec = TextCodec::create(c.name);
        QString text = dec->decode(c.bytes);
        text += dec->finishDecoding();
        QCOMPARE(text, QString::fromUtf8("a\xe4\xb8\xad"));
        QVERIFY(dec->hadByteOrderMark());
        QVERIFY(!dec->hasDecodingError());
    }
}

void TestTextCodec::wideEncodingsRefuseLoneSurrogates()
{
    // A lone surrogate that keeps no byte cannot be written as it stands.
    for (const QByteArray &name : {QByteArray("UTF-16LE"), QByteArray("UTF-32BE")}) {
        const QString lone[] = {QStringLiteral("a") + QChar(0xDD00), QStringLiteral("a") + QChar(0xD800) + QChar('b'),
                                QStringLiteral("a") + QChar(0xD800)};
        for (const QString &text : lone) {
            auto enc = TextCodec::create(name);
            enc->setKeepInvalidBytes(true);
            enc->encode(text);
            enc->finishEncoding();
            QVERIFY2(enc->hasEncodingError(), name.constData());
        }
    }
}

void TestTextCodec::parseFeedWritesKeptBytes()
{
    const QChar text[] = {QChar('a'), QChar(0xDCE9), QChar(0xD800), QChar(0xDCE9), QChar(0x00E9), QChar(0xDBFF)};
    QCOMPARE(TextCodec::toUtf8KeepingBytes(QStringView(text, 6)), QByteArray("a\xe9\xf0\x90\x83\xa9\xc3\xa9?"));
    QCOMPARE(TextCodec::toUtf8KeepingBytes(u"plain \u00e9"), QByteArray("plain \xc3\xa9"));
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

void TestTextCodec::designationFollowsTheDeclaration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-2022-KR\"?>");
    QTest::newRow("after the declaration") << declaration + QString::fromUtf8("\n<a>\xea\xb0\x80</a>\n")
                                           << declaration.toLatin1() + "\x1b$)C\n<a>\x0e\x30\x21\x0f</a>\n";
    QTest::newRow("no declaration") << QString::fromUtf8("<a>\xea\xb0\x80</a>") << QByteArray("\x1b$)C<a>\x0e\x30\x21\x0f</a>");
    QTest::newRow("a declaration the text cuts off") << QStringLiteral("<?xml version=\"1.0\"")
                                                     << QByteArray("<?xml version=\"1.0\"\x1b$)C");
}

// ISO-2022-KR's designation is written once, after the XML declaration
// (where a reader finds the declaration first), however the text is handed
// to the codec; the bytes read back as the text.
void TestTextCodec::designationFollowsTheDeclaration()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    for (qsizetype step = 1; step <= text.size(); ++step) {
        auto enc = TextCodec::create("ISO-2022-KR");
        QByteArray written;
        for (qsizetype at = 0; at < text.size(); at += step)
            written += enc->encode(QStringView(text).sliced(at, std::min(step, text.size() - at)));
        written += enc->finishEncoding();
        QCOMPARE(written, bytes);
        QVERIFY(!enc->hasEncodingError());
    }
    if (text.endsWith(u'\n'))
        QCOMPARE(TextCodec::detect(bytes), QByteArray("ISO-2022-KR"));
    QCOMPARE(TextCodec::create("ISO-2022-KR")->decodeAll(bytes), text);
}

void TestTextCodec::unknownEncoding()
{
    QVERIFY(!TextCodec::create("no-such-encoding"));
    QVERIFY(!TextCodec::create(""));
    QVERIFY(TextCodec::create("utf-8"));
    QVERIFY(TextCodec::create("windows-1252"));
}

void TestTextCodec::declarationScanner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length"); // of the declaration; 0: none
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("declaration") << "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><a/>" << 39 << true
                                 << QByteArray("EUC-KR");
    QTest::newRow("single quotes, blanks") << "<?xml version='1.0' encoding = 'GBK' ?>\n" << 39 << true
                                           << QByteArray("GBK");
    QTest::newRow("'>' in the quoted name") << "<?xml version=\"1.0\" encoding=\"a>b\"?><a/>" << 36 << true
                                            << QByteArray("a>b");
    QTest::newRow("'?>' in a quoted value") << "<?xml version=\"1?>\" encoding=\"x\"?>" << 34 << true
                                            << QByteArray("x");
    QTest::newRow("no encoding") << "<?xml version=\"1.0\"?><a encoding='x'/>" << 21 << true << QByteArray();
    QTest::newRow("broken off by '>'") << "<?xml version=\"1.0\" encoding=\"EUC-KR\">" << 38 << false
                                       << QByteArray("EUC-KR");
    QTest::newRow("broken off by '<'") << "<?xml version=\"1.0\" encoding=\"x\" <a/>" << 33 << false
                                       << QByteArray("x");
    QTest::newRow("not ended") << "<?xml version=\"1.0\" encoding=\"x\"" << 32 << false << QByteArray("x");
    QTest::newRow("line end after <?xml") << "<?xml\r\nencoding=\"ISO-8859-1\"?>" << 30 << true
                                          << QByteArray("ISO-8859-1");
    QTest::newRow("stylesheet instruction") << "<?xml-stylesheet encoding=\"x\"?>" << 0 << false << QByteArray();
    QTest::newRow("blank in the name") << "<?xml encoding=\"UTF 16\"?>" << 25 << true << QByteArray();
    QTest::newRow("no declaration") << "<a/>" << 0 << false << QByteArray();
}

// The one scanner finds the same end and name fed characters or bytes, in
// pieces of any size.
void TestTextCodec::declarationScanner()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, closed);
    QFETCH(QByteArray, encoding);
    // (bytes in EBCDIC too: "<?xm" in EBCDIC has them read so)
    const QByteArray ebcdic = systemBytes("IBM037", text);
    QCOMPARE(ebcdic.size(), text.size());
    for (qsizetype step = 1; step <= text.size(); ++step) {
        XmlDeclaration chars;
        XmlDeclaration bytes;
        XmlDeclaration ebcdicBytes;
        const QByteArray latin1 = text.toLatin1();
        for (qsizetype at = 0; at < text.size(); at += step) {
            chars.feed(QStringView(text).mid(at, step));
            bytes.feed(QByteArrayView(latin1).sliced(at, std::min(step, latin1.size() - at)));
            ebcdicBytes.feed(QByteArrayView(ebcdic).sliced(at, std::min(step, ebcdic.size() - at)));
        }
        for (const XmlDeclaration &d : {chars, bytes, ebcdicBytes}) {
            if (closed || length == 0)
                QVERIFY(d.decided());
            QCOMPARE(d.closed(), closed);
            QCOMPARE(d.length(), qsizetype(length));
            QCOMPARE(d.encoding(), encoding);
        }
    }
    const XmlDeclaration whole = XmlDeclaration::of(text);
    QCOMPARE(whole.length(), qsizetype(length));
    QCOMPARE(whole.text(), text.first(length));
    QCOMPARE(TextCodec::detect(text.toLatin1()), encoding.isEmpty() ? QByteArray("UTF-8") : encoding);
}

void TestTextCodec::onlyUndecodableBytesAreKept_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const auto u = [](std::initializer_list<char16_t> l) {
        return QString(reinterpret_cast<const QChar *>(l.begin()), qsizetype(l.size()));
    };
    // A sequence cut short: its first byte is kept, and the next byte starts
    // a character, also at the very end.
    QTest::newRow("GB18030 four bytes cut short at the end") << QByteArray("GB18030") << QByteArray("<a/>\xa6\x35")
                                                             << u({'<', 'a', '/', '>', 0xDCA6, '5'});
    QTest::newRow("GB18030 four bytes cut short by a line end")
        << QByteArray("GB18030") << QByteArray("\xa6\x35\n<") << u({0xDCA6, '5', '\n', '<'});
    // A converter that takes two bytes it has no character for, and blames the byte after them.
    QTest::newRow("EUC-KR A2 E8, then <") << QByteArray("EUC-KR") << QByteArray("\xa2\xe8<a")
                                          << u({0xDCA2, 0xDCE8, '<', 'a'});
    QTest::newRow("EUC-KR A2 E8 after text") << QByteArray("EUC-KR") << QByteArray("<x>\n<a>\xa2\xe8</a>\n")
                                             << QString::fromLatin1("<x>\n<a>") + u({0xDCA2, 0xDCE8}) + "</a>\n";
    // A letter held back to be joined to a mark comes before the kept byte.
    QTest::newRow("windows-1255 letter, then an undefined byte") << QByteArray("windows-1255") << QByteArray("\xf0\x9f")
                                                                 << u({0x05E0, 0xDC9F});
    QTest::newRow("windows-1258 letter, then an undefined byte") << QByteArray("windows-1258") << QByteArray("A\x81z")
                                                                 << u({'A', 0xDC81, 'z'});
    // ... and comes out at the end of the input.
    QTest::newRow("windows-1258 letter at the end") << QByteArray("windows-1258") << QByteArray("<a/>A")
                                                    << u({'<', 'a', '/', '>', 'A'});
    QTest::newRow("Shift_JIS lead byte before <") << QByteArray("Shift_JIS") << QByteArray("\x81<\x82\xa0")
                                                  << u({0xDC81, '<', 0x3042});
    // ... and blames a byte it cannot read either: nothing is dropped.
    QTest::newRow("EUC-KR A2 E8, then a byte it cannot read") << QByteArray("EUC-KR") << QByteArray("\xa2\xe8\xd1\x84")
                                                              << u({0xDCA2, 0x7FEB, 0xDC84});
}

namespace {
// The bytes decoded in pieces of step bytes, keeping bytes; errors: some
// could not be decoded.
QString keptInPieces(const QByteArray &encoding, const QByteArray &bytes, qsizetype step, bool *errors)
{
    auto dec = TextCodec::create(encoding);
    dec->setKeepInvalidBytes(true);
    QString back;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        back += dec->decode(bytes.constData() + at, std::min(step, bytes.size() - at));
    back += dec->finishDecoding();
    *errors = dec->hasDecodingError();
    return back;
}
} // namespace

// Decoded in pieces of every size, keeping bytes.
void TestTextCodec::onlyUndecodableBytesAreKept()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    for (qsizetype step = 1; step <= bytes.size(); ++step) {
        bool errors = true;
        QCOMPARE(keptInPieces(encoding, bytes, step, &errors), text);
        QVERIFY(!errors);
    }
}

void TestTextCodec::statefulDecodingResumes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The bytes of a broken run are kept, each where it stood.
    const auto kept = [](const QByteArray &bytes) {
        QString out;
        for (const char b : bytes)
            out += QChar(TextCodec::keptUnit(uchar(b)));
        return out;
    };
    // The bytes taken since the last character, where base64 cannot go
    // on, are refused; decoding goes on after them.
    QTest::newRow("UTF-7 base64 that ends too soon") << QByteArray("UTF-7") << QByteArray("<a>x+ay</a>\n<b/>\n")
                                                     << "<a>x" + kept("+ay") + "</a>\n<b/>\n";
    QTest::newRow("UTF-7 two base64 runs that end too soon in one line")
        << QByteArray("UTF-7") << QByteArray("<a>x+ay</a>y+ay-</a>\n<b/>\n")
        << "<a>x" + kept("+ay") + "</a>y" + kept("+ay-") + "</a>\n<b/>\n";
    QTest::newRow("UTF-7 base64 left open at the end") << QByteArray("UTF-7") << QByteArray("1+ay") << "1" + kept("+ay");
    QTest::newRow("UTF-7 '+' at the end") << QByteArray("UTF-7") << QByteArray("1+-1+") << "1+1" + kept("+");
    QTest::newRow("UTF-7 a lone low surrogate") << QByteArray("UTF-7") << QByteArray("<e>a+3AG</e>")
                                                << "<e>a" + kept("+3AG") + "</e>";
    QTest::newRow("UTF-7 a high surrogate alone") << QByteArray("UTF-7") << QByteArray("a+2D0-b") << "a" + kept("+2D0-") + "b";
    QTest::newRow("UTF-7 bits left over after a character") << QByteArray("UTF-7") << QByteArray("+AGEA-b")
                                                            << "a" + kept("A-") + "b";
    QTest::newRow("UTF-7 bits not zero left over by a character") << QByteArray("UTF-7") << QByteArray("+AGF-b")
                                                                  << kept("+AGF-") + "b";
    QTest::newRow("UTF-7 a byte outside base64 ends it") << QByteArray("UTF-7") << QByteArray("<e>ab+AG\x80-c</e>")
                                                         << "<e>ab" + kept("+AG\x80") + "-c</e>";
    // A shift that bytes end keeps going after a byte it cannot read.
    QTest::newRow("ISO-2022-KR a byte outside the set in the shifted state")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C<a>\x0e\x30\x21\x7f\x30\x21\x0f</a>\n")
        << "<a>\uAC00" + kept("\x7f") + "\uAC00</a>\n";
    QTest::newRow("ISO-2022-KR a pair outside the set") << QByteArray("ISO-2022-KR")
                                                        << QByteArray("\x1b$)C\x0e\x2f\x21\x0f") << kept("/!");
    QTest::newRow("ISO-2022-JP half a character before a line end")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B\x24\n\x24\x22\x1b(B") << kept("\x24") + "\n\u3042";
    QTest::newRow("ISO-2022-JP a pair it has no character for")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B\x22\x2f\x1b(B") << kept("\x22\x2f");
    QTest::newRow("ISO-2022-CN a pair it has no character for")
        << QByteArray("ISO-2022-CN") << QByteArray("\x1b$)A\x0e\x2a\x21\x0f") << kept("\x2a\x21");
    // Bytes that only switch the state are no character, and no fault.
    QTest::newRow("ISO-2022-JP escape after the last line end")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B\x24\x22\n\x1b(B") << QString("\u3042\n");
    QTest::newRow("ISO-2022-KR shifted at the end") << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C\x0e\x30\x21")
                                                    << QString("\uAC00");
}

// Decoded whole and in pieces of every size, keeping bytes.
void TestTextCodec::statefulDecodingResumes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    for (qsizetype step = 1; step <= bytes.size(); ++step) {
        bool errors = true;
        QCOMPARE(keptInPieces(encoding, bytes, step, &errors), text);
        QVERIFY(!errors); // every byte refused is kept
    }
}

void TestTextCodec::aFaultEndsNoLaterLine_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString none(QChar(0xFFFD));
    // ISO-2022-KR and ISO-2022-CN: a line end inside the shifted state ends
    // the line and the state, as a shift back would; the next line is read
    // from the first state, with the designations made before it.
    QTest::newRow("ISO-2022-KR line end inside the shifted state")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C<a>\x0e\x30\x21\nZZ\n<b/>\n") << QString("<a>\uAC00\nZZ\n<b/>\n");
    QTest::newRow("ISO-2022-KR half a character before a line end")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C\x0e\x30\nZZ\n") << none + "\nZZ\n";
    QTest::newRow("ISO-2022-KR CR LF inside the shifted state")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C\x0e\x30\x21\r\nZZ") << QString("\uAC00\r\nZZ");
    QTest::newRow("ISO-2022-KR line end inside the shifted state at the end")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)Ca\x0e\n") << QString("a\n");
    QTest::newRow("ISO-2022-CN line end inside the shifted state")
        << QByteArray("ISO-2022-CN") << QByteArray("\x1b$)A<a>\x0e\x30\x21\nZZ\n<b/>\n") << QString("<a>\u554A\nZZ\n<b/>\n");
    QTest::newRow("ISO-2022-CN the designation outlives the shift")
        << QByteArray("ISO-2022-CN") << QByteArray("\x1b$)G\x0e\x44\x21\n\x0e\x44\x21\x0f\n") << QString("\u4E00\n\u4E00\n");
    // ISO-2022-JP's designation goes on over a line end: only the half
    // character is lost, and the next line reads as it would after a whole one.
    QTest::newRow("ISO-2022-JP half a character before a line end")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B\x24\nZZ\x1b(B\n") << none + "\n\u65D9\n";
    QTest::newRow("ISO-2022-JP a byte outside the set")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B\x24\x22\x80\x24\x22\x1b(B\nZZ\n") << "\u3042" + none + "\u3042\nZZ\n";
    // UTF-7: a byte that base64 cannot take ends it; what base64 held
    // unfinished is lost with it, and the next byte is read afresh.
    QTest::newRow("UTF-7 a byte outside base64 with bits held")
        << QByteArray("UTF-7") << QByteArray("x+AG\x80\nZZ\n<b/>\n") << "x" + none.repeated(4) + "\nZZ\n<b/>\n";
    // ... and where the bits left over are not zero, the bytes of the
    // character they were left by are refused with them.
    QTest::newRow("UTF-7 a byte outside base64 after bits that finish no character")
        << QByteArray("UTF-7") << QByteArray("x+AGF\x80ZZ\n<b/>\n") << "x" + none.repeated(5) + "ZZ\n<b/>\n";
    QTest::newRow("UTF-7 a byte outside base64 after a whole character")
        << QByteArray("UTF-7") << QByteArray("+AGE\x80" "AGE-\n") << "a" + none + "AGE-\n";
}

// Decoded whole and in pieces of every size: what was refused is U+FFFD,
// every byte 0x0A is a line end, and the lines after the fault read as
// they would without it.
void TestTextCodec::aFaultEndsNoLaterLine()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    for (qsizetype step = 1; step <= bytes.size(); ++step) {
        auto dec = TextCodec::create(encoding);
        QString back;
        for (qsizetype at = 0; at < bytes.size(); at += step)
            back += dec->decode(bytes.constData() + at, std::min(step, bytes.size() - at));
        back += dec->finishDecoding();
        QCOMPARE(back, text);
        QCOMPARE(back.count(u'\n'), bytes.count('\n'));
        QCOMPARE(dec->hasDecodingError(), text.contains(QChar(0xFFFD)));
    }
}

namespace {

// Inputs made of pieces that switch the state, characters in each state,
// bytes the state refuses and line ends.
QList<QByteArray> statefulSamples(const QByteArray &encoding)
{
    QList<QByteArray> parts{"<", "a", "\n", "\r\n", "\r", "\x80", "\xff", "\x7f", "\x01"};
    QList<QByteArray> fixed;
    if (encoding == "UTF-7") {
        parts << "+" << "-" << "+-" << "+AGE" << "+AGE-" << "+ay-" << "+2D0-" << "+3AG" << "+2D3eAA-" << "AGE" << "~"
              << "\\" << "+AAo-" << "A" << "3" << "/" << ".";
        fixed << "<e>ab+AG\x80-c</e>\n" << "<e>a+3AG</e>\n" << "+ay-" << "+2D0-";
    } else if (encoding.startsWith("ISO-2022-JP")) {
        parts << "\x1b$B" << "\x1b(B" << "\x1b(J" << "\x24\x22" << "\x22\x2f" << "\x24" << "\x1b" << "\x1b$"
              << "\x30\x21" << "\x0e";
        if (encoding == "ISO-2022-JP-2")
            parts << "\x1b.A" << "\x1bNi" << "\x1b$(C" << "\x30\x21";
        fixed << "\x1b$B\x22\x2f\x1b(B" << "<e>\x1b$B\x24\n\x24\x22\x1b(B</e>\n";
    } else if (encoding == "ISO-2022-KR") {
        parts << "\x1b$)C" << "\x0e" << "\x0f" << "\x30\x21" << "\x30" << "\x2f\x21" << "\x1b" << "\x47\x51";
        fixed << "\x1b$)C\x0e\x30\x21\x7f\x0f" << "\x1b$)C\x0e\x2f\x21\x0f" << "\x1b$)C<a>\x0e\x30\x21\nZZ\n";
    } else {
        parts << "\x1b$)A" << "\x1b$)G" << "\x1b$*H" << "\x1bN" << "\x0e" << "\x0f" << "\x30\x21" << "\x2a\x21"
              << "\x44\x21" << "\x30";
        fixed << "\x1b$)A\x0e\x2a\x21\x0f" << "\x1b$)A<a>\x0e\x30\x21\nZZ\n";
    }
    QRandomGenerator rng(quint32(qHash(encoding)));
    QList<QByteArray> samples = fixed;
    for (int k = 0; k < 120; ++k) {
        QByteArray bytes;
        for (int p = 0, n = 2 + int(rng.bounded(9)); p < n; ++p)
            bytes += parts[rng.bounded(int(parts.size()))];
        samples << bytes;
    }
    return samples;
}

} // namespace

void TestTextCodec::statefulTextIsAFunctionOfTheBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const char *name : {"ISO-2022-JP", "ISO-2022-JP-2", "ISO-2022-KR", "ISO-2022-CN", "UTF-7"})
        QTest::newRow(name) << QByteArray(name);
}

// In the encodings whose bytes depend on the bytes before them, the text
// read (and which bytes are kept, and where lines end) depends on the bytes
// alone: read whole, cut in two at every place, and in pieces of every
// size, the same. Every byte the state refuses is kept, where it stood: the
// kept bytes are bytes of the input, in order.
void TestTextCodec::statefulTextIsAFunctionOfTheBytes()
{
    QFETCH(QByteArray, encoding);
    std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    codec->setKeepInvalidBytes(true);
    codec->setTrackLineEnds(true);
    for (const QByteArray &bytes : statefulSamples(encoding)) {
        const Decoded whole = decodeCut(*codec, bytes, {});
        const QByteArray shown = bytes.toHex(' ');
        QVERIFY2(!whole.errors, shown.constData());
        qsizetype at = 0;
        for (qsizetype i = 0; i < whole.text.size(); ++i) {
            const int kept = TextCodec::keptByteAt(whole.text, i);
            if (kept < 0)
                continue;
            at = bytes.indexOf(char(kept), at);
            QVERIFY2(at >= 0, shown.constData());
            ++at;
        }
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            QVERIFY2(decodeCut(*codec, bytes, {cut}) == whole, (shown + ", cut at " + QByteArray::number(cut)).constData());
        for (qsizetype step = 1; step < bytes.size(); ++step) {
            QList<qsizetype> cuts;
            for (qsizetype c = step; c < bytes.size(); c += step)
                cuts << c;
            QVERIFY2(decodeCut(*codec, bytes, cuts) == whole, (shown + ", pieces of " + QByteArray::number(step)).constData());
        }
    }
}

// UTF-7 is read as the system's converter reads it wherever the converter
// reads the bytes (the same text), and bytes it refuses are kept: over every
// input of up to five bytes from the marks that matter, each followed by a
// line end (which ends base64, as a byte outside it does).
void TestTextCodec::utf7ReadsWhatTheConverterReads()
{
    const QByteArray alphabet("+-A/3Da.~\x80");
    std::unique_ptr<TextCodec> codec = TextCodec::create("UTF-7");
    codec->setKeepInvalidBytes(true);
    const iconv_t converter = iconv_open("UTF-16LE", "UTF-7");
    QVERIFY(converter != iconv_t(-1));
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);
    QList<int> digits;
    for (int length = 0; length <= 5; ++length) {
        digits.fill(0, length);
        for (;;) {
            QByteArray bytes;
            for (const int d : digits)
                bytes += alphabet[d];
            bytes += '\n';
            codec->reset();
            const QString text = codec->decodeAll(bytes);
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            char16_t out[64];
            char *inPtr = bytes.data();
            size_t inLeft = size_t(bytes.size());
            char *outPtr = reinterpret_cast<char *>(out);
            size_t room = sizeof out;
            const bool read = iconv(converter, &inPtr, &inLeft, &outPtr, &room) != size_t(-1);
            const QString theirs(reinterpret_cast<const QChar *>(out), (outPtr - reinterpret_cast<char *>(out)) / 2);
            const bool kept = TextCodec::firstKeptByte(text) >= 0;
            QVERIFY2(read ? text == theirs : kept, bytes.toHex(' ').constData());
            QVERIFY(!codec->hasDecodingError());
            // the next input
            qsizetype k = 0;
            while (k < length && ++digits[k] == alphabet.size())
                digits[k++] = 0;
            if (k == length)
                break;
        }
    }
}

void TestTextCodec::lineEndsAreTheBytesThatGaveThem_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qint64>>("ends"); // for each CR or LF read, the byte that gave it (-1: none)
    QTest::addColumn<bool>("mayBeUnknown");  // where the reader cannot tell, a byte may be unknown
    QTest::newRow("CR LF and LF") << QByteArray("Shift_JIS") << QByteArray("\x82\xa0\r\n<a/>\n") << QList<qint64>{2, 3, 8} << false;
    QTest::newRow("ISIRI-3342 reads 0x8A as LF") << QByteArray("ISIRI-3342") << QByteArray("a\x8a" "b\n")
                                                 << QList<qint64>{1, 3} << false;
    QTest::newRow("ISO-2022-JP in the two-byte state") << QByteArray("ISO-2022-JP")
                                                       << QByteArray("\x1b$B\x24\x22\n\x24\x22\x1b(B\n")
                                                       << QList<qint64>{5, 11} << false;
    // A byte 0x0A inside ISO-2022-KR's shifted state ends the line and the state.
    QTest::newRow("ISO-2022-KR line end inside the shifted state")
        << QByteArray("ISO-2022-KR") << QByteArray("\x1b$)C\x0e\x30\x21\n\x30\x21\x0f\n") << QList<qint64>{7, 11}
        << false;
    // A line end written in base64 came from no line-end byte.
    QTest::newRow("UTF-7 line end in base64") << QByteArray("UTF-7") << QByteArray("a+AAo-b\n") << QList<qint64>{-1, 7}
                                              << true;
    // EBCDIC's LF is 0x25; its 0x0A is U+008E, no line end.
    QTest::newRow("IBM037 CR, LF and 0A") << QByteArray("IBM037") << QByteArray("\x81\x25\x82\x0d\x25\x0a\x83")
                                          << QList<qint64>{1, 3, 4} << false;
}

// Read in pieces of every size.
void TestTextCodec::lineEndsAreTheBytesThatGaveThem()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qint64>, ends);
    QFETCH(bool, mayBeUnknown);
    for (qsizetype step = 1; step <= bytes.size(); ++step) {
        auto dec = TextCodec::create(encoding);
        QVERIFY(dec);
        dec->setKeepInvalidBytes(true);
        dec->setTrackLineEnds(true);
        QList<qint64> got;
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            dec->decode(bytes.constData() + at, std::min(step, bytes.size() - at));
            got += dec->takeLineEnds();
        }
        dec->finishDecoding();
        got += dec->takeLineEnds();
        QCOMPARE(got.size(), ends.size());
        for (qsizetype k = 0; k < got.size(); ++k)
            QVERIFY2(got[k] == ends[k] || (mayBeUnknown && got[k] == -1), qPrintable(QString::number(got[k])));
    }
}

// Every part of the program asks the same table; a name it does not know
// has no codec, and one it knows has a codec that keeps bytes.
void TestTextCodec::oneTableOfNames_data()
{
    using Kind = TextCodec::Kind;
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << Kind::Utf8;
    QTest::newRow("utf8") << QByteArray("utf8") << Kind::Utf8;
    // Qt's matching takes these for UTF-8; the parser does not read them so.
    QTest::newRow("UTF--8") << QByteArray("UTF--8") << Kind::Unknown;
    QTest::newRow("UTF_8") << QByteArray("UTF_8") << Kind::Unknown;
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << Kind::Latin1;
    QTest::newRow("latin1") << QByteArray("latin1") << Kind::Latin1;
    QTest::newRow("windows-1252") << QByteArray("windows-1252") << Kind::SingleByte;
    QTest::newRow("US-ASCII") << QByteArray("US-ASCII") << Kind::SingleByte;
    QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << Kind::SingleByte;
    QTest::newRow("EUC-KR") << QByteArray("EUC-KR") << Kind::MultiByte;
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << Kind::MultiByte;
    QTest::newRow("GBK") << QByteArray("GBK") << Kind::MultiByte;
    QTest::newRow("Big5") << QByteArray("Big5") << Kind::MultiByte;
    QTest::newRow("ISO-2022-JP") << QByteArray("ISO-2022-JP") << Kind::Stateful;
    QTest::newRow("ISO-2022-KR") << QByteArray("ISO-2022-KR") << Kind::Stateful;
    QTest::newRow("UTF-7") << QByteArray("UTF-7") << Kind::Stateful;
    QTest::newRow("UTF-16") << QByteArray("UTF-16") << Kind::Utf16;
    QTest::newRow("ISO-10646-UCS-2") << QByteArray("ISO-10646-UCS-2") << Kind::Utf16;
    QTest::newRow("utf-16le") << QByteArray("utf-16le") << Kind::Utf16LE;
    QTest::newRow("UTF-32BE") << QByteArray("UTF-32BE") << Kind::Utf32BE;
    // Other names of 16-bit encodings: UTF-16, its byte order from a mark or the first bytes.
    QTest::newRow("CSUNICODE") << QByteArray("CSUNICODE") << Kind::Utf16;
    QTest::newRow("UCS-2") << QByteArray("UCS-2") << Kind::Utf16;
    QTest::newRow("ucs2") << QByteArray("ucs2") << Kind::Utf16;
    // EBCDIC of one byte a character, read by a declaration in EBCDIC.
    for (const char *ebcdic : {"IBM037", "CP037", "EBCDIC-CP-US", "IBM500", "IBM1047", "IBM1140"})
        QTest::newRow(ebcdic) << QByteArray(ebcdic) << Kind::SingleByte;
    // ... but not one that moves a character of the declaration ('"' in
    // IBM1026), nor one with shifts to characters of two bytes.
    QTest::newRow("IBM1026") << QByteArray("IBM1026") << Kind::Unknown;
    QTest::newRow("IBM933") << QByteArray("IBM933") << Kind::Unknown;
    QTest::newRow("x-nowhere") << QByteArray("x-nowhere") << Kind::Unknown;
    QTest::newRow("not an encoding name") << QByteArray("_UTF-8") << Kind::Unknown;
}

void TestTextCodec::oneTableOfNames()
{
    QFETCH(QByteArray, name);
    QFETCH(TextCodec::Kind, kind);
    QCOMPARE(TextCodec::kindOf(name), kind);
    auto codec = TextCodec::create(name);
    QCOMPARE(codec != nullptr, kind != TextCodec::Kind::Unknown);
    if (!codec || TextCodec::unitSize(kind) != 1)
        return;
    // A byte that is not valid where it stands is kept, one that is a
    // character is read as one; either way it is written back as it was.
    codec->setKeepInvalidBytes(true);
    const QByteArray bytes = QByteArray(TextCodec::isEbcdic(name) ? "\x81" : "a") + "\xff"; // 'a' and FF
    const QString text = codec->decodeAll(bytes);
    QVERIFY(!codec->hasDecodingError());
    QCOMPARE(text.front(), QChar(u'a'));
    QCOMPARE(codec->hasKeptBytes(), text.back() == QChar(0xDCFF));
    if (!codec->hasKeptBytes()) {
        QCOMPARE(text.size(), 2);
        QVERIFY(!text.back().isSurrogate());
    }
    if (kind == TextCodec::Kind::Stateful)
        return; // written with what stands before it (see TextFile)
    QCOMPARE(codec->encode(text) + codec->finishEncoding(), bytes);
    QVERIFY(!codec->hasEncodingError());
}

void TestTextCodec::koreanNamesWriteWhatTheirReadersRead_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("writtenAs"); // the system's converter that writes the same bytes; empty: none can be
    QTest::addColumn<QString>("standard");    // what the name's standard reader reads 8C 63 as; empty: ours
    const QString extended = QStringLiteral("\uB620");
    const QString controlAndC = QStringLiteral("\u008Cc");
    // libxml2 asks iconv for EUC-KR, which reads 8C 63 (U+B620 in CP949)
    // as U+008C and 'c': a character only CP949 has is not written.
    QTest::newRow("EUC-KR, a syllable only CP949 has") << QByteArray("EUC-KR") << extended << QByteArray() << controlAndC;
    QTest::newRow("euckr, a syllable only CP949 has") << QByteArray("euckr") << extended << QByteArray() << controlAndC;
    QTest::newRow("EUC-KR, Hangul it has") << QByteArray("EUC-KR") << QStringLiteral("\uD55C\uAD6D\uC5B4")
                                           << QByteArray("EUC-KR") << controlAndC;
    QTest::newRow("CP949") << QByteArray("CP949") << extended << QByteArray("CP949") << QString();
    QTest::newRow("UHC") << QByteArray("UHC") << extended << QByteArray("CP949") << QString();
    // iconv does not know these; libxml2 reads them through ICU as
    // windows-949, which reads whatever CP949 writes as CP949 reads it.
    QTest::newRow("KS_C_5601-1987") << QByteArray("KS_C_5601-1987") << extended << QByteArray("CP949") << QString();
    QTest::newRow("KSC5601") << QByteArray("KSC5601") << extended << QByteArray("CP949") << QString();
}

// Every Korean name is read as CP949, so that CP949 bytes labelled EUC-KR
// show what they meant; each writes only what its standard reader reads as
// the text, and where that reader is stricter than ours, it can be asked.
void TestTextCodec::koreanNamesWriteWhatTheirReadersRead()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    QFETCH(QByteArray, writtenAs);
    QFETCH(QString, standard);
    const std::unique_ptr<TextCodec> codec = TextCodec::create(name);
    QVERIFY(codec);
    QCOMPARE(codec->decodeAll("\x8c\x63"), QStringLiteral("\uB620"));
    QVERIFY(!codec->hasDecodingError());

    codec->reset();
    const QByteArray bytes = codec->encode(text) + codec->finishEncoding();
    QCOMPARE(codec->hasEncodingError(), writtenAs.isEmpty());
    if (!writtenAs.isEmpty())
        QCOMPARE(bytes.toHex(' '), systemBytes(writtenAs.constData(), text).toHex(' '));

    const std::unique_ptr<TextCodec> reader = TextCodec::createStandardReader(name);
    QCOMPARE(reader != nullptr, !standard.isEmpty());
    if (reader)
        QCOMPARE(reader->decodeAll("\x8c\x63"), standard);
}

void TestTextCodec::ucs2NamesWriteNoPair_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("ucs2");
    for (const char *name : {"ISO-10646-UCS-2", "UCS-2", "ucs-2", "UCS2", "CSUNICODE"})
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char *name : {"UTF-16", "UTF-16LE", "UTF-16BE"})
        QTest::newRow(name) << QByteArray(name) << false;
}

// The names of UCS-2 are read as UTF-16, a pair as its character, but
// their readers (the system's converter) refuse a surrogate: written under
// them, a character beyond U+FFFF cannot be represented. UTF-16 bytes
// written under such a name (setUcs2) neither.
void TestTextCodec::ucs2NamesWriteNoPair()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, ucs2);
    const QString text = QStringLiteral("a\U0001F600b");
    for (const bool keep : {false, true}) {
        const std::unique_ptr<TextCodec> codec = TextCodec::create(name);
        QCOMPARE(codec->isUcs2(), ucs2);
        codec->setKeepInvalidBytes(keep);
        const QByteArray bytes = codec->encode(text) + codec->finishEncoding();
        QCOMPARE(codec->hasEncodingError(), ucs2);
        codec->reset();
        QCOMPARE(codec->decodeAll(bytes), ucs2 ? QStringLiteral("a?b") : text);

        // Reading stays: the pair UTF-16 writes reads as its character.
        codec->reset();
        codec->setUcs2(false);
        const QByteArray pair = codec->encode(text) + codec->finishEncoding();
        QVERIFY(!codec->hasEncodingError());
        const std::unique_ptr<TextCodec> reader = TextCodec::create(name);
        QCOMPARE(reader->decodeAll(pair), text);
        QVERIFY(!reader->hasDecodingError());

        codec->reset();
        codec->setUcs2(true);
        codec->encode(text);
        codec->finishEncoding();
        QVERIFY(codec->hasEncodingError());
    }
    // Read alike, written otherwise: the way out is UTF-16.
    QCOMPARE(TextCodec::sameEncoding(name, "CSUNICODE"), ucs2);
    QCOMPARE(arbolex::EncodingTable::superset(name), ucs2 ? QByteArray("UTF-16") : QByteArray());
}

void TestTextCodec::declarationAgainstTheEncodingRead_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QByteArray>("readAs");
    QTest::addColumn<bool>("agrees");
    QTest::newRow("the same name") << QByteArray("EUC-KR") << QByteArray("EUC-KR") << true;
    QTest::newRow("letter case") << QByteArray("euc-kr") << QByteArray("EUC-KR") << true;
    QTest::newRow("another name of EUC-KR") << QByteArray("EUCKR") << QByteArray("EUC-KR") << true;
    // Both read as CP949, but written otherwise: a save under CP949 may
    // hold what EUC-KR cannot.
    QTest::newRow("CP949 over EUC-KR") << QByteArray("CP949") << QByteArray("EUC-KR") << false;
    QTest::newRow("EUC-KR over CP949") << QByteArray("EUC-KR") << QByteArray("CP949") << false;
    QTest::newRow("UHC over CP949") << QByteArray("UHC") << QByteArray("CP949") << true;
    QTest::newRow("names of UTF-8") << QByteArray("utf8") << QByteArray("UTF-8") << true;
    QTest::newRow("plain UTF-16 over a little-endian mark") << QByteArray("UTF-16") << QByteArray("UTF-16LE") << true;
    QTest::newRow("ISO-10646-UCS-2 over a big-endian mark") << QByteArray("ISO-10646-UCS-2") << QByteArray("UTF-16BE")
                                                            << true;
    QTest::newRow("UTF-16BE over a little-endian mark") << QByteArray("UTF-16BE") << QByteArray("UTF-16LE") << false;
    QTest::newRow("ISO-8859-1 over UTF-16") << QByteArray("ISO-8859-1") << QByteArray("UTF-16LE") << false;
    QTest::newRow("UTF-8 over UTF-16") << QByteArray("UTF-8") << QByteArray("UTF-16LE") << false;
    QTest::newRow("UTF-32 over UTF-16") << QByteArray("UTF-32") << QByteArray("UTF-16LE") << false;
    QTest::newRow("UCS-2 over a little-endian mark") << QByteArray("UCS-2") << QByteArray("UTF-16LE") << true;
    QTest::newRow("CSUNICODE over big-endian bytes") << QByteArray("CSUNICODE") << QByteArray("UTF-16BE") << true;
    QTest::newRow("UCS2 over UTF-32") << QByteArray("UCS2") << QByteArray("UTF-32LE") << false;
    QTest::newRow("an unknown name") << QByteArray("x-nowhere") << QByteArray("UTF-16LE") << false;
}

void TestTextCodec::declarationAgainstTheEncodingRead()
{
    QFETCH(QByteArray, declared);
    QFETCH(QByteArray, readAs);
    QTEST(TextCodec::declarationAgrees(declared, readAs), "agrees");
}

void TestTextCodec::ebcdicHeads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");        // what they read as
    QTest::addColumn<QByteArray>("encoding"); // detected
    QTest::addColumn<bool>("refused");        // not read (refusal)
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<a>caf\u00e9 [\u00a2]</a>\n");
    const auto row = [&](const char *page, const char *named, const QString &text, const char *encoding, bool refused) {
        QTest::addRow("%s bytes, %s named", page, named)
            << systemBytes(page, text) << text << QByteArray(encoding) << refused;
    };
    // "<?xm" in EBCDIC: the declaration, read in EBCDIC, names the code page.
    for (const char *page : {"IBM037", "CP037", "EBCDIC-CP-US", "IBM500", "IBM1047", "IBM1140"})
        row(page, page, doc.arg(QLatin1String(page)), page, false);
    row("IBM500", "IBM500 over lines", QStringLiteral("<?xml\nversion='1.0'\r\n encoding='IBM500'\n?><a/>"), "IBM500",
        false);
    // Without a code page known here it is not read; the one every page
    // shares is named for those who read it anyway.
    row("IBM037", "no encoding", QStringLiteral("<?xml version=\"1.0\"?>\n<a/>"), "IBM037", true);
    row("IBM037", "no declaration", QStringLiteral("<?xml-stylesheet href=\"s.xsl\"?>\n<a/>"), "IBM037", true);
    row("IBM037", "UTF-8", doc.arg(QLatin1String("UTF-8")), "IBM037", true);
    row("IBM037", "ISO-8859-1", doc.arg(QLatin1String("ISO-8859-1")), "IBM037", true);
    row("IBM037", "x-nowhere", doc.arg(QLatin1String("x-nowhere")), "x-nowhere", true);
    row("IBM037", "IBM1026", doc.arg(QLatin1String("IBM1026")), "IBM1026", true);
    // A declaration read as ASCII names no EBCDIC encoding truthfully.
    row("UTF-8", "IBM037", doc.arg(QLatin1String("IBM037")), "UTF-8", false);
}

// A document whose first bytes are "<?xm" in EBCDIC is read in the EBCDIC
// encoding its declaration names, or not at all, with the reason.
void TestTextCodec::ebcdicHeads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, refused);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(TextCodec::detect(bytes), encoding);
    const QString why = TextCodec::refusal(bytes);
    QCOMPARE(!why.isEmpty(), refused);
    const QByteArray named = XmlDeclaration::of(text).encoding();
    if (refused) {
        QVERIFY2(why.contains(QLatin1String("EBCDIC")) && why.contains(QString::fromLatin1(named)), qPrintable(why));
        return;
    }
    if (encoding == "UTF-8")
        return;
    std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    QVERIFY(codec);
    QCOMPARE(codec->decodeAll(bytes), text);
    QVERIFY(!codec->hasDecodingError());
    QCOMPARE(codec->encode(text) + codec->finishEncoding(), bytes);
}

void TestTextCodec::utf7WritesAsciiAsItself_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const auto same = [](const char *ascii) {
        QTest::newRow(ascii) << QString::fromLatin1(ascii) << QByteArray(ascii);
    };
    same("<?xml version=\"1.0\" encoding=\"UTF-7\"?>");
    same("AZaz09'(),-./:? \t\r\n");
    same("!\"#$%&*;<=>@[]^_`{|}");
    QTest::newRow("'+'") << QStringLiteral("a+b") << QByteArray("a+-b");
    QTest::newRow("'\\' and '~'") << QStringLiteral("\\~") << QByteArray("+AFwAfg-");
    QTest::newRow("a control character") << QStringLiteral("\x01") << QByteArray("+AAE-");
    // A base64 run ends with '-' where the next byte could go on with it
    // (a base64 letter, or a '-'), and at the end; else the next character ends it.
    const QString hangul = QStringLiteral("\uD55C");
    QTest::newRow("Hangul at the end") << hangul << QByteArray("+1Vw-");
    QTest::newRow("Hangul, a letter") << hangul + "a" << QByteArray("+1Vw-a");
    QTest::newRow("Hangul, '-'") << hangul + "-" << QByteArray("+1Vw--");
    QTest::newRow("Hangul, '/'") << hangul + "/" << QByteArray("+1Vw-/");
    QTest::newRow("Hangul, '+'") << hangul + "+" << QByteArray("+1Vw-+-");
    QTest::newRow("Hangul, '<'") << hangul + "<" << QByteArray("+1Vw<");
    QTest::newRow("Hangul, a blank") << hangul + " x" << QByteArray("+1Vw x");
    QTest::newRow("two Hangul, '.'") << hangul + QStringLiteral("\uAE00.") << QByteArray("+1VyuAA.");
    QTest::newRow("a surrogate pair") << QStringLiteral("\U0001F600") << QByteArray("+2D3eAA-");
}

// What ASCII says in UTF-7 on its own stands as itself, markup and the
// declaration among it; the rest is base64; the bytes read back.
void TestTextCodec::utf7WritesAsciiAsItself()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    std::unique_ptr<TextCodec> codec = TextCodec::create("UTF-7");
    QByteArray written = codec->encode(text);
    written += codec->finishEncoding();
    QCOMPARE(written, bytes);
    QVERIFY(!codec->hasEncodingError());
    QCOMPARE(TextCodec::create("UTF-7")->decodeAll(written), text);
}

namespace {
// Every ASCII character, on its own and right after a base64 run, with
// characters outside ASCII, a surrogate pair and a kept byte among them.
QString everyAsciiCharacter()
{
    QString text;
    for (char16_t c = 1; c < 0x80; ++c)
        text += QChar(c);
    for (char16_t c = 1; c < 0x80; ++c)
        text += QStringLiteral("\uD55C") + QChar(c);
    text += QStringLiteral("caf\u00e9 \U0001F600-\U0001F600a") + QChar(0xDCE9) + QStringLiteral("\uAE00") + QChar(0xDCE9);
    return text;
}
} // namespace

// Written in pieces of every size (a surrogate pair cut between two), the
// bytes read back as the text, kept bytes as kept bytes.
void TestTextCodec::utf7ReadsBackInPieces()
{
    const QString text = everyAsciiCharacter();
    for (qsizetype step = 1; step <= 9; ++step) {
        std::unique_ptr<TextCodec> codec = TextCodec::create("UTF-7");
        codec->setKeepInvalidBytes(true);
        QByteArray bytes;
        for (qsizetype at = 0; at < text.size(); at += step)
            bytes += codec->encode(QStringView(text).sliced(at, std::min(step, text.size() - at)));
        bytes += codec->finishEncoding();
        QVERIFY(!codec->hasEncodingError());
        std::unique_ptr<TextCodec> reader = TextCodec::create("UTF-7");
        reader->setKeepInvalidBytes(true);
        QCOMPARE(reader->decodeAll(bytes), text);
        QVERIFY(!reader->hasDecodingError());
    }
}

// libxml2's own reader (xmllint) reads a document written in UTF-7 as the
// text written: its declaration and markup in plain ASCII.
void TestTextCodec::utf7ReadByLibxml2()
{
    if (!haveXmllint())
        QSKIP("xmllint is not installed");
    // every character of XML's ASCII, escaped as libxml2 writes it
    QString content = QStringLiteral("\t\n");
    for (char16_t c = 0x20; c < 0x7F; ++c)
        content += c == u'&' ? QStringLiteral("&amp;") : c == u'<' ? QStringLiteral("&lt;")
                   : c == u'>' ? QStringLiteral("&gt;") : QString(QChar(c));
    for (char16_t c = 0x20; c < 0x7F; ++c)
        content += QStringLiteral("\uD55C") + (c == u'&' ? QStringLiteral("&amp;") : c == u'<' ? QStringLiteral("<e/>")
                                              : c == u'>' ? QStringLiteral("&gt;") : QString(QChar(c)));
    content += QStringLiteral("\U0001F600+\uAE00-");
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<d>") + content + QStringLiteral("</d>\n");
    std::unique_ptr<TextCodec> codec = TextCodec::create("UTF-7");
    QByteArray bytes = codec->encode(doc.arg(QLatin1String("UTF-7")));
    bytes += codec->finishEncoding();
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<d>\t\n !\"#$%&amp;'()*+-,-./"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("utf7.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QProcess xmllint;
    xmllint.start(xmllintPath(), {QStringLiteral("--encode"), QStringLiteral("UTF-8"), path});
    QVERIFY(xmllint.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(xmllint.readAllStandardError()), QString());
    QCOMPARE(QString::fromUtf8(xmllint.readAllStandardOutput()), doc.arg(QLatin1String("UTF-8")));
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
