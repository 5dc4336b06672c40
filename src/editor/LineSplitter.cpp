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
        m_out.append(QStringView(s, n));
    } else {
        keep(s, n);
        m_out.append(m_pending);
        m_pending.clear();
    }
}

namespace {
// Characters tested together when looking for the next line end.
constexpr qsizetype PIECE = 32;
} // namespace

template <class Ch>
void LineSplitter::feedChars(const Ch *s, qsizetype n)
{
    if (n <= 0)
        return;
    qsizetype i = 0;
    if (m_lastCR) {
        m_lastCR = false;
        if (s[0] == Ch('\n')) {
            setStyle(CRLF);
            i = 1;
        } else {
            setStyle(CR);
        }
    }
    qsizetype lineStart = i;
    bool endedWithLineEnd = m_endedWithLineEnd || i == 1;
    // Up to here the characters are tested one by one.
    qsizetype oneByOne = i;
    for (; i < n; ++i) {
        // A piece without a control character is passed over in one step,
        // with a test the compiler turns into vector code.
        if (i >= oneByOne && n - i >= PIECE) {
            bool control = false;
            for (qsizetype k = 0; k < PIECE; ++k)
                control |= s[i + k] <= Ch('\r');
            if (!control) {
                i += PIECE - 1;
                continue;
            }
            oneByOne = i + PIECE;
        }
        const Ch c = s[i];
        if (c > Ch('\r') || (c != Ch('\n') && c != Ch('\r')))
            continue;
        emitLine(s + lineStart, i - lineStart);
        if (c == Ch('\r')) {
            if (i + 1 < n) {
                if (s[i + 1] == Ch('\n')) {
                    setStyle(CRLF);
                    ++i;
                } else {
                    setStyle(CR);
                }
            } else {
                m_lastCR = true;
            }
        } else {
            setStyle(LF);
        }
        lineStart = i + 1;
        endedWithLineEnd = true;
    }
    if (lineStart < n) {
        keep(s + lineStart, n - lineStart);
        endedWithLineEnd = false;
    }
    m_endedWithLineEnd = endedWithLineEnd;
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
    if (m_lastCR) {
        m_lastCR = false;
        setStyle(CR);
    }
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
