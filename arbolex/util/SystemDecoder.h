#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <iconv.h>

#include <memory>

namespace arbolex {

class StatefulDecoder;
class Utf7Decoder;

// Decodes the encodings that the system's converter (iconv) reads for
// TextCodec: a character whose bytes are split across two inputs comes out
// whole, and each byte that cannot start a character where it stands
// cannot be decoded (a converter that takes such a sequence without a word
// is looked at again, a character at a time); in an encoding whose bytes
// depend on the bytes before them a StatefulDecoder decides what follows a
// fault. UTF-7 is read by a Utf7Decoder instead, which reads what the
// converter reads as it does, but a byte at a time. While asked to, it notes
// which byte gave each line end.
class SystemDecoder
{
public:
    // sys: the encoding's name for the system's converter; stateful: its
    // bytes depend on the bytes before them.
    SystemDecoder(const QByteArray &sys, bool stateful);
    ~SystemDecoder();
    SystemDecoder(const SystemDecoder &) = delete;
    SystemDecoder &operator=(const SystemDecoder &) = delete;

    // False when the system's converter cannot read the encoding.
    bool isOpen() const;
    // Starts over at the start of an input, the errors forgotten.
    void reset();
    // As TextCodec::setKeepInvalidBytes: a byte that cannot be decoded
    // becomes its kept unit (TextCodec::keptUnit) instead of U+FFFD.
    void setKeepInvalidBytes(bool on);

    QString decode(QByteArrayView in);
    // Ends the input (see TextCodec::finishDecoding).
    QString finish();

    // See TextCodec::setTrackLineEnds and takeLineEnds.
    void setTrackLineEnds(bool on);
    QList<qint64> takeLineEnds();

    bool hasDecodingError() const;
    bool hasKeptBytes() const;

private:
    // final: the end of the input is at the end of these bytes.
    QString decodeInput(QByteArrayView input, qint64 start, bool final = false);
    qsizetype holdBackLetter(QByteArrayView input, qsizetype end, QString &out, size_t &used);
    void matchLineEnds(QByteArrayView bytes, qint64 start, QStringView text);
    qsizetype swallowedAt(QByteArrayView in, qsizetype from, qsizetype to, QString &out, size_t &used);
    void flushHeld(QString &out, size_t &used);
    QChar undecodable(uchar byte);

    iconv_t m_converter = iconv_t(-1); // all but UTF-7
    // Looks at bytes around one that cannot be decoded, and at which bytes
    // read as a line end (the encodings without a state).
    iconv_t m_probe = iconv_t(-1);
    std::unique_ptr<StatefulDecoder> m_stateful;
    std::unique_ptr<Utf7Decoder> m_utf7;
    qsizetype m_unitsPerByte = 1; // the most code units a byte gives on its own
    QByteArray m_pending; // an incomplete character at the end of the last input
    qint64 m_bytesIn = 0; // bytes given to decode since the start
    bool m_keepBytes = false;
    bool m_keptBytes = false;
    bool m_decodeError = false;
    bool m_trackLineEnds = false;
    QList<qint64> m_lineEnds; // see TextCodec::takeLineEnds
    // The bytes that read as a line end on their own (tracking line ends),
    // and whether they are other than 0x0A and 0x0D.
    bool m_endByte[256] = {};
    bool m_otherEndBytes = false;
};

} // namespace arbolex
