#pragma once

#include "arbolex/util/XMLOutputStream.h"

#include <QString>

#include <functional>

namespace arbolex {
class Document;
}
class LineList;
class TextFormat;

// An XML output stream that collects what is written in memory: the tree of
// an element, a subtree or a whole document as text. Nothing is written
// anywhere else. Made for an encoding, the text holds what a save of the
// tree in it writes: a character the encoding cannot hold is a character
// reference where one can stand; otherwise every character is as it is.
//
// A whole document has one text, whichever way it is saved: Write Tree to
// Text puts documentText in the source view, and a save of the tree writes
// the same text as a save of that text would (TextFile, with the text's
// format). All of them are writeDocument, made for the encoding that save
// writes.
class XMLOutputString : public arbolex::XMLOutputStream
{
public:
    explicit XMLOutputString(const QByteArray &encoding = QByteArray());

    // Everything written so far; the buffer is kept.
    QString toString() const { return m_buffer; }
    void flush() override {}
    void close() override {}

    // Writes the whole document, indented.
    void saveDocument(const arbolex::Document &document);

    // The encoding a save of the document's text, stored as format says,
    // writes it in, by the name it goes under: TextFile::writtenUnder over
    // the XML declaration the text starts with (the document's first node,
    // when that is one).
    static QByteArray saveEncoding(const arbolex::Document &document, const TextFormat &format);
    // The document's text for a save stored as format, made for
    // saveEncoding(document, format), handed to take a piece at a time (it
    // is never held whole here); pause, when given, is called now and then.
    static void writeDocument(const arbolex::Document &document, const TextFormat &format,
                              const std::function<void(QString &&)> &take, const std::function<void()> &pause = {});
    // That text whole.
    static QString documentText(const arbolex::Document &document, const TextFormat &format);
    // That text cut into lines as the source view cuts a text.
    static LineList documentLines(const arbolex::Document &document, const TextFormat &format,
                                  const std::function<void()> &pause = {});

protected:
    void writeRaw(QStringView s) override { m_buffer.append(s); }

private:
    QString m_buffer;
};
