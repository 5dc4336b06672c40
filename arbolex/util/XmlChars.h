#pragma once

#include <QString>
#include <QStringView>

namespace arbolex {

// The characters an XML 1.0 document may hold: tab, line feed, carriage
// return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF. The
// other C0 controls, U+FFFE, U+FFFF and a surrogate that is not half of a
// pair can stand nowhere in a document, not even as a character reference:
// no parser reads a file that holds one. Text that goes into a tree is
// checked here before it is taken.

constexpr bool isXmlChar(char32_t c)
{
    return c >= 0x20 ? (c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
                     : (c == 0x9 || c == 0xA || c == 0xD);
}

// The first character of a text that no XML document may hold.
struct NonXmlChar
{
    qsizetype index = -1; // in UTF-16 code units; -1: there is none
    char32_t code = 0;    // the character; a lone surrogate as its own unit
    explicit operator bool() const { return index >= 0; }
};
NonXmlChar firstNonXmlChar(QStringView text);

// A character as a message names it: "U+" and at least four hexadecimal
// digits in capitals ("U+0001", "U+FFFE", "U+1F4A9").
QString characterCode(char32_t c);

} // namespace arbolex
