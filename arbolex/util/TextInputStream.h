#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace arbolex {

// A source of UTF-16 text that a parse reads from start to end: the text on
// screen, a string, a decoded file. Readers take it in bulk; the
// one-character read() is for callers that need a character at a time.
class TextInputStream
{
public:
    virtual ~TextInputStream();

    // Copies up to max code units into buf and returns how many, or -1 once
    // the whole text has been delivered. Returns 0 only when max is 0.
    qsizetype read(char16_t *buf, qsizetype max);
    // The next code unit (0 to 65535), or -1 at the end.
    int read();

    // The encoding of the file the text was read from and is saved in,
    // whose bytes the text keeps where they could not be decoded (see
    // TextCodec::setKeepInvalidBytes): a parse reports the first of them as
    // bytes invalid in that encoding, and an XML declaration that names
    // another encoding as one that contradicts the input, as it does
    // reading the file. Empty (the default): as in a UTF-8 file, any such
    // byte reaches the parse as it is, and the declaration is taken at its
    // word.
    const QByteArray &encoding() const { return m_encoding; }
    void setEncoding(const QByteArray &encoding) { m_encoding = encoding; }

protected:
    // The bulk read that a source implements, with the contract of read().
    virtual qsizetype readData(char16_t *buf, qsizetype max) = 0;

private:
    QByteArray m_encoding;
};

} // namespace arbolex
