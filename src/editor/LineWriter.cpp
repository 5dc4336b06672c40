#include "editor/LineWriter.h"

#include "editor/LineSnapshot.h"
#include "editor/TextFormat.h"

#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/RoundTripTable.h"
#include "arbolex/util/TextCodec.h"


using arbolex::RoundTripTable;
using arbolex::TextCodec;

namespace {

// Lines held back to be encoded together: about this many code units.
constexpr qsizetype HELD = 1 << 14;

// True when text holds a code unit that keeps a byte the file held.
bool holdsKeptUnit(QStringView text)
{
    return TextCodec::firstKeptByte(text) >= 0;
}

} // namespace

LineWriter::LineWriter(const QByteArray &encoding, const QByteArray &under, const TextFormat &format,
                       const LineSnapshot &lines, TextFile::WriteResult &result)
    : m_lines(lines), m_refusal(result, under), m_lineEnd(format.lineEnd),
      m_useKept(TextCodec::sameEncoding(encoding, format.encoding)), m_table(RoundTripTable::of(encoding))
{
    using Kind = TextCodec::Kind;
    const Kind kind = TextCodec::kindOf(encoding);
    m_utf8 = kind == Kind::Utf8;
    m_latin1 = kind == Kind::Latin1;
    // The encodings iconv converts may give a character bytes that read
    // back as another; Qt's encodings (and ours) give every character its
    // own bytes.
    m_mayReadOther = kind == Kind::SingleByte || kind == Kind::MultiByte;
    m_mark = TextCodec::create(encoding);
    m_mark->setWriteByteOrderMark(format.writesByteOrderMark(encoding));
    for (auto *codec : {&m_codec, &m_line, &m_reader}) {
        *codec = TextCodec::create(encoding);
        (*codec)->setKeepInvalidBytes(true);
    }
    // UTF-16 under a name of UCS-2: no surrogate pair is written.
    if (arbolex::EncodingTable::isUcs2(under)) {
        m_codec->setUcs2(true);
        m_line->setUcs2(true);
    }
    m_standard = TextCodec::createStandardReader(encoding);
    if (m_standard)
        m_standard->setKeepInvalidBytes(true);
    // The line end as the encoding writes it (EBCDIC's LF is 0x25).
    const std::unique_ptr<TextCodec> end = TextCodec::create(encoding);
    m_lineEndBytes = end->encode(m_lineEnd);
    m_lineEndBytes += end->finishEncoding();
}

LineWriter::~LineWriter() = default;

QByteArray LineWriter::start()
{
    return m_mark->encode(QStringView());
}

bool LineWriter::write(int i, bool withEnd, QByteArray &out)
{
    const LineView text = m_lines.view(i);
    if (m_useKept && m_lines.hasKeptBytes(i)) {
        // Read as a line of its own (after a line end, and followed by one)
        // these bytes gave the line's text: they still do.
        if (!flush(out))
            return false;
        out.append(m_lines.keptBytes(i));
        if (withEnd)
            out += m_lineEndBytes;
        return true;
    }
    if (m_heldLines.isEmpty() && text.isLatin1() && (m_latin1 || (m_utf8 && TextCodec::isAscii(QByteArrayView(text.latin1(), text.size()))))) {
        out.append(text.latin1(), text.size());
        if (withEnd)
            out.append(m_lineEndBytes);
        return true;
    }
    m_heldLines.append({i, m_held.size(), withEnd});
    if (text.isLatin1())
        m_held += QLatin1StringView(text.latin1(), text.size());
    else
        m_held += QStringView(text.utf16(), text.size());
    if (withEnd)
        m_held += m_lineEnd;
    return m_held.size() < HELD || flush(out);
}

bool LineWriter::flush(QByteArray &out)
{
    if (m_heldLines.isEmpty())
        return true;
    const QByteArray bytes = m_codec->encode(m_held);
    // Nothing to read back: every character is one whose bytes give it back.
    const bool readsBack = m_table ? m_table->textReadsBack(m_held) : !m_mayReadOther && !holdsKeptUnit(m_held);
    if (!m_codec->hasEncodingError() && readsBack) {
        out += bytes;
    } else {
        // Written again one by one (what the codec holds goes with it).
        m_codec->reset();
        if (!writeOneByOne(out))
            return false;
    }
    m_held.resize(0); // keeps its room
    m_heldLines.clear();
    return true;
}

bool LineWriter::writeOneByOne(QByteArray &out)
{
    for (qsizetype k = 0; k < m_heldLines.size(); ++k) {
        const Held &h = m_heldLines[k];
        const qsizetype end = k + 1 < m_heldLines.size() ? m_heldLines[k + 1].start : m_held.size();
        const QStringView withEnd = QStringView(m_held).sliced(h.start, end - h.start);
        const QStringView line = h.withEnd ? withEnd.chopped(m_lineEnd.size()) : withEnd;
        const qsizetype lineStart = out.size();
        out += m_line->encode(line);
        if (h.withEnd)
            out += m_line->encode(m_lineEnd);
        else
            out += m_line->finishEncoding(); // a lone high surrogate at the very end
        if (m_line->hasEncodingError()) {
            m_refusal.unrepresentable(line, h.line + 1);
            return false;
        }
        if (m_mayReadOther || holdsKeptUnit(line)) {
            // Read back as a read reads it: with its line end.
            m_reader->reset();
            m_reader->markStarted();
            QString back = m_reader->decode(QByteArrayView(out).sliced(lineStart).toByteArray());
            back += m_reader->finishDecoding();
            if (back != withEnd) {
                m_refusal.readsBackOther(line, h.line + 1, SaveRefusal::firstDifference(back, withEnd));
                return false;
            }
            if (m_standard && !readByTheStandardReader(QByteArrayView(out).sliced(lineStart), line, withEnd, h.line + 1))
                return false;
        }
    }
    return true;
}

QString LineWriter::standardRead(QByteArrayView bytes)
{
    m_standard->reset();
    m_standard->markStarted();
    QString text = m_standard->decode(bytes.data(), bytes.size());
    text += m_standard->finishDecoding();
    return text;
}

bool LineWriter::readByTheStandardReader(QByteArrayView bytes, QStringView line, QStringView withEnd, int lineNo)
{
    // The characters written anew must read as themselves there too. Bytes
    // kept from the file are no characters written anew: they may read as
    // that reader reads them on their own, but must not join the
    // characters beside them. What the line should read as, and the place
    // in the line of each unit of it:
    QString expected;
    QList<qsizetype> from;
    for (qsizetype i = 0; i < withEnd.size();) {
        qsizetype end = i;
        if (TextCodec::keptByteAt(withEnd, i) >= 0) {
            QByteArray kept;
            for (; end < withEnd.size() && TextCodec::keptByteAt(withEnd, end) >= 0; ++end)
                kept += char(TextCodec::keptByteAt(withEnd, end));
            const QString read = standardRead(kept);
            expected += read;
            from.insert(from.size(), read.size(), i);
        } else {
            end = TextCodec::firstKeptByte(withEnd, i);
            if (end < 0)
                end = withEnd.size();
            expected += withEnd.sliced(i, end - i);
            for (qsizetype k = i; k < end; ++k)
                from.append(k);
        }
        i = end;
    }
    const QString back = standardRead(bytes);
    if (back == expected)
        return true;
    const qsizetype at = SaveRefusal::firstDifference(back, expected);
    m_refusal.readsBackOther(line, lineNo, at < from.size() ? from[at] : withEnd.size());
    return false;
}

bool LineWriter::finish(QByteArray &out)
{
    if (!flush(out))
        return false;
    out += m_codec->finishEncoding();
    if (m_codec->hasEncodingError()) {
        // a lone high surrogate at the very end
        const int last = m_lines.size() - 1;
        m_refusal.unrepresentable(m_lines.getString(last), last + 1);
        return false;
    }
    return true;
}
