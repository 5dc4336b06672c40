#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <iconv.h>

namespace arbolex {

// What reading an encoding whose bytes depend on the bytes before them
// (ISO-2022-JP, ISO-2022-KR, ISO-2022-CN, ...) through the system's
// converter needs beyond the converter: what to make of a byte the
// converter refuses. These encodings have bytes that take a reader back to
// its first state and read as nothing there (SI, ESC ( B): a shift holds
// until they come, or an escape sequence. A line end always ends a line: a
// line-end byte the converter refuses inside a shift (ISO-2022-KR's and
// ISO-2022-CN's shifted state ends with the line) is read after those
// bytes, as the line end that ends the shift. Any other byte it refuses
// cannot be decoded, and decoding goes on after it in the same state. So no
// fault reaches past the next line end: the lines after it read as they
// would without it. (UTF-7, which has no such bytes, is read by
// Utf7Decoder.)
// TextCodec's SystemDecoder drives the converter and asks this at each
// fault.
class StatefulDecoder
{
public:
    // sys: the encoding's name for the system's converter.
    explicit StatefulDecoder(const QByteArray &sys);
    ~StatefulDecoder();
    StatefulDecoder(const StatefulDecoder &) = delete;
    StatefulDecoder &operator=(const StatefulDecoder &) = delete;

    // False when the system's converter cannot read the encoding.
    bool isOpen() const { return m_open; }
    // The bytes that take a reader of the encoding back to its first state
    // from whatever shift it is in and read as nothing in the first state;
    // empty when it has none (see TextCodec::backToStart).
    static QByteArray backToStart(const QByteArray &sys);
    // Starts over at the start of a text.
    void reset();

    // What to make of the byte at `at` that the converter refused.
    enum class GoOn {
        InTheState, // after the byte refused, in the state the converter is in
        ShiftBack,  // at the byte refused, after shiftBack()
    };
    struct Fault
    {
        QByteArray refused; // the bytes that cannot be decoded
        qsizetype at;       // where the byte refused stands
        qsizetype resume;   // where decoding goes on
        GoOn how;
    };
    // (start: where input[0] stands in the text)
    Fault fault(QByteArrayView input, qint64 start, qsizetype at);
    // True when the byte the converter refused at `where` in the text (or
    // held back at the end as the start of a character) is a line end
    // inside a shift, to be read again after shiftBack().
    bool endsShift(char byte, qint64 where);
    // Takes the converter back to its first state, designations kept.
    void shiftBack(iconv_t converter);
    // Where the converter's next read from `at` ends: right after the next
    // byte that it may take and then refuse, reporting the byte after it
    // (ISO-2022-CN-EXT's SO with no set designated for it), so that the
    // byte refused is that one whatever follows; else the end of the input.
    qsizetype readTo(QByteArrayView input, qsizetype at) const;
    // Whether the byte at `at` of a stretch the converter read without an
    // error is the character of a single shift (ESC N) before it, read in
    // a set of its own (ISO-2022-JP-2's ESC N CR is U+008D), where the
    // converter has one; ISO-2022-JP and ISO-2022-KR read ESC N as the two
    // characters.
    bool readBySingleShift(QByteArrayView stretch, qsizetype at) const;

private:
    bool readAgain(qint64 where);

    bool m_open = false;
    QByteArray m_shiftBack;    // see backToStart
    qint64 m_readAgainAt = -1; // where the converter was last sent back to read a byte it refused
    QByteArray m_takenThenRefused; // see readTo
    bool m_singleShift = false;    // see readBySingleShift
};

} // namespace arbolex
