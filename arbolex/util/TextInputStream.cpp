/*
 * Both reads forward to readData; a non-positive max returns 0 without asking the source.
 */
#include "arbolex/util/TextInputStream.h"

namespace arbolex {

TextInputStream::~TextInputStream() = default;

qsizetype TextInputStream::read(char16_t *buf, qsizetype max)
{
    if (max <= 0)
        return 0;
    return readData(buf, max);
}

int TextInputStream::read()
{
    char16_t c;
    return readData(&c, 1) == 1 ? int(c) : -1;
}

} // namespace arbolex
