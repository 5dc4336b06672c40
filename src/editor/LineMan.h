#pragma once

#include "editor/KeptLine.h"
#include "editor/LineSnapshot.h"
#include "editor/LineVector.h"
#include "editor/TextLineSource.h"

#include <QStringView>

#include <memory>
#include <mutex>
#include <vector>

class LineInfo;
class LineList;

// The source editor's line store: the ordered line records of the text
// (index = 0-based line number). The store is never empty; a store that is
// emptied shows one empty line.
//
// A line's record keeps its identity (tag, colour runs, kept bytes) while
// lines around it are inserted, removed or swapped. The operations that
// change or remove lines hand the kept bytes they drop to dropped, when
// given, with each line's index before the change.
//
// Every operation holds the store's lock for its whole duration. Operations
// other than getString raise std::out_of_range for an index outside the
// store; getString answers a null string instead. The editor changes the
// store on the GUI thread only; a worker reads a snapshot().
class LineMan : public TextLineSource
{
public:
    // Told of every change in the number or order of lines, after it is made
    // and outside the lock (the colouring keeps its line numbers in step).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void linesInserted(int first, int count) = 0;
        virtual void linesRemoved(int first, int count) = 0;
        // Every line was replaced.
        virtual void linesReplaced() = 0;
    };

    // One empty line.
    LineMan();
    ~LineMan() override;
    LineMan(const LineMan &) = delete;
    LineMan &operator=(const LineMan &) = delete;

    // Empties the store (capacity and increment are sizing hints).
    void freshVectors(int capacity, int increment);
    // Appends a new line.
    void addElement(QStringView text);
    // Inserts a new line at index; the line there and all below move down;
    // index = size() appends.
    void insertElementAt(QStringView text, int index);
    // Empties the store. An emptied store shows one empty line, which the
    // next line added replaces.
    void removeAllElements();
    // Removes the line at index (the only line is emptied instead).
    void removeElementAt(int index);
    int size() const override;
    // Replaces the text of a line, keeping its record (tag, runs, state).
    void setString(QStringView text, int index, KeptLines *dropped = nullptr);
    // Replaces removed characters of a line from column on by inserted,
    // keeping its record (see LineInfo::replace).
    void replaceText(int index, int column, int removed, QStringView inserted, KeptLines *dropped = nullptr);
    // The text of a line; a null string for an index outside the store.
    QString getString(int index) const override;
    // The record of a line (owned by the store).
    LineInfo *getLineInfo(int index) const;
    // Puts info at index and hands back the record that was there.
    std::unique_ptr<LineInfo> setLineInfo(std::unique_ptr<LineInfo> info, int index);

    // Range operations: one move, whatever the number of lines.
    // Inserts the lines of list before index (index = size() appends).
    void insertLines(int index, LineList &&list);
    // Removes count lines from index on (an emptied store shows one empty line).
    void removeLines(int index, int count, KeptLines *dropped = nullptr);
    // Exchanges the records of two lines.
    void swapLines(int a, int b);
    // Replaces every line by the lines of list (one empty line when it has none).
    void setLines(LineList &&list);
    // Gives lines back the bytes a change dropped, once the change is undone
    // and each line holds again the text it had (indices as in kept).
    void restoreKeptBytes(const KeptLines &kept);

    // A copy of the current text for another thread, taken into room (see
    // LineSnapshot::withRoom) when one is given.
    LineSnapshot snapshot(LineSnapshot room = LineSnapshot()) const;
    // Grows with every change of the text.
    quint64 generation() const;

    void addListener(Listener *listener);
    void removeListener(Listener *listener);

private:
    void checkIndex(int index, int limit) const;
    void insertOne(QStringView text, int index, bool append);
    void changed() { ++m_generation; m_placeholder = false; }
    template <class F>
    void notify(F &&f)
    {
        for (Listener *l : m_listeners)
            f(l);
    }

    mutable std::mutex m_mutex;
    LineVector m_lines;
    quint64 m_generation = 0;
    // The one empty line stands for an empty store.
    bool m_placeholder = false;
    std::vector<Listener *> m_listeners;
};
