#pragma once

// The source text as the tests give it to a loaded main panel and read it back.

#include <QFile>
#include <QString>
#include <QStringList>

#include "editor/TextCanvas.h"

namespace SourceText {

// The text of a file (UTF-8), as opening it would show it.
inline QString fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The view's whole text, lines joined by "\n".
inline QString text(const TextCanvas *view)
{
    QStringList lines;
    for (int i = 0; i < view->getLineCount(); ++i)
        lines << view->getLine(i);
    return lines.join(u'\n');
}

} // namespace SourceText
