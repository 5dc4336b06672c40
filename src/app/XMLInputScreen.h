#pragma once

#include "arbolex/util/TextInputStream.h"
#include "editor/LineView.h"

#include <QString>

class LineSnapshot;
class TextLineSource;

// The text on screen as a parse reads it: the lines of the source editor's
// line store, each followed by the line separator, the last one only when
// the text ends with a line end (TextFormat::finalLineEnd), so that the
// parse reads the text its file holds and places what it finds at the end
// where a parse of the file does; an empty text, one empty line, is read as
// nothing. The number of lines is taken when the stream is made; lines are
// read one at a time, when the parse gets to them, and copied straight into
// the parse's buffer. A byte the file's encoding could not decode, kept in
// the text (TextCodec::keptUnit), is reported by the parse where it stands,
// as invalid in the encoding the stream is given (setEncoding), as a parse
// of the file reports it.
class XMLInputScreen : public arbolex::TextInputStream
{
public:
    // The line store must outlive the stream. finalLineEnd: a line end
    // follows the last line.
    XMLInputScreen(const TextLineSource &lines, bool finalLineEnd);

    // The platform's line separator.
    static const QString &newLine();

protected:
    qsizetype readData(char16_t *buf, qsizetype max) override;

private:
    // Makes the next line current; false when none is left.
    bool nextLine();

    const TextLineSource &m_lines;
    const LineSnapshot *m_snapshot; // the lines read without copies, if they are one
    int m_lineCount;
    bool m_finalLineEnd;
    int m_line = 0;
    QString m_copy;        // the line being read when it had to be copied
    LineView m_current;    // the line being read
    qsizetype m_pos = 0;   // in m_current, then in the separator after it
    bool m_inSeparator = false;
    bool m_started = false;
};
