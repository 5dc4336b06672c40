#pragma once

#include "editor/LineMan.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class LineInfo;

// The generic line scanner of the source view's colouring: run types and
// colours, keyword tables and their search, and the incremental rescanning
// that keeps the runs stored in the lines' records up to date while the
// text changes. A subclass scans a line (scanLine); this class scans none.
//
// Lines 0 to getHighestEver() hold current runs: what a scan of the text
// from its first line would give. Lines below are scanned when they come
// into view (extendScan). After an edit, update() rescans the changed lines
// and then only as far as the state at a line's end differs from what was
// stored, so lines further down stay current without a rescan.
class Hilite : public LineMan::Listener
{
public:
    // Run types.
    static constexpr quint8 PLAIN = 0;
    static constexpr quint8 KEYWORD = 1;
    static constexpr quint8 COMMENT = 2;
    static constexpr quint8 QUOTE = 3;
    static constexpr quint8 KEYWORD2 = 4;
    static constexpr quint8 TAG = 5;

    // tabSize below 1 is taken as 4. An inactive scanner scans nothing.
    Hilite(LineMan *lines, int tabSize, bool inactive);
    ~Hilite() override;
    Hilite(const Hilite &) = delete;
    Hilite &operator=(const Hilite &) = delete;

    // Scans lines 0 to n (or to the last line) from the initial state.
    void scan(int n);
    // Makes the runs current through line n, scanning only lines not yet current.
    void extendScan(int n);
    // After lines first to last changed: rescans them and as far below as
    // needed (while within highest, the last visible line, or a short way
    // past the change), then makes the lines up to highest current. Returns
    // the last line whose runs were recomputed.
    int update(int first, int last, int highest);
    // Told that line n was removed (the store tells the scanner itself).
    void lineRemoved(int n);
    // Told that characters of line n changed where they stand: removed
    // characters from column on gave way to inserted ones. The next update
    // of that line may then rescan only around the change (a long line).
    void lineEdited(int n, int column, int removed, int inserted);
    // Scans line n from the running state, stores its runs and end state
    // and leaves the running state at the line's end.
    virtual void scanLine(int n);

    // Line n with tabs expanded, into getBuffer(); returns its length.
    int fillBuffer(int n);
    const QString &getBuffer() const { return buffer; }

    // Compares keyword k of table with word (upper-cased first when raise
    // is set): -1 when the keyword sorts after the word, 1 before, 0 equal.
    int matchOneKey(int k, QStringView word, const QStringList &table) const;
    bool matchKeys(QStringView word) const { return matchKeys(word, keys); }
    bool matchKeys2(QStringView word) const { return matchKeys(word, keys2); }
    bool matchKeys(QStringView word, const QStringList &table) const;

    int getTabSize() const { return tabSize; }
    // A new tab size moves every run: all lines are scanned again as they come into view.
    void setTabSize(int size);
    int getHighestEver() const { return highestEver; }
    bool isInactive() const { return inactive; }

    QColor getTextColor() const { return textColor; }
    QColor getTextXColor() const { return textXColor; }
    QColor getCommentColor() const { return commentColor; }
    QColor getCommentXColor() const { return commentXColor; }
    QColor getKeywordColor() const { return keywordColor; }
    QColor getKeywordXColor() const { return keywordXColor; }
    QColor getKeyword2Color() const { return keyword2Color; }
    QColor getKeyword2XColor() const { return keyword2XColor; }
    QColor getQuoteColor() const { return quoteColor; }
    QColor getQuoteXColor() const { return quoteXColor; }
    QColor getTagColor() const { return tagColor; }
    QColor getTagXColor() const { return tagXColor; }
    // The colour of a run type; inverse gives the colour on selected rows.
    QColor colorOf(int type, bool inverse = false) const;

    // Each of red, green and blue replaced by 255 minus it.
    static QColor complement(const QColor &c);

protected:
    // An edit of one line told by lineEdited; line -1: none, -2: more than
    // one since the last update (the line is scanned whole).
    struct Edit
    {
        int line = -1;
        int column = 0;
        int removed = 0;
        int inserted = 0;
    };
    // Scans line n after edit changed it, its runs having been current for
    // the text before the edit. Scans the whole line here.
    virtual void rescanLine(int n, const Edit &edit);

    void linesInserted(int first, int count) override;
    void linesRemoved(int first, int count) override;
    void linesReplaced() override;

    // Sets the running state to the end state of line n (the initial state for -1).
    void restoreState(int n);
    // Writes the runs collected in keyCt/keyStarts/keyEnds/keyTypes and the
    // running end state into the line's record.
    void storeRuns(LineInfo *line);
    void addRun(int start, int end, quint8 type);
    void setColors(const QColor &text, const QColor &comment, const QColor &keyword, const QColor &keyword2,
                   const QColor &quote, const QColor &tag);
    void keysChanged();

    LineMan *lines;
    int tabSize;
    int highestEver = -1;
    bool inComment = false;
    bool inLiteral = false;
    bool initialComment = false;
    bool initialLiteral = false;
    bool inactive;
    bool raise = false;
    QStringList keys;
    QStringList keys2;
    // Run tables of the line being scanned; they grow as a line needs.
    int keyCt = 0;
    std::vector<int> keyStarts;
    std::vector<int> keyEnds;
    std::vector<quint8> keyTypes;
    QString buffer;

    QColor textColor, textXColor, commentColor, commentXColor, keywordColor, keywordXColor;
    QColor keyword2Color, keyword2XColor, quoteColor, quoteXColor, tagColor, tagXColor;

private:
    void forgetEdit();

    Edit m_edit;
    quint64 m_keyLengths = 0; // bit n: some keyword of either table has n characters
};
