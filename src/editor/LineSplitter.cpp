#include "editor/LineSplitter.h"

#include "editor/LineList.h"

#include <QtAlgorithms>
#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

void LineSplitter::emitLine(const uchar *s, qsizetype n, bool)
{
    if (m_pending.isEmpty()) {
        m_out.appendLatin1(reinterpret_cast<const char *>(s), n);
    } else {
        keep(s, n);
        m_out.append(m_pending);
        m_pending.clear();
    }
}

void LineSplitter::emitLine(const char16_t *s, qsizetype n, bool wide)
{
    if (m_pending.isEmpty()) {
        m_out.append(QStringView(s, n), !wide);
    } else {
        keep(s, n);
        m_out.append(m_pending);
        m_pending.clear();
    }
}

qsizetype LineSplitter::nextControl(const char16_t *s, qsizetype i, qsizetype n, bool &wide)
{
#ifdef __SSE2__
    const __m128i thirteen = _mm_set1_epi16(13);
    const __m128i zero = _mm_setzero_si128();
    __m128i all = zero; // the characters passed over, ORed
    const auto widePassed = [&] {
        const __m128i high = _mm_and_si128(all, _mm_set1_epi16(short(0xFF00)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF;
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int control = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, thirteen), zero));
        if (control) {
            const qsizetype stop = i + qCountTrailingZeroBits(uint(control)) / 2;
            for (; i < stop; ++i)
                wide |= s[i] > 0xFF;
            wide |= widePassed();
            return stop;
        }
        all = _mm_or_si128(all, v);
    }
    wide |= widePassed();
#endif
    for (; i < n; ++i) {
        if (s[i] <= u'\r')
            return i;
        wide |= s[i] > 0xFF;
    }
    return n;
}

qsizetype LineSplitter::nextControl(const uchar *s, qsizetype i, qsizetype n, bool &)
{
#ifdef __SSE2__
    const __m128i thirteen = _mm_set1_epi8(13);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int control = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, thirteen), zero));
        if (control)
            return i + qCountTrailingZeroBits(uint(control));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] <= '\r')
            return i;
    }
    return n;
}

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
    bool wide = false; // the line so far holds a character past Latin-1
    for (;; ++i) {
        i = nextControl(s, i, n, wide);
        if (i == n)
            break;
        const Ch c = s[i];
        if (c != Ch('\n') && c != Ch('\r'))
            continue;
        emitLine(s + lineStart, i - lineStart, wide);
        wide = false;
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
