#pragma once

#include "arbolex/util/LineEnds.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <memory>

namespace arbolex {
class RoundTripTable;
class TextCodec;
} // namespace arbolex
class LineList;
class LineSplitter;

// While a file in an encoding of the system's converter is read: cuts the
// decoded text into lines (through the splitter) and matches each line to
// the bytes it was read from, where the converter ended it (a line's bytes
// run up to the byte 0x0A or 0x0D that gave its line end). A line keeps
// its bytes (LineList::keepBytes) when its text would not write them back:
// in an encoding read without a state, the lines whose bytes hold a
// sequence that may not read back as itself (RoundTripTable) are encoded
// again and compared; in an encoding whose bytes depend on the bytes before
// them, every line keeps its bytes, unread again. A line whose line end the
// converter did not take from such a byte (UTF-7 can write one in base64)
// keeps none, nor does the line after it: their bytes are not known.
class LineBytesReader
{
public:
    // encoding: the file's, read by a codec that tracks its line ends
    // (TextCodec::setTrackLineEnds) and whose caller hands them on with
    // each piece; stateful: the encoding's kind is Stateful. Every line the
    // splitter gives goes to lines.
    LineBytesReader(const QByteArray &encoding, bool stateful, LineSplitter &splitter, LineList &lines);
    ~LineBytesReader();

    // The next bytes read, the text the codec gave for them and where in
    // the file it ended lines (TextCodec::takeLineEnds); at the end: no
    // bytes, and what the end of the decoding gave.
    void feed(QByteArrayView bytes, QStringView text, const QList<qint64> &ends);
    // After the splitter's finish: the last line, when no line end ends it,
    // takes the bytes after the last line end. Where these gave no
    // character, they make a last line of their own, empty: true then (the
    // text no longer ends with a line end).
    bool finish();

private:
    template <class TakeLine>
    bool feedBytes(QByteArrayView bytes, qint64 pieceStart, const QList<qint64> &ends, const TakeLine &takeLine);
    void carry(QByteArrayView bytes, qint64 pieceStart);
    void take(int line, QByteArrayView bytes);

    LineSplitter &m_splitter;
    LineList &m_lines;
    bool m_every;
    const arbolex::RoundTripTable *m_table;
    std::unique_ptr<arbolex::TextCodec> m_decoder; // reads a line's bytes again
    std::unique_ptr<arbolex::TextCodec> m_encoder; // and writes its text
    qint64 m_pieceEnd = 0;    // the bytes fed so far
    QByteArray m_carried;     // the bytes of a line begun in the pieces before
    qint64 m_carriedStart = 0; // where in the file m_carried starts
    qint64 m_lineStart = 0;   // where the bytes of the next line start; -1 not known
    int m_line = 0;           // lines ended so far
    arbolex::LineEnds m_ends; // the line ends of the text, as the splitter finds them
};
