#pragma once

#include "editor/SaveRefusal.h"
#include "editor/TextFile.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <memory>

namespace arbolex {
class RoundTripTable;
class TextCodec;
} // namespace arbolex
class LineSnapshot;
class TextFormat;

// Writes a text line by line in an encoding whose bytes do not depend on
// the bytes before them (the Unicode encodings, ISO-8859-1, and those of
// the system's converter read a character at a time). For each line it
// answers one question: keep the bytes the line kept from its file, or
// encode its text; and encoded, does it read back as the text, or does the
// save stop there (a character the encoding has no bytes for, or bytes
// that read back as another)?
//
// Lines are encoded many at a time. Only where the encoding may give a
// character bytes that read back as another (RoundTripTable says which
// characters never do), or where a line holds a kept byte that could join
// its neighbours, are the lines encoded and read back one by one: as a
// read here reads them and, for a name read here more leniently than by
// its standard reader (EUC-KR, read as CP949), as that reader reads them.
class LineWriter
{
public:
    // under: the name the text goes under (TextFile::writtenUnder), whose
    // readers must read the lines written anew as they stand; a refusal
    // names it.
    LineWriter(const QByteArray &encoding, const QByteArray &under, const TextFormat &format,
               const LineSnapshot &lines, TextFile::WriteResult &result);
    ~LineWriter();

    // The bytes before the first line: the byte-order mark, if any.
    QByteArray start();
    // Appends line i and, withEnd, its line end to out (or holds them back
    // to encode with the lines after); false when the save is refused.
    bool write(int i, bool withEnd, QByteArray &out);
    // Writes what is held back and ends the text: false when refused.
    bool finish(QByteArray &out);

private:
    bool flush(QByteArray &out);
    bool writeOneByOne(QByteArray &out);
    // The bytes of a line written anew, as the standard reader reads them:
    // false, with the refusal, where they read as other text.
    bool readByTheStandardReader(QByteArrayView bytes, QStringView line, QStringView withEnd, int lineNo);
    QString standardRead(QByteArrayView bytes);

    const LineSnapshot &m_lines;
    SaveRefusal m_refusal;
    QString m_lineEnd;
    QByteArray m_lineEndBytes;
    bool m_useKept;                       // lines may keep their bytes: the encoding read
    bool m_utf8 = false;                  // lines of ASCII are written as they are stored
    bool m_latin1 = false;                // lines of Latin-1 are written as they are stored
    bool m_mayReadOther;                  // a character may get bytes that read back as another
    const arbolex::RoundTripTable *m_table;
    std::unique_ptr<arbolex::TextCodec> m_mark;  // writes the byte-order mark
    std::unique_ptr<arbolex::TextCodec> m_codec; // encodes lines many at a time
    std::unique_ptr<arbolex::TextCodec> m_line;  // and one at a time
    std::unique_ptr<arbolex::TextCodec> m_reader;
    // The name's standard reader, where it is stricter than m_reader.
    std::unique_ptr<arbolex::TextCodec> m_standard;
    // Lines held back: their text with their line ends, and where each starts.
    QString m_held;
    struct Held
    {
        int line;       // 0-based
        qsizetype start;
        bool withEnd;
    };
    QVarLengthArray<Held, 256> m_heldLines;
};
