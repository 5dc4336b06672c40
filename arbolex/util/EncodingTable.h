#pragma once

#include <QByteArray>
#include <QList>

namespace arbolex {

// What an encoding name stands for. This one table decides for reading
// (detection and decoding), writing, keeping bytes and the parse alike: a
// name it does not know is unknown everywhere. Names are matched as written,
// letter case aside; Qt's looser matching (which takes "UTF--8" for UTF-8)
// has no say. Besides the Unicode encodings and ISO-8859-1, the table knows
// what the system's iconv converts both ways and reads as ASCII where an XML
// declaration stands (letters, digits, blanks and the marks of a
// declaration), so that a declaration read as ASCII can name it, and the
// EBCDIC code pages of one byte a character that read those characters
// from the bytes XmlDeclaration reads them from in EBCDIC (IBM037 and its
// other names, IBM500, IBM1047, IBM1140, ...: SingleByte).
class EncodingTable
{
public:
    enum class Kind {
        Unknown,
        Utf8,
        Latin1,     // ISO-8859-1: each byte is the character of its value
        SingleByte, // every byte on its own is one character or invalid (EBCDIC too, see isEbcdic)
        MultiByte,  // a character may take more than one byte (EUC-KR, Shift_JIS, GBK, Big5, ...)
        // The bytes of a character depend on the bytes before it: escape
        // sequences or shifts switch between character sets (ISO-2022-JP,
        // ISO-2022-KR, UTF-7, ...).
        Stateful,
        Utf16,      // byte order from a byte-order mark or the first bytes
        Utf16LE,
        Utf16BE,
        Utf32,      // byte order from a byte-order mark or the first bytes
        Utf32LE,
        Utf32BE,
    };

    static Kind kindOf(const QByteArray &name);
    // True when name is one of the EBCDIC encodings the table knows: a
    // declaration read as ASCII cannot name it, one read as EBCDIC can.
    static bool isEbcdic(const QByteArray &name);
    // True when name has the form an XML declaration may give an encoding:
    // [A-Za-z] ([A-Za-z0-9._] | '-')*.
    static bool isEncodingName(const QByteArray &name);
    // Bytes a unit: 2 in UTF-16, 4 in UTF-32, 1 in the other known encodings, 0 unknown.
    static int unitSize(Kind kind);
    static int unitSize(const QByteArray &name) { return unitSize(kindOf(name)); }
    // True when the two names are the same encoding (letter case aside, and
    // the names this table takes for one another): read and written alike.
    // EUC-KR and CP949 are not: both are read as CP949, but EUC-KR is
    // written as EUC-KR (standardName). Nor are UCS-2 and UTF-16: both are
    // read as UTF-16, but UCS-2 holds nothing beyond U+FFFF (isUcs2).
    static bool sameEncoding(const QByteArray &a, const QByteArray &b);
    // True for the names of UCS-2 (ISO-10646-UCS-2, UCS-2, UCS2, CSUNICODE).
    // They are read as UTF-16 (Kind::Utf16), a superset, so that a file
    // that holds a surrogate pair under one of them shows its character;
    // but their standard reader, the system's converter under the name,
    // refuses a surrogate: nothing beyond U+FFFF is written under them.
    static bool isUcs2(const QByteArray &name);
    // The encoding a name is read as here where that holds more than the
    // name's standard reader reads: CP949 for EUC-KR (systemName), UTF-16
    // for the names of UCS-2. Declared instead of the name, it writes what
    // the name cannot. Empty for the other names.
    static QByteArray superset(const QByteArray &name);
    // True when an XML declaration that names `declared` tells the truth
    // about text read in `readAs`: the same encoding, or the plain UTF-16 or
    // UTF-32 whose byte order a mark or the first bytes gave (readAs
    // "UTF-16LE", declared "UTF-16"). A declaration that names a byte order
    // must name the one read; an unknown name agrees with nothing.
    static bool declarationAgrees(const QByteArray &declared, const QByteArray &readAs);
    // The name iconv reads an encoding of kind SingleByte, MultiByte or
    // Stateful under. For EUC-KR that is CP949, a superset, so that a file
    // whose CP949 bytes are labelled EUC-KR shows what it meant.
    static QByteArray systemName(const QByteArray &name);
    // The name iconv writes such an encoding under: the one the standard
    // reader of the name reads it with (the system's converter under that
    // name, as libxml2 reads a declaration of it). It differs from
    // systemName where the name is read through a superset (EUC-KR, read
    // as CP949, is written as EUC-KR): what is written then stays within
    // what both read as the same text.
    static QByteArray standardName(const QByteArray &name);
    // For an encoding of the system's converter (by its system name): the
    // bytes its encoder writes to go back to the first state after each of
    // a few characters of different scripts, for those after which it
    // writes any (a shift back or an escape sequence), in a fixed order.
    static QList<QByteArray> shiftsBack(const QByteArray &sys);
};

} // namespace arbolex
