#pragma once

#include "editor/TextModel.h"

#include <QStringList>

// The lines of a text model, as a test compares them.
inline QStringList linesOf(const TextModel &m)
{
    QStringList out;
    for (int i = 0; i < m.getLineCount(); ++i)
        out << m.getLine(i);
    return out;
}
