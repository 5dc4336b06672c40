#include "arbolex/util/EncodingTable.h"

#include "arbolex/util/XmlDeclaration.h"

#include <QHash>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <iconv.h>

namespace arbolex {

namespace {

using Kind = EncodingTable::Kind;

// The names known without asking iconv, in upper case.
Kind tableKind(const QByteArray &upper)
{
    static const struct
    {
        const char *name;
        Kind kind;
    } names[] = {
        {"UTF-8", Kind::Utf8},
        {"UTF8", Kind::Utf8},
        {"ISO-8859-1", Kind::Latin1},
        {"ISO8859-1", Kind::Latin1},
        {"ISO_8859-1", Kind::Latin1},
        {"LATIN1", Kind::Latin1},
        {"LATIN-1", Kind::Latin1},
        {"L1", Kind::Latin1},
        {"ISO-IR-100", Kind::Latin1},
        {"CP819", Kind::Latin1},
        {"IBM819", Kind::Latin1},
        {"CSISOLATIN1", Kind::Latin1},
        {"UTF-16", Kind::Utf16},
        {"UTF16", Kind::Utf16},
        // 16-bit names: the byte order comes from a mark or the first bytes,
        // as in UTF-16 (but see isUcs2)
        {"ISO-10646-UCS-2", Kind::Utf16},
        {"UCS-2", Kind::Utf16},
        {"UCS2", Kind::Utf16},
        {"CSUNICODE", Kind::Utf16},
        {"UTF-16LE", Kind::Utf16LE},
        {"UTF16LE", Kind::Utf16LE},
        {"UTF-16BE", Kind::Utf16BE},
        {"UTF16BE", Kind::Utf16BE},
        {"UTF-32", Kind::Utf32},
        {"UTF32", Kind::Utf32},
        {"ISO-10646-UCS-4", Kind::Utf32},
        {"UCS-4", Kind::Utf32},
        {"UCS4", Kind::Utf32},
        {"UTF-32LE", Kind::Utf32LE},
        {"UTF32LE", Kind::Utf32LE},
        {"UTF-32BE", Kind::Utf32BE},
        {"UTF32BE", Kind::Utf32BE},
    };
    for (const auto &n : names) {
        if (upper == n.name)
            return n.kind;
    }
    return Kind::Unknown;
}

// What iconv makes of an encoding that the table above does not list, and
// whether it is EBCDIC.
struct Probed
{
    Kind kind = Kind::Unknown;
    bool ebcdic = false;
};

// Each byte value is converted on its own. Unknown when iconv does not
// convert the encoding both ways, or when a character of an XML declaration
// is not the byte a declaration is read as (XmlDeclaration): its ASCII byte
// or, in an encoding of one byte a character, its EBCDIC byte (UCS-2 under
// other names, EBCDIC pages that move those characters, EBCDIC with
// shifts to two-byte characters, ...: a declaration cannot name them);
// Stateful when a character's bytes depend on a shift state; SingleByte
// when every byte gives one character at once or is invalid; MultiByte
// otherwise (a byte that waits for more).
Probed probe(const QByteArray &name)
{
    const QByteArray sys = EncodingTable::systemName(name);
    const iconv_t back = iconv_open(EncodingTable::standardName(name).constData(), "UTF-16LE");
    if (back == iconv_t(-1))
        return {};
    iconv_close(back);
    const iconv_t cd = iconv_open("UTF-16LE", sys.constData());
    if (cd == iconv_t(-1))
        return {};
    const auto inDeclaration = [](int b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ' || b == '\t'
               || b == '\r' || b == '\n' || std::strchr("<?=>\"'-._:", b) != nullptr;
    };
    bool single = true;
    char16_t alone[256] = {}; // the one character a byte gives on its own (0: none)
    for (int b = 1; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[8];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t atOnce = (sizeof out - outLeft) / 2;
        if (r == size_t(-1) && errno == EILSEQ)
            continue;
        // what a byte held back gives at the end of the input
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        const size_t all = (sizeof out - outLeft) / 2;
        if (atOnce != 1)
            single = false;
        if (all == 1)
            alone[b] = out[0];
    }
    iconv_close(cd);
    bool ascii = true;
    bool ebcdic = true;
    for (int b = 1; b < 256; ++b) {
        if (inDeclaration(b) && alone[b] != char16_t(b))
            ascii = false;
        const char16_t c = XmlDeclaration::ebcdicCharacter(uchar(b));
        if (c != 0 && alone[b] != c)
            ebcdic = false;
    }
    if (ascii) {
        if (!EncodingTable::shiftsBack(sys).isEmpty())
            return {Kind::Stateful, false};
        return {single ? Kind::SingleByte : Kind::MultiByte, false};
    }
    if (ebcdic && single && EncodingTable::shiftsBack(sys).isEmpty())
        return {Kind::SingleByte, true};
    return {};
}

// What iconv makes of a name the table above does not list: asked once a name.
Probed probed(const QByteArray &trimmed, const QByteArray &upper)
{
    static std::mutex lock;
    static QHash<QByteArray, Probed> asked;
    std::lock_guard<std::mutex> guard(lock);
    const auto found = asked.constFind(upper);
    if (found != asked.constEnd())
        return *found;
    const Probed answer = probe(trimmed);
    asked.insert(upper, answer);
    return answer;
}

} // namespace

QByteArray EncodingTable::systemName(const QByteArray &name)
{
    // iconv reads EUC-KR strictly and turns the extended Korean codes of
    // CP949 into other characters; CP949 is a superset that keeps every
    // EUC-KR byte sequence as it is. iconv does not know KS_C_5601-1987
    // and KSC5601; libxml2 reads them through ICU as windows-949, which
    // reads every sequence CP949 has as iconv's CP949 does. UHC is iconv's
    // other name of CP949.
    const QByteArray upper = name.trimmed().toUpper();
    if (upper == "EUC-KR" || upper == "EUCKR" || upper == "KS_C_5601-1987" || upper == "KSC5601" || upper == "UHC")
        return "CP949";
    return name.trimmed();
}

QByteArray EncodingTable::standardName(const QByteArray &name)
{
    // EUC-KR is read as CP949 (systemName), but libxml2 and every other
    // reader that asks iconv for EUC-KR read it strictly: CP949's extended
    // codes become other characters there (8C 63, U+B620 in CP949, reads
    // as U+008C and 'c').
    const QByteArray upper = name.trimmed().toUpper();
    if (upper == "EUC-KR" || upper == "EUCKR")
        return "EUC-KR";
    return systemName(name);
}

bool EncodingTable::isUcs2(const QByteArray &name)
{
    const QByteArray upper = name.trimmed().toUpper();
    return upper == "ISO-10646-UCS-2" || upper == "UCS-2" || upper == "UCS2" || upper == "CSUNICODE";
}

QByteArray EncodingTable::superset(const QByteArray &name)
{
    if (isUcs2(name))
        return "UTF-16";
    switch (kindOf(name)) {
    case Kind::SingleByte:
    case Kind::MultiByte:
    case Kind::Stateful:
        break;
    default:
        return QByteArray();
    }
    const QByteArray readAs = systemName(name);
    return readAs.toUpper() == standardName(name).toUpper() ? QByteArray() : readAs;
}

bool EncodingTable::isEncodingName(const QByteArray &name)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.isEmpty() || !letter(name[0]))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

EncodingTable::Kind EncodingTable::kindOf(const QByteArray &name)
{
    const QByteArray trimmed = name.trimmed();
    if (!isEncodingName(trimmed))
        return Kind::Unknown;
    const QByteArray upper = trimmed.toUpper();
    const Kind listed = tableKind(upper);
    if (listed != Kind::Unknown)
        return listed;
    return probed(trimmed, upper).kind;
}

bool EncodingTable::isEbcdic(const QByteArray &name)
{
    const QByteArray trimmed = name.trimmed();
    if (!isEncodingName(trimmed))
        return false;
    const QByteArray upper = trimmed.toUpper();
    return tableKind(upper) == Kind::Unknown && probed(trimmed, upper).ebcdic;
}

int EncodingTable::unitSize(Kind kind)
{
    switch (kind) {
    case Kind::Unknown:
        return 0;
    case Kind::Utf16:
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        return 2;
    case Kind::Utf32:
    case Kind::Utf32LE:
    case Kind::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

bool EncodingTable::sameEncoding(const QByteArray &a, const QByteArray &b)
{
    const Kind kind = kindOf(a);
    if (kind == Kind::Unknown || kind != kindOf(b))
        return false;
    switch (kind) {
    case Kind::SingleByte:
    case Kind::MultiByte:
    case Kind::Stateful:
        // read and written alike
        return systemName(a).toUpper() == systemName(b).toUpper()
               && standardName(a).toUpper() == standardName(b).toUpper();
    case Kind::Utf16:
        return isUcs2(a) == isUcs2(b);
    default:
        return true;
    }
}

bool EncodingTable::declarationAgrees(const QByteArray &declared, const QByteArray &readAs)
{
    if (sameEncoding(declared, readAs))
        return true;
    // plain UTF-16 and UTF-32 leave the byte order to the mark or the first bytes
    const Kind d = kindOf(declared);
    return (d == Kind::Utf16 || d == Kind::Utf32) && unitSize(d) == unitSize(readAs);
}

QList<QByteArray> EncodingTable::shiftsBack(const QByteArray &sys)
{
    QList<QByteArray> found;
    const iconv_t cd = iconv_open(sys.constData(), "UTF-16LE");
    if (cd == iconv_t(-1))
        return found;
    static const char16_t samples[] = {0x3042, 0xAC00, 0x4E2D, 0x00E9, 0x0430, 0x03B1, 0x05D0, 0x0E01};
    for (const char16_t c : samples) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char16_t in = c;
        char *inPtr = reinterpret_cast<char *>(&in);
        size_t inLeft = sizeof in;
        char out[64];
        char *outPtr = out;
        size_t room = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &room) == size_t(-1))
            continue;
        char *back = outPtr;
        iconv(cd, nullptr, nullptr, &outPtr, &room);
        if (outPtr != back)
            found.append(QByteArray(back, outPtr - back));
    }
    iconv_close(cd);
    return found;
}

} // namespace arbolex
