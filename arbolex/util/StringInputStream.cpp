/*
 * Copies the held string's UTF-16 units out in order, resuming each read where the last one
 * stopped.
 */
#include "arbolex/util/StringInputStream.h"

#include <algorithm>
#include <cstring>

namespace arbolex {

qsizetype StringInputStream::readData(char16_t *buf, qsizetype max)
{
    const qsizetype left = m_text.size() - m_pos;
    // -1 once every unit was read; an empty string gives it at the first read.
    if (left <= 0)
        return -1;
    const qsizetype n = std::min(left, max);
    std::memcpy(buf, m_text.utf16() + m_pos, size_t(n) * sizeof(char16_t));
    m_pos += n;
    return n;
}

} // namespace arbolex
