#include "arbolex/util/StatefulDecoder.h"

#include "arbolex/util/EncodingTable.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace arbolex {

namespace {

// The bytes that, from the first state, are taken and then refused (see
// readTo); asked of the converter once an encoding.
QByteArray takenThenRefusedOf(const QByteArray &sys, iconv_t probe)
{
    static std::mutex lock;
    static QHash<QByteArray, QByteArray> known;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = known.constFind(sys); it != known.constEnd())
        return *it;
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        iconv(probe, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[8];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t room = sizeof out;
        if (iconv(probe, &inPtr, &inLeft, &outPtr, &room) == size_t(-1) && errno == EILSEQ && inLeft == 0)
            bytes += char(b);
    }
    known.insert(sys, bytes);
    return bytes;
}

} // namespace

StatefulDecoder::StatefulDecoder(const QByteArray &sys) : m_shiftBack(backToStart(sys))
{
    const iconv_t probe = iconv_open("UTF-16LE", sys.constData());
    m_open = probe != iconv_t(-1);
    if (!m_open)
        return;
    m_takenThenRefused = takenThenRefusedOf(sys, probe);
    iconv_close(probe);
}

qsizetype StatefulDecoder::readTo(QByteArrayView input, qsizetype at) const
{
    qsizetype end = input.size();
    for (const char b : m_takenThenRefused) {
        const qsizetype found = QByteArrayView(input).sliced(at, end - at).indexOf(b);
        if (found >= 0)
            end = at + found + 1;
    }
    return end;
}

StatefulDecoder::~StatefulDecoder() = default;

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
    m_readAgainAt = -1;
}

bool StatefulDecoder::endsShift(char byte, qint64 where)
{
    return !m_shiftBack.isEmpty() && (byte == '\n' || byte == '\r') && readAgain(where);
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

StatefulDecoder::Fault StatefulDecoder::fault(QByteArrayView input, qint64 start, qsizetype at)
{
    const qsizetype refusedAt = std::min(at, input.size() - 1);
    const char byte = input[refusedAt];
    if (endsShift(byte, start + refusedAt))
        return {QByteArray(), refusedAt, refusedAt, GoOn::ShiftBack};
    return {QByteArray(1, byte), refusedAt, refusedAt + 1, GoOn::InTheState};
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

} // namespace arbolex
