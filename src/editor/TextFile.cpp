#include "editor/TextFile.h"

#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/ProgressSink.h"

#include "arbolex/util/TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

using arbolex::TextCodec;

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

bool holdsKeptByte(QStringView text)
{
    for (qsizetype k = 0; k < text.size(); ++k)
        if (TextCodec::keptByteAt(text, k) >= 0)
            return true;
    return false;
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
// end they will be written with: found up to its end as a read of those
// bytes finds it (TextCodec::detect).
QByteArray declarationOf(const LineSnapshot &lines, const QString &lineEnd)
{
    QString head;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            head += lineEnd;
        const LineView line = lines.view(i);
        // Enough to tell a declaration first, then up to the first '>',
        // which ends it.
        const qsizetype look = head.size() < 6 ? std::min<qsizetype>(line.size(), 6 - head.size()) : 0;
        line.visit([&](auto v) { head += v.first(look); });
        if (head.size() >= 6 && !TextCodec::startsWithDeclaration(head))
            return {};
        qsizetype end = look;
        while (end < line.size() && line.at(end) != u'>')
            ++end;
        const bool closed = end < line.size();
        line.visit([&](auto v) { head += v.sliced(look, (closed ? end + 1 : end) - look); });
        if (closed)
            break;
    }
    return TextCodec::declaredEncoding(head);
}

} // namespace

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
    Direct direct = Direct::None;
    bool codecMayHold = false; // the codec may hold the start of a character
    QByteArray head;
    // The first characters of the text, up to the end of its XML declaration.
    QString start;
    bool startDone = false;
    auto addStart = [&](auto piece) {
        if (startDone)
            return;
        const qsizetype from = start.size();
        start += piece;
        startDone = start.size() >= 6
                    && (!TextCodec::startsWithDeclaration(start) || start.indexOf(u'>', std::max<qsizetype>(from, 6)) >= 0);
    };

    auto process = [&](const char *p, qsizetype n) {
        if (direct == Direct::Latin1 || (direct == Direct::Utf8 && !codecMayHold && isAscii(p, n))) {
            addStart(QLatin1StringView(p, n));
            splitter.feedLatin1(p, n);
            return;
        }
        const QString text = codec->decode(p, n);
        addStart(QStringView(text));
        splitter.feed(text);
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
        process(head.constData(), head.size());
        head.clear();
    };

    char buffer[READ_BUF_LEN];
    qint64 counter = 0;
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
            const qsizetype from = head.size();
            head.append(buffer, n);
            if (TextCodec::holdsDeclarationEnd(head, from))
                startDecoding();
            continue;
        }
        process(buffer, n);
    }
    if (!codec)
        startDecoding();
    splitter.feed(codec->finishDecoding());
    splitter.finish();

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
        r.format.declared = TextCodec::declaredEncoding(start);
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

TextFile::WriteResult TextFile::encode(const LineSnapshot &lines, const TextFormat &format, QIODevice &out,
                                       ProgressSink *progress)
{
    WriteResult r;
    r.encoding = encodingForWrite(lines, format, &r.unknownEncoding);
    std::unique_ptr<TextCodec> codec = TextCodec::create(r.encoding);
    if (!codec) {
        // Written as anything else, the file would claim one encoding and hold another.
        r.unknownEncoding = true;
        r.error = QStringLiteral("The XML declaration names the encoding \"%1\", which is not known here. "
                                 "Correct the declaration and save again.")
                      .arg(QString::fromLatin1(r.encoding));
        return r;
    }
    codec->setKeepInvalidBytes(true);
    using Kind = TextCodec::Kind;
    const Kind kind = TextCodec::kindOf(r.encoding);
    const bool unicode = kind == Kind::Utf8 || TextCodec::unitSize(kind) > 1;
    // A byte-order mark stays where there was one; plain UTF-16 and UTF-32 need one.
    codec->setWriteByteOrderMark(unicode && (format.byteOrderMark || kind == Kind::Utf16 || kind == Kind::Utf32));
    const Direct direct = directFor(r.encoding);
    // Bytes kept from the file (U+DC80-U+DCFF) go back as the bytes they
    // are. In the encoding they were read in they stand as they stood, and
    // in UTF-8 or an encoding of single bytes each stays a byte of its own.
    // Elsewhere they have no place: in an encoding of several bytes a
    // character (EUC-KR, Shift_JIS, ...) a kept byte would join the bytes
    // next to it into another character when read back, and in UTF-16 or
    // UTF-32 it would be half of one.
    const bool keptBytesHaveNoPlace = (kind == Kind::MultiByte || TextCodec::unitSize(kind) > 1)
                                      && !TextCodec::sameEncoding(r.encoding, format.encoding);
    const bool wideSource = TextCodec::unitSize(format.encoding) > 1;
    // In the encoding they were read in, kept bytes stand where they stood;
    // but an edit next to one can put a byte beside it that it joins with
    // into a character when read back. Such a line is read back before it is
    // written.
    const bool keptBytesMayJoin = kind == Kind::MultiByte && !keptBytesHaveNoPlace;
    std::unique_ptr<TextCodec> reader;

    const int n = lines.size();
    const bool report = progress && n > SLOW_WRITE;
    const int step = n / 10;
    if (progress)
        progress->setProgressMaxValue(n);

    const QByteArray lineEndBytes = format.lineEnd.toLatin1();
    QByteArray buffer;
    buffer.reserve(1 << 16);
    buffer += codec->encode(QStringView()); // the byte-order mark, if any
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
    auto refuseKeptByte = [&](int line) {
        r.keptByteLine = line;
        r.error = QStringLiteral("Line %1 holds bytes kept from the file, which %2 cannot hold")
                      .arg(line)
                      .arg(QString::fromLatin1(r.encoding));
    };
    auto failOnEncoding = [&](int line) {
        r.badLine = line;
        r.error = QStringLiteral("Line %1 holds a character that %2 cannot represent")
                      .arg(line)
                      .arg(QString::fromLatin1(r.encoding));
    };

    int counter = 0;
    for (int i = 0; i < n; ++i) {
        const LineView text = lines.view(i);
        const bool withEnd = i + 1 < n || format.finalLineEnd;
        bool done = false;
        if (direct != Direct::None && text.isLatin1()) {
            if (direct == Direct::Latin1 || isAscii(text.latin1(), text.size())) {
                buffer.append(text.latin1(), text.size());
                if (withEnd)
                    buffer.append(lineEndBytes);
                done = true;
            }
        }
        if (!done && keptBytesHaveNoPlace && !text.isLatin1()) {
            const QStringView units(text.utf16(), text.size());
            for (qsizetype k = 0; k < units.size(); ++k) {
                // Text read in UTF-16 or UTF-32 keeps bytes below 0x80 too.
                const char16_t c = units[k].unicode();
                const bool kept = TextCodec::keptByteAt(units, k) >= 0
                                  || (wideSource && c >= 0xDC00 && c < 0xDC80
                                      && (k == 0 || !QChar::isHighSurrogate(units[k - 1].unicode())));
                if (kept) {
                    refuseKeptByte(i + 1);
                    return r;
                }
            }
        }
        if (!done) {
            const qsizetype lineStart = buffer.size();
            if (text.isLatin1())
                buffer += codec->encode(text.toString());
            else
                buffer += codec->encode(QStringView(text.utf16(), text.size()));
            if (keptBytesMayJoin && !text.isLatin1() && !codec->hasEncodingError()
                && holdsKeptByte(QStringView(text.utf16(), text.size()))) {
                if (!reader)
                    reader = TextCodec::create(r.encoding);
                reader->reset();
                reader->setKeepInvalidBytes(true);
                const QString back = reader->decodeAll(buffer.mid(lineStart));
                if (back != QStringView(text.utf16(), text.size())) {
                    refuseKeptByte(i + 1);
                    return r;
                }
            }
            if (withEnd)
                buffer += codec->encode(format.lineEnd);
            if (codec->hasEncodingError()) {
                failOnEncoding(i + 1);
                return r;
            }
        }
        if (buffer.size() >= (1 << 16) && !flush())
            return r;
        if (report && ++counter > step) {
            progress->setProgressValue(i + 1);
            counter = 0;
        }
    }
    buffer += codec->finishEncoding();
    if (codec->hasEncodingError()) {
        failOnEncoding(n);
        return r;
    }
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
