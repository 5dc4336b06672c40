#include "arbolex/util/ShownText.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace arbolex {

namespace {

constexpr char16_t ELLIPSIS = u'\u2026';

// Appends c as a message shows it; false, with nothing appended, when that
// would make out longer than maxLength.
bool put(QString &out, char32_t c, qsizetype maxLength)
{
    if (isEscapedWhenShown(c)) {
        if (out.size() + 6 > maxLength)
            return false;
        out += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
        return true;
    }
    const qsizetype units = c > 0xFFFF ? 2 : 1;
    if (out.size() + units > maxLength)
        return false;
    if (units == 2) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
    return true;
}

// The character at i of text and the number of code units it takes.
char32_t at(QStringView text, qsizetype i, qsizetype &units)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

} // namespace

bool isEscapedWhenShown(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString shownText(QStringView text, qsizetype maxLength)
{
    QString out;
    out.reserve(std::min(text.size(), maxLength) + 1);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        const char32_t c = at(text, i, units);
        if (!put(out, c, maxLength)) {
            out += ELLIPSIS;
            return out;
        }
        i += units;
    }
    return out;
}

QString shownUrl(const QUrl &url)
{
    return shownText(url.toString(QUrl::FullyEncoded));
}

QString withEscapedControls(const QString &text)
{
    qsizetype first = -1;
    for (qsizetype i = 0, units = 1; i < text.size() && first < 0; i += units) {
        if (isEscapedWhenShown(at(text, i, units)))
            first = i;
    }
    if (first < 0)
        return text;
    QString out = text.left(first);
    for (qsizetype i = first; i < text.size();) {
        qsizetype units = 1;
        put(out, at(text, i, units), std::numeric_limits<qsizetype>::max());
        i += units;
    }
    return out;
}

QString shownMessage(const QString &text)
{
    QString out = withEscapedControls(text);
    // a part cut as it went in stays as it is, with its ellipsis, the
    // quotes around it and the punctuation after them
    constexpr qsizetype longest = SHOWN_TEXT_MAX + 8;
    for (qsizetype start = 0; start < out.size();) {
        qsizetype end = start;
        while (end < out.size() && !out.at(end).isSpace())
            ++end;
        if (end - start > longest) {
            qsizetype cut = start + SHOWN_TEXT_MAX;
            if (out.at(cut - 1).isHighSurrogate())
                --cut;
            // an escape is not cut in two
            const qsizetype escape = out.lastIndexOf(QLatin1String("\\u"), cut - 1);
            if (escape >= start && escape + 6 > cut)
                cut = escape;
            out.replace(cut, end - cut, ELLIPSIS);
            end = cut + 1;
        }
        start = end + 1;
    }
    return out;
}

QString shownLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = shownMessage(line);
    return lines.join(u'\n');
}

} // namespace arbolex
