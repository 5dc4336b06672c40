#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Generates large, well-formed XML documents for benchmarks: a catalogue of
// book records, valid against the internal DTD it carries (when asked), with
// lines of varied length around the average asked for and a share of lines
// holding non-ASCII text. The same options always give the same bytes.
struct LargeXmlOptions
{
    qint64 lines = 2000000;           // about this many lines
    qint64 bytes = 100 * 1000 * 1000; // about this many bytes (UTF-8)
    quint32 seed = 1;
    bool internalDtd = true;          // a DOCTYPE with the element declarations
    int nonAsciiPercent = 2;          // share of text lines with non-ASCII characters
};

// Writes the document to out; returns the number of bytes written (-1 on a write error).
qint64 writeLargeXml(QIODevice &out, const LargeXmlOptions &options);
// The document in memory.
QByteArray largeXml(const LargeXmlOptions &options);
// A file holding the document, generated on first use and kept in the
// temporary directory for later runs. Empty when it cannot be written.
QString largeXmlFile(const LargeXmlOptions &options);
// The default document (2,000,000 lines, 100 MB) as a file, made once per
// run; empty, with a message on standard error, when it cannot be written.
const QString &defaultLargeXmlFile();
