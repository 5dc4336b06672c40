/*
 * Finds an XML declaration at the start of a text fed in pieces, as UTF-16 or as bytes, and reads
 * its pseudo-attributes. Each feed appends to m_text and calls scan, which resumes at m_at so that
 * no unit is looked at twice, and which sets m_decided once the opening fails or the declaration
 * ends; later feeds change nothing. Bytes are widened as Latin-1 until the first four match the
 * EBCDIC opening; then the buffer is read again through ebcdicCharacter, as every later piece is.
 * of() feeds a whole text and calls finish; parts and the encoding accessors read the kept m_text.
 */
#include "arbolex/util/XmlDeclaration.h"

#include <algorithm>
#include <array>

namespace arbolex {

namespace {

// "<?xm" in EBCDIC
constexpr char EBCDIC_START[] = "\x4C\x6F\xA7\x94";

bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool XmlDeclaration::feed(QStringView piece)
{
    if (m_decided)
        return true;
    m_text += piece;
    scan();
    return m_decided;
}

bool XmlDeclaration::feed(QByteArrayView piece)
{
    if (m_decided)
        return true;
    if (m_ebcdic) {
        appendEbcdic(piece);
    } else {
        m_text += QLatin1StringView(piece.data(), piece.size());
        // This check must run before scan: a first byte of 0x4C does not match '<' and would
        // decide at once. m_at stays 0 only until scan has matched a unit.
        if (m_at == 0 && !m_text.isEmpty() && m_text.front().unicode() == uchar(EBCDIC_START[0])) {
            // "<?xm" in EBCDIC, or the start of it: the bytes are read so
            const qsizetype k = std::min<qsizetype>(m_text.size(), 4);
            if (QStringView(m_text).first(k) == QLatin1StringView(EBCDIC_START, k)) {
                // Returning without scanning keeps m_at at 0, so the next piece checks the prefix
                // again, with k reaching 4.
                if (k < 4)
                    return false;
                // m_text holds only bytes widened as Latin-1, so toLatin1 gives back the very
                // bytes fed.
                const QByteArray bytes = m_text.toLatin1();
                m_text.clear();
                m_ebcdic = true;
                appendEbcdic(bytes);
            }
        }
    }
    scan();
    return m_decided;
}

void XmlDeclaration::appendEbcdic(QByteArrayView bytes)
{
    const qsizetype start = m_text.size();
    m_text.resize(start + bytes.size());
    // The buffer is grown first and then written in place, one unit per byte.
    char16_t *out = reinterpret_cast<char16_t *>(m_text.data()) + start;
    for (const char b : bytes) {
        // U+FFFD matches no character of the opening and no delimiter, so scan treats it as
        // ordinary content.
        const char16_t c = ebcdicCharacter(uchar(b));
        *out++ = c ? c : char16_t(0xFFFD); // no character of a declaration
    }
}

bool XmlDeclaration::startsEbcdic(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(EBCDIC_START, 4));
}

char16_t XmlDeclaration::ebcdicCharacter(uchar byte)
{
    // Built once, on the first call. Bytes that no run or mark sets stay 0, because t{} zeroes the
    // array.
    static const auto table = [] {
        std::array<char16_t, 256> t{};
        const auto run = [&](uchar first, char16_t from, int count) {
            for (int i = 0; i < count; ++i)
                t[first + i] = char16_t(from + i);
        };
        run(0x81, u'a', 9);
        run(0x91, u'j', 9);
        run(0xA2, u's', 8);
        run(0xC1, u'A', 9);
        run(0xD1, u'J', 9);
        run(0xE2, u'S', 8);
        run(0xF0, u'0', 10);
        const struct
        {
            uchar byte;
            char16_t c;
        } marks[] = {{0x40, u' '}, {0x05, u'\t'}, {0x0D, u'\r'}, {0x25, u'\n'}, {0x4C, u'<'}, {0x6F, u'?'},
                     {0x7E, u'='}, {0x6E, u'>'},  {0x7F, u'"'},  {0x7D, u'\''}, {0x60, u'-'}, {0x4B, u'.'},
                     {0x6D, u'_'}, {0x7A, u':'}};
        for (const auto &m : marks)
            t[m.byte] = m.c;
        return t;
    }();
    return table[byte];
}

void XmlDeclaration::scan()
{
    const qsizetype n = m_text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(m_text.constData());
    if (!m_found) {
        static const char16_t opening[] = u"<?xml";
        // Comparing one unit at a time lets the opening arrive split, as "<?x" and then "ml ".
        for (; m_at < 5 && m_at < n; ++m_at) {
            if (s[m_at] != opening[m_at]) {
                m_decided = true;
                m_text.clear();
                return;
            }
        }
        // Six units are needed: the five of "<?xml" and the blank after them.
        if (n < 6)
            return;
        if (!isBlank(s[5])) {
            m_decided = true;
            m_text.clear();
            return;
        }
        m_found = true;
        m_at = 6;
    }
    bool ended = false;
    for (; m_at < n && !ended; ++m_at) {
        const char16_t c = s[m_at];
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
            else if (c == '<') {
                ended = true;
                // The decrement cancels the loop's increment, so m_end stops at the '<' and leaves
                // it out.
                --m_at; // not a part of it
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '?') {
            // A '?' as the last unit returns without advancing m_at, so it is looked at again with
            // the next piece. m_quote is kept.
            if (m_at + 1 >= n) {
                m_end = n;
                return; // the '>' may come next
            }
            if (s[m_at + 1] == '>') {
                m_closed = true;
                // With the loop's increment, m_at ends just past the '>'. In "<?xml a='1'?>" the
                // '?' is at 11, and m_end becomes 13.
                ++m_at;
                ended = true;
            }
        } else if (c == '>') {
            ended = true;
        } else if (c == '<') {
            ended = true;
            --m_at; // not a part of it
        }
    }
    // When the input runs out first, m_end is everything fed so far.
    m_end = m_at;
    if (ended) {
        m_decided = true;
        m_text.truncate(m_end);
        m_text.squeeze();
    }
}

void XmlDeclaration::finish()
{
    if (!m_decided) {
        m_decided = true;
        // An unended declaration ends with the text. When the opening was never matched, length()
        // still gives 0 because m_found is false.
        m_end = m_text.size();
    }
}

XmlDeclaration XmlDeclaration::of(QStringView text)
{
    XmlDeclaration d;
    d.feed(text);
    d.finish();
    return d;
}

XmlDeclaration XmlDeclaration::of(QByteArrayView bytes)
{
    XmlDeclaration d;
    d.feed(bytes);
    d.finish();
    return d;
}

QList<XmlDeclaration::Part> XmlDeclaration::parts(bool *onlyParts) const
{
    QList<Part> out;
    if (onlyParts)
        *onlyParts = false;
    if (!m_found)
        return out;
    const qsizetype end = std::min(m_end, m_text.size());
    // the pseudo-attributes stand between "<?xml" and "?>"
    const QStringView s = QStringView(m_text).first(m_closed ? end - 2 : end);
    const qsizetype n = s.size();
    const auto nameChar = [](char16_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
               || c == '.' || c == '-';
    };
    const auto skipBlanks = [&](qsizetype &i) {
        const qsizetype from = i;
        while (i < n && isBlank(s[i].unicode()))
            ++i;
        return i > from;
    };
    // Unit 5 is the blank after "<?xml", so the first part always has blankBefore set.
    qsizetype i = 5;
    for (;;) {
        Part part;
        part.blankBefore = skipBlanks(i);
        if (i >= n) {
            if (onlyParts)
                *onlyParts = true;
            return out;
        }
        part.start = i;
        while (i < n && nameChar(s[i].unicode()))
            ++i;
        // Anything that is not a name character stops the list and leaves *onlyParts false.
        if (i == part.start)
            return out;
        part.name = s.sliced(part.start, i - part.start).toString();
        skipBlanks(i);
        if (i >= n || s[i] != u'=')
            return out;
        ++i;
        skipBlanks(i);
        if (i >= n || (s[i] != u'"' && s[i] != u'\''))
            return out;
        part.quote = s[i].unicode();
        const qsizetype value = ++i;
        while (i < n && s[i] != part.quote)
            ++i;
        // A value whose quote does not close within the declaration is dropped.
        if (i >= n)
            return out;
        part.value = s.sliced(value, i - value).toString();
        part.end = ++i;
        out.append(std::move(part));
    }
}

XmlDeclaration::Part XmlDeclaration::findEncoding() const
{
    // Only the first encoding part counts; later ones are ignored.
    for (Part &p : parts()) {
        if (p.name == u"encoding")
            return std::move(p);
    }
    return {};
}

QByteArray XmlDeclaration::encoding() const
{
    const Part a = findEncoding();
    // A start of -1 means the default Part, that is, no encoding part.
    if (a.start < 0)
        return {};
    QByteArray value;
    for (const QChar ch : a.value) {
        const char16_t c = ch.unicode();
        // A single blank, control or non-ASCII unit rejects the whole value.
        if (c <= ' ' || c > '~')
            return {};
        value += char(c);
    }
    return value;
}

qsizetype XmlDeclaration::encodingStart() const
{
    return findEncoding().start;
}

qsizetype XmlDeclaration::encodingEnd() const
{
    return findEncoding().end;
}

} // namespace arbolex
