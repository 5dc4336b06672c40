#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QPaintDevice;

// Cuts the lines of a printout into the rows that fit the text column of a
// page. Tabs become spaces up to the next multiple of the tab size, as the
// source view shows them. A line that is too wide breaks at the last word
// boundary that fits, or anywhere in a word wider than the column (Korean
// text breaks between syllables). An empty line is one empty row.
//
// A long line is cut a piece at a time, so that a line of many megabytes
// needs no more memory than a few pages of rows.
class PrintRows
{
public:
    // width: the column's width in the device's units for font.
    PrintRows(const QFont &font, QPaintDevice *device, qreal width, int tabSize);

    // Starts on line; the rows of the previous line not yet taken are dropped.
    void setLine(const QString &line);
    // The next row of the line; false after its last row.
    bool next(QString &row);

private:
    // Pieces of a long line laid out at once, in UTF-16 units.
    static constexpr qsizetype PIECE = 4096;

    bool fitsWhole(const QString &text) const;
    void cutPiece();

    QFont m_font;
    QPaintDevice *m_device;
    qreal m_width;
    int m_tabSize;
    qreal m_widestAscii = 0;

    QString m_line;
    qsizetype m_at = 0; // where the rows not yet cut start
    QList<QString> m_rows;
    qsizetype m_taken = 0;
};
