/*
 * Finds the next LF or CR in UTF-16 units or in bytes, a whole SSE2 vector at a time when that is
 * built in, and tells whether a byte piece holds only lone LFs. LineEnds::scan calls next() again
 * and again, resuming after each line end; the UTF-16 form also reports through wide whether a
 * unit it passed is past Latin-1.
 */
#include "arbolex/util/LineEnds.h"

#include <QtAlgorithms>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace arbolex {

bool LineEnds::lineFeedsOnly(const char *s, qsizetype n)
{
    if (n <= 0)
        return true;
    // An LF first after a CR would be the rest of a pair, and any CR needs scan to sort it out;
    // either way the CR state is left for scan.
    if ((m_afterCR && s[0] == '\n') || std::memchr(s, '\r', size_t(n)))
        return false;
    m_afterCR = false;
    return true;
}

qsizetype LineEnds::next(const char16_t *s, qsizetype i, qsizetype n, bool &wide)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i zero = _mm_setzero_si128();
    // ORing every skipped vector lets one high-byte test at the end stand for all of them, instead
    // of a test per unit.
    __m128i passed = zero; // the units passed over, ORed
    const auto widePassed = [&] {
        const __m128i high = _mm_and_si128(passed, _mm_set1_epi16(short(0xFF00)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF;
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (ends) {
            // A matching 16-bit unit sets two mask bits, so half the trailing zero count is its
            // index: a CR in unit 3 sets bits 6 and 7, giving i + 3.
            const qsizetype stop = i + qCountTrailingZeroBits(uint(ends)) / 2;
            // The units of this vector before the line end were never ORed into passed, so they
            // are checked one by one.
            for (; i < stop; ++i)
                wide |= s[i] > 0xFF;
            wide |= widePassed();
            return stop;
        }
        passed = _mm_or_si128(passed, v);
    }
    wide |= widePassed();
#endif
    // Covers the tail shorter than a vector, and the whole piece when SSE2 is absent.
    for (; i < n; ++i) {
        if (s[i] == u'\n' || s[i] == u'\r')
            return i;
        wide |= s[i] > 0xFF;
    }
    return n;
}

qsizetype LineEnds::next(const char *s, qsizetype i, qsizetype n, bool &)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (ends)
            return i + qCountTrailingZeroBits(uint(ends));
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == '\n' || s[i] == '\r')
            return i;
    }
    return n;
}

} // namespace arbolex
