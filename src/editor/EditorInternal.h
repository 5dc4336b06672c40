#pragma once

// Small helpers shared by source files of the editor; nothing outside
// src/editor uses them.

#include "arbolex/util/TextCodec.h"

#include <QChar>

#include <cstdio>

// A byte kept from the file as it was (TextCodec::keptUnit), unless a high
// surrogate stands right before it: it is written back as that byte.
inline bool isKeptByte(QChar c)
{
    return arbolex::TextCodec::mayKeepByte(c.unicode());
}

// Writes text and a line end to standard output (the console notes of the
// view's commands, of search and of reading and writing).
inline void printLine(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
