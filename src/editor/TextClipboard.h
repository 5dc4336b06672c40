#pragma once

#include <QString>

// The desktop's shared cut-and-paste buffer as plain text. Without a GUI
// application (headless tools and tests) a buffer inside the process stands
// in for it. GUI thread only.
class TextClipboard
{
public:
    static QString text();
    static void setText(const QString &text);
};
