#pragma once

#include "arbolex/util/ShownText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace arbolex {

// A problem found by a parse: where it is (line and column counted from 1,
// 0 when unknown) and what it is. Most problems lie in the text parsed; one
// inside another file that text reads (an external parsed entity) carries
// that file and the place of the reference to it.
class ErrorMsg
{
public:
    // The file a problem lies in when that is not the text parsed, and where
    // that text refers to it (the outermost reference when entities nest;
    // line 0 when unknown). The problems found in one file read at one
    // reference share one.
    struct OtherFile
    {
        QString file; // as the parser read it: a URL or a path
        int refLine = 0;
        int refColumn = 0;
        bool operator==(const OtherFile &) const = default;
    };

    // Every row of a list of problems is one: its text is kept as a message
    // shows outside text (withEscapedControls), so that nothing a document
    // or a server wrote into it can break the row, pass for a row of its
    // own or turn its words around. The parts of it that come from outside
    // are cut where they go in (shownText).
    ErrorMsg() = default;
    ErrorMsg(int line, int column, const QString &text)
        : m_line(line), m_column(column), m_text(withEscapedControls(text))
    {
    }
    // A problem at line and column of another file.
    ErrorMsg(int line, int column, const QString &text, std::shared_ptr<const OtherFile> otherFile)
        : m_line(line), m_column(column), m_text(withEscapedControls(text)), m_otherFile(std::move(otherFile))
    {
    }

    // The place in the file the problem lies in.
    int getLine() const { return m_line; }
    int getColumn() const { return m_column; }
    // The other file the problem lies in, or nullptr: the text parsed.
    const OtherFile *getOtherFile() const { return m_otherFile.get(); }
    // The place in the text parsed that stands for the problem: its own, or
    // that of the reference to the file it lies in.
    int getDocumentLine() const { return m_otherFile ? m_otherFile->refLine : m_line; }
    int getDocumentColumn() const { return m_otherFile ? m_otherFile->refColumn : m_column; }
    const QString &getText() const { return m_text; }
    // The text, after "Line L, Column C: " when the place is known.
    QString toString() const;
    // Appends toString() in UTF-8 and a line feed to out, without building
    // the string first.
    void appendUtf8Line(QByteArray &out) const;
    // The same for each of errors in turn, in one pass over out.
    static void appendUtf8Lines(const QList<ErrorMsg> &errors, QByteArray &out);

    bool operator==(const ErrorMsg &o) const
    {
        return m_line == o.m_line && m_column == o.m_column && m_text == o.m_text
               && (m_otherFile == o.m_otherFile || (m_otherFile && o.m_otherFile && *m_otherFile == *o.m_otherFile));
    }

private:
    int m_line = 0;
    int m_column = 0;
    QString m_text;
    std::shared_ptr<const OtherFile> m_otherFile;
};

} // namespace arbolex

// Moved in memory as plain bytes when a list of them grows.
Q_DECLARE_TYPEINFO(arbolex::ErrorMsg, Q_RELOCATABLE_TYPE);
