/*
 * Streams the text of a `QTextDocument` as encoded bytes. The constructor fixes the end (`m_p1`),
 * makes the codec and loads the first segment. `loadSegment` rebuilds up to `SEGMENT` characters
 * from the document's blocks, joining them with line feeds, and encodes them with the one codec,
 * finishing the encoding after the last segment. Both `read` overloads drain `m_buf` and call
 * `loadSegment` when it is empty, until `m_pos` reaches `m_p1`.
 */
#include "app/DocumentInputStream.h"

#include "arbolex/util/IOException.h"
#include "arbolex/util/TextCodec.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

DocumentInputStream::DocumentInputStream(QTextDocument *doc, const QByteArray &encoding) : m_doc(doc)
{
    m_codec = arbolex::TextCodec::create(encoding);
    // An unknown encoding fails before anything is read.
    if (!m_codec)
        throw arbolex::IOException(QStringLiteral("Unknown encoding: %1").arg(QString::fromLatin1(encoding)));
    // The document ends with a paragraph separator that is not its text.
    m_p1 = doc ? std::max(0, doc->characterCount() - 1) : 0;
    try {
        // Any failure of the first segment is rethrown as `runtime_error` with the prefix
        // "unexpected: ".
        loadSegment();
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("unexpected: ") + e.what());
    }
}

DocumentInputStream::~DocumentInputStream() = default;

void DocumentInputStream::loadSegment()
{
    // At the end, n is 0 and the buffer is left empty, which `read` takes as the end.
    const qsizetype n = std::min<qsizetype>(SEGMENT, m_p1 - m_pos);
    m_buf.clear();
    m_index = 0;
    if (n <= 0)
        return;
    // The document may have shrunk or been deleted, in which case the `QPointer` is null, since
    // the length was taken.
    if (!m_doc || m_pos + n > m_doc->characterCount() - 1)
        throw arbolex::IOException(QStringLiteral("Bad location"));
    QString text;
    text.reserve(n);
    QTextBlock block = m_doc->findBlock(int(m_pos));
    qsizetype at = m_pos;
    while (text.size() < n && block.isValid()) {
        const QString line = block.text();
        // Only the first block can be entered part-way; every later block starts at offset 0.
        const qsizetype off = at - block.position();
        const qsizetype take = std::min(line.size() - off, n - text.size());
        if (take > 0) {
            text += QStringView(line).mid(off, take);
            at += take;
        }
        // Example: blocks "ab" and "cd", n = 4 from position 0. The first block gives "ab", then a
        // line feed, then "c" from the next block, making "ab\nc" with `at` = 4.
        if (text.size() < n) {
            // The block's separator is a line feed in the text.
            text += QLatin1Char('\n');
            ++at;
            block = block.next();
        }
    }
    if (text.size() < n)
        throw arbolex::IOException(QStringLiteral("Bad location"));
    m_pos += n;
    std::fprintf(stderr, "loadSegment : ---> %lld,%lld :   Converting! \n", (long long)m_pos, (long long)n);
    m_buf = m_codec->encode(text);
    // The encoder's pending state is flushed only after the last segment, so a character split
    // across segments is emitted once, whole.
    if (m_pos >= m_p1)
        m_buf += m_codec->finishEncoding();
}

int DocumentInputStream::read()
{
    // A loop, not a single load, because a segment can encode to no bytes, for instance a lone
    // leading surrogate held back by the encoder.
    while (m_index >= m_buf.size()) {
        if (m_pos >= m_p1)
            return -1;
        loadSegment();
    }
    return uchar(m_buf[m_index++]);
}

qsizetype DocumentInputStream::read(char *buf, qsizetype max)
{
    qsizetype done = 0;
    while (done < max) {
        if (m_index >= m_buf.size()) {
            if (m_pos >= m_p1)
                break;
            loadSegment();
            continue;
        }
        const qsizetype n = std::min(m_buf.size() - m_index, max - done);
        std::memcpy(buf + done, m_buf.constData() + m_index, size_t(n));
        m_index += n;
        done += n;
    }
    // -1 only when nothing was copied and room was asked for; a `max` of zero or less returns 0.
    return done > 0 || max <= 0 ? done : -1;
}
