#pragma once

// Small helpers shared by source files of the editor; nothing outside
// src/editor uses them.

#include <QChar>

// A byte kept from the file as it was (U+DC80-U+DCFF, the code point of its
// value, see TextCodec): it is written back as that byte.
inline bool isKeptByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}
