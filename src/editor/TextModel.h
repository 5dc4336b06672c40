#pragma once

#include "editor/Journal.h"
#include "editor/LineMan.h"
#include "editor/Ruler.h"
#include "editor/TagLine.h"
#include "editor/TextFile.h"
#include "editor/TextFormat.h"
#include "editor/TextPosition.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class Hilite;
class JournalItem;
class LineInfo;
class ProgressSink;
class PropMan;
class TextModelView;

// Everything of the source text view that needs no window: the line store
// with its colouring and ruler, the caret and the selection, the edit
// journal with the editing primitives, undo and redo, the editing keys and
// caret motions, search, brace matching, cut and paste, and reading and
// writing the text. The view (TextCanvas) delegates to it under the same
// operation names and learns of changes through TextModelView.
//
// Positions are 0-based lines and columns (a tab is one column) unless an
// operation says otherwise. Every change of the text goes through the
// journalled primitives, which raise std::out_of_range for a position
// outside the text before changing anything. GUI thread only, except read
// and write (see there).
//
// The operations are defined by concern: TextModel.cpp (state, refresh,
// caret and selection, the whole text), TextModelJournal.cpp (editing
// primitives, undo and redo), TextModelLineEdits.cpp (typing inside a line),
// TextModelKeys.cpp (motions, editing keys, cut and paste) and
// TextModelSearch.cpp (search and brace matching).
class TextModel
{
public:
    // Lines of a removed range are joined with this in journal entries and copies.
    static const QString lineSeparator;

    // The caret, which is also the fixed end of a selection, and the selection.
    class Caret
    {
    public:
        int line = 0;
        int column = 0;
        int eline = 0;          // the selection's free end
        int ecolumn = 0;
        bool eactive = false;   // a selection is in use
        bool hactive = false;   // a selection is shown
        // The selection in text order (setup_h).
        int hline = 0;
        int hcolumn = 0;
        int heline = 0;
        int hecolumn = 0;
    };

    // props: the settings the tab size comes from (none: tab size 4).
    explicit TextModel(PropMan *props = nullptr);
    ~TextModel();
    TextModel(const TextModel &) = delete;
    TextModel &operator=(const TextModel &) = delete;

    void setView(TextModelView *view) { m_view = view; }
    TextModelView *getView() const { return m_view; }

    // ---- Line store, colouring, ruler, tags
    LineMan &getLineMan() { return lineMan; }
    const LineMan &getLineMan() const { return lineMan; }
    int getLineCount() const { return lineMan.size(); }
    // The text of a line; a null string out of range.
    QString getLine(int line) const { return lineMan.getString(line); }
    LineInfo *getLineInfo(int line) const { return lineMan.getLineInfo(line); }
    // The text for a worker (validation, saving).
    LineSnapshot snapshot(LineSnapshot room = LineSnapshot()) const { return lineMan.snapshot(std::move(room)); }
    Hilite &getHilite() { return *hilite; }
    const Hilite &getHilite() const { return *hilite; }
    Ruler &getRuler() { return ruler; }
    const Ruler &getRuler() const { return ruler; }
    // The refresh after lines first to last changed: the ruler forgets,
    // the colouring rescans, the caret is brought into the text, the view
    // redraws.
    void updateFrames(int first, int last);
    // Colours lines up to line (clamped to the text) as they come into view.
    void extendHilite(int line);
    // Colours from the first line down to the last line in view and repaints.
    void scan();
    // The last line in view (-1 without a view).
    int getHighest() const;
    // Tags a line with the next tag value (123, 124, ...): no journal entry,
    // no changed mark.
    TagLine tagLine(int line);
    // Tags the caret's line and keeps the handle among the anchors.
    void anchorDrop();
    const QList<TagLine> &getAnchors() const { return anchors; }
    int getCurrentAnchor() const { return currentAnchor; }

    // ---- Caret and selection
    Caret &caret() { return m_caret; }
    const Caret &caret() const { return m_caret; }
    // Orders caret and free end into hline..hecolumn.
    void setup_h();
    // The ordered selection is now the shown one (hactive = eactive).
    void save_h();
    // No selection.
    void dropSelection();
    // Caret and free end at p, no selection.
    void setPos(const TextPosition &p);
    // The 0-based place for a 1-based line and column, clamped into the
    // text; a column of 0 or less means the end of the line before. The
    // column counts characters, as the user and the parser count them (see
    // characterColumn).
    TextPosition caretPositionFor(int line, int column) const;
    // setPos at caretPositionFor(line, column).
    void setCaretPosition(int line, int column);
    // Brings caret and selection back into the text; true when something moved.
    bool legalizeCursor();
    // True while a selection is shown.
    bool isSelectedText() const { return m_caret.hactive; }
    // The caret as (x = column, y = line).
    QPoint getCaretPosition() const { return QPoint(m_caret.column, m_caret.line); }

    // ---- Characters. A character beyond U+FFFF is stored as two code units
    // (a surrogate pair); the caret, the ends of a selection and every edit
    // stand before or after it, never between its halves.
    // The column, or the start of the character that it would cut.
    int charStart(int line, int column) const;
    // The column past the character at column, and the start of the one
    // before column (within the line; the ends of the line stay).
    int nextColumn(int line, int column) const;
    int previousColumn(int line, int column) const;
    // Columns shown to the user (the status line) and taken from the user
    // and the parser (line and column numbers) count characters, a pair of
    // code units as one: the characters before a column of a line, and the
    // column after the first characters characters (the end of the line
    // when it has fewer). Out of the text both give their argument.
    int characterColumn(int line, int column) const;
    int columnOfCharacter(int line, int characters) const;

    // ---- Journal and editing primitives
    void insert_char(int line, int column, QChar c);
    void delete_char(int line, int column);
    void split_line(int line, int column);
    void join_line(int line, int column);
    // Inserts text (its line ends make new lines); returns the position
    // just behind it. The lines are always refreshed; refresh is kept for
    // callers written against the view.
    TextPosition insert_section(int line, int column, const QString &text, bool refresh);
    void insertString(int line, int column, const QString &text);
    // A new line holding text above line.
    void insert_line(int line, const QString &text);
    // The text of the range (lines joined by lineSeparator); removed when cut.
    // An end past the text or past its line is taken at the end.
    QString delete_section(int line, int column, int eline, int ecolumn, bool cut);
    // Empties the line and returns what it held.
    QString clear_line(int line);
    // Removes the line (the only line is emptied); returns its text and "\n".
    QString delete_line(int line);
    void swap_lines(int a, int b);
    void undo();
    void redo();
    bool canUndo() const { return !undo_list.isEmpty(); }
    bool canRedo() const { return !redo_list.isEmpty(); }
    int undoCount() const { return undo_list.size(); }
    int redoCount() const { return redo_list.size(); }
    // Replaces the whole text (new text: UTF-8, "\n" line ends); the journal
    // is emptied, the changed mark left alone, the caret brought into the text.
    void setText(const QString &text);
    void setDirty(bool changed);
    bool isDirty() const { return dirty; }

    // ---- Editing keys and caret motions. Motions only set the caret; the
    // caller scrolls. The editing keys tell the view (caretMoved).
    void forward();
    void backward();
    void _wordForward();
    void _wordBackward();
    void nextTag();
    void previousTag();
    void _pressedDelete();
    void _pressedBackspace();
    void _insertNewline();
    void _deleteLine();
    // A typed character: replaces a shown selection, inserts at the caret.
    void typeChar(QChar c);
    void setReadOnly(bool on) { readOnly = on; }
    bool isReadOnly() const { return readOnly; }
    // The commands that read-only mode switches off.
    static const QStringList &readonlyActions();
    bool isAutoIndent() const { return autoIndent; }
    void setAutoIndent(bool on) { autoIndent = on; }
    // The tab size from the settings (4 without settings or for a bad value).
    int getTabSize();
    // Applies the tab size to colouring and ruler.
    void applyProperties();
    PropMan *getPropMan() const { return propMan; }

    // ---- Search, brace matching, cut and paste
    // Selects the next match of pattern, starting at the caret (origin 1: at
    // the top), forwards (direction 1) or backwards, going round the text
    // once. Matches never span a line end.
    bool find(const QString &pattern, int origin, bool caseSensitive, int direction);
    bool find(const QString &pattern) { return find(pattern, 0, false, 1); }
    bool findAgain();
    const QString &getPattern() const { return pattern; }
    // Moves the caret to the bracket matching the one at the caret, or to the
    // next (1) or previous (-1) occurrence of another character.
    void findMatchingBrace(int direction);
    // The shown selection's text (null without one); removed when del is set.
    QString copy(bool del, bool refresh);
    // Replaces the shown selection, if any, by text; the caret goes behind it.
    void paste(const QString &text);
    // The desktop's cut-and-paste buffer.
    void copy();
    void cut();
    void paste();
    // Wraps the shown selection in start and end (a null marker is left out);
    // the caret goes to the selection's old start.
    void makeTagging(const QString &start, const QString &end);

    // ---- Files
    // Replaces the text by the file's. Reads on the calling thread (a load
    // thread) and hands the new lines to the GUI thread; a failed read leaves
    // the text as it was. Neither caret nor changed mark move.
    TextFile::ReadResult read(const QString &path, ProgressSink *progress = nullptr);
    // Writes a snapshot of the text in the text's own format; callable from a
    // save thread. The changed mark is cleared only when the write succeeded
    // and the text did not change meanwhile.
    TextFile::WriteResult write(const QString &path, ProgressSink *progress = nullptr);
    const TextFormat &getFormat() const { return format; }
    void setFormat(const TextFormat &f) { format = f; }

private:
    void updateFrames(int first, int last, bool moved);
    void updateMenus();
    void record(JournalItem *e);
    // The journal entry of the run of edits on line that column starts or
    // continues.
    JournalItem *remember_line(int line, int column);
    // A run on a line at least this long keeps its steps, not a copy of the line.
    static constexpr int STEPWISE_LENGTH = 4096;
    // One journalled edit of characters of a line (typing, deleting).
    void editLine(int line, int column, int removed, QStringView inserted);
    // Undoes (or redoes) the steps of a run on a long line.
    void replayLine(const JournalItem *e, bool forwards);
    // Changes characters of one line in place and refreshes it.
    void replaceInLine(int line, int column, int removed, QStringView inserted, KeptLines *dropped);
    void checkLine(int line) const;
    void checkPos(int line, int column) const;
    int lineLength(int line) const;
    // The changes of the line store that the primitives, undo and redo
    // share. A line whose text stays whole keeps its record (and with it the
    // bytes it kept from the file); the kept bytes of lines that change or
    // go are handed to dropped.
    TextPosition insertText(int line, int column, const QString &text, KeptLines *dropped);
    QString copy_or_cut(int line, int column, int *eline, int *ecolumn, bool cut, KeptLines *dropped = nullptr);
    void joinLines(int line, KeptLines *dropped);
    void splitLine(int line, int column, KeptLines *dropped);
    void clampSelection();
    void caretMoved();
    void setCaret(int line, int column);

    LineMan lineMan;
    std::unique_ptr<Hilite> hilite;
    Ruler ruler;
    PropMan *propMan;
    TextModelView *m_view = nullptr;
    Caret m_caret;
    Journal undo_list;
    Journal redo_list;
    bool dirty = false;
    bool readOnly = false;
    bool autoIndent = true;
    int m_nextTag = 123; // the next tag value handed out
    QList<TagLine> anchors;
    int currentAnchor = -1;
    QString pattern;
    TextFormat format;
    char16_t m_typedHigh = 0; // the first half of a character being typed
};
