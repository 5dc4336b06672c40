// The caret motions (by character, word and tag), the editing keys (delete,
// backspace, new line, delete line, typing), cut, copy and paste through the
// selection and the desktop's buffer, and wrapping the selection in tags.

#include "editor/TextModel.h"

#include "editor/LineInfo.h"
#include "editor/TextClipboard.h"
#include "editor/TextModelView.h"

#include <algorithm>
#include <utility>

namespace {

// Steps over the text character by character across line ends: next and
// previous answer the character now at the walker, LF at the end of a line,
// and 0 (without moving) at either end of the text.
class Walker
{
public:
    // Takes a snapshot of the line count when it is built, so a Walker is meant to be used only
    // while the lines stay unchanged, as every caller here does.
    explicit Walker(const LineMan &lines) : m_lines(lines), m_count(lines.size()) {}

    void set(int line, int column)
    {
        l = line;
        load();
        // The column is clamped into the loaded line, so a caret past the end of the line starts
        // at that end.
        c = std::clamp<qsizetype>(column, 0, m_text.size());
    }

    // Returns the character the walker lands on, not the one it stepped over. For example, in "ab"
    // from column 0 it moves to column 1 and returns 'b', and from column 1 it moves to 2 and
    // returns LF.
    char16_t next()
    {
        if (c < m_text.size()) {
            c = m_text.nextBoundary(c);
            return c < m_text.size() ? m_text.at(c).unicode() : u'\n';
        }
        if (l + 1 < m_count) {
            ++l;
            load();
            c = 0;
            // An empty next line answers LF at once, because the walker sits at its end as well as
            // its start.
            return m_text.isEmpty() ? u'\n' : m_text.at(0).unicode();
        }
        return 0;
    }

    // Unlike next, stepping back over a line end leaves the walker at the end of the line above
    // and answers LF rather than that line's last character.
    char16_t previous()
    {
        if (c > 0) {
            c = m_text.previousBoundary(c);
            return m_text.at(c).unicode();
        }
        if (l > 0) {
            --l;
            load();
            c = m_text.size();
            return u'\n';
        }
        return 0;
    }

    int l = 0;
    qsizetype c = 0;

private:
    void load() { m_text = m_lines.getLineInfo(l)->text(); }

    const LineMan &m_lines;
    int m_count;
    LineView m_text;
};

bool isWordSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'&' || c == u'<' || c == u'=';
}

} // namespace

// ---------------------------------------------------------------- caret motions

void TextModel::forward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    w.next();
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

void TextModel::backward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    w.previous();
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

// Stops at the start of the next word, at the end of the line, or at the start of the next line.
// For example, in "ab cd" from column 0: 'b' is not a separator, ' ' sets passed, and 'c' stops
// the walk at column 3.
void TextModel::_wordForward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    bool passed = false;
    for (char16_t c = w.next(); c != 0; c = w.next()) {
        // The walker reaches column 0 only by crossing into the next line, so the caret stops at
        // that line's start.
        if (w.c == 0)
            break; // entered the next line
        if (isWordSeparator(c))
            passed = true;
        else if (c == u'\n' || c == u'\r')
            break; // the end of the line
        else if (passed)
            break; // the start of the next word
    }
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

// Tracing "ab cd" from column 5: 'd' is at column 4, 'c' at 3, and ' ' at 2 is a separator, so the
// caret ends on column 3. From the start of a line, LF takes the walker to the end of the line
// above and the walk goes on there.
void TextModel::_wordBackward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    char16_t c = w.previous();
    // Blanks right behind the caret are skipped first, so a caret after "ab  " goes back to the
    // start of "ab".
    while (c == u' ' || c == u'\t')
        c = w.previous();
    // Already at the start of the line's first word: stay there.
    if (!(c != 0 && c != u'\n' && w.c == 0)) {
        for (c = w.previous(); c != 0; c = w.previous()) {
            if (w.c == 0)
                break;
            if (isWordSeparator(c)) {
                ++w.c; // back onto the character after the separator
                break;
            }
            if (c == u'\n' || c == u'\r')
                break;
        }
    }
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

// The caret ends on the '<' itself, or at the end of the text if there is none. A '<' right at the
// caret is skipped, because next answers the character after the step.
void TextModel::nextTag()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    char16_t c = w.next();
    while (c != 0 && c != u'<')
        c = w.next();
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

void TextModel::previousTag()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    // The walk stops on the '<' it lands on, or at the start of the text when there is none.
    char16_t c = w.previous();
    while (c != 0 && c != u'<')
        c = w.previous();
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

// ---------------------------------------------------------------- editing keys

const QStringList &TextModel::readonlyActions()
{
    // The list is built on the first call and then shared by reference.
    static const QStringList names = {
        QStringLiteral("line-swap"),      QStringLiteral("line-delete"),
        QStringLiteral("line-clone"),     QStringLiteral("character-delete-forward"),
        QStringLiteral("character-delete-backward"), QStringLiteral("replace-dialog"),
        QStringLiteral("selection-cut"),  QStringLiteral("buffer-paste"),
        QStringLiteral("line-break"),     QStringLiteral("document-save"),
    };
    return names;
}

void TextModel::_pressedDelete()
{
    // With a selection, Delete removes the selection and nothing else.
    if (m_caret.hactive) {
        copy(true, true);
        return;
    }
    legalizeCursor();
    const int length = lineLength(m_caret.line);
    if (m_caret.column < length)
        delete_char(m_caret.line, m_caret.column);
    else if (m_caret.line + 1 < getLineCount())
        join_line(m_caret.line, length);
    else
        return;
    caretMoved();
}

void TextModel::_pressedBackspace()
{
    if (m_caret.hactive) {
        copy(true, true);
        return;
    }
    legalizeCursor();
    if (m_caret.column > 0) {
        // The caret moves first, so it ends where the deleted character started.
        m_caret.column = previousColumn(m_caret.line, m_caret.column);
        delete_char(m_caret.line, m_caret.column);
    } else if (m_caret.line > 0) {
        --m_caret.line;
        m_caret.column = lineLength(m_caret.line);
        // The caret lands at the old end of the line above, which is where the two lines now meet.
        join_line(m_caret.line, m_caret.column);
    } else {
        return;
    }
    caretMoved();
}

void TextModel::_insertNewline()
{
    if (m_caret.hactive)
        copy(true, false);
    legalizeCursor();
    split_line(m_caret.line, m_caret.column);
    ++m_caret.line;
    m_caret.column = 0;
    if (autoIndent) {
        // The line above now holds only the text left of the split, and its leading blanks are
        // copied one character at a time.
        const QString above = getLine(m_caret.line - 1);
        for (QChar c : above) {
            if (c != u' ' && c != u'\t')
                break;
            insert_char(m_caret.line, m_caret.column, c);
            ++m_caret.column;
        }
    }
    caretMoved();
}

void TextModel::_deleteLine()
{
    legalizeCursor();
    if (getLineCount() == 1) {
        clear_line(0);
        m_caret.column = 0;
    } else if (m_caret.line == getLineCount() - 1) {
        const int column = m_caret.column; // kept for the line above
        clear_line(m_caret.line);
        --m_caret.line;
        m_caret.column = column;
    } else {
        // The caret keeps its line number, which now shows the line that followed.
        delete_line(m_caret.line);
    }
    dropSelection();
    legalizeCursor();
    caretMoved();
}

void TextModel::typeChar(QChar c)
{
    // A character beyond U+FFFF is typed as its two halves: the first waits
    // for the second, and the two go in together (a half alone is dropped:
    // a second half alone would read as a byte kept from a file).
    if (c.isHighSurrogate()) {
        m_typedHigh = c.unicode();
        return;
    }
    // Any pending high half is cleared here, so it is dropped unless this very character is its
    // low half.
    const char16_t high = std::exchange(m_typedHigh, char16_t(0));
    if (c.isLowSurrogate() && !high)
        return;
    if (m_caret.hactive)
        copy(true, false);
    legalizeCursor();
    const int column = m_caret.column;
    if (high && c.isLowSurrogate()) {
        // The pair takes two columns, so the caret passes both halves.
        m_caret.column += 2;
        const QChar pair[2] = {QChar(high), c};
        insert_section(m_caret.line, column, QString(pair, 2), true);
        m_caret.eline = m_caret.line;
        m_caret.ecolumn = m_caret.column;
        caretMoved();
        return;
    }
    ++m_caret.column;
    insert_char(m_caret.line, column, c);
    m_caret.eline = m_caret.line;
    m_caret.ecolumn = m_caret.column;
    caretMoved();
}

// ---------------------------------------------------------------- cut and paste

QString TextModel::copy(bool del, bool refresh)
{
    Q_UNUSED(refresh); // the changed lines are always refreshed
    if (!m_caret.hactive)
        return QString();
    clampSelection();
    // The selection is copied first, because delete_section and setCaret change m_caret.
    const Caret k = m_caret;
    QString text;
    if (del) {
        text = delete_section(k.hline, k.hcolumn, k.heline, k.hecolumn, true);
        setCaret(k.hline, k.hcolumn);
        dropSelection();
        legalizeCursor();
        caretMoved();
    } else {
        int el = k.heline, ec = k.hecolumn;
        // With cut false, copy_or_cut only reads the lines, so nothing is journalled.
        text = copy_or_cut(k.hline, k.hcolumn, &el, &ec, false);
    }
    return text;
}

void TextModel::paste(const QString &text)
{
    if (m_caret.hactive)
        copy(true, false);
    legalizeCursor();
    // The caret goes to the end that insert_section reports. For empty text this is the caret's
    // own position.
    const TextPosition end = insert_section(m_caret.line, m_caret.column, text, false);
    setCaret(end.line, end.column);
    dropSelection();
    caretMoved();
}

void TextModel::copy()
{
    const QString text = copy(false, false);
    // An empty selection leaves the desktop's buffer as it was.
    if (!text.isEmpty())
        TextClipboard::setText(text);
}

void TextModel::cut()
{
    const QString text = copy(true, true);
    if (!text.isEmpty())
        TextClipboard::setText(text);
}

void TextModel::paste()
{
    const QString text = TextClipboard::text();
    if (!text.isEmpty())
        paste(text);
}

void TextModel::makeTagging(const QString &start, const QString &end)
{
    if (!m_caret.hactive)
        return;
    clampSelection();
    const Caret k = m_caret;
    // The selection is turned off before inserting, so the inserts do not treat it as a selection
    // to replace.
    m_caret.hactive = false;
    TextPosition afterStart(k.hline, k.hcolumn);
    if (!start.isNull())
        afterStart = insert_section(k.hline, k.hcolumn, start, true);
    if (!end.isNull()) {
        int el, ec;
        if (k.heline == k.hline) {
            el = afterStart.line;
            // On one line, the end tag's column moves right by the inserted start. For example,
            // with columns 2..5 selected and start "<b>", afterStart is column 5 and the end tag
            // goes at 5 + 3 = 8.
            ec = afterStart.column + (k.hecolumn - k.hcolumn);
        } else {
            // Across lines, only the line number shifts, by the line ends in start. The end column
            // is unchanged because start goes in on the first line only.
            el = k.heline + (afterStart.line - k.hline);
            ec = k.hecolumn;
        }
        insert_section(el, ec, end, true);
    }
    // The caret returns to where the selection started, before the start tag.
    setPos(TextPosition(k.hline, k.hcolumn));
}
