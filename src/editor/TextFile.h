#pragma once

#include "editor/LineList.h"
#include "editor/TextFormat.h"

#include <QByteArray>
#include <QString>

class LineSnapshot;
class ProgressSink;
class QIODevice;

// Reading a document's text from a file into new line records, and writing
// a snapshot of the lines back, in the document's own encoding (byte-order
// mark or XML declaration, else UTF-8) with its own line ends, so that an
// unchanged text is saved byte for byte as it was read. Neither touches the
// editor: both may run on a load or save thread.
class TextFile
{
public:
    // Files longer than this many bytes report reading progress.
    static constexpr int SLOW_READ = 2000;
    // Texts of more than this many lines report writing progress.
    static constexpr int SLOW_WRITE = 10000;
    // Size of the pieces in which a file is read.
    static constexpr int READ_BUF_LEN = 8192;

    class ReadResult
    {
    public:
        bool ok = false;
        QString error;            // why the read failed (plain English, for the log)
        // Why the read failed, for the window to say in the user's language;
        // otherwise error holds the system's reason.
        bool outOfMemory = false;
        bool lineTooLong = false;
        TextFormat format;        // how the text was stored
        // The encoding that the file names is unknown here: it was read as UTF-8.
        bool unknownEncoding = false;
        // The file is in EBCDIC, and its declaration names no EBCDIC encoding
        // known here: it was not read (error says why).
        bool unknownEbcdic = false;
        QByteArray namedEncoding; // the encoding the file names (BOM or declaration)
        // Some bytes were not valid in the encoding and became U+FFFD (UTF-16, UTF-32).
        bool decodingErrors = false;
        // Some bytes were not valid in the encoding and are kept: each is its
        // kept unit (TextCodec::keptUnit), written back as that byte.
        bool keptBytes = false;
        // The XML declaration names another encoding (format.declared) than
        // the file's byte-order mark (bomDisagrees) or, without a mark, its
        // bytes (bytesDisagree: a 16- or 32-bit encoding declared over 8-bit
        // bytes, or an 8-bit one over UTF-16 or UTF-32). The text was read
        // in format.encoding and is written in it until the declaration
        // changes; then the declaration decides.
        bool bomDisagrees = false;
        bool bytesDisagree = false;
        // The encoding's bytes for a character depend on the bytes before
        // it (ISO-2022-JP, UTF-7, ...): every line keeps the bytes it was
        // read from, and lines that are not edited are saved as them;
        // edited lines are written together, and the whole is read back.
        bool stateful = false;
        qint64 bytes = 0;         // bytes read
        LineList lines;           // at least one line when ok
    };

    class WriteResult
    {
    public:
        bool ok = false;
        QString error;            // why the write failed (plain English, for the log)
        bool outOfMemory = false; // the write ran out of memory
        // Where the save was refused: the first character that the bytes
        // written would not give back when read (1-based line and column,
        // the column in characters; line 0 = none). Either the encoding has
        // no bytes for it, or the bytes it has read back as something else
        // (readsBackOther: a character of another value, or a byte kept from
        // the file that would join its neighbours).
        int badLine = 0;
        int badColumn = 0;
        char32_t badCharacter = 0; // the character, when it is no kept byte
        int badByte = -1;          // the byte kept from the file that stands there, or -1
        bool readsBackOther = false;
        // The encoding has no bytes for the character, but the one it is
        // read as here does (EUC-KR is read as CP949, UCS-2 as UTF-16):
        // declared, that one saves the text. Empty otherwise.
        QByteArray superset;
        // The encoding written, by the name it goes under (writtenUnder);
        // when unknown, the name.
        QByteArray encoding;
        // The declaration names an encoding unknown here: nothing was written.
        bool unknownEncoding = false;
        qint64 bytes = 0;
    };

    static ReadResult read(const QString &path, ProgressSink *progress = nullptr);
    // Reads an open device to its end; size (for progress, -1 unknown).
    static ReadResult read(QIODevice &device, qint64 size, ProgressSink *progress = nullptr);

    // Writes through QSaveFile: the old file stays intact unless everything
    // was written. Every line is written as bytes that read back as its
    // text: a line the file held is written as the bytes it was read from,
    // the others are encoded, and those whose bytes might read back as other
    // text are read back (as a read would: in the context of the lines
    // around them). A character that would not come back fails the write,
    // and so does a declaration that names an encoding unknown here. Bytes
    // kept on reading are written back as they were.
    static WriteResult write(const QString &path, const LineSnapshot &lines, const TextFormat &format,
                             ProgressSink *progress = nullptr);
    // The bytes a write would produce (ok false, and not all of them, when
    // the write is refused).
    static WriteResult encode(const LineSnapshot &lines, const TextFormat &format, QIODevice &out,
                              ProgressSink *progress = nullptr);

    // The encoding to write the text in: a text whose XML declaration still
    // names what it named when the text was read (format.declared) keeps the
    // encoding it was read in, and so does one whose new declaration names
    // that encoding too ("UTF-16" for UTF-16LE); otherwise the declaration
    // decides, and without one a byte-order mark of UTF-16 or UTF-32 the
    // text was read with, else UTF-8. The declaration is found as a read of
    // the written bytes finds it. unknown is set when the declaration names
    // an encoding unknown here (which is then returned).
    static QByteArray encodingForWrite(const LineSnapshot &lines, const TextFormat &format, bool *unknown = nullptr);
    // The name the text goes under, whose readers must read what is written
    // as the text: encodingForWrite, or, where that is UTF-16 and the
    // declaration names UCS-2, that name. The bytes are the same, but the
    // readers of UCS-2 refuse a surrogate pair: under it, a character
    // beyond U+FFFF is not written.
    static QByteArray writtenUnder(const LineSnapshot &lines, const TextFormat &format);

private:
    static ReadResult readDevice(QIODevice &device, qint64 size, ProgressSink *progress);
    // encodingForWrite for a text whose declaration names declared.
    static QByteArray encodingForDeclared(const QByteArray &declared, const TextFormat &format, bool *unknown);
    // writtenUnder for a text whose declaration names declared, written in encoding.
    static QByteArray nameWrittenUnder(const QByteArray &declared, const QByteArray &encoding);
};
