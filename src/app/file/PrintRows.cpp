/*
 * Splits one printed line at a time into rows that fit the column. setLine detabs the line and
 * takes it whole as the only row when every character is printable ASCII and the whole line fits
 * even at the widest such glyph. Any other line is cut lazily by next, one piece of at most PIECE
 * units per cutPiece, each piece laid out with QTextLayout. m_rows holds the current piece's rows,
 * m_taken counts those handed out, and m_at marks where uncut text begins, so setLine must come
 * before next.
 */
#include "app/file/PrintRows.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include "editor/Ruler.h"

#include <algorithm>

PrintRows::PrintRows(const QFont &font, QPaintDevice *device, qreal width, int tabSize)
    : m_font(font), m_device(device), m_width(std::max<qreal>(width, 1)), m_tabSize(tabSize)
{
    // Metrics are taken for the device, so widths are in the same units as m_width; the widest
    // advance over 0x20..0x7E is an upper bound on the width of any single printable ASCII
    // character.
    const QFontMetricsF metrics(m_font, m_device);
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        m_widestAscii = std::max(m_widestAscii, metrics.horizontalAdvance(QChar(c)));
}

void PrintRows::setLine(const QString &line)
{
    // Detabbing runs only when a tab is present, so most lines are used as they are.
    m_line = line.contains(u'\t') ? Ruler::detabbed(line, m_tabSize) : line;
    m_rows.clear();
    m_taken = 0;
    m_at = 0;
    // Most lines of a document are short plain ASCII: they need no layout.
    if (fitsWhole(m_line)) {
        // An empty line passes fitsWhole (0 × widest ≤ width, and all_of on nothing is true), so
        // it yields exactly one empty row.
        m_rows.append(m_line);
        m_at = m_line.size();
    }
}

bool PrintRows::next(QString &row)
{
    // Loops until a piece yields rows or nothing of the line is left uncut.
    while (m_taken >= m_rows.size()) {
        if (m_at >= m_line.size())
            return false;
        cutPiece();
    }
    row = m_rows.at(m_taken++);
    return true;
}

bool PrintRows::fitsWhole(const QString &text) const
{
    // Conservative: 80 characters at a widest advance of 7.5 need 600 units, so they fit a width
    // of 600 but not one of 599.
    if (qreal(text.size()) * m_widestAscii > m_width)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

void PrintRows::cutPiece()
{
    m_rows.clear();
    m_taken = 0;
    qsizetype end = std::min(m_line.size(), m_at + PIECE);
    // Backs off one unit so a surrogate pair never straddles two pieces; the high surrogate starts
    // the next piece instead.
    if (end < m_line.size() && m_line.at(end - 1).isHighSurrogate() && m_line.at(end).isLowSurrogate())
        --end;
    const bool lineEnds = end == m_line.size();
    const QString piece = m_line.mid(m_at, end - m_at);

    QTextLayout layout(piece, m_font, m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> cuts;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(m_width);
        cuts.append({row.textStart(), row.textLength()});
    }
    layout.endLayout();

    // The piece's last row may go on in the text after the piece: it is cut
    // again with the next piece, unless it is the only row.
    qsizetype keep = cuts.size();
    // If a piece lays out as 50 rows, 49 are kept and m_at moves to the start of row 50, which is
    // laid out again with the text that follows it; a single row is always kept, so m_at always
    // advances.
    if (!lineEnds && keep > 1)
        --keep;
    for (qsizetype i = 0; i < keep; ++i)
        m_rows.append(piece.mid(cuts[i].first, cuts[i].second));
    m_at += keep < cuts.size() ? cuts[keep].first : piece.size();
}
