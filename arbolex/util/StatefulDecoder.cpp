#include "arbolex/util/StatefulDecoder.h"

#include "arbolex/util/EncodingTable.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

namespace arbolex {

namespace {

// What StatefulDecoder asks of the converter, once an encoding.
struct Probed
{
    QByteArray takenThenRefused; // see readTo
    bool singleShift = false;    // see readBySingleShift
};

// What the converter makes of bytes from the first state: the UTF-16 it
// gives, or nothing when it refuses them.
std::optional<std::u16string> readAlone(iconv_t probe, QByteArrayView bytes)
{
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char16_t out[16];
    char *outPtr = reinterpret_cast<char *>(out);
    size_t room = sizeof out;
    if (iconv(probe, &inPtr, &inLeft, &outPtr, &room) == size_t(-1)
        || iconv(probe, nullptr, nullptr, &outPtr, &room) == size_t(-1))
        return std::nullopt;
    return std::u16string(out, size_t(outPtr - reinterpret_cast<char *>(out)) / 2);
}

Probed probedOf(const QByteArray &sys, iconv_t probe)
{
    static std::mutex lock;
    static QHash<QByteArray, Probed> known;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = known.constFind(sys); it != known.constEnd())
        return *it;
    Probed p;
    for (int b = 0; b < 256; ++b) {
        iconv(probe, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[8];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t room = sizeof out;
        if (iconv(probe, &inPtr, &inLeft, &outPtr, &room) == size_t(-1) && errno == EILSEQ && inLeft == 0)
            p.takenThenRefused += char(b);
    }
    // ESC N followed by a line end: read as the three characters by a
    // converter that has no single shift (ISO-2022-JP, ISO-2022-KR), not by
    // one that has (ISO-2022-JP-2, ISO-2022-CN).
    p.singleShift = readAlone(probe, "\x1bN\n") != std::u16string(u"\x1bN\n");
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    known.insert(sys, p);
    return p;
}

} // namespace

StatefulDecoder::StatefulDecoder(const QByteArray &sys) : m_shiftBack(backToStart(sys))
{
    const iconv_t probe = iconv_open("UTF-16LE", sys.constData());
    m_open = probe != iconv_t(-1);
    if (!m_open)
        return;
    const Probed probed = probedOf(sys, probe);
    m_takenThenRefused = probed.takenThenRefused;
    m_singleShift = probed.singleShift;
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

bool StatefulDecoder::readBySingleShift(QByteArrayView stretch, qsizetype at) const
{
    if (!m_singleShift)
        return false;
    // The ESC N pairs right before the byte: the first shift reads the ESC
    // of the second as its character, the N after it stands for itself,
    // and so on. An odd run ends with a shift that reads the byte.
    qsizetype pairs = 0;
    for (qsizetype i = at - 2; i >= 0 && stretch[i] == '\x1b' && stretch[i + 1] == 'N'; i -= 2)
        ++pairs;
    return pairs % 2 == 1;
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
