#include "arbolex/util/StringHashtable.h"

namespace arbolex {

int stringHash(QStringView s) noexcept
{
    quint32 h = 0;
    const qsizetype len = s.size();
    const char16_t *c = s.utf16();
    if (len < 16) {
        for (qsizetype i = 0; i < len; ++i)
            h = h * 37u + c[i];
    } else {
        const qsizetype step = len / 8;
        for (qsizetype i = 0; i < len; i += step)
            h = h * 39u + c[i];
    }
    return int(h);
}

quint32 wholeHash(QStringView s) noexcept
{
    // FNV-1a over the UTF-16 code units, with a final mix so that the low
    // bits (which pick the bucket) depend on every unit.
    quint32 h = 2166136261u;
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        h = (h ^ (c & 0xFF)) * 16777619u;
        h = (h ^ (c >> 8)) * 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

} // namespace arbolex
