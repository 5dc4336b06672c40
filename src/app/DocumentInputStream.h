#pragma once

#include <QByteArray>
#include <QPointer>

#include <memory>

class QTextDocument;

namespace arbolex {
class TextCodec;
}

// The text of a text document (the model behind a plain text area) as bytes,
// read from its start in segments of at most SEGMENT characters, encoded in
// the platform's encoding (UTF-8) or the one given. One encoder serves every
// segment, so a character whose halves fall into two segments comes out
// whole. The length is taken when the stream is made; text added later is
// not read.
class DocumentInputStream
{
public:
    static constexpr int SEGMENT = 2048;

    // Raises std::runtime_error "unexpected: ..." when the first segment
    // cannot be read, and arbolex::IOException for an unknown encoding.
    explicit DocumentInputStream(QTextDocument *doc, const QByteArray &encoding = QByteArrayLiteral("UTF-8"));
    ~DocumentInputStream();

    // The next byte (0 to 255), or -1 when the whole text has been delivered.
    // Raises arbolex::IOException "Bad location" when the document no longer
    // holds the text to read.
    int read();
    // Up to max bytes into buf; their number, or -1 at the end.
    qsizetype read(char *buf, qsizetype max);

private:
    void loadSegment();

    QPointer<QTextDocument> m_doc;
    std::unique_ptr<arbolex::TextCodec> m_codec;
    QByteArray m_buf;
    qsizetype m_p1 = 0;    // the document's length in characters
    qsizetype m_pos = 0;   // where the next segment begins
    qsizetype m_index = 0; // the next byte of m_buf
};
