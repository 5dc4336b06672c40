#pragma once

#include "editor/TextPosition.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class LineMan;
class QFontMetricsF;

// Converts between character columns of a line and pixel positions: the
// width of a line up to a column, with tabs expanded (caret, selection ends,
// scrolling), and the column nearest to a pixel (the mouse). Widths are
// measured on whole prefixes, never summed from pieces, because a font's
// advances are fractional. Results leave out the view's left margin.
//
// One line is cached with its expanded text and the prefix widths measured
// so far; the cache is dropped when the text, the tab size or the font
// change. Every operation holds the ruler's lock.
class Ruler
{
public:
    // Lines up to this many characters (tabs expanded) are measured in
    // whole: what a character looks like can depend on its neighbours (the
    // script of punctuation and blanks, kerning, joining), so a prefix is
    // measured as it lies in the line, the way the view draws the line.
    static constexpr int LONG_LINE = 1024;
    // On longer lines a prefix is measured with this many characters after
    // it, so that measuring near the start of a long line stays quick.
    static constexpr int CONTEXT = 256;

    // Width in pixels of the first length characters of text.
    using WidthFunction = std::function<qreal(const QString &text, int length)>;

    explicit Ruler(const LineMan *lines);
    ~Ruler();

    // Measures with a font's metrics (drops the cache when they differ).
    void setFontMetrics(const QFontMetricsF &metrics);
    // Measures with any function (a fixed-width stand-in in tests).
    void setWidthFunction(WidthFunction width);
    bool hasMetrics() const;

    // A size below 1 is taken as 4.
    void setTabSize(int size);
    int getTabSize() const;

    // Drops the cache when the cached line lies in first to last.
    void invalidate(int first, int last);
    // Drops the cache.
    void invalidate();

    // Pixel width of the first column characters of the line, tabs
    // expanded; a column past the end gives the whole line. -1 without metrics.
    int length(int line, int column);
    // The column boundary of the line nearest to pixel x (the left one of two
    // equally near), with its pixel position. (0, 0, 0) without metrics.
    // Measures only as far into the line as x reaches, so a point near the
    // start of a very long line is found quickly.
    TextPosition position(int line, int x);

    // Width in pixels of the first length characters of an already expanded
    // text, by the same measure as length(). -1 without metrics.
    int width(const QString &expanded, int length) const;

    // s with each tab replaced by blanks up to the next multiple of tabSize.
    static QString detabbed(QStringView s, int tabSize);

private:
    void fillBuffers(int line);
    int expandedColumn(int column) const;
    int prefixWidth(int expandedLength);
    int boundaryWidth(int column) { return prefixWidth(expandedColumn(column)); }

    mutable std::mutex m_mutex;
    const LineMan *m_lines;
    WidthFunction m_width;
    std::unique_ptr<QFontMetricsF> m_metrics; // the metrics behind m_width, when set
    int m_tabSize = 4;

    int lineLast = -1;            // the cached line; -1 = none
    QString before;               // its text as stored
    QString after;                // with tabs expanded
    bool hasTabs = false;
    std::vector<int> m_columns;   // expanded column before each character (with tabs)
    QHash<int, int> m_widths;     // expanded prefix length -> width
};
