#include "arbolex/util/TextCodec.h"

#include "arbolex/util/StatefulDecoder.h"
#include "arbolex/util/SystemDecoder.h"
#include "arbolex/util/Utf7Encoder.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <optional>
#include <utility>
#include <iconv.h>

namespace arbolex {

namespace {

// Number of bytes at the end of `in` that belong to a character whose
// remaining bytes have not arrived yet.
qsizetype incompleteTail(QStringConverter::Encoding enc, QByteArrayView in)
{
    const qsizetype n = in.size();
    switch (enc) {
    case QStringConverter::Utf8: {
        // Look back at most three bytes for the lead byte of the last character.
        for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
            const uchar c = uchar(in[n - back]);
            if ((c & 0xC0) == 0x80)
                continue; // continuation byte
            const qsizetype len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            return len > back ? back : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// True when the bytes end with the start of a UTF-8 character whose other
// bytes have not come.
bool endsInsideUtf8(QByteArrayView in)
{
    return incompleteTail(QStringConverter::Utf8, in) > 0;
}

// The length of the well-formed UTF-8 character at p (at most n bytes
// there), or 0 when the byte at p does not start one: overlong forms,
// surrogates and code points above U+10FFFF are not well-formed.
int utf8Length(const uchar *p, qsizetype n)
{
    const uchar c = p[0];
    if (c < 0x80)
        return 1;
    auto cont = [&](qsizetype i, uchar lo = 0x80, uchar hi = 0xBF) { return i < n && p[i] >= lo && p[i] <= hi; };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uchar lo = c == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = c == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar lo = c == 0xF0 ? 0x90 : 0x80;
        const uchar hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// The first code unit U+DC00-U+DCFF in text (one that may keep a byte), or
// -1. Many code units are looked at at a time: most text holds none.
qsizetype findKeptRange(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi16(short(0xFF00));
    const __m128i range = _mm_set1_epi16(short(0xDC00));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, mask), range)) != 0)
            break;
    }
#endif
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        // A lane is zero where the unit is in the range; then the subtraction
        // borrows into the lane's top bit.
        const quint64 v = (w & 0xFF00FF00FF00FF00ull) ^ 0xDC00DC00DC00DC00ull;
        if (((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull) != 0)
            break;
    }
    for (; i < n; ++i) {
        if (TextCodec::mayKeepByte(p[i]))
            return i;
    }
    return -1;
}

// The bytes a converter to the encoding writes at the start of its output
// before any character; empty when it writes none.
QByteArray designationOf(const QByteArray &sys)
{
    const iconv_t cd = iconv_open(sys.constData(), "UTF-16LE");
    if (cd == iconv_t(-1))
        return QByteArray();
    char16_t letter = u'A';
    char *inPtr = reinterpret_cast<char *>(&letter);
    size_t inLeft = sizeof letter;
    char out[32];
    char *outPtr = out;
    size_t room = sizeof out;
    QByteArray written;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &room) != size_t(-1))
        written = QByteArray(out, outPtr - out);
    iconv_close(cd);
    return written.endsWith('A') ? written.chopped(1) : QByteArray();
}

enum class WideOrder { Unknown, Little, Big };

WideOrder hostOrder()
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? WideOrder::Little : WideOrder::Big;
}

} // namespace

struct TextCodec::Impl
{
    // Qt-handled encodings.
    std::optional<QStringDecoder> qtDecoder;
    std::optional<QStringEncoder> qtEncoder;
    QStringConverter::Encoding qtEncoding = QStringConverter::Utf8;
    bool qt = false;
    // iconv-handled encodings.
    std::unique_ptr<SystemDecoder> system;
    iconv_t fromUtf16 = iconv_t(-1);
    bool utf7 = false; // written by Utf7Encoder
    QByteArray pendingBytes;   // an incomplete character at the end of the last input
    char16_t pendingHigh = 0;  // a high surrogate at the end of the last text
    // The designation some converters write at the start of their output
    // (ISO-2022-KR's ESC $ ) C): written once, after the XML declaration
    // where the text starts with one, so that a reader finds the declaration
    // first. Until it is known where the declaration ends, the text waits.
    QByteArray designation;
    bool designated = false;
    qsizetype designationAt = -1; // placed by the caller (placeDesignation), or -1
    XmlDeclaration head;
    QString headText;
    // UTF-16 and UTF-32 are decoded here (Qt lets lone surrogates and
    // units above U+10FFFF through without a word), and encoded here when
    // bytes are kept: the size of a unit (0: not such an encoding) and the
    // byte order (plain UTF-16 and UTF-32 take theirs from a byte-order mark).
    int wideUnit = 0;
    WideOrder order = WideOrder::Unknown;

    ~Impl()
    {
        if (fromUtf16 != iconv_t(-1))
            iconv_close(fromUtf16);
    }
};

TextCodec::TextCodec(const QByteArray &name) : m_name(name), d(std::make_unique<Impl>()) {}

TextCodec::~TextCodec() = default;

std::unique_ptr<TextCodec> TextCodec::create(const QByteArray &name)
{
    return create(name, EncodingTable::systemName(name.trimmed()));
}

std::unique_ptr<TextCodec> TextCodec::createStandardReader(const QByteArray &name)
{
    const QByteArray trimmed = name.trimmed();
    switch (kindOf(trimmed)) {
    case Kind::SingleByte:
    case Kind::MultiByte:
    case Kind::Stateful:
        break;
    default:
        return nullptr;
    }
    const QByteArray standard = EncodingTable::standardName(trimmed);
    if (standard.toUpper() == EncodingTable::systemName(trimmed).toUpper())
        return nullptr;
    return create(trimmed, standard);
}

std::unique_ptr<TextCodec> TextCodec::create(const QByteArray &name, const QByteArray &readAs)
{
    const Kind kind = kindOf(name);
    if (kind == Kind::Unknown)
        return nullptr;
    const QByteArray trimmed = name.trimmed();
    std::unique_ptr<TextCodec> codec(new TextCodec(trimmed));
    codec->m_kind = kind;
    Impl &d = *codec->d;
    d.qt = true;
    switch (kind) {
    case Kind::Utf8:
        d.qtEncoding = QStringConverter::Utf8;
        break;
    case Kind::Latin1:
        d.qtEncoding = QStringConverter::Latin1;
        break;
    // Plain UTF-16 and UTF-32 take their byte order from a byte-order mark,
    // as documents expect (iconv would read them big-endian).
    case Kind::Utf16:
        d.qtEncoding = QStringConverter::Utf16;
        break;
    case Kind::Utf16LE:
        d.qtEncoding = QStringConverter::Utf16LE;
        break;
    case Kind::Utf16BE:
        d.qtEncoding = QStringConverter::Utf16BE;
        break;
    case Kind::Utf32:
        d.qtEncoding = QStringConverter::Utf32;
        break;
    case Kind::Utf32LE:
        d.qtEncoding = QStringConverter::Utf32LE;
        break;
    case Kind::Utf32BE:
        d.qtEncoding = QStringConverter::Utf32BE;
        break;
    default: {
        d.qt = false;
        // Read as readAs, written as the name's standard reader reads it:
        // EUC-KR is read as CP949 and written as EUC-KR, never beyond.
        const QByteArray written = EncodingTable::standardName(trimmed);
        d.system = std::make_unique<SystemDecoder>(readAs, kind == Kind::Stateful);
        d.utf7 = Utf7Encoder::isUtf7(written);
        if (!d.utf7)
            d.fromUtf16 = iconv_open(written.constData(), "UTF-16LE");
        if (!d.system->isOpen() || (!d.utf7 && d.fromUtf16 == iconv_t(-1)))
            return nullptr;
        if (kind == Kind::Stateful)
            d.designation = designationOf(written);
        break;
    }
    }
    d.wideUnit = unitSize(kind) > 1 ? unitSize(kind) : 0;
    codec->m_ucs2 = EncodingTable::isUcs2(trimmed);
    codec->reset();
    return codec;
}

void TextCodec::reset()
{
    m_hadBom = false;
    m_atStart = true;
    m_bomWritten = false;
    m_decodeError = false;
    m_encodeError = false;
    m_keptBytes = false;
    m_keptWritten = false;
    m_lastEncodedHigh = false;
    d->pendingBytes.clear();
    d->pendingHigh = 0;
    d->designated = false;
    d->designationAt = -1;
    d->head = XmlDeclaration();
    d->headText.clear();
    if (d->wideUnit) {
        switch (d->qtEncoding) {
        case QStringConverter::Utf16LE:
        case QStringConverter::Utf32LE:
            d->order = WideOrder::Little;
            break;
        case QStringConverter::Utf16BE:
        case QStringConverter::Utf32BE:
            d->order = WideOrder::Big;
            break;
        default:
            d->order = WideOrder::Unknown;
            break;
        }
    }
    if (d->qt) {
        d->qtDecoder.emplace(d->qtEncoding, QStringConverter::Flag::ConvertInitialBom);
        d->qtEncoder.emplace(d->qtEncoding, QStringConverter::Flag::Default);
    } else {
        d->system->reset();
        if (d->fromUtf16 != iconv_t(-1))
            iconv(d->fromUtf16, nullptr, nullptr, nullptr, nullptr);
    }
}

QByteArray TextCodec::backToStart() const
{
    return m_kind == Kind::Stateful ? StatefulDecoder::backToStart(EncodingTable::systemName(m_name)) : QByteArray();
}

qsizetype TextCodec::firstKeptByte(QStringView text, qsizetype from)
{
    while (from < text.size()) {
        const qsizetype found = findKeptRange(text.sliced(from));
        if (found < 0)
            return -1;
        from += found;
        if (keptByteAt(text, from) >= 0)
            return from;
        ++from; // the second half of a pair
    }
    return -1;
}

QByteArray TextCodec::toUtf8KeepingBytes(QStringView text)
{
    qsizetype first = firstKeptByte(text);
    if (first < 0)
        return text.toUtf8();
    QByteArray out = text.first(first).toUtf8();
    qsizetype start = first;
    for (qsizetype i = first; i >= 0; i = firstKeptByte(text, i + 1)) {
        out += text.mid(start, i - start).toUtf8();
        out += char(keptByteAt(text, i));
        start = i + 1;
    }
    out += text.mid(start).toUtf8();
    return out;
}

QString TextCodec::decodeUtf8(QByteArrayView in)
{
    // Each byte gives at most one code unit.
    QString out(in.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = o;
    const auto *p = reinterpret_cast<const uchar *>(in.data());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        const int len = utf8Length(p + i, n - i);
        if (len == 0) {
            *o++ = undecodable(c).unicode();
            ++i;
            continue;
        }
        char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp >= 0x10000) {
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
        } else {
            *o++ = char16_t(cp);
        }
        i += len;
    }
    out.resize(o - begin);
    return out;
}

QByteArray TextCodec::encodeUtf8KeepingBytes(QStringView text)
{
    QByteArray out(text.size() * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    char *const begin = o;
    const auto invalid = [&] {
        // A lone surrogate that keeps no byte: the replacement character.
        m_encodeError = true;
        *o++ = char(0xEF);
        *o++ = char(0xBF);
        *o++ = char(0xBD);
    };
    char16_t high = std::exchange(d->pendingHigh, char16_t(0));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (high) {
            if (QChar::isLowSurrogate(c)) {
                const char32_t cp = QChar::surrogateToUcs4(high, c);
                high = 0;
                *o++ = char(0xF0 | (cp >> 18));
                *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                *o++ = char(0x80 | (cp & 0x3F));
                continue;
            }
            high = 0;
            invalid();
        }
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c)) {
            high = c;
        } else if (QChar::isLowSurrogate(c)) {
            if (mayKeepByte(c)) {
                *o++ = char(c & 0xFF); // a kept byte
                m_keptWritten = true;
            } else {
                invalid();
            }
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    // A high surrogate at the end waits for its other half.
    d->pendingHigh = high;
    m_lastEncodedHigh = high != 0;
    out.resize(o - begin);
    return out;
}

QString TextCodec::decodeWide(QByteArrayView input, bool final)
{
    QByteArray joined;
    if (!d->pendingBytes.isEmpty()) {
        joined = d->pendingBytes + input.toByteArray();
        d->pendingBytes.clear();
        input = joined;
    }
    const auto *p = reinterpret_cast<const uchar *>(input.data());
    const qsizetype n = input.size();
    const int unit = d->wideUnit;
    if (n == 0)
        return QString();
    if (d->order == WideOrder::Unknown) {
        if (n < unit && !final) {
            d->pendingBytes = input.toByteArray();
            return QString();
        }
        // A byte-order mark decides, else the machine's own order (as Qt's
        // decoder does); the mark itself is read as U+FEFF.
        if (unit == 2 && n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
            d->order = WideOrder::Big;
        else if (unit == 2 && n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
            d->order = WideOrder::Little;
        else if (unit == 4 && n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF)
            d->order = WideOrder::Big;
        else if (unit == 4 && n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
            d->order = WideOrder::Little;
        else
            d->order = hostOrder();
    }
    const bool little = d->order == WideOrder::Little;
    const auto u16 = [&](qsizetype i) -> char16_t {
        return little ? qFromLittleEndian<quint16>(p + i) : qFromBigEndian<quint16>(p + i);
    };
    const auto u32 = [&](qsizetype i) -> char32_t {
        return little ? qFromLittleEndian<quint32>(p + i) : qFromBigEndian<quint32>(p + i);
    };
    // Every byte gives at most one code unit.
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = o;
    // Bytes that make no character: kept one by one, or one replacement.
    const auto invalid = [&](qsizetype at, qsizetype len) {
        if (m_keepBytes) {
            for (qsizetype k = 0; k < len; ++k)
                *o++ = keptUnit(p[at + k]);
            m_keptBytes = true;
        } else {
            *o++ = 0xFFFD;
            m_decodeError = true;
        }
    };
    qsizetype i = 0;
    if (unit == 2) {
        while (i + 2 <= n) {
            const char16_t c = u16(i);
            if (!QChar::isSurrogate(c)) {
                *o++ = c;
                i += 2;
            } else if (QChar::isHighSurrogate(c) && i + 4 <= n && QChar::isLowSurrogate(u16(i + 2))) {
                *o++ = c;
                *o++ = u16(i + 2);
                i += 4;
            } else if (QChar::isHighSurrogate(c) && i + 4 > n && !final) {
                break; // its other half may come next
            } else {
                invalid(i, 2);
                i += 2;
            }
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            const char32_t c = u32(i);
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                invalid(i, 4);
            } else if (c >= 0x10000) {
                *o++ = QChar::highSurrogate(c);
                *o++ = QChar::lowSurrogate(c);
            } else {
                *o++ = char16_t(c);
            }
        }
    }
    if (i < n) {
        if (final)
            invalid(i, n - i); // cut off by the end
        else
            d->pendingBytes = input.sliced(i).toByteArray();
    }
    out.resize(o - begin);
    return out;
}

// UTF-16 and UTF-32 written here: where bytes are kept (a kept byte goes
// out as that byte), and as UCS-2 (a character beyond U+FFFF cannot be).
QByteArray TextCodec::encodeWide(QStringView text)
{
    const int unit = d->wideUnit;
    const bool little = d->order == WideOrder::Little || (d->order == WideOrder::Unknown && hostOrder() == WideOrder::Little);
    QByteArray out(text.size() * unit + unit, Qt::Uninitialized);
    char *o = out.data();
    char *const begin = o;
    const auto put = [&](char32_t c) {
        if (unit == 4) {
            little ? qToLittleEndian(quint32(c), o) : qToBigEndian(quint32(c), o);
            o += 4;
        } else {
            little ? qToLittleEndian(quint16(c), o) : qToBigEndian(quint16(c), o);
            o += 2;
        }
    };
    const auto putCharacter = [&](char32_t c) {
        if (unit == 2 && c >= 0x10000 && m_ucs2) {
            m_encodeError = true;
            put(u'?');
        } else if (unit == 2 && c >= 0x10000) {
            put(QChar::highSurrogate(c));
            put(QChar::lowSurrogate(c));
        } else {
            put(c);
        }
    };
    const auto invalid = [&] {
        // A lone surrogate that keeps no byte: the replacement character.
        m_encodeError = true;
        put(0xFFFD);
    };
    char16_t high = std::exchange(d->pendingHigh, char16_t(0));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (high) {
            const char16_t h = std::exchange(high, char16_t(0));
            if (QChar::isLowSurrogate(c)) {
                putCharacter(QChar::surrogateToUcs4(h, c));
                continue;
            }
            invalid();
        }
        if (QChar::isHighSurrogate(c)) {
            high = c;
        } else if (m_keepBytes && mayKeepByte(c)) {
            *o++ = char(c & 0xFF); // a kept byte
            m_keptWritten = true;
        } else if (QChar::isLowSurrogate(c)) {
            invalid();
        } else {
            put(c);
        }
    }
    // A high surrogate at the end waits for its other half.
    d->pendingHigh = high;
    m_lastEncodedHigh = high != 0;
    out.resize(o - begin);
    return out;
}

QByteArray TextCodec::detect(QByteArrayView head)
{
    const auto b = [&](int i) { return i < head.size() ? uchar(head[i]) : -1; };
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return "UTF-8";
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF)
        return "UTF-32BE";
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0x00 && b(3) == 0x00)
        return "UTF-32LE";
    if (b(0) == 0xFE && b(1) == 0xFF)
        return "UTF-16BE";
    if (b(0) == 0xFF && b(1) == 0xFE)
        return "UTF-16LE";
    // Without a mark, the first character of an XML document is '<'.
    if (b(0) == '<' && b(1) == 0x00 && b(2) == 0x00 && b(3) == 0x00)
        return "UTF-32LE";
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0x00 && b(3) == '<')
        return "UTF-32BE";
    if (b(0) == '<' && b(1) == 0x00 && b(2) == '?' && b(3) == 0x00)
        return "UTF-16LE";
    if (b(0) == 0x00 && b(1) == '<' && b(2) == 0x00 && b(3) == '?')
        return "UTF-16BE";
    const QByteArray declared = XmlDeclaration::of(head).encoding();
    if (XmlDeclaration::startsEbcdic(head)) {
        // "<?xm" in EBCDIC: the declaration, read in EBCDIC, names the code
        // page. Where it names none known here, the one whose characters of
        // a declaration every page shares (refusal says why such a head is
        // not read); an unknown name is handed on.
        if (EncodingTable::isEbcdic(declared) || (!declared.isEmpty() && kindOf(declared) == Kind::Unknown))
            return declared;
        return "IBM037";
    }
    // A declaration read as ASCII cannot name a 16- or 32-bit encoding, nor
    // an EBCDIC one, truthfully; an unknown name is handed on for the caller
    // to say so.
    if (!declared.isEmpty() && unitSize(declared) <= 1 && !EncodingTable::isEbcdic(declared))
        return declared;
    return "UTF-8";
}

QString TextCodec::refusal(QByteArrayView head)
{
    if (!XmlDeclaration::startsEbcdic(head))
        return QString();
    const QByteArray declared = XmlDeclaration::of(head).encoding();
    if (EncodingTable::isEbcdic(declared))
        return QString();
    if (declared.isEmpty())
        return QStringLiteral("The input is in EBCDIC but its XML declaration names no encoding: "
                              "which EBCDIC code page it is in is not known");
    if (kindOf(declared) == Kind::Unknown)
        return QStringLiteral("The input is in EBCDIC and its encoding declaration names %1, which is not known here")
            .arg(QString::fromLatin1(declared));
    return QStringLiteral("The input is in EBCDIC but its encoding declaration names %1")
        .arg(QString::fromLatin1(declared));
}

QString TextCodec::decode(const char *data, qsizetype size)
{
    QString out;
    if (size <= 0)
        return out;
    if (d->wideUnit) {
        out = decodeWide(QByteArrayView(data, size), false);
    } else if (d->qt) {
        // Only whole characters reach Qt's decoder; the bytes of a character
        // cut off at the end wait for the next piece.
        QByteArray joined;
        QByteArrayView in(data, size);
        if (!d->pendingBytes.isEmpty()) {
            joined = d->pendingBytes + QByteArray(data, size);
            d->pendingBytes.clear();
            in = joined;
        }
        const qsizetype keep = incompleteTail(d->qtEncoding, in);
        if (keep > 0) {
            d->pendingBytes = in.last(keep).toByteArray();
            in.chop(keep);
        }
        const bool utf8 = d->qtEncoding == QStringConverter::Utf8;
        const bool keepUtf8 = m_keepBytes && utf8;
        if (utf8 && ((keepUtf8 && m_keptBytes) || endsInsideUtf8(in))) {
            // Input that held a byte to keep is likely to hold more: no first
            // try with Qt. Nor when the piece ends in the first bytes of a
            // character whose next byte (held back) does not continue it:
            // Qt's decoder would wait for more, keep them to itself and then
            // read them with the next piece otherwise than in a whole input
            // ("\xC2" then "\xD7\xA7" as two faults, not a fault and U+05E7).
            out = decodeUtf8(in);
        } else {
            out = d->qtDecoder->decode(in);
            if (d->qtDecoder->hasError()) {
                if (keepUtf8) {
                    // Qt does not say which bytes were wrong: decode the piece again.
                    d->qtDecoder->resetState();
                    out = decodeUtf8(in);
                } else {
                    m_decodeError = true;
                }
            }
        }
    } else {
        out = d->system->decode(QByteArrayView(data, size));
    }
    if (m_atStart && !out.isEmpty()) {
        m_atStart = false;
        if (out.at(0) == QChar(0xFEFF)) {
            m_hadBom = true;
            out.remove(0, 1);
        }
    }
    return out;
}

QString TextCodec::finishDecoding()
{
    QString out;
    if (d->wideUnit) {
        out = decodeWide(QByteArrayView(), true);
    } else if (!d->qt) {
        out = d->system->finish();
    } else if (m_keepBytes && !d->pendingBytes.isEmpty()) {
        // A character cut off by the end: its bytes are kept as they are.
        for (const char b : std::as_const(d->pendingBytes))
            out += undecodable(uchar(b));
        d->pendingBytes.clear();
        d->qtDecoder->resetState();
    } else if (!d->pendingBytes.isEmpty()) {
        // Whatever the decoder makes of the held-back bytes; what it still
        // holds is a character cut off by the end of the input.
        out = d->qtDecoder->decode(d->pendingBytes);
        const bool incomplete = out.isEmpty() || d->qtDecoder->hasError();
        d->pendingBytes.clear();
        if (incomplete) {
            m_decodeError = true;
            out += QChar(0xFFFD);
        }
        d->qtDecoder->resetState();
    }
    return out;
}

QChar TextCodec::undecodable(uchar byte)
{
    if (m_keepBytes) {
        m_keptBytes = true;
        return QChar(keptUnit(byte));
    }
    m_decodeError = true;
    return QChar(0xFFFD);
}

void TextCodec::setKeepInvalidBytes(bool on)
{
    m_keepBytes = on;
    if (d->system)
        d->system->setKeepInvalidBytes(on);
}

void TextCodec::setTrackLineEnds(bool on)
{
    if (d->system)
        d->system->setTrackLineEnds(on);
}

QList<qint64> TextCodec::takeLineEnds()
{
    return d->system ? d->system->takeLineEnds() : QList<qint64>();
}

bool TextCodec::hasDecodingError() const
{
    return m_decodeError || (d->system && d->system->hasDecodingError());
}

bool TextCodec::hasKeptBytes() const
{
    return m_keptBytes || (d->system && d->system->hasKeptBytes());
}

QByteArray TextCodec::designation() const
{
    return d->designation;
}

void TextCodec::placeDesignation(qsizetype at)
{
    d->designationAt = at;
    if (at < 0)
        d->designated = true;
}

QByteArray TextCodec::encode(QStringView text)
{
    if (d->designation.isEmpty() || d->designated)
        return encodePiece(text);
    d->headText += text;
    if (d->designationAt >= 0)
        return d->headText.size() >= d->designationAt ? encodeHead() : QByteArray();
    return d->head.feed(text) ? encodeHead() : QByteArray();
}

QByteArray TextCodec::encodeHead()
{
    d->designated = true;
    const QString text = std::exchange(d->headText, QString());
    const qsizetype end = std::min(d->designationAt >= 0 ? d->designationAt : d->head.length(), text.size());
    QByteArray out = encodePiece(QStringView(text).first(end));
    out += d->designation;
    out += encodePiece(QStringView(text).sliced(end));
    return out;
}

QByteArray TextCodec::encodePiece(QStringView text)
{
    QByteArray out;
    if (m_writeBom && !m_bomWritten && (m_kind == Kind::Utf8 || d->wideUnit != 0)) {
        m_bomWritten = true;
        const char16_t bom = 0xFEFF;
        out += encodePiece(QStringView(&bom, 1));
    }
    m_bomWritten = true;
    if (text.isEmpty())
        return out;
    if (d->wideUnit && (m_keepBytes || (m_ucs2 && d->wideUnit == 2))) {
        out += encodeWide(text);
        return out;
    }
    if (!m_keepBytes) {
        out += encodeText(text);
        return out;
    }
    if (d->qt && d->qtEncoding == QStringConverter::Utf8) {
        // Most text holds no kept byte, and Qt's encoder then finds nothing
        // wrong with it; a text that ends in half a character, or that Qt
        // finds wrong, is written here. Only this side holds a half back.
        if (!d->pendingHigh && !m_keptWritten && !text.back().isSurrogate()) {
            QByteArray whole = d->qtEncoder->encode(text);
            if (!d->qtEncoder->hasError()) {
                out += whole;
                m_lastEncodedHigh = false;
                return out;
            }
            d->qtEncoder->resetState();
        }
        out += encodeUtf8KeepingBytes(text);
        return out;
    }
    if (d->qt && !m_lastEncodedHigh && !text.back().isLowSurrogate()) {
        // Most text holds no kept byte, and then Qt's encoder finds nothing
        // wrong with it. Otherwise its output is dropped and the text taken
        // apart below (no half character was held back before this text).
        // Qt holds back a low surrogate at the end without a word: such a
        // text is taken apart at once.
        QByteArray whole = d->qtEncoder->encode(text);
        if (!d->qtEncoder->hasError()) {
            out += whole;
            m_lastEncodedHigh = text.back().isHighSurrogate();
            return out;
        }
        d->qtEncoder->resetState();
    }
    // Kept bytes go out as the bytes they are; the text between them is encoded.
    // (A kept byte right at the start of the text may follow a high surrogate
    // the text before ended with: then it is none.)
    qsizetype first = firstKeptByte(text);
    if (first == 0 && m_lastEncodedHigh)
        first = firstKeptByte(text, 1);
    if (first < 0) {
        out += encodeText(text);
        m_lastEncodedHigh = text.back().isHighSurrogate();
        return out;
    }
    qsizetype start = 0;
    for (qsizetype i = first; i >= 0; i = firstKeptByte(text, i + 1)) {
        out += encodeText(text.mid(start, i - start));
        out += char(keptByteAt(text, i));
        start = i + 1;
    }
    out += encodeText(text.mid(start));
    m_lastEncodedHigh = text.back().isHighSurrogate();
    return out;
}

QByteArray TextCodec::encodeText(QStringView text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    if (d->qt) {
        out += d->qtEncoder->encode(text);
        if (d->qtEncoder->hasError())
            m_encodeError = true;
        return out;
    }
    QString input;
    QStringView view = text;
    if (d->pendingHigh) {
        input = QString(QChar(d->pendingHigh)) + text.toString();
        d->pendingHigh = 0;
        view = input;
    }
    if (!view.isEmpty() && view.back().isHighSurrogate()) {
        d->pendingHigh = view.back().unicode();
        view.chop(1);
    }
    if (d->utf7) {
        // The system's converter writes '<', '=', '"' and the like in base64.
        bool unrepresentable = false;
        out = Utf7Encoder::encode(view, &unrepresentable);
        m_encodeError = m_encodeError || unrepresentable;
        return out;
    }
    const char *in = reinterpret_cast<const char *>(view.utf16());
    size_t inLeft = size_t(view.size()) * 2;
    QByteArray buf;
    buf.resize(qsizetype(inLeft) + 16);
    size_t used = 0;
    while (inLeft > 0) {
        char *inPtr = const_cast<char *>(in);
        char *outPtr = buf.data() + used;
        size_t room = size_t(buf.size()) - used;
        const size_t r = iconv(d->fromUtf16, &inPtr, &inLeft, &outPtr, &room);
        used = size_t(outPtr - buf.data());
        in = inPtr;
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            buf.resize(buf.size() * 2 + 16);
        } else { // a character the encoding cannot hold
            m_encodeError = true;
            if (size_t(buf.size()) - used < 1)
                buf.resize(buf.size() * 2 + 16);
            buf[qsizetype(used++)] = '?';
            const char16_t c = *reinterpret_cast<const char16_t *>(in);
            const size_t skip = (QChar::isHighSurrogate(c) && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= skip;
        }
    }
    // Flush any shift state of stateful encodings.
    char *outPtr = buf.data() + used;
    size_t room = size_t(buf.size()) - used;
    if (room < 16) {
        buf.resize(buf.size() + 16);
        outPtr = buf.data() + used;
        room = size_t(buf.size()) - used;
    }
    iconv(d->fromUtf16, nullptr, nullptr, &outPtr, &room);
    used = size_t(outPtr - buf.data());
    buf.resize(qsizetype(used));
    // The converter starts each text with its designation: encode() puts it.
    if (!d->designation.isEmpty() && buf.startsWith(d->designation))
        buf.remove(0, d->designation.size());
    out += buf;
    return out;
}

QByteArray TextCodec::finishEncoding()
{
    // A declaration not ended ends with the text.
    QByteArray out = d->designation.isEmpty() || d->designated ? QByteArray() : encodeHead();
    if (d->pendingHigh) {
        d->pendingHigh = 0;
        m_encodeError = true;
        return out + '?';
    }
    if (d->qt) {
        // A lone surrogate left in Qt's encoder.
        out += d->qtEncoder->encode(QStringView());
        if (d->qtEncoder->hasError())
            m_encodeError = true;
    }
    return out;
}

bool TextCodec::isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i) {
        if (uchar(p[i]) & 0x80)
            return false;
    }
    return true;
}

} // namespace arbolex
