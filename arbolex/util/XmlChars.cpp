#include "arbolex/util/XmlChars.h"

namespace arbolex {

NonXmlChar firstNonXmlChar(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Most text is printable and below the surrogates: one comparison.
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            ++i; // a pair: U+10000 to U+10FFFF, every one of them allowed
            continue;
        }
        if (!isXmlChar(c)) // a lone surrogate falls in no allowed range
            return {i, c};
    }
    return {};
}

QString characterCode(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace arbolex
