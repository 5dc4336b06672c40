#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <iconv.h>

namespace arbolex {

// What reading an encoding whose bytes depend on the bytes before them
// (ISO-2022-JP, ISO-2022-KR, UTF-7, ...) through the system's converter
// needs beyond the converter: the line being read, its bytes and the text
// they gave, kept from one input to the next (matched by their line ends),
// so that at a byte the converter refuses it can look back at what the
// converter took after the line's last character without giving one; and
// what to make of such a byte (start over in the first state, or go on).
// TextCodec drives the converter and asks this at each step of an input.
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
    struct Fault
    {
        QByteArray refused; // the bytes that cannot be decoded
        qsizetype at;       // where decoding goes on
        bool startOver;     // the converter starts over in its first state there
    };
    Fault fault(QByteArrayView input, qsizetype at, QStringView out);
    // The converter started over at input[at], with out holding `unit` units.
    void startedOver(qsizetype at, qsizetype unit);
    // The input ends: its first `taken` bytes were taken (the rest wait for
    // the next one), giving out.
    void endInput(QByteArrayView input, qsizetype taken, QStringView out);
    // At the end of the text: the bytes the converter took after the last
    // character without finishing one, which cannot be decoded.
    QByteArray takenAtTheEnd();

private:
    bool startsCharacter(QByteArrayView in);
    qsizetype lastGiven(QByteArrayView in, QStringView given, bool *endsIncomplete);
    qsizetype unfinishedAt(QByteArrayView bytes, QStringView given);

    iconv_t m_probe = iconv_t(-1); // reads bytes again, away from the converter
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
