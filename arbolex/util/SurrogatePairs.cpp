/*
 * Counts the surrogate pairs that end within a range of UTF-16 units.
 */
#include "arbolex/util/SurrogatePairs.h"

#include <algorithm>

namespace arbolex {

qsizetype pairEnds(const char16_t *s, qsizetype from, qsizetype to)
{
    qsizetype ends = 0;
    // Starting at 1 or later keeps s[k - 1] inside s; from 0 over D83D DE00 gives 1.
    for (qsizetype k = std::max<qsizetype>(from, 1); k < to; ++k)
        ends += endsPair(s[k - 1], s[k]);
    return ends;
}

} // namespace arbolex
