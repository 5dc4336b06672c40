#include "editor/LineSplitter.h"

#include "editor/LineList.h"

void LineSplitter::emitLine(const uchar *s, qsizetype n)
{
    if (m_pending.isEmpty()) {
        m_out.appendLatin1(reinterpret_cast<const char *>(s), n);
    } else {
        keep(s, n);
        m_out.append(m_pending);
        m_pending.clear();
    }
}

void LineSplitter::emitLine(const char16_t *s, qsizetype n)
{
    if (m_pending.isEmpty()) {
        // (whether the line fits in Latin-1 was seen on the way to its end)
        m_out.append(QStringView(s, n), !m_ends.pastLatin1());
    } else {
        keep(s, n);
        m_out.append(m_pending);
        m_pending.clear();
    }
}

template <class Ch>
void LineSplitter::feedChars(const Ch *s, qsizetype n)
{
    if (n <= 0)
        return;
    using Kind = arbolex::LineEnds::Kind;
    // A CR that ended the last piece: this one tells whether it was half a pair.
    bool crWaits = m_ends.afterCR();
    qsizetype lineStart = 0;
    m_ends.scan(s, n, [&](qsizetype at, Kind kind) {
        if (crWaits) {
            crWaits = false;
            setStyle(kind == Kind::RestOfPair ? CRLF : CR);
        }
        if (arbolex::LineEnds::endsLine(kind)) {
            emitLine(s + lineStart, at - lineStart);
            // (a CR that ends the piece may be half a pair: the next piece tells)
            if (kind != Kind::Cr || !m_ends.afterCR())
                setStyle(kind == Kind::Lf ? LF : kind == Kind::Cr ? CR : CRLF);
        }
        lineStart = at + arbolex::LineEnds::length(kind);
    });
    if (crWaits)
        setStyle(CR);
    m_endedWithLineEnd = lineStart == n;
    if (lineStart < n)
        keep(s + lineStart, n - lineStart);
}

void LineSplitter::feed(QStringView text)
{
    feedChars(text.utf16(), text.size());
}

void LineSplitter::feedLatin1(const char *text, qsizetype length)
{
    feedChars(reinterpret_cast<const uchar *>(text), length);
}

void LineSplitter::finish()
{
    if (m_ends.afterCR())
        setStyle(CR);
    if (!m_pending.isEmpty()) {
        m_out.append(m_pending);
        m_pending.clear();
    }
}

QString LineSplitter::lineEnd() const
{
    switch (m_style) {
    case CRLF: return QStringLiteral("\r\n");
    case CR: return QStringLiteral("\r");
    default: return QStringLiteral("\n");
    }
}
