#include "arbolex/util/Utf7Decoder.h"

#include "arbolex/util/TextCodec.h"

#include <array>
#include <utility>

namespace arbolex {

namespace {

// For each byte: its value as a base64 digit (0-63), or one of these.
constexpr qint8 DIRECT = -1;  // no digit; a character of its own outside base64
constexpr qint8 REFUSED = -2; // no digit, and refused outside base64
constexpr qint8 DIGIT_PLUS = 62;

constexpr std::array<qint8, 256> byteTable()
{
    std::array<qint8, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const bool direct = b == '\t' || b == '\n' || b == '\r' || (b >= ' ' && b <= '}' && b != '+' && b != '\\');
        t[b] = direct ? DIRECT : REFUSED;
    }
    for (int b = 'A'; b <= 'Z'; ++b)
        t[b] = qint8(b - 'A');
    for (int b = 'a'; b <= 'z'; ++b)
        t[b] = qint8(26 + b - 'a');
    for (int b = '0'; b <= '9'; ++b)
        t[b] = qint8(52 + b - '0');
    t['+'] = DIGIT_PLUS;
    t['/'] = 63;
    return t;
}

constexpr std::array<qint8, 256> BYTES = byteTable();

} // namespace

void Utf7Decoder::reset()
{
    m_keptBytes = false;
    m_decodeError = false;
    m_base64 = false;
    m_bits = 0;
    m_count = 0;
    m_high = 0;
    m_heldCount = 0;
    m_takenCount = 0;
}

char16_t *Utf7Decoder::refuse(char byte, char16_t *o)
{
    if (m_keepBytes) {
        m_keptBytes = true;
        *o++ = TextCodec::keptUnit(uchar(byte));
    } else {
        m_decodeError = true;
        *o++ = 0xFFFD;
    }
    return o;
}

char16_t *Utf7Decoder::refuseTaken(char16_t *o)
{
    for (int k = 0; k < m_takenCount; ++k)
        o = refuse(m_taken[k], o);
    endBase64();
    return o;
}

void Utf7Decoder::endBase64()
{
    m_takenCount = 0;
    m_heldCount = 0;
    m_base64 = false;
    m_bits = 0;
    m_count = 0;
    m_high = 0;
}

// Base64 may end here: fewer than six bits left over, all zero, and no half
// of a pair waiting.
bool Utf7Decoder::endsCleanly() const
{
    return m_count < 6 && (m_bits & ((1u << m_count) - 1)) == 0 && m_high == 0;
}

void Utf7Decoder::decode(QByteArrayView in, qint64 start, QString &out, QList<qint64> *lineEnds)
{
    const auto *p = reinterpret_cast<const uchar *>(in.data());
    const qsizetype n = in.size();
    // Each byte gives at most one code unit, and so does each byte taken
    // before this input that a fault refuses.
    const qsizetype before = out.size();
    out.resize(before + n + m_takenCount + 1);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + before;
    char16_t *o = begin;
    // The character held back stands.
    const auto give = [&] {
        for (int k = 0; k < m_heldCount; ++k) {
            if (lineEnds && (m_held[k] == u'\n' || m_held[k] == u'\r'))
                lineEnds->append(-1);
            *o++ = m_held[k];
        }
        m_heldCount = 0;
        m_takenCount = 0;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = p[i];
        const qint8 digit = BYTES[b];
        if (!m_base64) {
            if (digit == DIGIT_PLUS) {
                m_base64 = true;
                take('+');
            } else if (digit == REFUSED) {
                o = refuse(char(b), o);
            } else {
                if (lineEnds && (b == '\n' || b == '\r'))
                    lineEnds->append(start + i);
                *o++ = b;
            }
            continue;
        }
        if (digit >= 0) {
            if (m_heldCount > 0)
                give(); // bits follow it
            take(char(b));
            m_bits = (m_bits << 6) | quint32(digit);
            m_count += 6;
            if (m_count < 16)
                continue;
            m_count -= 16;
            const char16_t unit = char16_t(m_bits >> m_count);
            m_bits &= (1u << m_count) - 1;
            if (m_high && QChar::isLowSurrogate(unit)) {
                m_held[0] = m_high;
                m_held[1] = unit;
                m_heldCount = 2;
                m_high = 0;
            } else if (m_high || QChar::isLowSurrogate(unit)) {
                o = refuseTaken(o); // half a pair
                continue;
            } else if (QChar::isHighSurrogate(unit)) {
                m_high = unit;
                continue;
            } else {
                m_held[0] = unit;
                m_heldCount = 1;
            }
            if (m_bits == 0)
                give(); // no bits left that the end of base64 could find wrong
            continue;
        }
        // A byte that is no digit ends base64; a '-' goes with it.
        if (b == '-' && onlyPlusTaken()) {
            *o++ = u'+';
        } else if (!endsCleanly()) {
            if (b == '-')
                take('-');
            o = refuseTaken(o);
        }
        endBase64();
        if (b != '-')
            --i; // read outside base64
    }
    out.resize(before + (o - begin));
}

void Utf7Decoder::finish(QString &out)
{
    if (m_base64 && (!endsCleanly() || onlyPlusTaken())) {
        const qsizetype before = out.size();
        out.resize(before + m_takenCount);
        char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + before;
        out.resize(before + (refuseTaken(begin) - begin));
    }
    endBase64();
}

} // namespace arbolex
