#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <iconv.h>

namespace arbolex {

// What reading an encoding whose bytes depend on the bytes before them
// (ISO-2022-JP, ISO-2022-KR, UTF-7, ...) through the system's converter
// needs beyond the converter: what to make of a byte the converter refuses.
// - A line end always ends a line. Where the encoding has bytes that take a
//   reader back to its first state and read as nothing there (SI, ESC ( B),
//   a shift holds until they come, or an escape sequence; a line-end byte
//   the converter refuses inside a shift (ISO-2022-KR's and ISO-2022-CN's
//   shifted state ends with the line) is read after those bytes, as the
//   line end that ends the shift. Any other byte it refuses cannot be
//   decoded, and decoding goes on after it in the same state.
// - Where it has none (UTF-7, whose base64 ends at the first byte outside
//   it), a byte the converter refuses ends the shift: the bytes it took
//   after the line's last character without finishing one cannot be
//   decoded, and it starts over in its first state at that byte, or after
//   it where the first state cannot read it either.
// So no fault reaches past the next line end: the lines after it read as
// they would without it. For the bytes taken after the last character, the
// line being read is kept (its bytes and the text they gave, from one input
// to the next) and read again.
// TextCodec's SystemDecoder drives the converter and asks this at each
// step of an input.
class StatefulDecoder
{
public:
    // sys: the encoding's name for the system's converter.
    explicit StatefulDecoder(const QByteArray &sys);
    ~StatefulDecoder();
    StatefulDecoder(const StatefulDecoder &) = delete;
    StatefulDecoder &operator=(const StatefulDecoder &) = delete;

    // False when the system's converter cannot read the encoding.
    bool isOpen() const { return m_probe != iconv_t(-1); }
    // The bytes that take a reader of the encoding back to its first state
    // from whatever shift it is in and read as nothing in the first state;
    // empty when it has none (see TextCodec::backToStart).
    static QByteArray backToStart(const QByteArray &sys);
    // Starts over at the start of a text.
    void reset();

    // The next input: the line read so far began in the inputs before.
    void beginInput();
    // The converter read input[from, at) and gave out[unitsBefore, end of
    // out) for it: the line being read now starts after the last line end
    // among them.
    void noteRead(QByteArrayView input, qsizetype from, qsizetype at, QStringView out, qsizetype unitsBefore);

    // What to make of the byte at `at` that the converter refused (out: all
    // it gave for this input so far).
    enum class GoOn {
        InTheState, // after the byte refused, in the state the converter is in
        StartOver,  // in the first state (reset the converter)
        ShiftBack,  // at the byte refused, after shiftBack()
    };
    struct Fault
    {
        QByteArray refused; // the bytes that cannot be decoded
        qsizetype at;       // where the byte refused stands (a converter that
                            // refuses what it took blames the last byte)
        qsizetype resume;   // where decoding goes on
        GoOn how;
    };
    // (start: where input[0] stands in the text)
    Fault fault(QByteArrayView input, qint64 start, qsizetype at, QStringView out);
    // True when the byte the converter refused at `where` in the text (or
    // held back at the end as the start of a character) is a line end
    // inside a shift, to be read again after shiftBack().
    bool endsShift(char byte, qint64 where);
    // Takes the converter back to its first state, designations kept.
    void shiftBack(iconv_t converter);
    // The converter started over at input[at], with out holding `unit` units.
    void startedOver(qsizetype at, qsizetype unit);
    // The input ends: its first `taken` bytes were taken (the rest wait for
    // the next one), giving out.
    void endInput(QByteArrayView input, qsizetype taken, QStringView out);
    // At the end of the text: the bytes the converter took after the last
    // character without finishing one, which cannot be decoded.
    QByteArray takenAtTheEnd();

private:
    bool readAgain(qint64 where);
    bool startsCharacter(QByteArrayView in);
    qsizetype lastGiven(QByteArrayView in, QStringView given, bool *endsIncomplete);
    qsizetype unfinishedAt(QByteArrayView bytes, QStringView given);

    iconv_t m_probe = iconv_t(-1); // reads bytes again, away from the converter
    QByteArray m_shiftBack;        // see backToStart
    // (with no shift back: a fault ends the shift, and the line is looked back at)
    bool m_faultEndsShift = false;
    qint64 m_readAgainAt = -1; // where the converter was last sent back to read a byte it refused
    // The bytes of the line being read (after the last byte 0x0A or 0x0D)
    // and the text read from them (after the last CR or LF), from the
    // inputs before; not known when the line grew too long.
    QByteArray m_line;
    QString m_lineText;
    bool m_lineKnown = true;
    // Where the line being read starts in this input and in the units
    // given for it; -1: before this input (see m_line).
    qsizetype m_lineByte = -1;
    qsizetype m_lineUnit = -1;
};

} // namespace arbolex
