#pragma once

#include <QByteArray>
#include <QList>

// Bytes a line kept from its file (see LineInfo::keptBytes) that a change of
// the line store took from it: the line's index before the change, and the
// bytes. A journal entry holds them, so that undoing the change gives them
// back to the line.
struct KeptLine
{
    int line = 0;
    QByteArray bytes;
};

using KeptLines = QList<KeptLine>;
