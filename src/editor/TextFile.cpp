#include "editor/TextFile.h"

#include "editor/LineBytesReader.h"
#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/LineWriter.h"
#include "editor/ProgressSink.h"
#include "editor/ReadPieces.h"
#include "editor/RunWriter.h"
#include "editor/SaveRefusal.h"

#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QFile>
#include <QSaveFile>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <utility>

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
// A U+FEFF before it is passed over: written, it may read as a byte-order
// mark (and if it does not, the read-back of the start refuses the save).
QByteArray declarationOf(const LineSnapshot &lines, const QString &lineEnd)
{
    XmlDeclaration declaration;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && declaration.feed(lineEnd))
            break;
        bool decided = false;
        lines.view(i).visit([&](auto v) {
            if (i == 0 && !v.isEmpty() && v.front() == QChar(0xFEFF))
                v = v.sliced(1);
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

// Under a name of UCS-2, UTF-16 is read (TextCodec::create), but the
// bytes of a surrogate pair are no UCS-2: its readers refuse them. A line
// that holds one keeps the bytes it was read from, which a save writes
// while the line stays as it was read; written anew, the pair is refused.
void keepLinesWithPairs(LineList &lines, const QByteArray &encoding)
{
    const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    codec->setKeepInvalidBytes(true);
    for (int i = 0; i < lines.size(); ++i) {
        const LineView text = lines.text(i);
        if (text.pairsIn(0, text.size()) == 0)
            continue;
        codec->reset();
        QByteArray bytes = codec->encode(QStringView(text.utf16(), text.size()));
        bytes += codec->finishEncoding();
        lines.keepBytes(i, bytes);
    }
}

// Reading a device: its first bytes decide the encoding (readHead), then
// decode() reads and decodes the rest, handing the pieces on as they come.
// What they find goes to the Decoding.
struct Decoding
{
    std::unique_ptr<TextCodec> codec;
    QByteArray head; // the bytes read to decide the encoding
    // The XML declaration at the start of the text.
    XmlDeclaration declaration;
    qint64 bytes = 0;
    QString error;
    QByteArray namedEncoding;
    bool unknownEncoding = false;
    bool unknownEbcdic = false;
    // Lines are matched to their bytes: the codec tracks its line ends and
    // the pieces hold them.
    bool keepLineBytes = false;
};

// Reads until the encoding is decided (a byte-order mark, or the XML
// declaration up to its end) or the device ends, and makes the codec.
// False when the device failed.
bool readHead(QIODevice &device, Decoding &d)
{
    char buffer[TextFile::READ_BUF_LEN];
    XmlDeclaration headScan;
    for (;;) {
        const qint64 n = device.read(buffer, TextFile::READ_BUF_LEN);
        if (n < 0) {
            d.error = device.errorString();
            return false;
        }
        if (n == 0) {
            // A pipe may have nothing yet; a file at its end answers 0 for good.
            if (device.isSequential() && !device.atEnd() && device.waitForReadyRead(30000))
                continue;
            break;
        }
        d.bytes += n;
        d.head.append(buffer, n);
        if (headScan.feed(QByteArrayView(buffer, n)))
            break;
    }
    d.namedEncoding = TextCodec::detect(d.head);
    if (const QString why = TextCodec::refusal(d.head); !why.isEmpty()) {
        d.error = why;
        d.unknownEbcdic = true;
        return false;
    }
    d.codec = TextCodec::create(d.namedEncoding);
    if (!d.codec) {
        d.unknownEncoding = true;
        d.codec = TextCodec::create("UTF-8");
    }
    d.codec->setKeepInvalidBytes(true);
    // The encodings of the system's converter may read two byte sequences
    // as one text: lines are matched to their bytes.
    switch (d.codec->kind()) {
    case TextCodec::Kind::SingleByte:
    case TextCodec::Kind::MultiByte:
    case TextCodec::Kind::Stateful:
        d.codec->setTrackLineEnds(true);
        d.keepLineBytes = true;
        break;
    default:
        break;
    }
    return true;
}

// Decodes the head and reads and decodes the rest of the device, handing on
// the pieces through put (which answers false when the taker gave up), in
// batches of about batchBytes.
void decode(QIODevice &device, Decoding &d, const std::function<bool(ReadPiece &&)> &put, qsizetype batchBytes)
{
    const Direct direct = directFor(d.codec->name());
    bool codecMayHold = false; // the codec may hold the start of a character
    ReadPiece batch;
    auto handOn = [&] {
        if (batch.bytes.isEmpty() && batch.text.isEmpty() && batch.lineEnds.isEmpty())
            return true;
        batch.read = d.bytes;
        return put(std::exchange(batch, ReadPiece()));
    };
    auto process = [&](const char *p, qsizetype n) {
        if (direct == Direct::Latin1 || (direct == Direct::Utf8 && !codecMayHold && TextCodec::isAscii(QByteArrayView(p, n)))) {
            d.declaration.feed(QByteArrayView(p, n));
            // what comes through the codec later is not the start of the input
            d.codec->markStarted();
            if (!batch.latin1 && !handOn())
                return false;
            batch.latin1 = true;
            batch.bytes.append(p, n);
        } else {
            if (batch.latin1 && !handOn())
                return false;
            const QString text = d.codec->decode(p, n);
            d.declaration.feed(QStringView(text));
            batch.text += text;
            if (d.keepLineBytes) {
                batch.bytes.append(p, n);
                batch.lineEnds += d.codec->takeLineEnds();
            }
            if (direct == Direct::Utf8)
                codecMayHold = n >= 4 ? endsInsideUtf8(p, n) : (codecMayHold || !TextCodec::isAscii(QByteArrayView(p, n)));
        }
        return std::max(batch.bytes.size(), batch.text.size()) < batchBytes || handOn();
    };

    if (!process(d.head.constData(), d.head.size()))
        return;
    d.head = QByteArray();
    char buffer[TextFile::READ_BUF_LEN];
    for (;;) {
        const qint64 n = device.read(buffer, TextFile::READ_BUF_LEN);
        if (n < 0) {
            d.error = device.errorString();
            return;
        }
        if (n == 0) {
            if (device.isSequential() && !device.atEnd() && device.waitForReadyRead(30000))
                continue;
            break;
        }
        d.bytes += n;
        if (!process(buffer, n))
            return;
    }
    if (batch.latin1 && !handOn())
        return;
    batch.text += d.codec->finishDecoding();
    if (d.keepLineBytes)
        batch.lineEnds += d.codec->takeLineEnds();
    handOn();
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
    Decoding d;
    qint64 reported = 0;
    std::unique_ptr<LineBytesReader> lineBytes;
    auto take = [&](ReadPiece &piece) {
        if (piece.latin1)
            splitter.feedLatin1(piece.bytes.constData(), piece.bytes.size());
        else if (lineBytes)
            lineBytes->feed(piece.bytes, piece.text, piece.lineEnds);
        else
            splitter.feed(piece.text);
        if (report && piece.read - reported > step) {
            progress->setProgressValue(piece.read);
            reported = piece.read;
        }
    };
    if (readHead(device, d)) {
        if (d.keepLineBytes) {
            lineBytes = std::make_unique<LineBytesReader>(d.codec->name(),
                                                          d.codec->kind() == TextCodec::Kind::Stateful, splitter, lines);
            // The system's converter decodes slowly: a thread of its own
            // reads and decodes while this one cuts the text into lines,
            // stores them and matches them to their bytes. The decoding
            // touches only the device and d, which this thread looks at
            // again after finish().
            // Pieces go on in batches of 32 KB: handing one on costs the
            // other thread a wake-up.
            ReadPieces pieces([&](ReadPieces &out) {
                decode(device, d, [&](ReadPiece &&piece) { return out.put(std::move(piece)); }, qsizetype(1) << 15);
            });
            ReadPiece piece;
            while (pieces.take(piece))
                take(piece);
            // Throws what the decoding threw (no memory).
            pieces.finish();
        } else {
            decode(
                device, d,
                [&](ReadPiece &&piece) {
                    take(piece);
                    return true;
                },
                1);
        }
    }
    r.bytes = d.bytes;
    r.namedEncoding = d.namedEncoding;
    r.unknownEncoding = d.unknownEncoding;
    r.unknownEbcdic = d.unknownEbcdic;
    if (!d.error.isEmpty()) {
        r.error = d.error;
        return r;
    }
    const TextCodec *codec = d.codec.get();
    splitter.finish();
    const bool bytesAfterLastLineEnd = lineBytes && lineBytes->finish();
    if (TextCodec::unitSize(codec->kind()) == 2 && arbolex::EncodingTable::isUcs2(d.declaration.encoding()))
        keepLinesWithPairs(lines, codec->name());

    r.stateful = codec->kind() == TextCodec::Kind::Stateful;
    r.decodingErrors = codec->hasDecodingError();
    r.keptBytes = codec->hasKeptBytes();
    r.format.encoding = codec->name();
    r.format.byteOrderMark = codec->hadByteOrderMark();
    r.format.lineEnd = splitter.lineEnd();
    r.format.finalLineEnd = splitter.endedWithLineEnd() && !bytesAfterLastLineEnd;
    // What the declaration names, unless the file was read in something else
    // because that is not known here (then the declaration must change
    // before the text can be saved).
    if (!r.unknownEncoding) {
        r.format.declared = d.declaration.encoding();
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
    return encodingForDeclared(declarationOf(lines, format.lineEnd), format, unknown);
}

QByteArray TextFile::encodingForDeclared(const QByteArray &declared, const TextFormat &format, bool *unknown)
{
    if (unknown)
        *unknown = false;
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

QByteArray TextFile::writtenUnder(const LineSnapshot &lines, const TextFormat &format)
{
    const QByteArray declared = declarationOf(lines, format.lineEnd);
    return nameWrittenUnder(declared, encodingForDeclared(declared, format, nullptr));
}

QByteArray TextFile::nameWrittenUnder(const QByteArray &declared, const QByteArray &encoding)
{
    if (arbolex::EncodingTable::isUcs2(declared) && TextCodec::declarationAgrees(declared, encoding))
        return declared;
    return encoding;
}

namespace {

// The start of what is written, read as a read reads a file: the encoding
// its mark, first bytes or declaration give, the mark dropped. It must
// give the text: false, with the refusal, where it does not (a U+FEFF
// typed first that reads as a byte-order mark, or a declaration it hides).
bool startReadsBack(QByteArrayView head, const LineSnapshot &lines, const TextFormat &format,
                    TextFile::WriteResult &r)
{
    const QByteArray found = TextCodec::detect(head);
    std::unique_ptr<TextCodec> reader = TextCodec::create(found);
    QString back;
    if (reader) {
        reader->setKeepInvalidBytes(true);
        back = reader->decode(head.data(), head.size());
    }
    const bool sameEncoding = TextCodec::declarationAgrees(r.encoding, found) || TextCodec::sameEncoding(found, r.encoding);
    // The text written, as far as it was read back.
    QString written;
    for (int line = 0; line < lines.size() && written.size() < back.size(); ++line) {
        written += lines.view(line).toString();
        if (line + 1 < lines.size() || format.finalLineEnd)
            written += format.lineEnd;
    }
    const qsizetype at = SaveRefusal::firstDifference(back, written);
    if (at >= back.size() && (sameEncoding || back.size() == written.size()))
        return true;
    // the line and the place in it of unit `at`
    int lineNo = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = written.indexOf(format.lineEnd); i >= 0 && i < at; i = written.indexOf(format.lineEnd, i + 1)) {
        ++lineNo;
        lineStart = i + format.lineEnd.size();
    }
    SaveRefusal(r, r.encoding).readInAnother(lines.getString(lineNo), lineNo + 1, at - lineStart, found);
    return false;
}

} // namespace

TextFile::WriteResult TextFile::encode(const LineSnapshot &lines, const TextFormat &format, QIODevice &out,
                                       ProgressSink *progress)
{
    WriteResult r;
    const QByteArray declared = declarationOf(lines, format.lineEnd);
    const QByteArray encoding = encodingForDeclared(declared, format, &r.unknownEncoding);
    r.encoding = nameWrittenUnder(declared, encoding);
    if (!TextCodec::create(r.encoding)) {
        // Written as anything else, the file would claim one encoding and hold another.
        r.unknownEncoding = true;
        r.error = QStringLiteral("The XML declaration names the encoding \"%1\", which is not known here. "
                                 "Correct the declaration and save again.")
                      .arg(arbolex::shownText(QString::fromLatin1(r.encoding)));
        return r;
    }
    // Lines in an encoding read a character at a time are written one by
    // one; in one whose bytes depend on the bytes before them, in runs.
    std::optional<LineWriter> lineWriter;
    std::optional<RunWriter> runWriter;
    if (TextCodec::kindOf(encoding) == TextCodec::Kind::Stateful)
        runWriter.emplace(encoding, format, lines, r);
    else
        lineWriter.emplace(encoding, r.encoding, format, lines, r);

    const int n = lines.size();
    const bool report = progress && n > SLOW_WRITE;
    const int step = n / 10;
    if (progress)
        progress->setProgressMaxValue(n);

    QByteArray buffer;
    buffer.reserve(1 << 16);
    buffer += runWriter ? runWriter->start() : lineWriter->start();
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
        buffer.resize(0); // keeps its room
        return true;
    };
    // The start of what is written is read back as a read would read it,
    // once it holds the declaration's end (or before it leaves).
    bool headChecked = false;
    const auto checkHead = [&]() -> bool {
        headChecked = true;
        return startReadsBack(buffer, lines, format, r);
    };
    const auto writeLine = [&](int i, bool withEnd) {
        return runWriter ? runWriter->write(i, withEnd, buffer) : lineWriter->write(i, withEnd, buffer);
    };

    int counter = 0;
    for (int i = 0; i < n; ++i) {
        if (!writeLine(i, i + 1 < n || format.finalLineEnd))
            return r;
        if (!headChecked && XmlDeclaration::holdsEnd(buffer) && !checkHead())
            return r;
        if (buffer.size() >= (1 << 16)) {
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
    if (!(runWriter ? runWriter->finish(buffer) : lineWriter->finish(buffer)))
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
