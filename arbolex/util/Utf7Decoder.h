#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace arbolex {

// Reads UTF-7 a byte at a time, for SystemDecoder: what a byte gives
// depends on the bytes before it alone, never on where the pieces of the
// input fall. (The system's converter, meeting a fault inside base64, goes
// back to the last character it gave and refuses there: what it refuses
// depends on where its input was cut.) Where the converter reads the bytes,
// this reads them as it does, the same characters from the same bytes:
// - outside base64 a byte is a character of its own: tab, LF, CR and ' ' to
//   '}' but for '+' and '\'; any other byte there is refused;
// - '+' starts base64 ("+-" is '+'), and the first byte that is no base64
//   digit ends it: a '-' so ending it goes with it, any other byte is read
//   outside it; the bits left over must be fewer than six, all zero, and no
//   half of a surrogate pair may wait for its other half;
// - a fault inside base64 (a surrogate without its other half, bits left
//   over) ends it: the bytes it took since the last character it gave (its
//   '+' when it gave none), with the byte that made the fault where base64
//   took that one (a digit, or the '-' that ends it), are refused, and
//   decoding goes on after them, outside base64. Bits left over that are
//   not zero are the fault of the character whose last byte gave them: its
//   bytes are refused with them, and the character is not given;
// - the end of the input ends base64 as a byte outside it does (a '+' with
//   nothing after it is refused).
// A byte refused is kept (TextCodec::keptUnit) or, when bytes are not
// kept, one U+FFFD.
class Utf7Decoder
{
public:
    // Starts over at the start of an input, the faults forgotten.
    void reset();
    void setKeepInvalidBytes(bool on) { m_keepBytes = on; }

    // Decodes the next bytes, appending the text to out. in[0] stands at
    // `start` in the input. With lineEnds, each CR and LF given is noted
    // there, in order: where the byte that gave it stands, or -1 when
    // base64 gave it (see TextCodec::takeLineEnds).
    void decode(QByteArrayView in, qint64 start, QString &out, QList<qint64> *lineEnds);
    // Ends the input.
    void finish(QString &out);

    bool hasDecodingError() const { return m_decodeError; }
    bool hasKeptBytes() const { return m_keptBytes; }

private:
    char16_t *refuse(char byte, char16_t *o);
    char16_t *refuseTaken(char16_t *o);
    void take(char byte)
    {
        Q_ASSERT(m_takenCount < int(sizeof m_taken));
        m_taken[m_takenCount++] = byte;
    }
    bool onlyPlusTaken() const { return m_takenCount == 1 && m_taken[0] == '+'; }
    void endBase64();
    bool endsCleanly() const;

    bool m_keepBytes = false;
    bool m_keptBytes = false;
    bool m_decodeError = false;
    bool m_base64 = false;
    quint32 m_bits = 0;     // the bits base64 gave that make no code unit yet (the lowest m_count)
    int m_count = 0;
    char16_t m_high = 0;    // a high surrogate waiting for its other half
    // A character base64 gave with bits left over that are not all zero: it
    // stands once more bits follow, and its bytes are refused where base64
    // ends there.
    char16_t m_held[2] = {};
    int m_heldCount = 0;
    // The bytes base64 took since the last character it gave: its '+', at
    // most three bytes for each half of a pair, and the '-' that ends it.
    char m_taken[8] = {};
    int m_takenCount = 0;
};

} // namespace arbolex
