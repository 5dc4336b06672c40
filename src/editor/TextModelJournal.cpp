// The journalled editing primitives of the text model (insert_char,
// split_line, insert_section, delete_section, swap_lines, ...), the line-store
// changes they and undo share, and undo and redo. Every primitive checks its
// position first, changes the lines, records one journal entry, refreshes
// (updateFrames) and marks the text changed. Edits of characters inside one
// line go through editLine (TextModelLineEdits.cpp).

#include "editor/TextModel.h"

#include "editor/EditorInternal.h"
#include "editor/JournalItem.h"
#include "editor/LineInfo.h"
#include "editor/LineList.h"
#include "editor/TextModelView.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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

// A byte kept from the file (isKeptByte) never gets a high surrogate put
// right before it: the two would read as one character and the byte would
// be lost on saving. An edit that would join them at
// the seam at leaves U+FFFD in the high surrogate's place (a lone high
// surrogate cannot be saved anyway).
void keepBytesApart(QString &line, qsizetype at)
{
    if (at <= 0 || at >= line.size() || !line.at(at - 1).isHighSurrogate())
        return;
    if (isKeptByte(line.at(at)))
        line[at - 1] = QChar(0xFFFD);
}

} // namespace

// ---------------------------------------------------------------- primitives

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
    auto e = std::make_unique<JournalItem>(JournalItem::SPLIT_LINE, line, column);
    splitLine(line, column, &e->kept);
    record(e.release());
    updateFrames(line, line + 1, true);
    setDirty(true);
}

void TextModel::join_line(int line, int column)
{
    Q_UNUSED(column); // the join point is where the upper line ends
    checkLine(line);
    checkLine(line + 1);
    auto e = std::make_unique<JournalItem>(JournalItem::JOIN_LINE, line, lineLength(line));
    joinLines(line, &e->kept);
    record(e.release());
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
    KeptLines dropped;
    const TextPosition end = insertText(line, column, text, &dropped);
    auto *e = new JournalItem(JournalItem::INSERT, line, column, end.line, end.column, text);
    e->kept = std::move(dropped);
    record(e);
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
    if (el < getLineCount())
        ec = int(getLineInfo(el)->text().characterEnd(ec)); // the end takes the whole character in
    KeptLines dropped;
    const QString text = copy_or_cut(line, startColumn, &el, &ec, cut, &dropped);
    if (!cut || (el == line && ec <= startColumn))
        return text;
    auto *e = new JournalItem(JournalItem::DELETE, line, startColumn, el, ec, text);
    e->kept = std::move(dropped);
    record(e);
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
    auto e = std::make_unique<JournalItem>(JournalItem::DELETE_LINE, line, 0, line, int(text.size()),
                                           text + QLatin1Char('\n'));
    lineMan.removeLines(line, 1, &e->kept);
    record(e.release());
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

// ---------------------------------------------------------------- undo and redo

void TextModel::undo()
{
    JournalItem *e = undo_list.pop();
    if (!e) {
        updateMenus();
        return;
    }
    int last = e->line;
    bool moved = false;
    // Undoing an edit changes only lines that the edit made or changed,
    // which hold no kept bytes.
    KeptLines dropped;
    switch (e->action) {
    case JournalItem::REPLACE_LINE: {
        if (e->stepwise) {
            replayLine(e, false);
            break;
        }
        const QString now = getLine(e->line);
        lineMan.setString(e->text, e->line, &dropped);
        e->text = now;
        break;
    }
    case JournalItem::SPLIT_LINE:
        joinLines(e->line, &dropped);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::JOIN_LINE:
        splitLine(e->line, e->column, &dropped);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::INSERT: {
        int el = e->eline, ec = e->ecolumn;
        copy_or_cut(e->line, e->column, &el, &ec, true, &dropped);
        moved = el != e->line;
        break;
    }
    case JournalItem::DELETE:
        last = insertText(e->line, e->column, e->text, &dropped).line;
        moved = last != e->line;
        break;
    case JournalItem::SWAP_LINES:
        lineMan.swapLines(e->line, e->eline);
        last = e->eline;
        break;
    case JournalItem::DELETE_LINE: {
        // The line comes back as a line of its own, also after the last.
        LineList back;
        back.append(QStringView(e->text).chopped(1));
        lineMan.insertLines(e->line, std::move(back));
        last = e->line + 1;
        moved = true;
        break;
    }
    }
    Q_ASSERT(dropped.isEmpty());
    // The lines hold their text from before the edit again: the bytes the
    // edit took from them go back.
    lineMan.restoreKeptBytes(e->kept);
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
    // The bytes the edit takes again are those it holds already.
    case JournalItem::SPLIT_LINE:
        splitLine(e->line, e->column, nullptr);
        caretAfter = TextPosition(e->line, 0);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::JOIN_LINE:
        joinLines(e->line, nullptr);
        last = e->line + 1;
        moved = true;
        break;
    case JournalItem::INSERT:
        last = insertText(e->line, e->column, e->text, nullptr).line;
        caretAfter = TextPosition(e->eline, e->ecolumn);
        moved = last != e->line;
        break;
    case JournalItem::DELETE: {
        int el = e->eline, ec = e->ecolumn;
        copy_or_cut(e->line, e->column, &el, &ec, true, nullptr);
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

// ---------------------------------------------------------------- changes of the line store

void TextModel::joinLines(int line, KeptLines *dropped)
{
    // A line that joins an empty one stays whole, record and all.
    if (lineLength(line + 1) == 0) {
        lineMan.removeLines(line + 1, 1, dropped);
        return;
    }
    if (lineLength(line) == 0) {
        lineMan.removeLines(line, 1, dropped);
        return;
    }
    QString joined = getLine(line);
    const qsizetype seam = joined.size();
    joined += getLine(line + 1);
    keepBytesApart(joined, seam);
    lineMan.setString(joined, line, dropped);
    lineMan.removeLines(line + 1, 1, dropped);
}

void TextModel::splitLine(int line, int column, KeptLines *dropped)
{
    // Split at either end, the line stays whole, and a new empty line goes
    // after it or before it (the reverse of joinLines).
    const int length = lineLength(line);
    if (column == length || column == 0) {
        LineList empty;
        empty.append(QStringView());
        lineMan.insertLines(column == length ? line + 1 : line, std::move(empty));
        return;
    }
    const QString text = getLine(line);
    LineList rest;
    rest.append(QStringView(text).mid(column));
    lineMan.setString(QStringView(text).left(column), line, dropped);
    lineMan.insertLines(line + 1, std::move(rest));
}

TextPosition TextModel::insertText(int line, int column, const QString &text, KeptLines *dropped)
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
        lineMan.setString(joined, line, dropped);
        return TextPosition(line, column + int(text.size()));
    }
    const TextPosition end(line + int(parts.size()) - 1, int(parts.back().size()));
    // Whole lines put in before the line, or after its end: the line stays
    // whole, record and all, and the new lines get new records.
    const bool before = column == 0 && parts.back().isEmpty();
    const bool after = !before && column == current.size() && parts.front().isEmpty();
    if (before || after) {
        LineList added(text.size());
        for (size_t k = before ? 0 : 1; k < (before ? parts.size() - 1 : parts.size()); ++k)
            added.append(parts[k]);
        lineMan.insertLines(before ? line : line + 1, std::move(added));
        return end;
    }
    LineList added(text.size() + current.size() - column);
    for (size_t k = 1; k + 1 < parts.size(); ++k)
        added.append(parts[k]);
    QString last = concat(parts.back(), QStringView(current).mid(column));
    keepBytesApart(last, parts.back().size());
    added.append(last);
    QString first = concat(QStringView(current).left(column), parts.front());
    keepBytesApart(first, column);
    lineMan.setString(first, line, dropped);
    lineMan.insertLines(line + 1, std::move(added));
    return end;
}

QString TextModel::copy_or_cut(int line, int column, int *eline, int *ecolumn, bool cut, KeptLines *dropped)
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
            lineMan.setString(joined, line, dropped);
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
    if (!cut)
        return result;
    // Whole lines cut from the start of a line, or from the end of one: the
    // line after them, or before them, stays whole, record and all (the
    // reverse of insertText).
    if (column == 0 && ec == 0) {
        lineMan.removeLines(line, el - line, dropped);
    } else if (column == first.size() && ec == last.size()) {
        lineMan.removeLines(line + 1, el - line, dropped);
    } else {
        QString joined = concat(QStringView(first).left(column), QStringView(last).mid(ec));
        keepBytesApart(joined, column);
        lineMan.setString(joined, line, dropped);
        lineMan.removeLines(line + 1, el - line, dropped);
    }
    return result;
}

// ---------------------------------------------------------------- journal and checks

void TextModel::record(JournalItem *e)
{
    undo_list.push(e);
    redo_list.clear();
    updateMenus();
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
