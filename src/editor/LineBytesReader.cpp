#include "editor/LineBytesReader.h"

#include "editor/LineList.h"
#include "editor/LineSplitter.h"

#include "arbolex/util/RoundTripTable.h"
#include "arbolex/util/TextCodec.h"

#include <utility>

using arbolex::RoundTripTable;
using arbolex::TextCodec;

LineBytesReader::LineBytesReader(const QByteArray &encoding, bool stateful, LineSplitter &splitter, LineList &lines)
    : m_splitter(splitter), m_lines(lines), m_every(stateful), m_table(RoundTripTable::of(encoding))
{
    if (!m_every) {
        m_decoder = TextCodec::create(encoding);
        m_encoder = TextCodec::create(encoding);
        m_decoder->setKeepInvalidBytes(true);
        m_encoder->setKeepInvalidBytes(true);
    }
}

LineBytesReader::~LineBytesReader() = default;

void LineBytesReader::feed(QByteArrayView bytes, QStringView text, const QList<qint64> &ends)
{
    const qint64 pieceStart = m_pieceEnd;
    m_pieceEnd += bytes.size();
    // The line whose bytes run from start to end takes them: they stand in
    // this piece, or begin in the bytes carried from the pieces before
    // (which start at m_carriedStart). Bytes not known are not taken.
    const auto takeLine = [&](qint64 start, qint64 end) {
        if (start < 0 || end < start)
            return;
        if (start >= pieceStart) {
            take(m_line, bytes.sliced(qsizetype(start - pieceStart), qsizetype(end - start)));
            return;
        }
        if (start < m_carriedStart)
            return;
        const qsizetype from = qsizetype(start - m_carriedStart);
        if (end <= pieceStart)
            take(m_line, QByteArrayView(m_carried).sliced(from, qsizetype(end - start)));
        else
            take(m_line, m_carried.mid(from) + bytes.first(qsizetype(end - pieceStart)).toByteArray());
    };
    // Every line keeps its bytes: each goes to the splitter on its own, so
    // that its bytes follow its characters as soon as they are stored.
    // Otherwise few lines keep theirs and the splitter takes the whole text,
    // and where every line end is a byte 0x0A or 0x0D of this piece, the
    // bytes alone say where lines end (a CR LF pair is two bytes in a row,
    // as it is two characters in a row).
    if (!m_every) {
        m_splitter.feed(text);
        if (feedBytes(bytes, pieceStart, ends, takeLine)) {
            m_ends.pass(text.utf16(), text.size());
            carry(bytes, pieceStart);
            return;
        }
    }
    using Kind = arbolex::LineEnds::Kind;
    qsizetype given = 0; // the text given to the splitter
    qsizetype k = 0;     // the next of ends
    const auto endAt = [&] { return k < ends.size() ? ends[k++] : qint64(-1); };
    m_ends.scan(text.utf16(), text.size(), [&](qsizetype i, Kind kind) {
        const qint64 at = endAt();
        if (kind == Kind::RestOfPair) {
            // the LF of a CR LF pair cut between two pieces
            m_lineStart = at >= 0 && at == m_lineStart ? at + 1 : -1;
            return;
        }
        const qsizetype after = i + arbolex::LineEnds::length(kind);
        if (m_every) {
            m_splitter.feed(text.sliced(given, after - given));
            given = after;
        }
        // The line's bytes run from its start to the byte of its line end.
        takeLine(m_lineStart, at);
        ++m_line;
        qint64 next = at >= 0 ? at + 1 : -1;
        if (kind == Kind::CrLf) {
            const qint64 lf = endAt();
            next = next >= 0 && lf == next ? lf + 1 : -1;
        }
        m_lineStart = next;
    });
    if (m_every && given < text.size())
        m_splitter.feed(text.sliced(given));
    carry(bytes, pieceStart);
}

template <class TakeLine>
bool LineBytesReader::feedBytes(QByteArrayView bytes, qint64 pieceStart, const QList<qint64> &ends,
                                const TakeLine &takeLine)
{
    const auto byteAt = [&](qint64 at) { return at >= pieceStart ? bytes[qsizetype(at - pieceStart)] : char(0); };
    for (const qint64 at : ends)
        if (at < pieceStart || (byteAt(at) != '\n' && byteAt(at) != '\r'))
            return false;
    // The first may be the LF of a CR LF pair cut between two pieces.
    bool afterCR = m_ends.afterCR();
    for (qsizetype k = 0; k < ends.size(); ++k) {
        const qint64 at = ends[k];
        const char c = byteAt(at);
        if (std::exchange(afterCR, false) && c == '\n' && at == m_lineStart) {
            m_lineStart = at + 1;
            continue;
        }
        takeLine(m_lineStart, at);
        ++m_line;
        m_lineStart = at + 1;
        if (c == '\r' && k + 1 < ends.size() && ends[k + 1] == at + 1 && byteAt(at + 1) == '\n') {
            m_lineStart = at + 2;
            ++k;
        }
    }
    return true;
}

void LineBytesReader::carry(QByteArrayView bytes, qint64 pieceStart)
{
    // The bytes of the line that goes on in the next piece.
    if (m_lineStart < 0) {
        m_carried.clear();
        m_carriedStart = m_pieceEnd;
    } else if (m_lineStart >= pieceStart) {
        m_carried = bytes.sliced(qsizetype(m_lineStart - pieceStart)).toByteArray();
        m_carriedStart = m_lineStart;
    } else {
        // a line that began in the pieces before: from its start on
        if (m_lineStart > m_carriedStart) {
            m_carried.remove(0, qsizetype(m_lineStart - m_carriedStart));
            m_carriedStart = m_lineStart;
        }
        m_carried += bytes;
    }
}

bool LineBytesReader::finish()
{
    // A last line without a line end: its bytes run to the end.
    if (m_lineStart < m_carriedStart)
        return false;
    const QByteArrayView rest = QByteArrayView(m_carried).sliced(qsizetype(m_lineStart - m_carriedStart));
    if (m_lines.size() > m_line) {
        take(m_line, rest);
        return false;
    }
    // Bytes after the last line end that gave no character (a shift back,
    // a designation): they are the last line's, as on any last line, and
    // that line is empty.
    if (rest.isEmpty())
        return false;
    m_lines.append(QStringView());
    take(m_line, rest);
    return true;
}

void LineBytesReader::take(int line, QByteArrayView bytes)
{
    if (m_every) {
        m_lines.keepBytes(line, bytes);
        return;
    }
    if (m_table && m_table->bytesReadBack(bytes))
        return;
    // The line read again from its bytes (on its own, as a line starts
    // after a line end) and written again.
    m_decoder->reset();
    m_decoder->markStarted();
    QString text = m_decoder->decode(bytes.data(), bytes.size());
    text += m_decoder->finishDecoding();
    m_encoder->reset();
    QByteArray written = m_encoder->encode(text);
    written += m_encoder->finishEncoding();
    if (m_encoder->hasEncodingError() || written != bytes)
        m_lines.keepBytes(line, bytes);
}
