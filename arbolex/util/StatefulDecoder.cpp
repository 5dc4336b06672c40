#include "arbolex/util/StatefulDecoder.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace arbolex {

namespace {

// The bytes of a line kept to look back at: at most this many.
constexpr qsizetype LINE_LIMIT = 1 << 16;

} // namespace

StatefulDecoder::StatefulDecoder(const QByteArray &sys) : m_probe(iconv_open("UTF-16LE", sys.constData())) {}

StatefulDecoder::~StatefulDecoder()
{
    if (m_probe != iconv_t(-1))
        iconv_close(m_probe);
}

void StatefulDecoder::reset()
{
    m_line.clear();
    m_lineText.clear();
    m_lineKnown = true;
    m_lineByte = m_lineUnit = -1;
}

void StatefulDecoder::beginInput()
{
    m_lineByte = m_lineUnit = -1;
}

void StatefulDecoder::noteRead(QByteArrayView input, qsizetype from, qsizetype at, QStringView out, qsizetype unitsBefore)
{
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

StatefulDecoder::Fault StatefulDecoder::fault(QByteArrayView input, qsizetype at, QStringView out)
{
    // Bytes the converter took after the last character of the line
    // without giving one, when its state after them cannot read even a
    // line end (UTF-7's "+ay"), cannot be decoded; decoding starts over at
    // the byte it refused, when that byte starts a character in the first
    // state. Otherwise the byte it refused cannot be decoded where it
    // stands, and decoding goes on after it in the same state (a line end
    // inside ISO-2022-KR's shifted state).
    const qsizetype n = input.size();
    const bool known = (m_lineByte >= 0 || m_lineKnown)
                       && (m_lineByte >= 0 ? at - m_lineByte : m_line.size() + at) <= LINE_LIMIT;
    QByteArray lineBytes;
    qsizetype unfinished = -1;
    if (known) {
        lineBytes = m_lineByte >= 0 ? input.sliced(m_lineByte, at - m_lineByte).toByteArray()
                                    : m_line + input.first(at).toByteArray();
        const QString text = m_lineUnit >= 0 ? out.sliced(m_lineUnit).toString() : m_lineText + out.toString();
        unfinished = unfinishedAt(lineBytes, text);
    }
    if (unfinished >= 0 && at < n && startsCharacter(input.sliced(at)))
        return {lineBytes.sliced(unfinished), at, true};
    // (a converter that refuses what it has taken blames its last byte)
    at = std::min(at, n - 1);
    return {input.sliced(at, 1).toByteArray(), at, false};
}

void StatefulDecoder::startedOver(qsizetype at, qsizetype unit)
{
    // What the converter reads from here is looked at from here.
    m_lineByte = at;
    m_lineUnit = unit;
}

void StatefulDecoder::endInput(QByteArrayView input, qsizetype taken, QStringView out)
{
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
