#pragma once

#include <QStringView>

namespace arbolex {

// Text is held in UTF-16 code units: a character past U+FFFF takes two, a
// high surrogate and then a low one (a pair). Columns count characters, so
// the second unit of a pair takes no column. A surrogate that stands alone
// (a byte kept from a file because it could not be decoded is one) is a
// character of its own.

// True when c is the second unit of a pair whose first unit is prev. Without
// branches: loops over lines of millions of units stay vector code.
constexpr bool endsPair(char16_t prev, char16_t c)
{
    return ((c & 0xFC00) == 0xDC00) & ((prev & 0xFC00) == 0xD800);
}

// True when i falls between the two units of a pair of s, where no match,
// caret or edit may start or end.
inline bool splitsPair(QStringView s, qsizetype i)
{
    return i > 0 && i < s.size() && endsPair(s[i - 1].unicode(), s[i].unicode());
}

// Whether text found at some place of s may be inside a pair: only when
// it starts with the second unit of one or ends with the first.
inline bool mayMatchInsidePairs(QStringView text)
{
    return !text.isEmpty() && (text.front().isLowSurrogate() || text.back().isHighSurrogate());
}

// The units of s[from, to) that end a pair; the unit before from, when there
// is one, is looked at as the first half of a pair ending at from.
qsizetype pairEnds(const char16_t *s, qsizetype from, qsizetype to);

// The characters s holds.
inline qsizetype characterCount(QStringView s)
{
    return s.size() - pairEnds(s.utf16(), 0, s.size());
}

} // namespace arbolex
