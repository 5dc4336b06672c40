#include "editor/DirectionMarks.h"

bool DirectionMarks::isDirectionControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QChar DirectionMarks::markFor(char16_t c)
{
    // Arrows and a tack: neutral in direction, so the marks themselves
    // reorder nothing. The arrow points the way the character sets; a double
    // one stands for an override, which reverses even letters written the
    // other way.
    switch (c) {
    case 0x200E: // left-to-right mark
    case 0x202A: // left-to-right embedding
    case 0x2066: // left-to-right isolate
        return QChar(u'\u2192');
    case 0x061C: // Arabic letter mark
    case 0x200F: // right-to-left mark
    case 0x202B: // right-to-left embedding
    case 0x2067: // right-to-left isolate
        return QChar(u'\u2190');
    case 0x202D: // left-to-right override
        return QChar(u'\u21D2');
    case 0x202E: // right-to-left override
        return QChar(u'\u21D0');
    case 0x2068: // first strong isolate
        return QChar(u'\u2194');
    case 0x202C: // pop directional formatting
    case 0x2069: // pop directional isolate
        return QChar(u'\u22A3');
    default:
        return QChar(c);
    }
}

void DirectionMarks::mark(QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    while (i < n && !isDirectionControl(s[i].unicode()))
        ++i;
    if (i == n)
        return;
    QChar *d = text.data();
    for (; i < n; ++i) {
        if (isDirectionControl(d[i].unicode()))
            d[i] = markFor(d[i].unicode());
    }
}

QString DirectionMarks::marked(QStringView text)
{
    QString out = text.toString();
    mark(out);
    return out;
}
