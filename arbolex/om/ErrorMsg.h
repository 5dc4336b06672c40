#pragma once

#include <QByteArray>
#include <QString>

namespace arbolex {

// A problem found by a parse: where it is (line and column counted from 1,
// 0 when unknown) and what it is.
class ErrorMsg
{
public:
    ErrorMsg() = default;
    ErrorMsg(int line, int column, const QString &text) : m_line(line), m_column(column), m_text(text) {}

    int getLine() const { return m_line; }
    int getColumn() const { return m_column; }
    const QString &getText() const { return m_text; }
    // The text, after "Line L, Column C: " when the place is known.
    QString toString() const;
    // Appends toString() in UTF-8 and a line feed to out, without building
    // the string first.
    void appendUtf8Line(QByteArray &out) const;

    bool operator==(const ErrorMsg &o) const = default;

private:
    int m_line = 0;
    int m_column = 0;
    QString m_text;
};

} // namespace arbolex
