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

} // namespace arbolex
