#include "arbolex/util/StatefulDecoder.h"

#include "arbolex/util/EncodingTable.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace arbolex {

namespace {

// The bytes of a line kept to look back at: at most this many.
constexpr qsizetype LINE_LIMIT = 1 << 16;

} // namespace

StatefulDecoder::StatefulDecoder(const QByteArray &sys)
    : m_probe(iconv_open("UTF-16LE", sys.constData())), m_shiftBack(backToStart(sys)),
      m_faultEndsShift(m_shiftBack.isEmpty())
{
}

StatefulDecoder::~StatefulDecoder()
{
    if (m_probe != iconv_t(-1))
        iconv_close(m_probe);
}

QByteArray StatefulDecoder::backToStart(const QByteArray &sys)
{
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

void StatefulDecoder::reset()
{
    m_line.clear();
    m_lineText.clear();
    m_lineKnown = true;
    m_lineByte = m_lineUnit = -1;
    m_readAgainAt = -1;
}

void StatefulDecoder::beginInput()
{
    m_lineByte = m_lineUnit = -1;
}

void StatefulDecoder::noteRead(QByteArrayView input, qsizetype from, qsizetype at, QStringView out, qsizetype unitsBefore)
{
    if (!m_faultEndsShift) // (see endInput)
        return;
    for (qsizetype b = at; b > from; --b)
        if (input[b - 1] == '\n' || input[b - 1] == '\r') {
            m_lineByte = b;
            break;
        }
    for (qsizetype u = out.size(); u > unitsBefore; --u)
        if (out[u - 1] == u'\n' || out[u - 1] == u'\r') {
            m_lineUnit = u;
            break;
        }
}

bool StatefulDecoder::endsShift(char byte, qint64 where)
{
    return !m_faultEndsShift && (byte == '\n' || byte == '\r') && readAgain(where);
}

bool StatefulDecoder::readAgain(qint64 where)
{
    // Once for each place: a byte refused again where the converter was sent
    // back to read it cannot be decoded, and decoding goes on after it.
    if (where == m_readAgainAt)
        return false;
    m_readAgainAt = where;
    return true;
}

StatefulDecoder::Fault StatefulDecoder::fault(QByteArrayView input, qint64 start, qsizetype at, QStringView out)
{
    const qsizetype n = input.size();
    const qsizetype refusedAt = std::min(at, n - 1);
    const char byte = input[refusedAt];
    if (!m_faultEndsShift) {
        if (endsShift(byte, start + refusedAt))
            return {QByteArray(), refusedAt, refusedAt, GoOn::ShiftBack};
        return {QByteArray(1, byte), refusedAt, refusedAt + 1, GoOn::InTheState};
    }
    // The bytes taken after the line's last character, where the state
    // cannot read even a line end after them (UTF-7's "+ay"), hold an
    // unfinished character.
    QByteArray refused;
    const bool known = (m_lineByte >= 0 || m_lineKnown)
                       && (m_lineByte >= 0 ? at - m_lineByte : m_line.size() + at) <= LINE_LIMIT;
    if (known && at < n) {
        const QByteArray lineBytes = m_lineByte >= 0 ? input.sliced(m_lineByte, at - m_lineByte).toByteArray()
                                                     : m_line + input.first(at).toByteArray();
        const QString text = m_lineUnit >= 0 ? out.sliced(m_lineUnit).toString() : m_lineText + out.toString();
        const qsizetype unfinished = unfinishedAt(lineBytes, text);
        if (unfinished >= 0)
            refused = lineBytes.sliced(unfinished);
    }
    if (at < n && startsCharacter(input.sliced(at)) && readAgain(start + at))
        return {refused, at, at, GoOn::StartOver};
    refused += byte;
    return {refused, refusedAt, refusedAt + 1, GoOn::StartOver};
}

void StatefulDecoder::shiftBack(iconv_t converter)
{
    char *inPtr = m_shiftBack.data();
    size_t inLeft = size_t(m_shiftBack.size());
    char16_t buf[8];
    char *outPtr = reinterpret_cast<char *>(buf);
    size_t room = sizeof buf;
    // (should the converter not take them, it starts over instead)
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &room) == size_t(-1) || inLeft != 0
        || outPtr != reinterpret_cast<char *>(buf))
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
}

void StatefulDecoder::startedOver(qsizetype at, qsizetype unit)
{
    // What the converter reads from here is looked at from here.
    m_lineByte = at;
    m_lineUnit = unit;
}

void StatefulDecoder::endInput(QByteArrayView input, qsizetype taken, QStringView out)
{
    // Only where a fault ends the shift is the line looked back at: a
    // converter whose shifts bytes end takes no bytes of a character without
    // giving it.
    if (!m_faultEndsShift)
        return;
    // The line that goes on in the next input (the bytes held for it are
    // not taken yet).
    if (m_lineByte >= 0) {
        m_line = input.sliced(m_lineByte, std::max<qsizetype>(0, taken - m_lineByte)).toByteArray();
        m_lineKnown = true;
    } else if (m_lineKnown) {
        m_line += input.first(taken);
    }
    m_lineText = m_lineUnit >= 0 ? out.sliced(m_lineUnit).toString() : m_lineText + out.toString();
    if (m_line.size() > LINE_LIMIT || m_lineText.size() > LINE_LIMIT) {
        m_lineKnown = false;
        m_line.clear();
        m_lineText.clear();
    }
}

QByteArray StatefulDecoder::takenAtTheEnd()
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    const QString lineText = std::exchange(m_lineText, QString());
    const bool known = std::exchange(m_lineKnown, true);
    if (!known || line.isEmpty())
        return QByteArray();
    const qsizetype at = unfinishedAt(line, lineText);
    return at < 0 ? QByteArray() : line.sliced(at);
}

// True when the converter finds a character, or the start of one, at the
// start of in.
bool StatefulDecoder::startsCharacter(QByteArrayView in)
{
    iconv_t cd = m_probe;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = size_t(std::min<qsizetype>(in.size(), 16));
    char16_t buf[8];
    char *outPtr = reinterpret_cast<char *>(buf);
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &room);
    return r != size_t(-1) || errno != EILSEQ || inPtr != in.data();
}

// Where the converter gave the last character of `given`, read from `in`
// from its first state: the end of the bytes that gave it; -1 when a
// converter starting there does not give `given` (the converter was in
// another state there). endsIncomplete: the bytes end in the start of a
// character.
qsizetype StatefulDecoder::lastGiven(QByteArrayView in, QStringView given, bool *endsIncomplete)
{
    *endsIncomplete = false;
    iconv_t cd = m_probe;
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
qsizetype StatefulDecoder::unfinishedAt(QByteArrayView bytes, QStringView given)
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
    if (iconv(m_probe, &inPtr, &inLeft, &outPtr, &room) != size_t(-1))
        return -1;
    return last;
}

} // namespace arbolex
