// Typing and deleting inside one line: the edit changes the line in place
// and refreshes only from the edited column on, and a run of such edits on
// one line is one journal entry. On a long line (STEPWISE_LENGTH or more) the
// entry keeps the run's steps, not a copy of the line, so that typing costs
// nothing in proportion to the line's length; undo and redo replay the steps.

#include "editor/TextModel.h"

#include "editor/EditorInternal.h"
#include "editor/Hilite.h"
#include "editor/JournalItem.h"
#include "editor/LineInfo.h"
#include "editor/TextModelView.h"

#include <algorithm>

void TextModel::editLine(int line, int column, int removed, QStringView inserted)
{
    // Keep kept bytes apart from high surrogates at both seams of the edit
    // (see keepBytesApart in TextModelJournal.cpp); the change is part of the edit, so the journal
    // records it with the rest.
    const int caret = column;
    QString adjusted;
    {
        const LineView text = getLineInfo(line)->text();
        const qsizetype after = column + removed;
        const bool endSeam = !inserted.isEmpty() && inserted.back().isHighSurrogate() && after < text.size()
                             && isKeptByte(text.at(after));
        const QChar first = !inserted.isEmpty() ? inserted.front() : after < text.size() ? text.at(after) : QChar();
        const bool startSeam = column > 0 && text.at(column - 1).isHighSurrogate() && isKeptByte(first);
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
    replaceInLine(line, column, removed, inserted, &e->kept);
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

void TextModel::replaceInLine(int line, int column, int removed, QStringView inserted, KeptLines *dropped)
{
    lineMan.replaceText(line, column, removed, inserted, dropped);
    // Only what lies from column on is measured and coloured again.
    ruler.textChanged(line, column);
    hilite->lineEdited(line, column, removed, int(inserted.size()));
    int redraw = hilite->update(line, line, getHighest());
    legalizeCursor();
    if (m_view)
        m_view->linesChanged(line, std::max(line, redraw));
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
