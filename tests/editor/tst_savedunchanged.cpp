#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "editor/ModelLines.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "support/EncodingNames.h"
#include "support/FileBytes.h"

#include "arbolex/util/TextCodec.h"

using arbolex::TextCodec;

// Over generated files in every encoding the table of names knows: a file
// read and saved unchanged is written byte for byte as it was (its line
// ends are "\n" already), in every encoding, never refused; then a line put
// in is saved, never refused either (also where bytes depend on the bytes
// before them), and the file reads back as the text, the lines around it
// written as the file's own bytes in an 8-bit encoding without a state. A
// line edited may be refused in any encoding, but only for a character of
// its own.
class TestSavedUnchanged : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyEncodingSavesWhatItRead_data();
    void everyEncodingSavesWhatItRead();

private:
    QTemporaryDir m_dir;
};

namespace {

class Generator
{
public:
    Generator(const QByteArray &name, quint32 seed) : m_name(name), m_kind(TextCodec::kindOf(name)), m_rng(seed)
    {
        // Bytes that read as a line end are line ends, written as the text's
        // line end: the files hold none but "\n".
        m_codec = TextCodec::create(name);
        for (int b = 0; b < 256; ++b) {
            m_codec->reset();
            const char byte = char(b);
            const QString c = m_codec->decodeAll(QByteArray(&byte, 1));
            m_lineEnd[b] = b == '\n' || b == '\r' || c.contains(u'\n') || c.contains(u'\r');
        }
    }

    QByteArray file(int round)
    {
        const int unit = TextCodec::unitSize(m_kind);
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QString::fromLatin1(m_name));
        if (unit > 1)
            return wide(text, round);
        // The declaration in ASCII, as a file holds it (an encoder may write
        // it otherwise: UTF-7 puts '<' in base64).
        QByteArray bytes = text.toLatin1();
        const int lines = 1 + int(m_rng.bounded(5));
        for (int l = 0; l < lines; ++l) {
            const int pieces = round == 3 && l == 0 ? 900 : int(m_rng.bounded(8));
            for (int p = 0; p < pieces; ++p) {
                if (m_rng.bounded(2)) {
                    bytes += randomBytes(1 + int(m_rng.bounded(6)));
                } else {
                    // characters the encoding holds, written as it writes
                    // them from its first state
                    m_codec->reset();
                    const QString chars = randomText(1 + int(m_rng.bounded(6)));
                    const QByteArray encoded = m_codec->encode(chars) + m_codec->finishEncoding();
                    if (!m_codec->hasEncodingError()
                        && std::none_of(encoded.begin(), encoded.end(), [&](char b) { return m_lineEnd[uchar(b)]; }))
                        bytes += encoded;
                }
            }
            if (l + 1 < lines || m_rng.bounded(2))
                bytes += '\n';
        }
        return bytes;
    }

private:
    QByteArray wide(const QString &declaration, int round)
    {
        std::unique_ptr<TextCodec> codec = TextCodec::create(m_name);
        // A file under a name of UCS-2 may hold the pairs UTF-16 writes.
        codec->setUcs2(false);
        const bool plain = m_kind == TextCodec::Kind::Utf16 || m_kind == TextCodec::Kind::Utf32;
        codec->setWriteByteOrderMark(m_kind == TextCodec::Kind::Utf16 || (plain && m_rng.bounded(2)));
        QByteArray bytes = codec->encode(declaration);
        const int lines = 1 + int(m_rng.bounded(5));
        for (int l = 0; l < lines; ++l) {
            const int pieces = round == 3 && l == 0 ? 900 : int(m_rng.bounded(8));
            for (int p = 0; p < pieces; ++p) {
                const QString chars = randomText(1 + int(m_rng.bounded(4)));
                const QByteArray encoded = codec->encode(chars);
                if (!encoded.contains('\n') && !encoded.contains('\r'))
                    bytes += encoded;
                if (m_rng.bounded(3) == 0)
                    bytes += randomBytes(1 + int(m_rng.bounded(2)) * (m_rng.bounded(2) ? 1 : 2));
            }
            if (l + 1 < lines || m_rng.bounded(2))
                bytes += codec->encode(u"\n");
        }
        return bytes + codec->finishEncoding();
    }

    // Any bytes but the line ends.
    QByteArray randomBytes(int n)
    {
        QByteArray out;
        while (out.size() < n) {
            const char b = char(m_rng.bounded(3) ? 0x80 + m_rng.bounded(0x80) : 0x20 + m_rng.bounded(0x60));
            if (m_lineEnd[uchar(b)])
                continue;
            out += b;
            // now and then a control that switches a state
            if (m_kind == TextCodec::Kind::Stateful && m_rng.bounded(8) == 0)
                out += "\x1b\x0e\x0f+~"[m_rng.bounded(5)];
        }
        return out;
    }

    QString randomText(int n)
    {
        static const char32_t blocks[][2] = {
            {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x17F},   {0x370, 0x3FF},   {0x400, 0x4FF},
            {0x5D0, 0x5EA},   {0x5B0, 0x5C7},   {0x600, 0x6FF},   {0xE01, 0xE5B},   {0x1EA0, 0x1EF9},
            {0x2010, 0x206F}, {0x3000, 0x30FF}, {0x3130, 0x318F}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
            {0xFF01, 0xFFEF}, {0x300, 0x36F},   {0x1F600, 0x1F64F}, {0x20000, 0x2A6DF}};
        QString out;
        for (int i = 0; i < n; ++i) {
            const auto &b = blocks[m_rng.bounded(int(std::size(blocks)))];
            const char32_t c = b[0] + char32_t(m_rng.bounded(quint32(b[1] - b[0] + 1)));
            out += QString::fromUcs4(&c, 1);
        }
        return out;
    }

    QByteArray m_name;
    TextCodec::Kind m_kind;
    QRandomGenerator m_rng;
    bool m_lineEnd[256];
    std::unique_ptr<TextCodec> m_codec; // reset before each use
};

} // namespace

void TestSavedUnchanged::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestSavedUnchanged::everyEncodingSavesWhatItRead_data()
{
    QTest::addColumn<QByteArray>("encoding");
    const QList<QByteArray> names = encodingNames();
    QVERIFY2(names.size() > 100, "the system's converter lists its encodings");
    for (const QByteArray &name : names)
        QTest::newRow(name.constData()) << name;
}

void TestSavedUnchanged::everyEncodingSavesWhatItRead()
{
    QFETCH(QByteArray, encoding);
    const bool stateful = TextCodec::kindOf(encoding) == TextCodec::Kind::Stateful;
    Generator generate(encoding, qHash(encoding));
    const QString path = m_dir.filePath(QStringLiteral("generated.xml"));
    for (int round = 0; round < 4; ++round) {
        const QByteArray bytes = generate.file(round);
        const QByteArray shown = "round " + QByteArray::number(round) + ": " + bytes.left(600).toHex(' ');
        QVERIFY(writeAll(path, bytes));
        TextModel m;
        const TextFile::ReadResult r = m.read(path);
        QVERIFY2(r.ok, shown.constData());
        QVERIFY2(!r.unknownEncoding, shown.constData());
        TextFile::WriteResult w = m.write(path);
        QVERIFY2(w.ok, (shown + "\n" + w.error.toUtf8()).constData());
        // UTF-32 under a declaration that leaves the byte order open gets a mark.
        QByteArray expected = bytes;
        if (TextCodec::kindOf(encoding) == TextCodec::Kind::Utf32 && !r.format.byteOrderMark)
            expected.prepend(r.format.encoding == "UTF-32LE" ? QByteArray("\xff\xfe\0\0", 4) : QByteArray("\0\0\xfe\xff", 4));
        QVERIFY2(readAll(path) == expected, (shown + "\nsaved: " + readAll(path).left(600).toHex(' ')).constData());

        // A line put in between: the lines around it keep their bytes.
        m.insertString(0, m.getLine(0).size(), QStringLiteral("\n<!--x-->"));
        QStringList edited = linesOf(m);
        w = m.write(path);
        // ASCII can be written in every encoding, in the state the bytes
        // before it leave: never refused, stateful or not.
        QVERIFY2(w.ok, (shown + "\n" + w.error.toUtf8()).constData());
        TextModel back;
        QVERIFY(back.read(path).ok);
        QVERIFY2(linesOf(back) == edited, (shown + "\nsaved: " + readAll(path).left(600).toHex(' ')).constData());
        if (!stateful && TextCodec::unitSize(encoding) == 1) {
            // the bytes around the new line are the file's own
            const qsizetype declarationEnd = bytes.indexOf('\n');
            QVERIFY2(readAll(path) == bytes.first(declarationEnd) + "\n<!--x-->" + bytes.sliced(declarationEnd),
                     (shown + "\nsaved: " + readAll(path).left(600).toHex(' ')).constData());
        }

        // A generated line edited: written from its text, which reads back
        // as it is, or refused where a character of it would not.
        if (back.getLineCount() < 3)
            continue;
        back.insertString(2, 0, QStringLiteral("<!--y-->"));
        edited = linesOf(back);
        w = back.write(path);
        if (!w.ok) {
            QVERIFY2(w.badLine == 3, (shown + "\n" + w.error.toUtf8()).constData());
            QVERIFY(!w.error.isEmpty());
            continue;
        }
        TextModel again;
        QVERIFY(again.read(path).ok);
        QVERIFY2(linesOf(again) == edited, (shown + "\nsaved: " + readAll(path).left(600).toHex(' ')).constData());
    }
}

QTEST_GUILESS_MAIN(TestSavedUnchanged)
#include "tst_savedunchanged.moc"
