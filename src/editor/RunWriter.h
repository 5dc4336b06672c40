#pragma once

#include "editor/SaveRefusal.h"
#include "editor/TextFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace arbolex {
class TextCodec;
} // namespace arbolex
class LineSnapshot;
class TextFormat;

// Writes a text in an encoding whose bytes depend on the bytes before them
// (ISO-2022-JP, ISO-2022-KR, UTF-7, ...). A line that kept the bytes it
// was read from is written as those bytes; the other lines (edited ones)
// are written in runs, each encoded as a whole from the encoding's first
// state, after the bytes that take a reader back to that state where the
// kept bytes before the run left another one. Everything written is read
// back as it goes, as a read reads the file, and must give the text:
// - kept bytes that do not read back where they now stand (the line they
//   followed in the file is gone or was edited, and they relied on the
//   state it left) are not written: the line is written from its text, in
//   a run;
// - a run that does not read back refuses the save, naming the first
//   character of it that would not come back.
// The designation some of these encodings write once before their shifts
// (ISO-2022-KR's ESC $ ) C) is written by the first run that reaches past
// the end of the XML declaration, right after that end (or at the run's
// start, when the declaration ended before it), unless the bytes before
// the run or the kept lines right after it hold it already: it stands
// once, never inside the declaration, wherever the runs fall.
class RunWriter
{
public:
    RunWriter(const QByteArray &encoding, const TextFormat &format, const LineSnapshot &lines,
              TextFile::WriteResult &result);
    ~RunWriter();

    // Nothing comes before the first line in these encodings.
    QByteArray start() { return QByteArray(); }
    // Line i (the next one) and, withEnd, its line end: appended to out, or
    // held back with the lines next to it; false when the save is refused.
    bool write(int i, bool withEnd, QByteArray &out);
    // Writes what is held back and reads the end back: false when refused.
    bool finish(QByteArray &out);

private:
    // A run written: lines first to last, and whether the bytes that take
    // a reader back to the first state went before it.
    struct Run
    {
        int first;
        int last;
        bool back;
        qsizetype designationAt = -1; // where in the run's text the designation went, or -1
    };
    bool keeps(int i) const;
    bool withEnd(int i) const;
    void appendText(int i, QString &to) const;
    void appendKept(int i, QByteArray &to) const;
    QByteArray runBytes(const Run &run, bool *error);
    bool writeUpTo(int end, QByteArray &out);
    bool endRun(QByteArray &out);
    bool endKept(QByteArray &out);
    void expect(int first, int last);
    qint64 readBack(QStringView got);
    int lineAt(qint64 at) const;
    void refuse(qint64 at);
    void replay(int upTo);
    void findDeclarationEnd();
    qsizetype designationFor(const Run &run) const;
    void noteWritten(QByteArrayView bytes);

    const LineSnapshot &m_lines;
    SaveRefusal m_refusal;
    QByteArray m_encoding;
    QString m_lineEnd;
    QByteArray m_lineEndBytes;
    bool m_finalLineEnd;
    bool m_useKept;
    QByteArray m_backToStart;
    // The designation (empty when the encoding has none), whether the bytes
    // written so far hold it, and where the XML declaration ends: line and
    // code unit in it (no declaration: the start of the text).
    QByteArray m_designation;
    bool m_designated = false;
    int m_declarationLine = 0;
    qsizetype m_declarationColumn = 0;
    std::unique_ptr<arbolex::TextCodec> m_encoder;
    std::unique_ptr<arbolex::TextCodec> m_reader;
    QSet<int> m_fromText;    // lines with kept bytes written from their text instead
    std::vector<Run> m_runs; // the runs written, for a replay
    int m_next = 0;          // the next line to take
    // Held back: a run of lines to encode, or lines whose kept bytes are
    // read back together (never both).
    int m_heldFirst = -1;
    int m_heldLast = -1;
    qsizetype m_heldSize = 0;
    bool m_heldKept = false;
    QByteArray m_kept;
    bool m_afterKept = false; // the last bytes written were kept bytes
    // The text expected from the reader and not yet read back, from m_base
    // on (counted in code units from the start of the text), and where the
    // lines in it start.
    QString m_expected;
    qint64 m_base = 0;
    std::deque<std::pair<int, qint64>> m_starts;
};
