#pragma once

#include "editor/TextFile.h"

#include <QByteArray>
#include <QStringView>

// Fills the result of a save that is refused: the place of the first
// character the written bytes would not give back (1-based line, column in
// characters), that character or the kept byte standing there, and the
// reason, in plain English for the log.
class SaveRefusal
{
public:
    SaveRefusal(TextFile::WriteResult &result, const QByteArray &encoding) : m_r(result), m_encoding(encoding) {}

    // Line lineNo, text `line`, would read back as other text from unit
    // `at` on (past its end: its last kept byte, or its last character).
    void readsBackOther(QStringView line, int lineNo, qsizetype at);
    // Line lineNo holds a character the encoding has no bytes for: the
    // first one, found by encoding the line a character at a time; and the
    // superset the encoding is read as (EncodingTable::superset), where
    // that has bytes for it.
    void unrepresentable(QStringView line, int lineNo);
    // Written as it stands, the start of the file would be read in another
    // encoding (readAs), or otherwise as other text (a U+FEFF taken for a
    // byte-order mark): the text read differs from unit `at` of line lineNo
    // on.
    void readInAnother(QStringView line, int lineNo, qsizetype at, const QByteArray &readAs);

    // The first code unit where a text read back differs from the text
    // written (the shorter one's size when one starts the other).
    static qsizetype firstDifference(QStringView a, QStringView b);

private:
    void refuseAt(QStringView line, int lineNo, qsizetype at);

    TextFile::WriteResult &m_r;
    QByteArray m_encoding;
};
