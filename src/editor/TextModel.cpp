#include "editor/TextModel.h"

#include "editor/HiliteXML.h"
#include "editor/JournalItem.h"
#include "editor/LineInfo.h"
#include "editor/LineList.h"
#include "editor/LineSplitter.h"
#include "editor/PropMan.h"
#include "editor/TextClipboard.h"
#include "editor/TextModelView.h"

#include "app/GuiThread.h"

#include <QStringMatcher>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

const QString TextModel::lineSeparator = QStringLiteral("\n");

namespace {

void printLine(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Steps over the text character by character across line ends: next and
// previous answer the character now at the walker, LF at the end of a line,
// and 0 (without moving) at either end of the text.
class Walker
{
public:
    explicit Walker(const LineMan &lines) : m_lines(lines), m_count(lines.size()) {}

    void set(int line, int column)
    {
        l = line;
        load();
        c = std::clamp<qsizetype>(column, 0, m_text.size());
    }

    char16_t next()
    {
        if (c < m_text.size()) {
            ++c;
            if (m_text.splitsPair(c))
                ++c; // over the second half of a character
            return c < m_text.size() ? m_text.at(c).unicode() : u'\n';
        }
        if (l + 1 < m_count) {
            ++l;
            load();
            c = 0;
            return m_text.isEmpty() ? u'\n' : m_text.at(0).unicode();
        }
        return 0;
    }

    char16_t previous()
    {
        if (c > 0) {
            --c;
            if (m_text.splitsPair(c))
                --c; // back to the first half of a character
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

QString concat(QStringView a, QStringView b, QStringView c = {})
{
    QString s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a).append(b).append(c);
    return s;
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// A byte kept from the file (U+DC80-U+DCFF, see TextCodec) never gets a
// high surrogate put right before it: the two would read as one character
// and the byte would be lost on saving. An edit that would join them at
// the seam at leaves U+FFFD in the high surrogate's place (a lone high
// surrogate cannot be saved anyway).
void keepBytesApart(QString &line, qsizetype at)
{
    if (at <= 0 || at >= line.size() || !line.at(at - 1).isHighSurrogate())
        return;
    const char16_t c = line.at(at).unicode();
    if (c >= 0xDC80 && c <= 0xDCFF)
        line[at - 1] = QChar(0xFFFD);
}

} // namespace

TextModel::TextModel(PropMan *props) : ruler(&lineMan), propMan(props)
{
    const int tabSize = getTabSize();
    hilite = std::make_unique<HiliteXML>(&lineMan, tabSize, false);
    ruler.setTabSize(tabSize);
}

TextModel::~TextModel() = default;

// ---------------------------------------------------------------- store

int TextModel::getHighest() const
{
    return m_view ? m_view->getHighest() : -1;
}

void TextModel::updateFrames(int first, int last)
{
    ruler.invalidate();
    updateFrames(first, last, false);
}

void TextModel::updateFrames(int first, int last, bool moved)
{
    // Lines inserted or removed drop the ruler's measures by themselves.
    if (!moved)
        ruler.invalidate(first, last);
    int redraw = hilite->update(first, last, getHighest());
    if (moved)
        redraw = std::max(redraw, getLineCount() - 1);
    legalizeCursor();
    if (m_view)
        m_view->linesChanged(first, std::max(last, redraw));
}

void TextModel::extendHilite(int line)
{
    hilite->extendScan(std::min(line, getLineCount() - 1));
}

void TextModel::scan()
{
    hilite->scan(getHighest());
    if (m_view)
        m_view->redoCanvas();
}

TagLine TextModel::tagLine(int line)
{
    getLineInfo(line)->setTagValue(m_nextTag);
    return TagLine(line, m_nextTag++);
}

void TextModel::anchorDrop()
{
    anchors.append(tagLine(m_caret.line));
    currentAnchor = int(anchors.size()) - 1;
}

// ---------------------------------------------------------------- caret

void TextModel::setup_h()
{
    Caret &k = m_caret;
    if (k.line < k.eline || (k.line == k.eline && k.column <= k.ecolumn)) {
        k.hline = k.line;
        k.hcolumn = k.column;
        k.heline = k.eline;
        k.hecolumn = k.ecolumn;
    } else {
        k.hline = k.eline;
        k.hcolumn = k.ecolumn;
        k.heline = k.line;
        k.hecolumn = k.column;
    }
}

void TextModel::save_h()
{
    m_caret.hactive = m_caret.eactive;
}

void TextModel::dropSelection()
{
    const bool had = m_caret.eactive || m_caret.hactive;
    m_caret.eactive = false;
    m_caret.hactive = false;
    if (had && m_view)
        m_view->updateCopyActions(false);
}

void TextModel::caretMoved()
{
    if (m_view)
        m_view->caretMoved();
}

void TextModel::setCaret(int line, int column)
{
    m_caret.line = m_caret.eline = line;
    m_caret.column = m_caret.ecolumn = column;
}

void TextModel::setPos(const TextPosition &p)
{
    setCaret(p.line, p.column);
    dropSelection();
    caretMoved();
}

int TextModel::charStart(int line, int column) const
{
    if (line < 0 || line >= getLineCount())
        return column;
    return getLineInfo(line)->text().splitsPair(column) ? column - 1 : column;
}

int TextModel::nextColumn(int line, int column) const
{
    const LineView text = getLineInfo(line)->text();
    if (column >= text.size())
        return int(text.size());
    ++column;
    return text.splitsPair(column) ? column + 1 : column;
}

int TextModel::previousColumn(int line, int column) const
{
    const LineView text = getLineInfo(line)->text();
    column = std::min<int>(column, int(text.size()));
    if (column <= 0)
        return 0;
    --column;
    return text.splitsPair(column) ? column - 1 : column;
}

TextPosition TextModel::caretPositionFor(int line, int column) const
{
    int l = line - 1;
    int c = column - 1;
    const int n = getLineCount();
    l = std::clamp(l, 0, n - 1);
    if (c < 0) {
        if (l - 1 >= 0)
            --l;
        c = lineLength(l);
    } else {
        c = charStart(l, std::min(c, lineLength(l)));
    }
    return TextPosition(l, c);
}

void TextModel::setCaretPosition(int line, int column)
{
    setPos(caretPositionFor(line, column));
}

bool TextModel::legalizeCursor()
{
    Caret &k = m_caret;
    const int n = getLineCount();
    bool changed = false;
    if (k.line >= n) {
        k.line = n - 1;
        changed = true;
    }
    k.line = std::max(k.line, 0);
    if (k.column > lineLength(k.line)) {
        k.column = lineLength(k.line);
        changed = true;
    }
    if (k.eactive) {
        if (k.eline >= n || k.eline < 0 || k.ecolumn > lineLength(k.eline))
            changed = true;
    }
    k.column = std::max(k.column, 0);
    if (changed) {
        k.eline = k.line;
        k.ecolumn = k.column;
        dropSelection();
        caretMoved();
        return true;
    }
    // Neither the caret nor the selection's free end stays between the two
    // halves of a character.
    const int column = charStart(k.line, k.column);
    const int ecolumn = k.eactive                                      ? charStart(k.eline, k.ecolumn)
                        : k.eline == k.line && k.ecolumn == k.column ? column
                                                                       : k.ecolumn;
    if (column == k.column && ecolumn == k.ecolumn)
        return false;
    k.column = column;
    k.ecolumn = ecolumn;
    if (k.eactive)
        setup_h();
    caretMoved();
    return true;
}

void TextModel::clampSelection()
{
    Caret &k = m_caret;
    const int n = getLineCount();
    k.hline = std::clamp(k.hline, 0, n - 1);
    k.heline = std::clamp(k.heline, 0, n - 1);
    k.hcolumn = charStart(k.hline, std::clamp(k.hcolumn, 0, lineLength(k.hline)));
    k.hecolumn = std::clamp(k.hecolumn, 0, lineLength(k.heline));
    if (getLineInfo(k.heline)->text().splitsPair(k.hecolumn))
        ++k.hecolumn; // the end takes the whole character in
}

// ---------------------------------------------------------------- journal

void TextModel::checkLine(int line) const
{
    if (line < 0 || line >= getLineCount())
        throw std::out_of_range("line " + std::to_string(line) + " is not in the text");
}

void TextModel::checkPos(int line, int column) const
{
    checkLine(line);
    if (column < 0 || column > lineLength(line))
        throw std::out_of_range("column " + std::to_string(column) + " is not in line " + std::to_string(line));
}

int TextModel::lineLength(int line) const
{
    return lineMan.getLineInfo(line)->length();
}

void TextModel::updateMenus()
{
    if (m_view)
        m_view->updateUndoActions(!undo_list.isEmpty(), !redo_list.isEmpty());
}

void TextModel::setDirty(bool changed)
{
    dirty = changed;
    if (m_view)
        m_view->setUpdated(changed);
}

void TextModel::record(JournalItem *e)
{
    undo_list.push(e);
    redo_list.clear();
    updateMenus();
}

JournalItem *TextModel::remember_line(int line, int column)
{
    JournalItem *top = undo_list.top();
    if (top && top->action == JournalItem::REPLACE_LINE && top->line == line) {
        redo_list.clear();
        updateMenus();
        return top;
    }
    auto *e = new JournalItem(JournalItem::REPLACE_LINE, line, column);
    // A long line is not copied: the run keeps its steps instead.
    if (lineLength(line) >= STEPWISE_LENGTH)
        e->stepwise = true;
    else
        e->text = getLine(line);
    record(e);
    return e;
}

void TextModel::editLine(int line, int column, int removed, QStringView inserted)
{
    // Keep kept bytes apart from high surrogates at both seams of the edit
    // (see keepBytesApart); the change is part of the edit, so the journal
    // records it with the rest.
    const int caret = column;
    QString adjusted;
    {
        const LineView text = getLineInfo(line)->text();
        const auto keptByte = [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; };
        const qsizetype after = column + removed;
        const bool endSeam = !inserted.isEmpty() && inserted.back().isHighSurrogate() && after < text.size()
                             && keptByte(text.at(after));
        const QChar first = !inserted.isEmpty() ? inserted.front() : after < text.size() ? text.at(after) : QChar();
        const bool startSeam = column > 0 && text.at(column - 1).isHighSurrogate() && keptByte(first);
        if (startSeam || endSeam) {
            adjusted = inserted.toString();
            if (endSeam)
                adjusted.back() = QChar(0xFFFD);
            if (startSeam) {
                adjusted.prepend(QChar(0xFFFD));
                --column;
                ++removed;
            }
            inserted = adjusted;
        }
    }
    JournalItem *e = remember_line(line, caret);
    if (e->stepwise) {
        const LineView text = getLineInfo(line)->text();
        QString gone;
        for (int i = column; i < column + removed; ++i)
            gone += text.at(i);
        e->steps.append({column, gone, inserted.toString()});
    }
    replaceInLine(line, column, removed, inserted);
}

void TextModel::replayLine(const JournalItem *e, bool forwards)
{
    if (forwards) {
        for (const JournalItem::Step &s : e->steps)
            lineMan.replaceText(e->line, s.column, int(s.removed.size()), s.inserted);
    } else {
        for (auto it = e->steps.crbegin(); it != e->steps.crend(); ++it)
            lineMan.replaceText(e->line, it->column, int(it->inserted.size()), it->removed);
    }
}

void TextModel::replaceInLine(int line, int column, int removed, QStringView inserted)
{
    lineMan.replaceText(line, column, removed, inserted);
    // Only what lies from column on is measured and coloured again.
    ruler.textChanged(line, column);
    hilite->lineEdited(line, column, removed, int(inserted.size()));
    int redraw = hilite->update(line, line, getHighest());
    legalizeCursor();
    if (m_view)
        m_view->linesChanged(line, std::max(line, redraw));
}

void TextModel::joinLines(int line)
{
    QString joined = getLine(line);
    const qsizetype seam = joined.size();
    joined += getLine(line + 1);
    keepBytesApart(joined, seam);
    lineMan.setString(joined, line);
    lineMan.removeLines(line + 1, 1);
}

void TextModel::splitLine(int line, int column)
{
    const QString text = getLine(line);
    LineList rest;
    rest.append(QStringView(text).mid(column));
    lineMan.setString(QStringView(text).left(column), line);
    lineMan.insertLines(line + 1, std::move(rest));
}

TextPosition TextModel::insertText(int line, int column, const QString &text)
{
    // Cut the text at its line ends: CR, LF, and the pairs CR LF and LF CR.
    std::vector<QStringView> parts;
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (!isLineEnd(c))
            continue;
        parts.push_back(all.mid(start, i - start));
        if (i + 1 < all.size() && isLineEnd(all[i + 1]) && all[i + 1] != c)
            ++i;
        start = i + 1;
    }
    parts.push_back(all.mid(start));

    const QString current = getLine(line);
    if (parts.size() == 1) {
        QString joined = concat(QStringView(current).left(column), text, QStringView(current).mid(column));
        keepBytesApart(joined, column);
        keepBytesApart(joined, column + text.size());
        lineMan.setString(joined, line);
        return TextPosition(line, column + int(text.size()));
    }
    LineList added(text.size() + current.size() - column);
    for (size_t k = 1; k + 1 < parts.size(); ++k)
        added.append(parts[k]);
    QString last = concat(parts.back(), QStringView(current).mid(column));
    keepBytesApart(last, parts.back().size());
    added.append(last);
    QString first = concat(QStringView(current).left(column), parts.front());
    keepBytesApart(first, column);
    lineMan.setString(first, line);
    lineMan.insertLines(line + 1, std::move(added));
    return TextPosition(line + int(parts.size()) - 1, int(parts.back().size()));
}

QString TextModel::copy_or_cut(int line, int column, int *eline, int *ecolumn, bool cut)
{
    const int n = getLineCount();
    int el = *eline;
    int ec = *ecolumn;
    if (el >= n) {
        el = n - 1;
        ec = lineLength(el);
    }
    ec = std::clamp(ec, 0, lineLength(el));
    column = std::clamp(column, 0, lineLength(line));
    if (el < line || (el == line && ec < column)) {
        // An end before the start: nothing.
        el = line;
        ec = column;
    }
    *eline = el;
    *ecolumn = ec;
    const QString first = getLine(line);
    if (el == line) {
        const QString result = first.mid(column, ec - column);
        if (cut && ec > column) {
            QString joined = concat(QStringView(first).left(column), QStringView(first).mid(ec));
            keepBytesApart(joined, column);
            lineMan.setString(joined, line);
        }
        return result;
    }
    QString result = first.mid(column);
    for (int i = line + 1; i < el; ++i) {
        result += lineSeparator;
        result += getLine(i);
    }
    const QString last = getLine(el);
    result += lineSeparator;
    result += QStringView(last).left(ec);
    if (cut) {
        QString joined = concat(QStringView(first).left(column), QStringView(last).mid(ec));
        keepBytesApart(joined, column);
        lineMan.setString(joined, line);
        lineMan.removeLines(line + 1, el - line);
    }
    return result;
}

// An edit position that falls between the two halves of a character is
// taken to the start of that character; a deletion takes the whole character.

void TextModel::insert_char(int line, int column, QChar c)
{
    checkPos(line, column);
    if (isLineEnd(c))
        throw std::invalid_argument("a line end is not a character of a line");
    editLine(line, charStart(line, column), 0, QStringView(&c, 1));
    setDirty(true);
}

void TextModel::delete_char(int line, int column)
{
    checkLine(line);
    if (column < 0 || column >= lineLength(line))
        throw std::out_of_range("no character at column " + std::to_string(column));
    const int start = charStart(line, column);
    editLine(line, start, nextColumn(line, start) - start, {});
    setDirty(true);
}

void TextModel::split_line(int line, int column)
{
    checkPos(line, column);
    column = charStart(line, column);
    splitLine(line, column);
    record(new JournalItem(JournalItem::SPLIT_LINE, line, column));
    updateFrames(line, line + 1, true);
    setDirty(true);
}

void TextModel::join_line(int line, int column)
{
    Q_UNUSED(column); // the join point is where the upper line ends
    checkLine(line);
    checkLine(line + 1);
    const int joinColumn = lineLength(line);
    joinLines(line);
    record(new JournalItem(JournalItem::JOIN_LINE, line, joinColumn));
    updateFrames(line, line + 1, true);
    setDirty(true);
}

TextPosition TextModel::insert_section(int line, int column, const QString &text, bool refresh)
{
    Q_UNUSED(refresh);
    checkPos(line, column);
    column = charStart(line, column);
    if (text.isEmpty())
        return TextPosition(line, column);
    const TextPosition end = insertText(line, column, text);
    record(new JournalItem(JournalItem::INSERT, line, column, end.line, end.column, text));
    updateFrames(line, end.line, end.line != line);
    setDirty(true);
    return end;
}

void TextModel::insertString(int line, int column, const QString &text)
{
    insert_section(line, column, text, true);
}

void TextModel::insert_line(int line, const QString &text)
{
    insert_section(line, 0, text + lineSeparator, true);
}

QString TextModel::delete_section(int line, int column, int eline, int ecolumn, bool cut)
{
    checkLine(line);
    if (eline < line)
        throw std::out_of_range("the range ends before it starts");
    int el = eline;
    int ec = ecolumn;
    const int startColumn = charStart(line, std::clamp(column, 0, lineLength(line)));
    if (el < getLineCount() && getLineInfo(el)->text().splitsPair(ec))
        ++ec; // the end takes the whole character in
    const QString text = copy_or_cut(line, startColumn, &el, &ec, cut);
    if (!cut || (el == line && ec <= startColumn))
        return text;
    record(new JournalItem(JournalItem::DELETE, line, startColumn, el, ec, text));
    updateFrames(line, line, el != line);
    setDirty(true);
    return text;
}

QString TextModel::clear_line(int line)
{
    checkLine(line);
    return delete_section(line, 0, line, lineLength(line), true);
}

QString TextModel::delete_line(int line)
{
    checkLine(line);
    if (getLineCount() == 1) {
        // The text keeps one line: empty it instead.
        return clear_line(line) + lineSeparator;
    }
    const QString text = getLine(line);
    record(new JournalItem(JournalItem::DELETE_LINE, line, 0, line, int(text.size()), text + QLatin1Char('\n')));
    lineMan.removeLines(line, 1);
    updateFrames(line, line, true);
    setDirty(true);
    return text + QLatin1Char('\n');
}

void TextModel::swap_lines(int a, int b)
{
    checkLine(a);
    checkLine(b);
    if (a == b)
        return;
    record(new JournalItem(JournalItem::SWAP_LINES, a, 0, b, 0));
    lineMan.swapLines(a, b);
    if (std::abs(a - b) == 1) {
        updateFrames(std::min(a, b), std::max(a, b), false);
    } else {
        updateFrames(a, a, false);
        updateFrames(b, b, false);
    }
    setDirty(true);
}

void TextModel::undo()
{
    JournalItem *e = undo_list.pop();
    if (!e) {
        updateMenus();
        return;
    }
    int last = e->line;
    bool moved = false;
    switch (e->action) {
    case JournalItem::REPLACE_LINE: {
        if (e->stepwise) {
            replayLine(e, false);
            break;
        }
        const QString now = getLine(e->line);
        lineMan.setString(e->text, e->line);
        e->text = now;
        break;
    }
    case JournalItem::SPLIT_LINE:
        joinLines(e->line);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::JOIN_LINE:
        splitLine(e->line, e->column);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::INSERT: {
        int el = e->eline, ec = e->ecolumn;
        copy_or_cut(e->line, e->column, &el, &ec, true);
        moved = el != e->line;
        break;
    }
    case JournalItem::DELETE:
        last = insertText(e->line, e->column, e->text).line;
        moved = last != e->line;
        break;
    case JournalItem::SWAP_LINES:
        lineMan.swapLines(e->line, e->eline);
        last = e->eline;
        break;
    case JournalItem::DELETE_LINE:
        if (e->line < getLineCount()) {
            insertText(e->line, 0, e->text);
        } else {
            // The removed line was the last one: put it back behind the line above.
            const int above = getLineCount() - 1;
            insertText(above, lineLength(above), lineSeparator + e->text.chopped(1));
        }
        last = e->line + 1;
        moved = true;
        break;
    }
    updateFrames(std::min(e->line, last), std::max(e->line, last), moved);
    setPos(TextPosition(e->line, e->action == JournalItem::SWAP_LINES || e->action == JournalItem::DELETE_LINE
                                     ? 0
                                     : e->column));
    legalizeCursor();
    redo_list.push(e);
    setDirty(true);
    updateMenus();
}

void TextModel::redo()
{
    JournalItem *e = redo_list.pop();
    if (!e) {
        updateMenus();
        return;
    }
    int last = e->line;
    bool moved = false;
    TextPosition caretAfter(e->line, e->column);
    switch (e->action) {
    case JournalItem::REPLACE_LINE: {
        if (e->stepwise) {
            replayLine(e, true);
            caretAfter = TextPosition(e->line, lineLength(e->line));
            break;
        }
        const QString now = getLine(e->line);
        lineMan.setString(e->text, e->line);
        caretAfter = TextPosition(e->line, int(e->text.size()));
        e->text = now;
        break;
    }
    case JournalItem::SPLIT_LINE:
        splitLine(e->line, e->column);
        caretAfter = TextPosition(e->line, 0);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::JOIN_LINE:
        joinLines(e->line);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::INSERT:
        last = insertText(e->line, e->column, e->text).line;
        caretAfter = TextPosition(e->eline, e->ecolumn);
        moved = last != e->line;
        break;
    case JournalItem::DELETE: {
        int el = e->eline, ec = e->ecolumn;
        copy_or_cut(e->line, e->column, &el, &ec, true);
        moved = el != e->line;
        break;
    }
    case JournalItem::SWAP_LINES:
        lineMan.swapLines(e->line, e->eline);
        last = e->eline;
        caretAfter = TextPosition(e->line, 0);
        break;
    case JournalItem::DELETE_LINE:
        lineMan.removeLines(e->line, 1);
        caretAfter = TextPosition(e->line, 0);
        moved = true;
        break;
    }
    updateFrames(std::min(e->line, last), std::max(e->line, last), moved);
    setPos(caretAfter);
    legalizeCursor();
    undo_list.push(e);
    setDirty(true);
    updateMenus();
}

void TextModel::setText(const QString &text)
{
    LineList lines(text.size());
    LineSplitter splitter(lines);
    splitter.feed(text);
    splitter.finish();
    lineMan.setLines(std::move(lines));
    format = TextFormat();
    undo_list.clear();
    redo_list.clear();
    updateMenus();
    legalizeCursor();
    scan();
}

// ---------------------------------------------------------------- keys and motions

const QStringList &TextModel::readonlyActions()
{
    static const QStringList names = {
        QStringLiteral("line-swap"),      QStringLiteral("line-delete"),
        QStringLiteral("line-clone"),     QStringLiteral("character-delete-forward"),
        QStringLiteral("character-delete-backward"), QStringLiteral("replace-dialog"),
        QStringLiteral("selection-cut"),  QStringLiteral("buffer-paste"),
        QStringLiteral("line-break"),     QStringLiteral("document-save"),
    };
    return names;
}

int TextModel::getTabSize()
{
    return propMan ? propMan->getTabSize() : 4;
}

void TextModel::applyProperties()
{
    const int tabSize = getTabSize();
    if (tabSize == hilite->getTabSize() && tabSize == ruler.getTabSize())
        return;
    ruler.setTabSize(tabSize);
    hilite->setTabSize(tabSize);
    hilite->extendScan(getHighest());
    if (m_view)
        m_view->redoCanvas();
}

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

void TextModel::_wordForward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    bool passed = false;
    for (char16_t c = w.next(); c != 0; c = w.next()) {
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

void TextModel::_wordBackward()
{
    Walker w(lineMan);
    w.set(m_caret.line, m_caret.column);
    char16_t c = w.previous();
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
    char16_t c = w.previous();
    while (c != 0 && c != u'<')
        c = w.previous();
    m_caret.line = w.l;
    m_caret.column = int(w.c);
}

void TextModel::_pressedDelete()
{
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
        m_caret.column = previousColumn(m_caret.line, m_caret.column);
        delete_char(m_caret.line, m_caret.column);
    } else if (m_caret.line > 0) {
        --m_caret.line;
        m_caret.column = lineLength(m_caret.line);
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
    const char16_t high = std::exchange(m_typedHigh, char16_t(0));
    if (c.isLowSurrogate() && !high)
        return;
    if (m_caret.hactive)
        copy(true, false);
    legalizeCursor();
    const int column = m_caret.column;
    if (high && c.isLowSurrogate()) {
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

// ---------------------------------------------------------------- search

bool TextModel::find(const QString &text, int origin, bool caseSensitive, int direction)
{
    pattern = text;
    if (text.isEmpty())
        return false;
    const int savedLine = m_caret.line;
    const int savedColumn = m_caret.column;
    if (origin == 1) {
        m_caret.line = 0;
        m_caret.column = 0;
    }
    legalizeCursor();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringMatcher matcher(text, cs);
    QString wide; // a Latin-1 line widened for the matcher
    auto charsOf = [&wide](const LineView &s) -> QStringView {
        if (!s.isLatin1())
            return QStringView(s.utf16(), s.size());
        wide.resize(s.size());
        char16_t *out = reinterpret_cast<char16_t *>(wide.data());
        const char *in = s.latin1();
        for (qsizetype i = 0; i < s.size(); ++i)
            out[i] = uchar(in[i]);
        return QStringView(wide);
    };
    const bool forwards = direction == 1;
    const int n = getLineCount();
    const qsizetype length = text.size();
    int l = m_caret.line;
    for (int step = 0; step <= n; ++step) {
        const LineView line = getLineInfo(l)->text();
        qsizetype from;
        if (step == 0) {
            from = m_caret.column;
            // Step off a match just found (not when starting from the top).
            if (m_caret.eactive && origin != 1)
                from += forwards ? 1 : -1;
        } else {
            from = forwards ? 0 : line.size();
        }
        qsizetype found = -1;
        if (forwards) {
            if (from >= 0 && from + length <= line.size())
                found = matcher.indexIn(charsOf(line), from);
        } else {
            // The last match that begins at or before from. (A negative start
            // would count from the end of the line: there is no match then.)
            const qsizetype start = std::min(from, line.size() - length);
            if (start >= 0) {
                const QStringView chars = charsOf(line);
                if (matcher.indexIn(chars) >= 0)
                    found = chars.lastIndexOf(QStringView(text), start, cs);
            }
        }
        if (found >= 0) {
            m_caret.line = m_caret.eline = l;
            m_caret.column = int(found);
            m_caret.ecolumn = int(found + length);
            m_caret.eactive = true;
            setup_h();
            save_h();
            if (m_view)
                m_view->updateCopyActions(true);
            caretMoved();
            return true;
        }
        if (forwards) {
            if (++l >= n) {
                l = 0;
                printLine("Search wrapped");
            }
        } else if (--l < 0) {
            l = n - 1;
            printLine("Search wrapped");
        }
    }
    // Nothing found: the caret stays where it was.
    m_caret.line = savedLine;
    m_caret.column = savedColumn;
    return false;
}

bool TextModel::findAgain()
{
    if (pattern.isEmpty())
        return false;
    return find(QString(pattern));
}

void TextModel::findMatchingBrace(int direction)
{
    legalizeCursor();
    const LineView here = getLineInfo(m_caret.line)->text();
    if (m_caret.column >= here.size())
        return;
    const char16_t c = here.at(m_caret.column).unicode();
    char16_t partner = c;
    bool forwards = direction == 1;
    bool bracket = true;
    switch (c) {
    case u'(': partner = u')'; forwards = true; break;
    case u')': partner = u'('; forwards = false; break;
    case u'[': partner = u']'; forwards = true; break;
    case u']': partner = u'['; forwards = false; break;
    case u'{': partner = u'}'; forwards = true; break;
    case u'}': partner = u'{'; forwards = false; break;
    default: bracket = false; break;
    }
    const int n = getLineCount();
    int l = m_caret.line;
    qsizetype col = m_caret.column;
    LineView text = here;
    int depth = 1;
    for (;;) {
        if (forwards) {
            ++col;
            while (col >= text.size()) {
                if (++l >= n)
                    return;
                text = getLineInfo(l)->text();
                col = 0;
            }
        } else {
            --col;
            while (col < 0) {
                if (--l < 0)
                    return;
                text = getLineInfo(l)->text();
                col = text.size() - 1;
            }
        }
        const char16_t ch = text.at(col).unicode();
        if (ch == partner) {
            if (--depth == 0) {
                setCaret(l, int(col));
                dropSelection();
                caretMoved();
                return;
            }
        } else if (bracket && ch == c) {
            ++depth;
        }
    }
}

// ---------------------------------------------------------------- cut and paste

QString TextModel::copy(bool del, bool refresh)
{
    Q_UNUSED(refresh); // the changed lines are always refreshed
    if (!m_caret.hactive)
        return QString();
    clampSelection();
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
        text = copy_or_cut(k.hline, k.hcolumn, &el, &ec, false);
    }
    return text;
}

void TextModel::paste(const QString &text)
{
    if (m_caret.hactive)
        copy(true, false);
    legalizeCursor();
    const TextPosition end = insert_section(m_caret.line, m_caret.column, text, false);
    setCaret(end.line, end.column);
    dropSelection();
    caretMoved();
}

void TextModel::copy()
{
    const QString text = copy(false, false);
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
    m_caret.hactive = false;
    TextPosition afterStart(k.hline, k.hcolumn);
    if (!start.isNull())
        afterStart = insert_section(k.hline, k.hcolumn, start, true);
    if (!end.isNull()) {
        int el, ec;
        if (k.heline == k.hline) {
            el = afterStart.line;
            ec = afterStart.column + (k.hecolumn - k.hcolumn);
        } else {
            el = k.heline + (afterStart.line - k.hline);
            ec = k.hecolumn;
        }
        insert_section(el, ec, end, true);
    }
    setCaretPosition(k.hline + 1, k.hcolumn + 1);
}

// ---------------------------------------------------------------- files

TextFile::ReadResult TextModel::read(const QString &path, ProgressSink *progress)
{
    TextFile::ReadResult r = TextFile::read(path, progress);
    if (!r.ok) {
        printLine("Error - could not read file");
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r;
    }
    GuiThread::call([&] {
        lineMan.setLines(std::move(r.lines));
        format = r.format;
        undo_list.clear();
        redo_list.clear();
        updateMenus();
        legalizeCursor();
        scan();
    });
    return r;
}

TextFile::WriteResult TextModel::write(const QString &path, ProgressSink *progress)
{
    LineSnapshot lines = LineSnapshot::withRoom(lineMan.size());
    TextFormat written;
    GuiThread::call([&] {
        lines = lineMan.snapshot(std::move(lines));
        written = format;
    });
    TextFile::WriteResult r = TextFile::write(path, lines, written, progress);
    if (!r.ok) {
        printLine("Error - could not write file");
        return r;
    }
    GuiThread::call([&] {
        if (lineMan.generation() == lines.generation())
            setDirty(false);
    });
    return r;
}
