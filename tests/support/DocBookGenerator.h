#pragma once

#include <QByteArray>
#include <QString>

// Makes valid DocBook 4.5 books of a chosen size for benchmarks and tests:
// chapters and sections with ids, paragraphs with cross references (id and
// linkend), inline markup, entity references, lists and program listings.
// The same size always gives the same text.
class DocBookGenerator
{
public:
    // A book of at least targetBytes bytes (UTF-8), one element per line
    // where the markup allows.
    static QByteArray make(qint64 targetBytes);
    // Writes make(targetBytes) to path unless a file of that size from an
    // earlier run is there; returns false when it cannot be written.
    static bool writeFile(const QString &path, qint64 targetBytes);
};
