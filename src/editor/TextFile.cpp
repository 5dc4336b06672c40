#include "editor/TextFile.h"

#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/ProgressSink.h"

#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

using arbolex::TextCodec;
using arbolex::XmlDeclaration;

namespace {

// Encodings in which text can bypass the codec: UTF-8 for pure ASCII, and
// ISO-8859-1, whose bytes are the first 256 characters.
enum class Direct { None, Utf8, Latin1 };

Direct directFor(const QByteArray &encoding)
{
    switch (TextCodec::kindOf(encoding)) {
    case TextCodec::Kind::Utf8:
        return Direct::Utf8;
    case TextCodec::Kind::Latin1:
        return Direct::Latin1;
    default:
        return Direct::None;
    }
}

bool isAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i) {
        if (uchar(p[i]) & 0x80)
            return false;
    }
    return true;
}

// True when the bytes end inside a UTF-8 character whose other bytes come next.
bool endsInsideUtf8(const char *p, qsizetype n)
{
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar c = uchar(p[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return len > back;
    }
    return false;
}

// The XML declaration over the first lines of a text, joined by the line
// end they will be written with: found as a read of those bytes finds it.
QByteArray declarationOf(const LineSnapshot &lines, const QString &lineEnd)
{
    XmlDeclaration declaration;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && declaration.feed(lineEnd))
            break;
        bool decided = false;
        lines.view(i).visit([&](auto v) {
            // A line of millions of characters: only its start can hold it.
            for (qsizetype at = 0; at < v.size() && !decided; at += 4096)
                decided = declaration.feed(QStringView(v.sliced(at, std::min<qsizetype>(4096, v.size() - at)).toString()));
            if (v.isEmpty())
                decided = declaration.decided();
        });
        if (decided)
            break;
    }
    return declaration.encoding();
}

} // namespace

// Finds the bytes each line was read from while a file is read, in the
// byte encodings: a line's bytes run to the next byte that reads as a line
// end, which ends it as its CR or LF character does. A line whose text
// writes other bytes keeps them (LineList::keepBytes), where they read back
// as the line; in an encoding whose bytes depend on the bytes before them,
// every line keeps its bytes.
class TextFile::LineBytesReader
{
public:
    LineBytesReader(const QByteArray &encoding, bool every, LineList &lines)
        : m_every(every), m_encoder(TextCodec::create(encoding)), m_decoder(TextCodec::create(encoding)),
          m_lines(lines)
    {
        m_encoder->setKeepInvalidBytes(true);
        m_decoder->setKeepInvalidBytes(true);
        // The bytes that read as CR or LF on their own (0x0A and 0x0D, and
        // in some encodings others too).
        for (int b = 0; b < 256; ++b) {
            m_decoder->reset();
            const char byte = char(b);
            const QString c = m_decoder->decodeAll(QByteArray(&byte, 1));
            m_endByte[b] = b == '\n' || b == '\r' || (!every && (c == u"\n" || c == u"\r"));
        }
    }

    // The bytes read, and the text decoded so far from them.
    void feed(const char *p, qsizetype n)
    {
        if (!m_failed)
            m_raw.append(p, n);
    }
    void feedText(QStringView text)
    {
        if (m_failed)
            return;
        m_text += text;
        takeLines(false);
    }
    void finish()
    {
        if (!m_failed)
            takeLines(true);
    }
private:
    qsizetype endByteFrom(qsizetype b) const
    {
        while (b < m_raw.size() && !m_endByte[uchar(m_raw[b])])
            ++b;
        return b;
    }

    void takeLines(bool end)
    {
        const char16_t *s = reinterpret_cast<const char16_t *>(m_text.constData());
        const qsizetype n = m_text.size();
        qsizetype t = 0; // in m_text
        qsizetype b = 0; // in m_raw
        while (t < n || m_afterCR) {
            if (m_afterCR) {
                // a CR LF pair cut between two pieces
                if (t >= n)
                    break;
                m_afterCR = false;
                if (s[t] == '\n') {
                    ++t;
                    ++b;
                }
                continue;
            }
            qsizetype e = t;
            while (e < n && s[e] != '\n' && s[e] != '\r')
                ++e;
            if (e >= n)
                break;
            const qsizetype bytesEnd = endByteFrom(b);
            if (bytesEnd >= m_raw.size()) {
                // the bytes and the text disagree on the line ends: no more bytes are kept
                m_failed = true;
                m_raw.clear();
                m_text.clear();
                return;
            }
            qsizetype endLength = 1;
            const bool pair = s[e] == '\r' && e + 1 < n && s[e + 1] == '\n';
            if (pair)
                endLength = 2;
            take(QStringView(s + t, e - t), QByteArrayView(m_raw).sliced(b, bytesEnd - b),
                 QStringView(s + e, endLength), QByteArrayView(m_raw).sliced(bytesEnd, std::min(endLength, m_raw.size() - bytesEnd)));
            t = e + endLength;
            b = bytesEnd + endLength;
            m_afterCR = s[e] == '\r' && !pair && e + 1 >= n;
        }
        if (end && t < n)
            take(QStringView(s + t, n - t), QByteArrayView(m_raw).sliced(std::min(b, m_raw.size())), {}, {});
        m_text.remove(0, t);
        m_raw.remove(0, std::min(b, m_raw.size()));
    }

    void take(QStringView text, QByteArrayView bytes, QStringView endText, QByteArrayView endBytes)
    {
        const QString line = text.toString();
        bool plain = !m_every;
        if (plain) {
            m_encoder->reset();
            QByteArray written = m_encoder->encode(line);
            written += m_encoder->finishEncoding();
            plain = written == bytes && !m_encoder->hasEncodingError();
        }
        if (!plain && !m_every) {
            // Kept only where they give the line back, read as a read reads
            // them (with the line end after them), so that a line is never
            // saved as bytes that are not its own.
            m_decoder->reset();
            if (m_taken > 0)
                m_decoder->markStarted();
            plain = m_decoder->decodeAll(bytes.toByteArray() + endBytes.toByteArray()) != line + endText.toString();
        }
        // The splitter has appended this line already: it cuts the same
        // text at the same line ends.
        if (!plain)
            m_lines.keepBytes(m_taken, bytes);
        ++m_taken;
    }

    bool m_every;
    std::unique_ptr<TextCodec> m_encoder;
    std::unique_ptr<TextCodec> m_decoder;
    bool m_endByte[256];
    LineList &m_lines;
    QByteArray m_raw;
    QString m_text;
    bool m_afterCR = false;
    bool m_failed = false;
    int m_taken = 0; // lines taken
};

TextFile::ReadResult TextFile::read(const QString &path, ProgressSink *progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = file.errorString();
        return r;
    }
    return read(file, file.size(), progress);
}

TextFile::ReadResult TextFile::read(QIODevice &device, qint64 size, ProgressSink *progress)
{
    try {
        return readDevice(device, size, progress);
    } catch (const std::bad_alloc &) {
        ReadResult r;
        r.error = QStringLiteral("Not enough memory to read the file");
        r.outOfMemory = true;
        return r;
    } catch (const std::length_error &) {
        ReadResult r;
        r.error = QStringLiteral("The file holds a line too long to edit");
        r.lineTooLong = true;
        return r;
    }
}

TextFile::ReadResult TextFile::readDevice(QIODevice &device, qint64 size, ProgressSink *progress)
{
    ReadResult r;
    const bool report = progress && size > SLOW_READ;
    const qint64 step = size / 10;
    if (report)
        progress->setProgressMaxValue(size);

    LineList lines(size > 0 ? size : 0);
    LineSplitter splitter(lines);
    std::unique_ptr<TextCodec> codec;
    std::unique_ptr<LineBytesReader> readBytes;
    Direct direct = Direct::None;
    bool codecMayHold = false; // the codec may hold the start of a character
    QByteArray head;
    // The XML declaration at the start of the text.
    XmlDeclaration declaration;

    auto process = [&](const char *p, qsizetype n) {
        if (direct == Direct::Latin1 || (direct == Direct::Utf8 && !codecMayHold && isAscii(p, n))) {
            declaration.feed(QByteArrayView(p, n));
            // what comes through the codec later is not the start of the input
            codec->markStarted();
            splitter.feedLatin1(p, n);
            return;
        }
        const QString text = codec->decode(p, n);
        declaration.feed(QStringView(text));
        splitter.feed(text);
        if (readBytes) {
            readBytes->feed(p, n);
            readBytes->feedText(text);
        }
        if (direct == Direct::Utf8)
            codecMayHold = n >= 4 ? endsInsideUtf8(p, n) : (codecMayHold || !isAscii(p, n));
    };
    auto startDecoding = [&] {
        r.namedEncoding = TextCodec::detect(head);
        codec = TextCodec::create(r.namedEncoding);
        if (!codec) {
            r.unknownEncoding = true;
            codec = TextCodec::create("UTF-8");
        }
        codec->setKeepInvalidBytes(true);
        direct = directFor(codec->name());
        switch (codec->kind()) {
        case TextCodec::Kind::SingleByte:
        case TextCodec::Kind::MultiByte:
        case TextCodec::Kind::Stateful:
            r.stateful = codec->kind() == TextCodec::Kind::Stateful;
            readBytes = std::make_unique<LineBytesReader>(codec->name(), r.stateful, lines);
            break;
        default:
            break;
        }
        process(head.constData(), head.size());
        head.clear();
    };

    char buffer[READ_BUF_LEN];
    qint64 counter = 0;
    XmlDeclaration headScan;
    for (;;) {
        const qint64 n = device.read(buffer, READ_BUF_LEN);
        if (n < 0) {
            r.error = device.errorString();
            return r;
        }
        if (n == 0) {
            // A pipe may have nothing yet; a file at its end answers 0 for good.
            if (device.isSequential() && !device.atEnd() && device.waitForReadyRead(30000))
                continue;
            break;
        }
        r.bytes += n;
        if (report) {
            counter += n;
            if (counter > step) {
                progress->setProgressValue(r.bytes);
                counter = 0;
            }
        }
        if (!codec) {
            // The encoding is decided on the first bytes: a byte-order mark,
            // or the XML declaration up to its end.
            head.append(buffer, n);
            if (headScan.feed(QByteArrayView(buffer, n)))
                startDecoding();
            continue;
        }
        process(buffer, n);
    }
    if (!codec)
        startDecoding();
    const QString rest = codec->finishDecoding();
    splitter.feed(rest);
    splitter.finish();
    if (readBytes) {
        readBytes->feedText(rest);
        readBytes->finish();
    }

    r.decodingErrors = codec->hasDecodingError();
    r.keptBytes = codec->hasKeptBytes();
    r.format.encoding = codec->name();
    r.format.byteOrderMark = codec->hadByteOrderMark();
    r.format.lineEnd = splitter.lineEnd();
    r.format.finalLineEnd = splitter.endedWithLineEnd();
    // What the declaration names, unless the file was read in something else
    // because that is not known here (then the declaration must change
    // before the text can be saved).
    if (!r.unknownEncoding) {
        r.format.declared = declaration.encoding();
        if (!r.format.declared.isEmpty() && !TextCodec::declarationAgrees(r.format.declared, r.format.encoding)) {
            r.bomDisagrees = r.format.byteOrderMark;
            r.bytesDisagree = !r.format.byteOrderMark;
        }
    }
    if (lines.isEmpty())
        lines.append(QStringView());
    r.lines = std::move(lines);
    r.ok = true;
    if (report)
        progress->setProgressValue(r.bytes);
    return r;
}

QByteArray TextFile::encodingForWrite(const LineSnapshot &lines, const TextFormat &format, bool *unknown)
{
    if (unknown)
        *unknown = false;
    const QByteArray declared = declarationOf(lines, format.lineEnd);
    // The declaration the text was read with: the text goes back as it came,
    // also where its byte-order mark or its bytes disagreed with it.
    if (declared == format.declared)
        return format.encoding;
    if (declared.isEmpty()) {
        // Without a declaration a byte-order mark decides, else it is UTF-8.
        if (format.byteOrderMark && TextCodec::unitSize(format.encoding) > 1)
            return format.encoding;
        return "UTF-8";
    }
    // A new declaration that still tells the truth about the encoding read
    // ("UTF-16" over UTF-16LE) keeps it and its byte order.
    if (TextCodec::declarationAgrees(declared, format.encoding))
        return format.encoding;
    if (TextCodec::kindOf(declared) == TextCodec::Kind::Unknown && unknown)
        *unknown = true;
    return declared;
}

namespace {

// A code unit that keeps a byte the file held: U+DC00-U+DCFF with no high
// surrogate before it (bytes below 0x80 only in text read as UTF-16 or UTF-32).
bool keepsByte(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c >= 0xDC00 && c <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
}

bool holdsKeptUnit(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    unsigned any = 0; // a loop the compiler turns into vector code
    for (qsizetype k = 0; k < n; ++k)
        any |= (s[k] & 0xFF00) == 0xDC00;
    if (!any)
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (keepsByte(text, k))
            return true;
    return false;
}

// The first code unit where two texts differ (the shorter one's size when
// one starts the other).
qsizetype firstDifference(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

// Writing a text line by line. For each line the writer answers one
// question: keep the bytes the line was read from, encode its text, or
// encode it and read the bytes back; a line whose bytes would not give back
// its text refuses the save.
class TextFile::LineWriter
{
public:
    LineWriter(const QByteArray &encoding, const TextFormat &format, WriteResult &result)
        : m_r(result), m_kind(TextCodec::kindOf(encoding)), m_direct(directFor(encoding)),
          m_lineEnd(format.lineEnd), m_lineEndBytes(format.lineEnd.toLatin1())
    {
        m_codec = TextCodec::create(encoding);
        m_codec->setKeepInvalidBytes(true);
        using Kind = TextCodec::Kind;
        const bool unicode = m_kind == Kind::Utf8 || TextCodec::unitSize(m_kind) > 1;
        const bool wide32 = TextCodec::unitSize(m_kind) == 4;
        // A byte-order mark stays where there was one; plain UTF-16 needs
        // one. UTF-32 is found by its first bytes: a mark is written only
        // where the file read in UTF-32 had one.
        bool mark = unicode && (format.byteOrderMark || m_kind == Kind::Utf16);
        if (wide32)
            mark = format.byteOrderMark && TextCodec::unitSize(format.encoding) == 4;
        m_codec->setWriteByteOrderMark(mark);
        m_stateful = m_kind == Kind::Stateful;
        // Lines read from bytes their text would not write keep them, in the
        // encoding they were read in.
        m_useKept = TextCodec::sameEncoding(encoding, format.encoding);
        // The encodings iconv converts may give a character bytes that read
        // back as another; Qt's encodings (and ours) give every character
        // its own bytes.
        m_mayReadOther = m_kind == Kind::SingleByte || m_kind == Kind::MultiByte;
        m_reader = TextCodec::create(encoding);
    }

    QByteArray start() { return m_codec->encode(QStringView()); } // the byte-order mark, if any

    // Appends line i (1-based lineNo) and its line end to out; false when
    // the save is refused. kept: the bytes the line kept from the file, if any.
    bool write(const LineView &text, const QByteArrayView *kept, int lineNo, bool withEnd, QByteArray &out)
    {
        if (m_direct != Direct::None && text.isLatin1()
            && (m_direct == Direct::Latin1 || isAscii(text.latin1(), text.size()))) {
            out.append(text.latin1(), text.size());
            if (withEnd)
                out.append(m_lineEndBytes);
            return true;
        }
        QString owned;
        if (text.isLatin1())
            owned = text.toString();
        const QStringView line = text.isLatin1() ? QStringView(owned) : QStringView(text.utf16(), text.size());
        if (!withEnd)
            m_lastText = line.toString();
        if (kept && m_useKept) {
            if (m_stateful)
                endRun(out);
            out += *kept;
            if (withEnd)
                out += m_lineEndBytes; // the encodings that keep line bytes read it as ASCII
            if (m_stateful) {
                m_whole += line;
                if (withEnd)
                    m_whole += m_lineEnd;
            }
            return true;
        }
        if (m_stateful) {
            // Written together with the edited lines next to it, then read
            // back with the whole text.
            if (m_run.isEmpty())
                m_runLine = lineNo;
            m_run += line;
            m_whole += line;
            if (withEnd) {
                m_run += m_lineEnd;
                m_whole += m_lineEnd;
            }
            return true;
        }
        const qsizetype lineStart = out.size();
        out += m_codec->encode(line);
        if (withEnd)
            out += m_codec->encode(m_lineEnd);
        if (m_codec->hasEncodingError()) {
            unrepresentable(line.toString(), lineNo);
            return false;
        }
        if (m_mayReadOther || holdsKeptUnit(line)) {
            const QString back = read(QByteArrayView(out).sliced(lineStart));
            QString expected = line.toString();
            if (withEnd)
                expected += m_lineEnd;
            if (back != expected) {
                readsBackOther(line.toString(), lineNo, firstDifference(back, expected));
                return false;
            }
        }
        return true;
    }

    // Ends the text: false when the save is refused.
    bool finish(QByteArray &out)
    {
        if (m_stateful) {
            endRun(out);
            if (m_r.badLine)
                return false;
        }
        out += m_codec->finishEncoding();
        if (m_codec->hasEncodingError()) {
            // a lone high surrogate at the very end
            unrepresentable(m_lastText, std::max(1, m_lastLine));
            return false;
        }
        if (m_stateful) {
            // Read back as a whole, as a read does.
            m_reader->reset();
            m_reader->setKeepInvalidBytes(true);
            const QString back = m_reader->decodeAll(out);
            if (back != m_whole) {
                const qsizetype at = firstDifference(back, m_whole);
                placeInWhole(at);
                return false;
            }
        }
        return true;
    }

    void setLastLine(int line) { m_lastLine = line; }

    // Whole texts keep everything until the end: the read back needs it.
    bool holdsWholeText() const { return m_stateful; }

private:
    QString read(QByteArrayView bytes)
    {
        m_reader->reset();
        m_reader->setKeepInvalidBytes(true);
        m_reader->markStarted();
        QString back = m_reader->decode(bytes.data(), bytes.size());
        back += m_reader->finishDecoding();
        return back;
    }

    void endRun(QByteArray &out)
    {
        if (m_run.isEmpty())
            return;
        std::unique_ptr<TextCodec> runCodec = TextCodec::create(m_codec->name());
        runCodec->setKeepInvalidBytes(true);
        out += runCodec->encode(m_run);
        out += runCodec->finishEncoding();
        if (runCodec->hasEncodingError()) {
            // the first line of the run that cannot be written
            const QStringList runLines = splitRun();
            for (int k = 0; k < runLines.size(); ++k) {
                std::unique_ptr<TextCodec> probe = TextCodec::create(m_codec->name());
                probe->setKeepInvalidBytes(true);
                probe->encode(runLines[k]);
                probe->finishEncoding();
                if (probe->hasEncodingError()) {
                    unrepresentable(runLines[k], m_runLine + k);
                    break;
                }
            }
            if (!m_r.badLine)
                unrepresentable(runLines.value(0), m_runLine);
        }
        m_run.clear();
    }

    QStringList splitRun() const
    {
        QStringList parts = m_run.split(m_lineEnd);
        return parts;
    }

    void placeInWhole(qsizetype at)
    {
        // the line and the place in it of unit `at` of the whole text
        int line = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = m_whole.indexOf(m_lineEnd); i >= 0 && i < at; i = m_whole.indexOf(m_lineEnd, i + 1)) {
            ++line;
            lineStart = i + m_lineEnd.size();
        }
        qsizetype lineEnd = m_whole.indexOf(m_lineEnd, lineStart);
        if (lineEnd < 0)
            lineEnd = m_whole.size();
        readsBackOther(m_whole.mid(lineStart, lineEnd - lineStart), line, at - lineStart);
    }

    // The line's character at unit `at` (or, past its end, its last byte
    // kept or its last character) is where the save is refused.
    void refuseAt(const QString &line, int lineNo, qsizetype at)
    {
        if (at >= line.size()) {
            at = line.size() - 1;
            for (qsizetype k = line.size() - 1; k >= 0; --k)
                if (keepsByte(line, k)) {
                    at = k;
                    break;
                }
        }
        at = std::max<qsizetype>(at, 0);
        const LineView view(reinterpret_cast<const char16_t *>(line.utf16()), line.size());
        at = view.characterStart(at);
        m_r.badLine = lineNo;
        m_r.badColumn = int(view.charactersBefore(at)) + 1;
        if (at < line.size()) {
            if (keepsByte(line, at))
                m_r.badByte = line[at].unicode() - 0xDC00;
            else if (at + 1 < line.size() && line[at].isHighSurrogate() && line[at + 1].isLowSurrogate())
                m_r.badCharacter = QChar::surrogateToUcs4(line[at], line[at + 1]);
            else
                m_r.badCharacter = line[at].unicode();
        }
    }

    void readsBackOther(const QString &line, int lineNo, qsizetype at)
    {
        refuseAt(line, lineNo, at);
        m_r.readsBackOther = true;
        m_r.error = QStringLiteral("Line %1, column %2 would read back as other text in %3")
                        .arg(m_r.badLine)
                        .arg(m_r.badColumn)
                        .arg(QString::fromLatin1(m_codec->name()));
    }

    void unrepresentable(const QString &line, int lineNo)
    {
        // the first character the encoding has no bytes for
        qsizetype at = 0;
        for (; at < line.size(); ++at) {
            const qsizetype len = line[at].isHighSurrogate() && at + 1 < line.size() ? 2 : 1;
            std::unique_ptr<TextCodec> probe = TextCodec::create(m_codec->name());
            probe->setKeepInvalidBytes(true);
            probe->encode(QStringView(line).sliced(at, len));
            probe->finishEncoding();
            if (probe->hasEncodingError())
                break;
            if (at + len == line.size())
                break; // none alone: the last one, with what stands before it
            at += len - 1;
        }
        refuseAt(line, lineNo, at);
        m_r.error = QStringLiteral("Line %1, column %2 holds a character that %3 cannot represent")
                        .arg(m_r.badLine)
                        .arg(m_r.badColumn)
                        .arg(QString::fromLatin1(m_codec->name()));
    }

    WriteResult &m_r;
    TextCodec::Kind m_kind;
    Direct m_direct;
    QString m_lineEnd;
    QByteArray m_lineEndBytes;
    std::unique_ptr<TextCodec> m_codec;
    std::unique_ptr<TextCodec> m_reader;
    bool m_useKept = false;
    bool m_stateful = false;
    bool m_mayReadOther = false;
    QString m_run;     // edited lines waiting to be written together
    int m_runLine = 0; // the first of them
    QString m_whole;   // the whole text, in an encoding read back as a whole
    int m_lastLine = 0;
    QString m_lastText; // the last line, when no line end follows it
};

TextFile::WriteResult TextFile::encode(const LineSnapshot &lines, const TextFormat &format, QIODevice &out,
                                       ProgressSink *progress)
{
    WriteResult r;
    r.encoding = encodingForWrite(lines, format, &r.unknownEncoding);
    if (!TextCodec::create(r.encoding)) {
        // Written as anything else, the file would claim one encoding and hold another.
        r.unknownEncoding = true;
        r.error = QStringLiteral("The XML declaration names the encoding \"%1\", which is not known here. "
                                 "Correct the declaration and save again.")
                      .arg(QString::fromLatin1(r.encoding));
        return r;
    }
    LineWriter writer(r.encoding, format, r);

    const int n = lines.size();
    const bool report = progress && n > SLOW_WRITE;
    const int step = n / 10;
    if (progress)
        progress->setProgressMaxValue(n);

    QByteArray buffer;
    buffer.reserve(1 << 16);
    buffer += writer.start();
    auto flush = [&]() -> bool {
        // A write may take only part of the bytes (a full disk, a size
        // limit); writing the rest then fails with the reason.
        for (qsizetype at = 0; at < buffer.size();) {
            const qint64 n = out.write(buffer.constData() + at, buffer.size() - at);
            if (n <= 0) {
                r.error = out.errorString();
                return false;
            }
            at += n;
            r.bytes += n;
        }
        buffer.clear();
        return true;
    };
    // The head of what is written must be read in the encoding written:
    // looked at once it holds the declaration's end.
    bool headChecked = false;
    const auto checkHead = [&]() -> bool {
        headChecked = true;
        const QByteArray found = TextCodec::detect(buffer);
        if (TextCodec::declarationAgrees(r.encoding, found) || TextCodec::sameEncoding(found, r.encoding))
            return true;
        // Read as it would be, the text differs: the first character that does.
        std::unique_ptr<TextCodec> reader = TextCodec::create(found);
        QString back;
        if (reader) {
            reader->setKeepInvalidBytes(true);
            back = reader->decodeAll(buffer);
        }
        QString written;
        int line = 0;
        for (; line < n; ++line) {
            written += lines.view(line).toString();
            if (written.size() >= back.size())
                break;
            written += format.lineEnd;
        }
        const qsizetype at = firstDifference(back, written);
        if (at >= std::min(back.size(), written.size()) && back.size() == written.size())
            return true;
        // the line and column of unit `at`
        int lineNo = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = written.indexOf(format.lineEnd); i >= 0 && i < at; i = written.indexOf(format.lineEnd, i + 1)) {
            ++lineNo;
            lineStart = i + format.lineEnd.size();
        }
        r.badLine = lineNo;
        r.badColumn = int(at - lineStart) + 1;
        const QString text = lines.view(lineNo - 1).toString();
        if (at - lineStart < text.size())
            r.badCharacter = text.at(at - lineStart).unicode();
        r.readsBackOther = true;
        r.error = QStringLiteral("Written in %1, the text would be read as %2")
                      .arg(QString::fromLatin1(r.encoding), QString::fromLatin1(found));
        return false;
    };

    int counter = 0;
    for (int i = 0; i < n; ++i) {
        const bool withEnd = i + 1 < n || format.finalLineEnd;
        writer.setLastLine(i + 1);
        const QByteArrayView kept = lines.keptBytes(i);
        if (!writer.write(lines.view(i), lines.hasKeptBytes(i) ? &kept : nullptr, i + 1, withEnd, buffer))
            return r;
        if (!headChecked && !writer.holdsWholeText() && XmlDeclaration::holdsEnd(buffer) && !checkHead())
            return r;
        if (buffer.size() >= (1 << 16) && !writer.holdsWholeText()) {
            if (!headChecked && !checkHead())
                return r;
            if (!flush())
                return r;
        }
        if (report && ++counter > step) {
            progress->setProgressValue(i + 1);
            counter = 0;
        }
    }
    if (!writer.finish(buffer))
        return r;
    if (!headChecked && !checkHead())
        return r;
    if (!flush())
        return r;
    if (report)
        progress->setProgressValue(n);
    r.ok = true;
    return r;
}

TextFile::WriteResult TextFile::write(const QString &path, const LineSnapshot &lines, const TextFormat &format,
                                      ProgressSink *progress)
{
    QSaveFile file(path);
    // Unbuffered: every write reaches the file at once, so that a failure
    // comes back from the write that met it, with its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        WriteResult r;
        r.error = file.errorString();
        return r;
    }
    WriteResult r;
    try {
        r = encode(lines, format, file, progress);
    } catch (const std::bad_alloc &) {
        r = WriteResult();
        r.error = QStringLiteral("Not enough memory to write the file");
        r.outOfMemory = true;
    }
    // The last bytes may still sit in the write buffer, and commit() would
    // replace the old file even when writing them out fails.
    if (r.ok && (!file.flush() || file.error() != QFileDevice::NoError)) {
        r.ok = false;
        r.error = file.errorString();
    }
    if (!r.ok) {
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) {
        r.ok = false;
        r.error = file.errorString();
    }
    return r;
}
