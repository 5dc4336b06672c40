#include "arbolex/util/SystemDecoder.h"

#include "arbolex/util/StatefulDecoder.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/Utf7Decoder.h"
#include "arbolex/util/Utf7Encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <QHash>

namespace arbolex {

namespace {

// The most code units a byte gives on its own (TSCII's 0x8C gives four):
// the text of an input is given room for that many a byte, as a converter
// that runs out of room inside a character may go on from there with
// another one (TSCII does). Asked of the converter once an encoding.
qsizetype unitsPerByteOf(const QByteArray &sys, iconv_t probe)
{
    static std::mutex lock;
    static QHash<QByteArray, qsizetype> known;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto it = known.constFind(sys); it != known.constEnd())
        return *it;
    qsizetype most = 1;
    for (int b = 0; b < 256; ++b) {
        iconv(probe, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[16];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t room = sizeof out;
        iconv(probe, &inPtr, &inLeft, &outPtr, &room);
        iconv(probe, nullptr, nullptr, &outPtr, &room);
        most = std::max(most, qsizetype((outPtr - reinterpret_cast<char *>(out)) / 2));
    }
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    known.insert(sys, most);
    return most;
}

} // namespace

SystemDecoder::SystemDecoder(const QByteArray &sys, bool stateful)
{
    // UTF-7 needs no converter; the probe serves the encodings without a state.
    if (Utf7Encoder::isUtf7(sys)) {
        m_utf7 = std::make_unique<Utf7Decoder>();
        return;
    }
    m_converter = iconv_open("UTF-16LE", sys.constData());
    if (stateful)
        m_stateful = std::make_unique<StatefulDecoder>(sys);
    else
        m_probe = iconv_open("UTF-16LE", sys.constData());
    if (m_probe != iconv_t(-1))
        m_unitsPerByte = unitsPerByteOf(sys, m_probe);
}

SystemDecoder::~SystemDecoder()
{
    if (m_converter != iconv_t(-1))
        iconv_close(m_converter);
    if (m_probe != iconv_t(-1))
        iconv_close(m_probe);
}

bool SystemDecoder::isOpen() const
{
    if (m_utf7)
        return true;
    return m_converter != iconv_t(-1) && (m_stateful ? m_stateful->isOpen() : m_probe != iconv_t(-1));
}

void SystemDecoder::setKeepInvalidBytes(bool on)
{
    m_keepBytes = on;
    if (m_utf7)
        m_utf7->setKeepInvalidBytes(on);
}

bool SystemDecoder::hasDecodingError() const
{
    return m_decodeError || (m_utf7 && m_utf7->hasDecodingError());
}

bool SystemDecoder::hasKeptBytes() const
{
    return m_keptBytes || (m_utf7 && m_utf7->hasKeptBytes());
}

void SystemDecoder::reset()
{
    if (m_converter != iconv_t(-1))
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    m_pending.clear();
    m_bytesIn = 0;
    m_lineEnds.clear();
    m_keptBytes = false;
    m_decodeError = false;
    if (m_stateful)
        m_stateful->reset();
    if (m_utf7)
        m_utf7->reset();
}

QString SystemDecoder::decode(QByteArrayView in)
{
    QString out;
    if (m_utf7)
        m_utf7->decode(in, m_bytesIn, out, m_trackLineEnds ? &m_lineEnds : nullptr);
    else
        out = decodeInput(in, m_bytesIn);
    m_bytesIn += in.size();
    return out;
}

QString SystemDecoder::finish()
{
    QString out;
    if (m_utf7) {
        m_utf7->finish(out);
        return out;
    }
    const bool stateful = m_stateful != nullptr;
    // Letters held back to be joined to a mark wait with the bytes of a
    // character cut off by the end: they are read first.
    if (!stateful && !m_pending.isEmpty())
        out += decodeInput(QByteArrayView(), m_bytesIn, true);
    // A character cut off by the end: its first byte cannot be
    // decoded, and the bytes after it are decoded again.
    while (!m_pending.isEmpty()) {
        const QByteArray rest = std::exchange(m_pending, QByteArray());
        const qint64 restStart = m_bytesIn - rest.size();
        if (stateful && m_stateful->endsShift(rest[0], restStart)) {
            // (a converter may take a line end inside a shift for the start of a character)
            m_stateful->shiftBack(m_converter);
            out += decodeInput(rest, restStart, true);
            continue;
        }
        size_t used = 0;
        QString held;
        if (!stateful)
            flushHeld(held, used);
        held.resize(qsizetype(used / 2));
        out += held;
        out += undecodable(uchar(rest[0]));
        out += decodeInput(QByteArrayView(rest).sliced(1), restStart + 1, true);
    }
    // What a converter still holds (a letter waiting for a mark) comes out.
    size_t used = 0;
    QString held;
    flushHeld(held, used);
    held.resize(qsizetype(used / 2));
    out += held;
    return out;
}

QChar SystemDecoder::undecodable(uchar byte)
{
    if (m_keepBytes) {
        m_keptBytes = true;
        return QChar(TextCodec::keptUnit(byte));
    }
    m_decodeError = true;
    return QChar(0xFFFD);
}

void SystemDecoder::flushHeld(QString &out, size_t &used)
{
    if (size_t(out.size()) * 2 < used + 16)
        out.resize(qsizetype(used / 2) + 16);
    char *outPtr = reinterpret_cast<char *>(out.data()) + used;
    size_t room = size_t(out.size()) * 2 - used;
    iconv(m_converter, nullptr, nullptr, &outPtr, &room);
    used = size_t(outPtr - reinterpret_cast<char *>(out.data()));
}

// Where in in[from, to) a converter took the bytes of a sequence without
// giving a character for them, decoding that stretch a character at a time
// into out (at used); `to` when it took none. A converter may take such a
// sequence and go on, so each step hands it one more byte until it gives a
// character or refuses. A letter held back to be joined to a mark that may
// follow (CP1255, CP1258) is no such sequence: it comes out with what
// follows, joined to it as the converter joins it in a stretch read whole.
// The converter itself (started over after the fault) reads bytes alone.
qsizetype SystemDecoder::swallowedAt(QByteArrayView in, qsizetype from, qsizetype to, QString &out, size_t &used)
{
    iconv_t cd = m_probe;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // What the converter makes of bytes alone, what it holds included.
    const auto alone = [&](qsizetype begin, qsizetype end) {
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        char16_t buf[64];
        char *inPtr = const_cast<char *>(in.data() + begin);
        size_t inLeft = size_t(end - begin);
        char *outPtr = reinterpret_cast<char *>(buf);
        size_t room = sizeof buf;
        iconv(m_converter, &inPtr, &inLeft, &outPtr, &room);
        iconv(m_converter, nullptr, nullptr, &outPtr, &room);
        return QByteArray(reinterpret_cast<const char *>(buf), outPtr - reinterpret_cast<char *>(buf));
    };
    qsizetype pos = from;
    qsizetype heldFrom = from; // where the bytes start that gave nothing yet (the last step's, when it gave something)
    qsizetype found = to;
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
        if (taken == 0) {
            found = pos;
            break;
        }
        if (outPtr == reinterpret_cast<char *>(buf)) {
            // Held back to be joined to what follows, or taken for nothing:
            // held, when the bytes held with them read otherwise with them
            // than without them.
            if (pos + taken - heldFrom > 16 || alone(heldFrom, pos + taken) == alone(heldFrom, pos)) {
                found = pos;
                break;
            }
        } else {
            heldFrom = pos;
        }
        const qsizetype units = (outPtr - reinterpret_cast<char *>(buf)) / 2;
        if (size_t(out.size()) * 2 < used + size_t(units) * 2)
            out.resize(out.size() * 2 + 16);
        std::memcpy(reinterpret_cast<char *>(out.data()) + used, buf, size_t(units) * 2);
        used += size_t(units) * 2;
        pos += taken;
    }
    // A letter still held comes out before what follows.
    char16_t held[64];
    char *heldPtr = reinterpret_cast<char *>(held);
    size_t room = sizeof held;
    iconv(cd, nullptr, nullptr, &heldPtr, &room);
    const qsizetype units = (heldPtr - reinterpret_cast<char *>(held)) / 2;
    if (size_t(out.size()) * 2 < used + size_t(units) * 2)
        out.resize(qsizetype(used / 2) + units + 16);
    std::memcpy(reinterpret_cast<char *>(out.data()) + used, held, size_t(units) * 2);
    used += size_t(units) * 2;
    return found;
}

// The letter a converter holds back at the end of input[0, end), to join to
// it a mark that may come next (CP1255, CP1258): its bytes go back to wait
// with the next input, and the converter forgets it. So every input starts
// with a converter that holds nothing, as a whole input does: a fault read
// again a character at a time (swallowedAt) starts from the letter's bytes.
// Returns where the bytes that wait start (end when none).
qsizetype SystemDecoder::holdBackLetter(QByteArrayView input, qsizetype end, QString &out, size_t &used)
{
    char16_t held[64];
    char *heldPtr = reinterpret_cast<char *>(held);
    size_t heldRoom = sizeof held;
    iconv(m_converter, nullptr, nullptr, &heldPtr, &heldRoom);
    const qsizetype units = (heldPtr - reinterpret_cast<char *>(held)) / 2;
    if (units == 0)
        return end;
    // The fewest last bytes that the converter, read alone, holds as that letter.
    for (qsizetype k = 1; k <= std::min<qsizetype>(4, end); ++k) {
        iconv(m_probe, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = const_cast<char *>(input.data() + end - k);
        size_t inLeft = size_t(k);
        char16_t buf[64];
        char *outPtr = reinterpret_cast<char *>(buf);
        size_t room = sizeof buf;
        if (iconv(m_probe, &inPtr, &inLeft, &outPtr, &room) == size_t(-1) || inLeft != 0
            || outPtr != reinterpret_cast<char *>(buf))
            continue;
        iconv(m_probe, nullptr, nullptr, &outPtr, &room);
        if ((outPtr - reinterpret_cast<char *>(buf)) / 2 == units && std::memcmp(buf, held, size_t(units) * 2) == 0)
            return end - k;
    }
    // (not found: the letter comes out now)
    if (size_t(out.size()) * 2 < used + size_t(units) * 2)
        out.resize(qsizetype(used / 2) + units + 16);
    std::memcpy(reinterpret_cast<char *>(out.data()) + used, held, size_t(units) * 2);
    used += size_t(units) * 2;
    return end;
}

QString SystemDecoder::decodeInput(QByteArrayView input, qint64 start, bool final)
{
    QByteArray joined;
    if (!m_pending.isEmpty()) {
        start -= m_pending.size();
        joined = m_pending + input.toByteArray();
        m_pending.clear();
        input = joined;
    }
    const bool stateful = m_stateful != nullptr;
    const qsizetype n = input.size();
    QString out(n * m_unitsPerByte + 4, Qt::Uninitialized);
    size_t used = 0; // bytes of out
    qsizetype at = 0;
    while (at < n) {
        const qsizetype from = at;
        const size_t usedBefore = used;
        qsizetype end = stateful ? m_stateful->readTo(input, at) : n;
        size_t r = 0;
        for (;;) {
            char *inPtr = const_cast<char *>(input.data() + at);
            size_t inLeft = size_t(end - at);
            char *outBuf = reinterpret_cast<char *>(out.data());
            char *outPtr = outBuf + used;
            size_t room = size_t(out.size()) * 2 - used;
            r = iconv(m_converter, &inPtr, &inLeft, &outPtr, &room);
            used = size_t(outPtr - outBuf);
            at = inPtr - input.data();
            if (r == size_t(-1) && errno == EINVAL && end < n) {
                end = m_stateful->readTo(input, end); // a sequence cut where the read ended: read on
                continue;
            }
            if (r != size_t(-1) || errno != E2BIG)
                break;
            out.resize(out.size() * 2 + 16);
        }
        const int error = r == size_t(-1) ? errno : 0;
        // Each stretch read without an error gives the line ends of its
        // bytes (for one the converter took back in pieces, once they are).
        const auto lineEnds = [&](qsizetype end, size_t endUsed) {
            if (m_trackLineEnds)
                matchLineEnds(input.sliced(from, end - from), start + from,
                              QStringView(reinterpret_cast<const char16_t *>(out.constData()) + usedBefore / 2,
                                          qsizetype((endUsed - usedBefore) / 2)));
        };
        if (error == 0 && at < n) {
            lineEnds(at, used);
            continue;
        }
        if (error == 0 || error == EINVAL) {
            // the input read to its end, or to a character cut off there
            // (incomplete: it waits for more input)
            lineEnds(at, used);
            const qsizetype wait = stateful || final ? at : holdBackLetter(input, at, out, used);
            m_pending = input.sliced(wait).toByteArray();
            break;
        }
        // The bytes that cannot be decoded, and where decoding goes on.
        QByteArray bad;
        StatefulDecoder::GoOn goOn = StatefulDecoder::GoOn::InTheState;
        if (stateful) {
            StatefulDecoder::Fault fault = m_stateful->fault(input.first(end), start, at);
            bad = std::move(fault.refused);
            lineEnds(fault.at, used);
            goOn = fault.how;
            at = fault.resume;
        } else {
            qsizetype b = at;
            if (at > from) {
                // Some converters take the bytes of a sequence they have no
                // character for without a word, and report a byte after
                // them (which may be one they cannot read either).
                used = usedBefore;
                b = swallowedAt(input, from, at, out, used);
                iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
            } else {
                // A character held back to be joined to a mark comes before the byte.
                flushHeld(out, used);
            }
            b = std::min(b, n - 1);
            bad = input.sliced(b, 1).toByteArray();
            lineEnds(b, used);
            at = b + 1;
        }
        if (size_t(out.size()) * 2 < used + size_t(bad.size()) * 2)
            out.resize(qsizetype(used / 2) + bad.size() + 16);
        for (const char b : std::as_const(bad)) {
            reinterpret_cast<char16_t *>(out.data())[used / 2] = undecodable(uchar(b)).unicode();
            used += 2;
        }
        if (goOn == StatefulDecoder::GoOn::ShiftBack)
            m_stateful->shiftBack(m_converter);
    }
    out.resize(qsizetype(used / 2));
    return out;
}

// A stretch of input that the converter read without an error, and the
// units it gave: when it gave as many CR and LF as the stretch holds bytes
// that read as one on their own, each line end came from one of them, in
// order (a byte 0x0A that is not read as a line end is an error in these
// encodings); otherwise it is not known which did, and they are noted as
// unknown.
void SystemDecoder::matchLineEnds(QByteArrayView bytes, qint64 start, QStringView text)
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
    if (m_otherEndBytes) {
        for (qsizetype i = 0; i < n; ++i)
            if (m_endByte[uchar(b[i])])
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
            if (!m_stateful || !m_stateful->readBySingleShift(bytes, end - b))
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

void SystemDecoder::setTrackLineEnds(bool on)
{
    m_trackLineEnds = on;
    if (!m_trackLineEnds)
        return;
    // 0x0A and 0x0D; in the encodings read without a state, the bytes that
    // read as LF or CR on their own (ISIRI-3342's 0x8A and 0x8D too,
    // EBCDIC's 0x25 and 0x0D but not its 0x0A); in the stateful ones only
    // the two, as a byte alone says nothing there.
    for (int b = 0; b < 256; ++b)
        m_endByte[b] = b == '\n' || b == '\r';
    m_otherEndBytes = false;
    if (m_stateful || m_utf7)
        return;
    for (int b = 0; b < 256; ++b) {
        iconv(m_probe, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[4];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t room = sizeof out;
        const bool end = iconv(m_probe, &inPtr, &inLeft, &outPtr, &room) != size_t(-1)
                         && outPtr == reinterpret_cast<char *>(out) + 2 && (out[0] == u'\n' || out[0] == u'\r');
        if (end != m_endByte[b]) {
            m_endByte[b] = end;
            m_otherEndBytes = true;
        }
    }
}

QList<qint64> SystemDecoder::takeLineEnds()
{
    return std::exchange(m_lineEnds, QList<qint64>());
}

} // namespace arbolex
