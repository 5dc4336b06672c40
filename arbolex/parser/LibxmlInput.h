#pragma once

// The input of a parse. Whatever a document, its DTD or an external entity
// is read from, libxml2 reads UTF-8 through a Feeder (a document's through
// the read callback of LibxmlParseRun.cpp; a DTD's or entity's whole, by
// normalizeInput), which decodes other encodings, ends every line with LF,
// stops before bytes that cannot be decoded, folds names with ignoreCase,
// and keeps the bytes of the prolog (to give the document type declaration
// its text as written) and the XML declaration as the input wrote it (the
// tree's, kept apart from whatever the parser is handed). The kinds of input
// are the feeders below; the decoding helpers they share are in
// LibxmlInput.cpp, beside normalizeInput and holdsStartTag, which read input
// the same way outside a parse.
// Internal to the parser.

#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/NameFolder.h"
#include "arbolex/util/LineEnds.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <memory>

namespace arbolex {

class TextCodec;
class TextInputStream;

namespace libxmlparse {

// Lines and columns as the parser counts them, the line ends those of
// LineEnds (the parser is handed each as LF); columns count characters
// from 1.
struct LineCounter
{
    int line = 1;
    int column = 1;
    LineEnds ends;

    void add(QStringView text);
};

// The parser skips a byte-order mark at the start. Decoded input has lost
// its own: a U+FEFF at the start of its UTF-8 is a character of the text,
// and one put before it keeps it one.
inline void keepLeadingFeff(QByteArray &utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.prepend("\xEF\xBB\xBF");
}

class Feeder
{
public:
    virtual ~Feeder() = default;

    int read(char *buf, int len)
    {
        while (m_pos >= m_piece.size()) {
            if (m_ended)
                return 0;
            if (!nextPiece())
                return -1;
        }
        const int n = int(std::min<qsizetype>(len, m_piece.size() - m_pos));
        memcpy(buf, m_piece.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // The rest of the input at once, as read() would hand it over; empty
    // after a failure.
    QByteArray readAll();

    void setFolder(NameFolder *f) { m_folder = f; }
    // The text is UTF-8 made here: the parser must not decode it again.
    bool decoded() const { return m_decoded; }
    const QByteArray &recorded() const { return m_recorded; }
    void stopRecording()
    {
        m_recording = false;
        m_recorded = QByteArray();
    }
    void setPrefix(const QByteArray &p) { m_prefix = p; }
    // The XML declaration that starts the input, as the input wrote it,
    // whatever libxml2 was handed in its place; empty when there is none.
    const QString &writtenDeclaration() const { return m_declaration; }
    // Where the input holds bytes that could not be decoded (line 0: none).
    DecodingFault &fault() { return m_fault; }

protected:
    // Appends the next piece; 1 when more may follow, 0 at the end, -1 on a
    // failure.
    virtual int produce(QByteArray &out) = 0;
    bool takePrefix(QByteArray &out)
    {
        if (m_prefix.isEmpty())
            return false;
        out = std::move(m_prefix);
        m_prefix.clear();
        return true;
    }
    // Takes the declaration from the start of the input, before anything
    // in it is changed for the parser.
    void noteDeclaration(QStringView start);
    bool m_decoded = false;
    DecodingFault m_fault;

private:
    // Takes the next piece from produce() in place of the last one, made
    // ready for the parser as every piece of every input is: its line ends
    // made LF, its names folded, a U+FEFF that starts decoded input kept
    // as a character, and recorded. False on a failure.
    bool nextPiece();
    // XML reads CR LF and a lone CR as LF, and the editor ends its lines at
    // each of them (LineEnds), but libxml2 counts lines at LF alone: the
    // parser is handed LF alone, so that its lines and columns are those
    // the view shows, whatever the input's line ends.
    void toLineFeeds(QByteArray &bytes);

    QByteArray m_piece;
    qsizetype m_pos = 0;
    QByteArray m_recorded;
    QByteArray m_prefix;
    QString m_declaration;
    NameFolder *m_folder = nullptr;
    bool m_recording = true;
    bool m_ended = false;
    bool m_started = false; // a piece of the input was handed over
    LineEnds m_lineEnds;
};

class BytesFeeder : public Feeder
{
public:
    explicit BytesFeeder(QByteArray bytes) : m_bytes(std::move(bytes)) {}

protected:
    int produce(QByteArray &out) override
    {
        out = std::move(m_bytes);
        m_bytes.clear();
        return 0;
    }

private:
    QByteArray m_bytes;
};

// The whole text of a DTD or an external entity (normalizeInput), decoded
// as a FileFeeder decodes a file; a text declaration that names the
// encoding it was decoded from is made to name UTF-8, as the parser heeds
// it.
class EntityFeeder : public Feeder
{
public:
    explicit EntityFeeder(QByteArray raw);
    ~EntityFeeder() override;

protected:
    int produce(QByteArray &out) override;

private:
    QByteArray m_raw;
    std::unique_ptr<TextCodec> m_codec;
};

class FileFeeder : public Feeder
{
public:
    explicit FileFeeder(const QString &path);
    ~FileFeeder() override;

    bool open(QString *error);

    // The encoding declaration of text that is handed over as UTF-8 names
    // UTF-8.
    static QString rewriteDeclaration(const QString &text);

protected:
    int produce(QByteArray &out) override;

private:
    QFile m_file;
    QByteArray m_head;
    std::unique_ptr<TextCodec> m_codec;
    LineCounter m_lines;
    bool m_seenDecl = false;
};

class TextFeeder : public Feeder
{
public:
    explicit TextFeeder(TextInputStream *in);

protected:
    int produce(QByteArray &out) override;

private:
    TextInputStream *m_in;
    // The encoding the text keeps bytes of (TextInputStream::encoding) when
    // a file in it is decoded here; empty when such a file is read as it is
    // (UTF-8), and the bytes then reach the parser as they are.
    QByteArray m_keptFrom;
    LineCounter m_lines; // the text handed over, while m_keptFrom is set
    char16_t m_highSurrogate = 0;
    bool m_started = false; // the text's declaration was looked at
};

} // namespace libxmlparse
} // namespace arbolex
