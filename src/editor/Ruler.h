#pragma once

#include "editor/LineMan.h"
#include "editor/TextPosition.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class LineInfo;
class LineView;
class QFontMetricsF;

// Converts between character columns of a line and pixel positions: the
// width of a line up to a column, with tabs expanded (caret, selection ends,
// scrolling), and the column nearest to a pixel (the mouse). Widths are
// measured on whole prefixes, never summed from rounded pieces, because a
// font's advances are fractional. Results leave out the view's left margin.
// With a font's metrics, direction controls are measured as the marks the
// view draws for them (DirectionMarks).
//
// A line of up to LONG_LINE characters is measured in whole: what a
// character looks like can depend on its neighbours (the script of
// punctuation and blanks, kerning, joining), so a prefix is measured as it
// lies in the line, the way the view draws the line. A longer line is cut
// into blocks of about BLOCK characters, each measured (and drawn by the
// view) on its own and placed at the width of everything before it, so that
// a caret or a page at the far end of a line of millions of characters
// costs no more than one near its start. Blocks are measured from the start
// of the line as far as a question reaches, and kept.
//
// The measures of the lines asked about lately are kept while their text
// stays the same; the view says when the text of lines changes
// (invalidate, textChanged), and lines inserted or removed, a new tab size
// or a new font drop everything. Every operation holds the ruler's lock.
class Ruler : public LineMan::Listener
{
public:
    // Lines longer than this many characters are measured in blocks.
    static constexpr int LONG_LINE = 1024;
    // Characters in a block of a long line (a block never ends between the
    // two halves of a surrogate pair or before a combining mark).
    static constexpr int BLOCK = 256;
    static bool isLong(qsizetype length) { return length > LONG_LINE; }

    // One block of a long line.
    struct Block
    {
        int start = 0;    // its first character (a stored column)
        int end = 0;      // one past its last character
        int column = 0;   // the expanded column of start
        int columns = 0;  // its length with tabs expanded
        double x = 0;     // the width of the line before it
        double width = 0; // its own width
        int pairs = 0;    // the pairs of code units before start
    };

    // Width in pixels of the first length characters of text.
    using WidthFunction = std::function<qreal(const QString &text, int length)>;

    explicit Ruler(LineMan *lines);
    ~Ruler() override;
    Ruler(const Ruler &) = delete;
    Ruler &operator=(const Ruler &) = delete;

    // Measures with a font's metrics (drops the cache when they differ).
    void setFontMetrics(const QFontMetricsF &metrics);
    // Measures with any function (a fixed-width stand-in in tests).
    void setWidthFunction(WidthFunction width);
    bool hasMetrics() const;

    // A size below 1 is taken as 4.
    void setTabSize(int size);
    int getTabSize() const;

    // Drops what is kept of lines first to last.
    void invalidate(int first, int last);
    // Drops everything kept.
    void invalidate();
    // The text of line changed from column on, the line count did not:
    // what lies before column stays measured.
    void textChanged(int line, int column);

    // Pixel width of the first column characters of the line, tabs
    // expanded; a column past the end gives the whole line. -1 without metrics.
    int length(int line, int column);
    // The column boundary of the line nearest to pixel x (the left one of two
    // equally near), with its pixel position; never one between the two
    // halves of a surrogate pair. (0, 0, 0) without metrics.
    // Measures only as far into the line as x reaches, so a point near the
    // start of a very long line is found quickly.
    TextPosition position(int line, int x);

    // The blocks of a long line that reach into the pixels left to right
    // (measured from the start of its text), in order; texts receives the
    // text of each with tabs expanded. None for a line that is not long.
    std::vector<Block> blocksIn(int line, int left, int right, std::vector<QString> *texts);

    // Width in pixels of the first length characters of an already expanded
    // text, by the same measure as length(). -1 without metrics.
    int width(const QString &expanded, int length) const;

    // s with each tab replaced by blanks up to the next multiple of tabSize.
    // Tab stops count characters: a pair of code units is one column.
    static QString detabbed(QStringView s, int tabSize);

protected:
    void linesInserted(int first, int count) override;
    void linesRemoved(int first, int count) override;
    void linesReplaced() override;

private:
    // What is kept of one line.
    struct Entry
    {
        // The text it was made from (a long line is read in place each time).
        const LineInfo *record = nullptr;
        const void *data = nullptr;
        qsizetype size = 0;
        bool isLong = false;
        // A line measured in whole: its text as stored and expanded.
        QString before;
        bool hasTabs = false;
        // A long line: the blocks measured so far, from the start.
        std::vector<Block> blocks;
        int current = -1; // the block whose text is in after
        // The text measured now (the line, or the current block) with tabs
        // expanded, the expanded column before each character (with tabs),
        // and the widths of its prefixes measured so far.
        QString after;
        std::vector<int> columns;
        QHash<int, double> widths;
    };

    Entry &entryFor(int line, LineView *text);
    void fillShort(Entry &e, const LineView &text);
    // Expands characters start to end of text into e; column is the
    // expanded column of start, pairs the pairs of code units before it.
    void expandInto(Entry &e, const LineView &text, int start, int end, int column, int pairs);
    double prefix(Entry &e, int expandedLength);

    // Long lines.
    void addBlock(Entry &e, const LineView &text);
    void ensureBlocksTo(Entry &e, const LineView &text, int column);
    void ensureBlocksToX(Entry &e, const LineView &text, double x);
    int blockOf(const Entry &e, int column) const;
    void loadBlock(Entry &e, const LineView &text, int b);
    // The width of the line up to column (inside or at the end of block b).
    double widthAt(Entry &e, const LineView &text, int b, int column);
    // The width of text from start to end added up from the known advances;
    // false when a character has none (a tab, a control, most characters
    // past Latin-1) or the font does not set them side by side unchanged.
    bool fastWidth(const LineView &text, int start, int end, double *width) const;
    double lineWidth(Entry &e, const LineView &text);

    void checkAdvances(const QFontMetricsF &metrics);

    mutable std::mutex m_mutex;
    LineMan *m_lines;
    WidthFunction m_width;
    std::unique_ptr<QFontMetricsF> m_metrics; // the metrics behind m_width, when set
    int m_tabSize = 4;
    QHash<int, Entry> m_entries;

    // Advances, in 64ths of a pixel, of the Latin-1 characters that the
    // font draws one after the other without shaping them together; 0 for
    // the others. Only with a font's metrics.
    std::array<qint32, 256> m_advance{};
    // The advance of every printable ASCII character when they are all
    // alike; 0 when not.
    qint32 m_asciiAdvance = 0;
};
