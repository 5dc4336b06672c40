#pragma once

#include "editor/KeptLine.h"

#include <QList>
#include <QString>

// One entry of the edit journal: what one recorded edit did, enough to undo
// and redo it. Entries are linked through next into a stack (see Journal).
class JournalItem
{
public:
    // Entry kinds (action).
    enum Kind {
        REPLACE_LINE = 1, // line, column of the first change; text: the whole line before (or steps)
        SPLIT_LINE = 2,   // line, column of the cut
        JOIN_LINE = 3,    // upper line, column where the lower line's text begins
        INSERT = 4,       // start, end (eline, ecolumn) and the inserted text
        DELETE = 5,       // start, end and the removed text
        SWAP_LINES = 6,   // the two lines (line, eline)
        DELETE_LINE = 7,  // the line; ecolumn: its length; text: the line and one LF
    };

    JournalItem() = default;
    JournalItem(int action, int line, int column, int eline = 0, int ecolumn = 0, const QString &text = QString())
        : text(text), action(action), line(line), column(column), eline(eline), ecolumn(ecolumn)
    {
    }

    JournalItem *next = nullptr; // the entry below on its stack (owned by the stack)
    QString text;
    // REPLACE_LINE of a long line: instead of a copy of the line, the edits
    // of the run in order (at column, removed gave way to inserted), undone
    // from the last.
    struct Step
    {
        int column;
        QString removed;
        QString inserted;
    };
    bool stepwise = false;
    QList<Step> steps;
    // The bytes that lines kept from the file and that the edit took from
    // them (by line number before the edit): undo gives them back once the
    // lines hold their old text again, redo takes them again.
    KeptLines kept;
    int action = 0;
    int line = 0;
    int column = 0;
    int eline = 0;
    int ecolumn = 0;
};
