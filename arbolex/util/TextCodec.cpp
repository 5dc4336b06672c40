#include "arbolex/util/TextCodec.h"

#include "arbolex/util/XmlDeclaration.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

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

// The first code unit U+DC80-U+DCFF in text (one that may keep a byte), or
// -1. Four code units are looked at at a time: most text holds none.
qsizetype findKeptRange(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi16(short(0xFF80));
    const __m128i range = _mm_set1_epi16(short(0xDC80));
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
        const quint64 v = (w & 0xFF80FF80FF80FF80ull) ^ 0xDC80DC80DC80DC80ull;
        if (((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull) != 0)
            break;
    }
    for (; i < n; ++i) {
        if ((p[i] & 0xFF80) == 0xDC80)
            return i;
    }
    return -1;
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
    iconv_t toUtf16 = iconv_t(-1);
    iconv_t fromUtf16 = iconv_t(-1);
    iconv_t probe = iconv_t(-1); // looks at bytes around one that cannot be decoded
    QByteArray pendingBytes;   // an incomplete character at the end of the last input
    char16_t pendingHigh = 0;  // a high surrogate at the end of the last text
    // Stateful encodings: the bytes of the line being read (after the last
    // byte 0x0A or 0x0D) and the text read from them (after the last CR or
    // LF), for a look at what the converter took without giving a
    // character; not known when the line grew too long.
    QByteArray line;
    QString lineText;
    bool lineKnown = true;
    // The bytes that read as a line end on their own (tracking line ends),
    // and whether any is not 0x0A or 0x0D.
    bool endByte[256] = {};
    bool endBytesHigh = false;
    // UTF-16 and UTF-32 are decoded here (Qt lets lone surrogates and
    // units above U+10FFFF through without a word), and encoded here when
    // bytes are kept: the size of a unit (0: not such an encoding) and the
    // byte order (plain UTF-16 and UTF-32 take theirs from a byte-order mark).
    int wideUnit = 0;
    WideOrder order = WideOrder::Unknown;

    ~Impl()
    {
        if (toUtf16 != iconv_t(-1))
            iconv_close(toUtf16);
        if (fromUtf16 != iconv_t(-1))
            iconv_close(fromUtf16);
        if (probe != iconv_t(-1))
            iconv_close(probe);
    }
};

TextCodec::TextCodec(const QByteArray &name) : m_name(name), d(std::make_unique<Impl>()) {}

TextCodec::~TextCodec() = default;

std::unique_ptr<TextCodec> TextCodec::create(const QByteArray &name)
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
        const QByteArray sys = EncodingTable::systemName(trimmed);
        d.toUtf16 = iconv_open("UTF-16LE", sys.constData());
        d.fromUtf16 = iconv_open(sys.constData(), "UTF-16LE");
        d.probe = iconv_open("UTF-16LE", sys.constData());
        if (d.toUtf16 == iconv_t(-1) || d.fromUtf16 == iconv_t(-1) || d.probe == iconv_t(-1))
            return nullptr;
        break;
    }
    }
    d.wideUnit = unitSize(kind) > 1 ? unitSize(kind) : 0;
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
    d->line.clear();
    d->lineText.clear();
    d->lineKnown = true;
    m_bytesIn = 0;
    m_lineEnds.clear();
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
        iconv(d->toUtf16, nullptr, nullptr, nullptr, nullptr);
        iconv(d->fromUtf16, nullptr, nullptr, nullptr, nullptr);
    }
}

QByteArray TextCodec::backToStart() const
{
    if (m_kind != Kind::Stateful)
        return QByteArray();
    const QByteArray sys = EncodingTable::systemName(m_name);
    const iconv_t decoder = iconv_open("UTF-16LE", sys.constData());
    if (decoder == iconv_t(-1))
        return QByteArray();
    QByteArray found;
    for (const QByteArray &back : EncodingTable::shiftsBack(sys)) {
        // read from the first state, they give nothing
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        char *readPtr = const_cast<char *>(back.constData());
        size_t readLeft = size_t(back.size());
        char16_t text[32];
        char *textPtr = reinterpret_cast<char *>(text);
        size_t textRoom = sizeof text;
        if (iconv(decoder, &readPtr, &readLeft, &textPtr, &textRoom) != size_t(-1) && readLeft == 0
            && textPtr == reinterpret_cast<char *>(text)) {
            found = back;
            break;
        }
    }
    iconv_close(decoder);
    return found;
}

void TextCodec::setKeepInvalidBytes(bool on)
{
    m_keepBytes = on;
}

QByteArray TextCodec::toUtf8KeepingBytes(QStringView text)
{
    qsizetype first = findKeptRange(text);
    while (first >= 0 && keptByteAt(text, first) < 0) {
        const qsizetype next = findKeptRange(text.mid(first + 1));
        first = next < 0 ? -1 : first + 1 + next;
    }
    if (first < 0)
        return text.toUtf8();
    QByteArray out = text.first(first).toUtf8();
    qsizetype start = first;
    for (qsizetype i = first; i < text.size(); ++i) {
        const int b = keptByteAt(text, i);
        if (b < 0)
            continue;
        out += text.mid(start, i - start).toUtf8();
        out += char(b);
        start = i + 1;
    }
    out += text.mid(start).toUtf8();
    return out;
}

QString TextCodec::decodeUtf8KeepingBytes(QByteArrayView in)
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
            *o++ = char16_t(0xDC00 + c);
            m_keptBytes = true;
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
            if (c >= 0xDC80 && c <= 0xDCFF) {
                *o++ = char(c - 0xDC00); // a kept byte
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
                *o++ = char16_t(0xDC00 + p[at + k]);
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

QByteArray TextCodec::encodeWideKeepingBytes(QStringView text)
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
        if (unit == 2 && c >= 0x10000) {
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
        } else if (c >= 0xDC00 && c <= 0xDCFF) {
            *o++ = char(c - 0xDC00); // a kept byte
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
    // A declaration read as ASCII cannot name a 16- or 32-bit encoding
    // truthfully; an unknown name is handed on for the caller to say so.
    if (!declared.isEmpty() && unitSize(declared) <= 1)
        return declared;
    return "UTF-8";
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
        const bool keepUtf8 = m_keepBytes && d->qtEncoding == QStringConverter::Utf8;
        if (keepUtf8 && (m_keptBytes || endsInsideUtf8(in))) {
            // Input that held a byte to keep is likely to hold more: no first
            // try with Qt. Nor when the piece ends in the first bytes of a
            // character whose next byte (held back) does not continue it:
            // Qt's decoder would wait for more and keep them to itself.
            out = decodeUtf8KeepingBytes(in);
        } else {
            out = d->qtDecoder->decode(in);
        }
        if (d->qtDecoder->hasError()) {
            if (m_keepBytes && d->qtEncoding == QStringConverter::Utf8) {
                // Qt does not say which bytes were wrong: decode the piece again.
                d->qtDecoder->resetState();
                out = decodeUtf8KeepingBytes(in);
            } else {
                m_decodeError = true;
            }
        }
    } else {
        out = decodeSystem(QByteArrayView(data, size), m_bytesIn);
    }
    m_bytesIn += size;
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
        const bool stateful = m_kind == Kind::Stateful;
        // A character cut off by the end: its first byte cannot be
        // decoded, and the bytes after it are decoded again.
        while (!d->pendingBytes.isEmpty()) {
            const QByteArray rest = std::exchange(d->pendingBytes, QByteArray());
            size_t used = 0;
            QString held;
            if (!stateful)
                flushHeld(held, used);
            held.resize(qsizetype(used / 2));
            out += held;
            out += undecodable(uchar(rest[0]));
            out += decodeSystem(QByteArrayView(rest).sliced(1), m_bytesIn - rest.size() + 1);
        }
        if (stateful)
            out += takenAtTheEnd();
        // What a converter still holds (a letter waiting for a mark) comes out.
        size_t used = 0;
        QString held;
        flushHeld(held, used);
        held.resize(qsizetype(used / 2));
        out += held;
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
    if (m_keepBytes && byte >= 0x80) {
        m_keptBytes = true;
        return QChar(char16_t(0xDC00 + byte));
    }
    m_decodeError = true;
    return QChar(0xFFFD);
}

void TextCodec::flushHeld(QString &out, size_t &used)
{
    if (size_t(out.size()) * 2 < used + 16)
        out.resize(qsizetype(used / 2) + 16);
    char *outPtr = reinterpret_cast<char *>(out.data()) + used;
    size_t room = size_t(out.size()) * 2 - used;
    iconv(d->toUtf16, nullptr, nullptr, &outPtr, &room);
    used = size_t(outPtr - reinterpret_cast<char *>(out.data()));
}

// Where in in[from, to) a converter took the bytes of a sequence without
// giving a character for them, decoding that stretch a character at a time
// into out (at used); `to` when it took none. A converter may take such a
// sequence and go on, so each step hands it one more byte until it gives a
// character or refuses.
qsizetype TextCodec::swallowedAt(QByteArrayView in, qsizetype from, qsizetype to, QString &out, size_t &used)
{
    iconv_t cd = d->probe;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    qsizetype pos = from;
    while (pos < to) {
        char16_t buf[8];
        char *outPtr = reinterpret_cast<char *>(buf);
        qsizetype taken = 0;
        for (qsizetype k = 1; k <= 8 && pos + k <= to; ++k) {
            char *inPtr = const_cast<char *>(in.data() + pos);
            size_t inLeft = size_t(k);
            size_t room = sizeof buf;
            const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &room);
            taken = inPtr - (in.data() + pos);
            if (r == size_t(-1) && errno == EINVAL && taken == 0)
                continue; // the start of a character: one byte more
            break;
        }
        if (taken == 0)
            return pos;
        if (outPtr == reinterpret_cast<char *>(buf)) {
            // Held back to be joined to what follows, or taken for nothing.
            size_t room = sizeof buf;
            iconv(cd, nullptr, nullptr, &outPtr, &room);
            if (outPtr == reinterpret_cast<char *>(buf))
                return pos;
        }
        const qsizetype units = (outPtr - reinterpret_cast<char *>(buf)) / 2;
        if (size_t(out.size()) * 2 < used + size_t(units) * 2)
            out.resize(out.size() * 2 + 16);
        std::memcpy(reinterpret_cast<char *>(out.data()) + used, buf, size_t(units) * 2);
        used += size_t(units) * 2;
        pos += taken;
    }
    return to;
}

// True when the converter finds a character, or the start of one, at the
// start of in.
bool TextCodec::startsCharacter(QByteArrayView in)
{
    iconv_t cd = d->probe;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = size_t(std::min<qsizetype>(in.size(), 16));
    char16_t buf[8];
    char *outPtr = reinterpret_cast<char *>(buf);
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &room);
    return r != size_t(-1) || errno != EILSEQ || inPtr != in.data();
}

namespace {

// The bytes of a line kept to look back at: at most this many.
constexpr qsizetype LINE_LIMIT = 1 << 16;

} // namespace

// Where the converter gave the last character of `given`, read from `in`
// from its first state: the end of the bytes that gave it; -1 when a
// converter starting there does not give `given` (the converter was in
// another state there). endsIncomplete: the bytes end in the start of a
// character.
qsizetype TextCodec::lastGiven(QByteArrayView in, QStringView given, bool *endsIncomplete)
{
    *endsIncomplete = false;
    iconv_t cd = d->probe;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    qsizetype pos = 0;
    qsizetype got = 0;     // units given
    qsizetype lastEnd = 0; // after the bytes of the last one
    while (pos < in.size()) {
        char16_t buf[8];
        char *outPtr = reinterpret_cast<char *>(buf);
        qsizetype taken = 0;
        bool incomplete = false;
        for (qsizetype k = 1; k <= 8 && pos + k <= in.size(); ++k) {
            char *inPtr = const_cast<char *>(in.data() + pos);
            size_t inLeft = size_t(k);
            size_t room = sizeof buf;
            const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &room);
            taken = inPtr - (in.data() + pos);
            incomplete = r == size_t(-1) && errno == EINVAL;
            if (incomplete && taken == 0)
                continue; // the start of a character: one byte more
            if (r == size_t(-1) && !incomplete && taken == 0)
                return -1; // it cannot read what the converter read
            break;
        }
        if (taken == 0) {
            // the start of a character that the bytes given end in
            if (!incomplete)
                return -1;
            *endsIncomplete = true;
            break;
        }
        const qsizetype units = (outPtr - reinterpret_cast<char *>(buf)) / 2;
        for (qsizetype u = 0; u < units; ++u) {
            if (got >= given.size() || given[got] != QChar(buf[u]))
                return -1;
            ++got;
        }
        pos += taken;
        if (units > 0)
            lastEnd = pos;
    }
    return got == given.size() ? lastEnd : -1;
}

// A stateful converter that read `bytes` from its first state, giving
// `given`: where the bytes it took after its last character start, when
// there are such bytes and it cannot read even a line end after them (they
// hold an unfinished character, as UTF-7's "+ay" does); -1 when there are
// none, when it can (they only switch the state, as an escape sequence
// does), or when a converter starting from the first state does not give
// `given` (the line did not start in the first state).
qsizetype TextCodec::unfinishedAt(QByteArrayView bytes, QStringView given)
{
    bool endsIncomplete = false;
    const qsizetype last = lastGiven(bytes, given, &endsIncomplete);
    if (last < 0 || last >= bytes.size())
        return -1;
    if (endsIncomplete)
        return last;
    // the probe stands after the bytes
    char lf = '\n';
    char *inPtr = &lf;
    size_t inLeft = 1;
    char16_t buf[8];
    char *outPtr = reinterpret_cast<char *>(buf);
    size_t room = sizeof buf;
    if (iconv(d->probe, &inPtr, &inLeft, &outPtr, &room) != size_t(-1))
        return -1;
    return last;
}

// At the end of the input: the bytes a stateful converter took after its
// last character without finishing one cannot be decoded.
QString TextCodec::takenAtTheEnd()
{
    QString out;
    const QByteArray line = std::exchange(d->line, QByteArray());
    const QString lineText = std::exchange(d->lineText, QString());
    const bool known = std::exchange(d->lineKnown, true);
    if (!known || line.isEmpty())
        return out;
    const qsizetype at = unfinishedAt(line, lineText);
    if (at < 0)
        return out;
    for (qsizetype k = at; k < line.size(); ++k)
        out += undecodable(uchar(line[k]));
    return out;
}

QString TextCodec::decodeSystem(QByteArrayView input, qint64 start)
{
    QByteArray joined;
    if (!d->pendingBytes.isEmpty()) {
        start -= d->pendingBytes.size();
        joined = d->pendingBytes + input.toByteArray();
        d->pendingBytes.clear();
        input = joined;
    }
    const bool stateful = m_kind == Kind::Stateful;
    const qsizetype n = input.size();
    QString out(n + 4, Qt::Uninitialized);
    size_t used = 0; // bytes of out
    const auto units = [&] { return QStringView(reinterpret_cast<const char16_t *>(out.constData()), qsizetype(used / 2)); };
    // Where the line being read starts in the input and in out (-1: before
    // this input, see Impl::line).
    qsizetype lineByte = -1;
    qsizetype lineUnit = -1;
    qsizetype at = 0;
    while (at < n) {
        const qsizetype from = at;
        const size_t usedBefore = used;
        size_t r = 0;
        for (;;) {
            char *inPtr = const_cast<char *>(input.data() + at);
            size_t inLeft = size_t(n - at);
            char *outBuf = reinterpret_cast<char *>(out.data());
            char *outPtr = outBuf + used;
            size_t room = size_t(out.size()) * 2 - used;
            r = iconv(d->toUtf16, &inPtr, &inLeft, &outPtr, &room);
            used = size_t(outPtr - outBuf);
            at = inPtr - input.data();
            if (r != size_t(-1) || errno != E2BIG)
                break;
            out.resize(out.size() * 2 + 16);
        }
        const int error = r == size_t(-1) ? errno : 0;
        if (stateful) {
            for (qsizetype b = at; b > from; --b)
                if (input[b - 1] == '\n' || input[b - 1] == '\r') {
                    lineByte = b;
                    break;
                }
            for (qsizetype u = qsizetype(used / 2); u > qsizetype(usedBefore / 2); --u)
                if (units()[u - 1] == u'\n' || units()[u - 1] == u'\r') {
                    lineUnit = u;
                    break;
                }
        }
        // Each stretch read without an error gives the line ends of its
        // bytes (for one the converter took back in pieces, once they are).
        const auto lineEnds = [&](qsizetype end, size_t endUsed) {
            if (m_trackLineEnds)
                matchLineEnds(input.sliced(from, end - from), start + from,
                              QStringView(reinterpret_cast<const char16_t *>(out.constData()) + usedBefore / 2,
                                          qsizetype((endUsed - usedBefore) / 2)));
        };
        if (error == 0 || error == EINVAL)
            lineEnds(at, used);
        if (error == 0)
            continue;
        if (error == EINVAL) { // incomplete character: wait for more input
            d->pendingBytes = input.sliced(at).toByteArray();
            break;
        }
        // The bytes that cannot be decoded; the converter goes on after them.
        QByteArray bad;
        bool startOver = false;
        if (stateful) {
            // Bytes the converter took after the last character of the line
            // without giving one, when its state after them cannot read even
            // a line end (UTF-7's "+ay"), cannot be decoded; decoding starts
            // over at the byte it refused, when that byte starts a character
            // in the first state. Otherwise the byte it refused cannot be
            // decoded where it stands, and decoding goes on after it in the
            // same state (a line end inside ISO-2022-KR's shifted state).
            const bool known = (lineByte >= 0 || d->lineKnown)
                               && (lineByte >= 0 ? at - lineByte : d->line.size() + at) <= LINE_LIMIT;
            QByteArray lineBytes;
            qsizetype unfinished = -1;
            if (known) {
                lineBytes = lineByte >= 0 ? input.sliced(lineByte, at - lineByte).toByteArray()
                                          : d->line + input.first(at).toByteArray();
                const QString text =
                    lineUnit >= 0 ? units().sliced(lineUnit).toString() : d->lineText + units().toString();
                unfinished = unfinishedAt(lineBytes, text);
            }
            if (unfinished >= 0 && at < n && startsCharacter(input.sliced(at))) {
                startOver = true;
                bad = lineBytes.sliced(unfinished);
            } else {
                // (a converter that refuses what it has taken blames its last byte)
                at = std::min(at, n - 1);
                bad = input.sliced(at, 1).toByteArray();
            }
            lineEnds(at, used);
        } else {
            qsizetype b = at;
            if (at > from) {
                // Some converters take the bytes of a sequence they have no
                // character for without a word, and report a byte after
                // them (which may be one they cannot read either).
                used = usedBefore;
                b = swallowedAt(input, from, at, out, used);
                iconv(d->toUtf16, nullptr, nullptr, nullptr, nullptr);
            } else {
                // A character held back to be joined to a mark comes before the byte.
                flushHeld(out, used);
            }
            b = std::min(b, n - 1);
            bad = input.sliced(b, 1).toByteArray();
            lineEnds(b, used);
            at = b;
        }
        if (size_t(out.size()) * 2 < used + size_t(bad.size()) * 2)
            out.resize(qsizetype(used / 2) + bad.size() + 16);
        for (const char b : std::as_const(bad)) {
            reinterpret_cast<char16_t *>(out.data())[used / 2] = undecodable(uchar(b)).unicode();
            used += 2;
        }
        if (startOver) {
            // The converter starts over in its first state, as at the start
            // of a line: what it reads from here is looked at from here.
            iconv(d->toUtf16, nullptr, nullptr, nullptr, nullptr);
            lineByte = at;
            lineUnit = qsizetype(used / 2);
        } else {
            ++at;
        }
    }
    out.resize(qsizetype(used / 2));
    if (stateful) {
        // The line that goes on in the next input (the bytes held for it
        // are not taken yet).
        const qsizetype taken = n - d->pendingBytes.size();
        if (lineByte >= 0) {
            d->line = input.sliced(lineByte, std::max<qsizetype>(0, taken - lineByte)).toByteArray();
            d->lineKnown = true;
        } else if (d->lineKnown) {
            d->line += input.first(taken);
        }
        d->lineText = lineUnit >= 0 ? out.sliced(lineUnit) : d->lineText + out;
        if (d->line.size() > LINE_LIMIT || d->lineText.size() > LINE_LIMIT) {
            d->lineKnown = false;
            d->line.clear();
            d->lineText.clear();
        }
    }
    return out;
}

// A stretch of input that the converter read without an error, and the
// units it gave: when it gave as many CR and LF as the stretch holds bytes
// that read as one on their own, each line end came from one of them, in
// order (a byte 0x0A that is not read as a line end is an error in these
// encodings); otherwise it is not known which did (UTF-7 can write a line
// end in base64), and they are noted as unknown.
void TextCodec::matchLineEnds(QByteArrayView bytes, qint64 start, QStringView text)
{
    const char16_t *t = text.utf16();
    qsizetype unitEnds = 0;
    for (qsizetype i = 0; i < text.size(); ++i) // a loop the compiler turns into vector code
        unitEnds += (t[i] == u'\n') + (t[i] == u'\r');
    if (unitEnds == 0)
        return;
    const qsizetype before = m_lineEnds.size();
    m_lineEnds.reserve(before + unitEnds);
    const char *b = bytes.data();
    const qsizetype n = bytes.size();
    if (d->endBytesHigh) {
        for (qsizetype i = 0; i < n; ++i)
            if (d->endByte[uchar(b[i])])
                m_lineEnds.append(start + i);
    } else {
        // from one line-end byte to the next (0x0D seldom stands in a text)
        const char *cr = static_cast<const char *>(std::memchr(b, '\r', size_t(n)));
        for (const char *p = b; p < b + n;) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(b + n - p)));
            if (cr && cr < p)
                cr = static_cast<const char *>(std::memchr(p, '\r', size_t(b + n - p)));
            const char *end = lf && (!cr || lf < cr) ? lf : cr;
            if (!end)
                break;
            m_lineEnds.append(start + (end - b));
            p = end + 1;
        }
    }
    // As many line-end bytes as line ends read: each gave one, in order.
    // Otherwise it is not known which did.
    if (m_lineEnds.size() - before != unitEnds) {
        m_lineEnds.resize(before);
        m_lineEnds.insert(before, unitEnds, qint64(-1));
    }
}

void TextCodec::setTrackLineEnds(bool on)
{
    m_trackLineEnds = on && !d->qt;
    if (!m_trackLineEnds)
        return;
    // 0x0A and 0x0D, and in some encodings a byte that reads as LF or CR
    // on its own (ISIRI-3342's 0x8A and 0x8D); in the stateful ones only
    // the two, as a byte alone says nothing there.
    for (int b = 0; b < 256; ++b)
        d->endByte[b] = b == '\n' || b == '\r';
    d->endBytesHigh = false;
    if (m_kind == Kind::Stateful)
        return;
    for (int b = 0x80; b < 256; ++b) {
        iconv(d->probe, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[4];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t room = sizeof out;
        if (iconv(d->probe, &inPtr, &inLeft, &outPtr, &room) != size_t(-1)
            && outPtr == reinterpret_cast<char *>(out) + 2 && (out[0] == u'\n' || out[0] == u'\r')) {
            d->endByte[b] = true;
            d->endBytesHigh = true;
        }
    }
}

QList<qint64> TextCodec::takeLineEnds()
{
    return std::exchange(m_lineEnds, QList<qint64>());
}

QByteArray TextCodec::encode(QStringView text)
{
    QByteArray out;
    if (m_writeBom && !m_bomWritten && (m_kind == Kind::Utf8 || d->wideUnit != 0)) {
        m_bomWritten = true;
        const char16_t bom = 0xFEFF;
        out += encode(QStringView(&bom, 1));
    }
    m_bomWritten = true;
    if (text.isEmpty())
        return out;
    if (!m_keepBytes) {
        out += encodeText(text);
        return out;
    }
    if (d->wideUnit) {
        out += encodeWideKeepingBytes(text);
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
    const qsizetype first = findKeptRange(text);
    if (first < 0) {
        out += encodeText(text);
        m_lastEncodedHigh = text.back().isHighSurrogate();
        return out;
    }
    qsizetype start = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0xDC80 || c > 0xDCFF)
            continue;
        const bool afterHigh = i > 0 ? QChar::isHighSurrogate(text[i - 1].unicode()) : m_lastEncodedHigh;
        if (afterHigh)
            continue;
        out += encodeText(text.mid(start, i - start));
        out += char(c - 0xDC00);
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
    out += buf;
    return out;
}

QByteArray TextCodec::finishEncoding()
{
    if (d->pendingHigh) {
        d->pendingHigh = 0;
        m_encodeError = true;
        return QByteArray("?");
    }
    if (d->qt) {
        // A lone surrogate left in Qt's encoder.
        const QByteArray rest = d->qtEncoder->encode(QStringView());
        if (d->qtEncoder->hasError())
            m_encodeError = true;
        return rest;
    }
    return {};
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
