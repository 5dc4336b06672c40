#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include "arbolex/util/TextCodec.h"
#include "support/DecodeCut.h"
#include "support/EncodingNames.h"

#include <algorithm>
#include <memory>

using arbolex::TextCodec;

// A file is read in pieces wherever they fall: in every encoding the program
// knows, the text decoded from bytes (and whether any could not be decoded,
// which were kept, and which bytes gave the line ends) is the same read
// whole, cut in two at any place and in pieces of any size.
class TestDecodePieces : public QObject
{
    Q_OBJECT
private slots:
    void textIsAFunctionOfTheBytes_data();
    void textIsAFunctionOfTheBytes();
    void readAsWhole_data();
    void readAsWhole();
};

namespace {

QByteArray shown(const Decoded &d)
{
    QByteArray units;
    for (const QChar c : d.text)
        units += QByteArray::number(c.unicode(), 16) + ' ';
    QByteArray ends;
    for (const qint64 e : d.lineEnds)
        ends += QByteArray::number(e) + ' ';
    return "text [" + units.trimmed() + "] line ends [" + ends.trimmed() + "] errors " + QByteArray::number(d.errors)
           + " kept " + QByteArray::number(d.kept);
}

// Short inputs in an encoding: text the codec itself writes, mixed with
// bytes that make no text where they stand (characters cut short, stray
// bytes of the upper half, the bytes that switch a state) and line ends.
class Inputs
{
public:
    Inputs(const QByteArray &name, quint32 seed)
        : m_name(name), m_kind(TextCodec::kindOf(name)), m_unit(TextCodec::unitSize(m_kind)), m_rng(seed),
          m_codec(TextCodec::create(name))
    {
        // A name of UCS-2 is read as UTF-16: its input may hold the pairs
        // UTF-16 writes.
        m_codec->setUcs2(false);
        // The characters the encoding holds, among some of every script.
        static const char32_t blocks[][2] = {
            {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x17F},   {0x370, 0x3FF},     {0x400, 0x4FF},
            {0x5D0, 0x5EA},   {0x5B0, 0x5C7},   {0x600, 0x6FF},   {0xE01, 0xE5B},     {0x1EA0, 0x1EF9},
            {0x2010, 0x206F}, {0x3000, 0x30FF}, {0x3130, 0x318F}, {0x4E00, 0x9FFF},   {0xAC00, 0xD7A3},
            {0xFF01, 0xFFEF}, {0x300, 0x36F},   {0x80, 0x9F},     {0x1F600, 0x1F64F}, {0x20000, 0x2A6DF}};
        for (int k = 0; k < 160; ++k) {
            const auto &b = blocks[k % int(std::size(blocks))];
            const char32_t c = b[0] + char32_t(m_rng.bounded(quint32(b[1] - b[0] + 1)));
            const QString one = QString::fromUcs4(&c, 1);
            if (!encoded(one).isEmpty())
                m_chars << one;
        }
        // letters a mark may join (a converter may hold one back for it)
        for (const char16_t c : {u'a', u'A', u'e', u'<', u'\t', u'\x0301', u'\x0300', u'\x0323'}) {
            if (!encoded(QString(QChar(c))).isEmpty())
                m_chars << QString(QChar(c));
        }
    }

    bool holdsCharacters() const { return !m_chars.isEmpty(); }

    // Text alone, then text mixed with bytes that make none.
    QByteArray next(bool textAlone)
    {
        const qsizetype length = 12 + m_rng.bounded(36);
        QByteArray bytes;
        if (m_unit > 1 && m_rng.bounded(2)) {
            // now and then a byte-order mark, the right or the other one
            const QByteArray marks[] = {encodedWithMark(), QByteArray("\xff\xfe", 2), QByteArray("\xfe\xff", 2),
                                        QByteArray("\xff\xfe\0\0", 4), QByteArray("\0\0\xfe\xff", 4)};
            bytes += marks[m_rng.bounded(int(std::size(marks)))];
        }
        while (bytes.size() < length) {
            if (textAlone) {
                bytes += encoded(text(1 + int(m_rng.bounded(4))));
                continue;
            }
            switch (m_rng.bounded(8)) {
            case 0:
            case 1:
                bytes += encoded(text(1 + int(m_rng.bounded(4))));
                break;
            case 2: { // a character cut short
                const QByteArray c = encoded(text(1));
                if (c.size() > 1)
                    bytes += c.first(1 + m_rng.bounded(int(c.size()) - 1));
                break;
            }
            case 3: // any byte
                bytes += char(m_rng.bounded(256));
                break;
            case 4: // bytes of the upper half
                for (int k = 0, n = 1 + int(m_rng.bounded(3)); k < n; ++k)
                    bytes += char(0x80 + m_rng.bounded(0x80));
                break;
            case 5: { // line ends, as the bytes or as the encoding writes them
                static const char *const ends[] = {"\n", "\r", "\r\n"};
                const QByteArray end(ends[m_rng.bounded(3)]);
                bytes += m_rng.bounded(2) ? end : encoded(QString::fromLatin1(end));
                break;
            }
            case 6:
                bytes += special();
                break;
            default: // a character whose bytes another character's byte splits
                bytes += encoded(text(1)) + char(m_rng.bounded(256)) + encoded(text(1));
                break;
            }
        }
        return bytes.left(60);
    }

private:
    QString text(int n)
    {
        QString out;
        for (int i = 0; i < n; ++i)
            out += m_chars[m_rng.bounded(int(m_chars.size()))];
        return out;
    }

    // text as the codec writes it; empty when it cannot hold all of it
    QByteArray encoded(const QString &text)
    {
        m_codec->reset();
        const QByteArray bytes = m_codec->encode(text) + m_codec->finishEncoding();
        return m_codec->hasEncodingError() ? QByteArray() : bytes;
    }

    QByteArray encodedWithMark()
    {
        m_codec->reset();
        m_codec->setWriteByteOrderMark(true);
        const QByteArray bytes = m_codec->encode(u"a") + m_codec->finishEncoding();
        m_codec->setWriteByteOrderMark(false);
        return bytes;
    }

    // What this kind of encoding is apt to go wrong on.
    QByteArray special()
    {
        if (m_unit > 1) {
            // a lone surrogate, a unit above U+10FFFF, or a byte that leaves
            // the input at an odd length
            const bool little = m_kind == TextCodec::Kind::Utf16LE || m_kind == TextCodec::Kind::Utf32LE
                                || ((m_kind == TextCodec::Kind::Utf16 || m_kind == TextCodec::Kind::Utf32)
                                    && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
            quint32 unit = 0xD800 + m_rng.bounded(0x800);
            switch (m_rng.bounded(4)) {
            case 0:
                return QByteArray(1, char(m_rng.bounded(256)));
            case 1:
                if (m_unit == 4)
                    unit = 0x110000 + m_rng.bounded(0x1000);
                break;
            default:
                break;
            }
            QByteArray out(m_unit, '\0');
            if (m_unit == 2)
                little ? qToLittleEndian(quint16(unit), out.data()) : qToBigEndian(quint16(unit), out.data());
            else
                little ? qToLittleEndian(unit, out.data()) : qToBigEndian(unit, out.data());
            return out;
        }
        // the bytes that switch a state, and a lead byte with nothing after it
        static const char *const switches[] = {"\x1b", "\x0e", "\x0f", "+", "-", "~", "\x1b$B", "\x1b(B", "\x1b$)C", "+AG"};
        if (m_rng.bounded(2))
            return QByteArray(switches[m_rng.bounded(int(std::size(switches)))]);
        const QByteArray c = encoded(text(1));
        return c.left(1);
    }

    QByteArray m_name;
    TextCodec::Kind m_kind;
    int m_unit;
    QRandomGenerator m_rng;
    std::unique_ptr<TextCodec> m_codec;
    QStringList m_chars;
};

} // namespace

void TestDecodePieces::textIsAFunctionOfTheBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    const QList<QByteArray> names = encodingNames();
    QVERIFY2(names.size() > 100, "the system's converter lists its encodings");
    for (const QByteArray &name : names)
        QTest::newRow(name.constData()) << name;
}

namespace {

// Why the bytes, keeping bytes or not as the codec is set, read otherwise
// than whole when cut at some place or in pieces of some size; empty when
// they never do. Kept bytes must be bytes of the input, in order, and
// where bytes are kept none may be lost to U+FFFD.
QByteArray pieceDependence(TextCodec &codec, const QByteArray &bytes)
{
    const Decoded whole = decodeCut(codec, bytes, {});
    const QByteArray about = (codec.keepsInvalidBytes() ? "keeping bytes, " : "") + bytes.toHex(' ');
    const auto differs = [&](const Decoded &d, const QByteArray &how) {
        return about + ", " + how + "\nwhole: " + shown(whole) + "\nthen:  " + shown(d);
    };
    if (codec.keepsInvalidBytes()) {
        if (whole.errors)
            return about + ": a byte not kept\n" + shown(whole);
        qsizetype at = 0;
        for (qsizetype i = 0; i < whole.text.size(); ++i) {
            const int kept = TextCodec::keptByteAt(whole.text, i);
            if (kept < 0)
                continue;
            at = bytes.indexOf(char(kept), at);
            if (at < 0)
                return about + ": a kept byte out of place\n" + shown(whole);
            ++at;
        }
    } else if (whole.kept) {
        return about + ": a byte kept\n" + shown(whole);
    }
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        const Decoded d = decodeCut(codec, bytes, {cut});
        if (d != whole)
            return differs(d, "cut at " + QByteArray::number(cut));
    }
    for (qsizetype step = 1; step < bytes.size(); ++step) {
        QList<qsizetype> cuts;
        for (qsizetype c = step; c < bytes.size(); c += step)
            cuts << c;
        const Decoded d = decodeCut(codec, bytes, cuts);
        if (d != whole)
            return differs(d, "pieces of " + QByteArray::number(step));
    }
    return QByteArray();
}

} // namespace

// Keeping bytes or not, with line ends noted: whole, cut at every place and
// in pieces of every size, the same.
void TestDecodePieces::textIsAFunctionOfTheBytes()
{
    QFETCH(QByteArray, encoding);
    std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    QVERIFY(codec);
    codec->setTrackLineEnds(true);
    Inputs inputs(encoding, quint32(qHash(encoding.toUpper())));
    QVERIFY(inputs.holdsCharacters());
    for (int k = 0; k < 4; ++k) {
        const QByteArray bytes = inputs.next(k == 0);
        for (const bool keep : {true, false}) {
            codec->setKeepInvalidBytes(keep);
            const QByteArray why = pieceDependence(*codec, bytes);
            if (!why.isEmpty())
                QFAIL(why.constData());
        }
    }
}

void TestDecodePieces::readAsWhole_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // read whole, bytes not kept
    QTest::addColumn<QList<qint64>>("lineEnds"); // the bytes that gave them
    const QString none(QChar(0xFFFD));
    // A piece that ends in a lead byte cut off by the lead byte of the
    // next character (which waits for the next piece).
    QTest::newRow("UTF-8 two-byte lead cut off by a character") << QByteArray("UTF-8") << QByteArray("a\xc2\xd7\xa7z")
                                                                 << "a" + none + "\u05E7z" << QList<qint64>{};
    QTest::newRow("UTF-8 four-byte lead and a tail byte cut off by a character")
        << QByteArray("UTF-8") << QByteArray("\xf0\xba\xd6\xc3\x8b") << none + none + none + "\u00CB" << QList<qint64>{};
    // A line-end byte that a single shift reads as a character of its set
    // gives no line end: the LF after it is known to be its byte.
    QTest::newRow("ISO-2022-JP-2 CR after a single shift") << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b.A\x1bN\r\n")
                                                           << QString("\u008D\n") << QList<qint64>{6};
    // A shift that reads the ESC of the next ESC N leaves its N a letter,
    // and the line end after it a line end.
    QTest::newRow("ISO-2022-JP-2 single shift of an ESC N")
        << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b.A\x1bN\x1bN\n\x1bN\x1bN\x1bN\r")
        << QString("\u009BN\n\u009BN\u008D") << QList<qint64>{7};
    // Where the converter has no single shift, ESC N is two characters and
    // the line end after it a line end.
    for (const char *encoding : {"ISO-2022-JP", "ISO-2022-JP-3", "ISO-2022-KR"}) {
        QTest::addRow("%s ESC N before a line end", encoding)
            << QByteArray(encoding) << QByteArray("a\x1bN\nb\x1bN\r\n") << QString("a\x1bN\nb\x1bN\r\n")
            << QList<qint64>{3, 7, 8};
    }
    // A letter the converter holds back to join a mark to it, at the end of
    // a piece, then a byte the encoding has no character for ...
    QTest::newRow("CP1258 letter held for a mark") << QByteArray("CP1258") << QByteArray("\xf6" "a\x8a")
                                                   << "\u00F6a" + none << QList<qint64>{};
    QTest::newRow("CP1255 letter held for a point") << QByteArray("CP1255") << QByteArray("\xf1.\xff")
                                                    << "\u05E1." + none << QList<qint64>{};
    // ... and the held letter at the very end.
    QTest::newRow("CP1258 letter held at the end") << QByteArray("CP1258") << QByteArray("a\x8a\xf6") << "a" + none + "\u00F6" << QList<qint64>{};
    // The letter and the mark joined to it, whatever piece each is in, and
    // as one character where a fault follows them as where none does.
    QTest::newRow("CP1258 letter and mark") << QByteArray("CP1258") << QByteArray("a\xcc" "a") << QString("\u00E0a") << QList<qint64>{};
    QTest::newRow("CP1258 letter and mark before a fault") << QByteArray("CP1258") << QByteArray("i\xec" "a\x8a")
                                                           << "\u00EDa" + none << QList<qint64>{};
    // Bytes that give up to four code units each (TSCII's converter, out of
    // room inside those of 0x8C, went on with others).
    QTest::newRow("TSCII bytes of four code units") << QByteArray("TSCII") << QByteArray("\xf2\xa9\x8c<dAA\x8c\xdb")
                                                    << QString("\u0BA4\u0BCD\u00A9\u0B95\u0BCD\u0BB7\u0BCD<dAA"
                                                               "\u0B95\u0BCD\u0BB7\u0BCD\u0BA9\u0BC1")
                                                    << QList<qint64>{};
    // ISO-2022-CN-EXT's converter takes a shift out with no set designated
    // for it and refuses the byte after it, or the end: the shift out is
    // the byte refused, and what follows reads as it would without it.
    QTest::newRow("ISO-2022-CN-EXT shift out with no set designated")
        << QByteArray("ISO-2022-CN-EXT") << QByteArray("\x0e" "A\x0e\x80\x0e\x1b$)A\x0e\x21\x68\x0f")
        << none + "A" + none + none + none + "\u00A4" << QList<qint64>{};
}

// Small inputs that once read otherwise in pieces than whole.
void TestDecodePieces::readAsWhole()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, lineEnds);
    std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    QVERIFY(codec);
    codec->setTrackLineEnds(true);
    const Decoded whole = decodeCut(*codec, bytes, {});
    QCOMPARE(whole.text, text);
    QCOMPARE(whole.lineEnds, lineEnds);
    for (const bool keep : {true, false}) {
        codec->setKeepInvalidBytes(keep);
        const QByteArray why = pieceDependence(*codec, bytes);
        if (!why.isEmpty())
            QFAIL(why.constData());
    }
}

QTEST_GUILESS_MAIN(TestDecodePieces)
#include "tst_decodepieces.moc"
