#pragma once

#include <QByteArray>
#include <QList>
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
    // The same for each of errors in turn, in one pass over out.
    static void appendUtf8Lines(const QList<ErrorMsg> &errors, QByteArray &out);

    bool operator==(const ErrorMsg &o) const = default;

private:
    int m_line = 0;
    int m_column = 0;
    QString m_text;
};

} // namespace arbolex

// Moved in memory as plain bytes when a list of them grows.
Q_DECLARE_TYPEINFO(arbolex::ErrorMsg, Q_RELOCATABLE_TYPE);
