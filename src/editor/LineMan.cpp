/*
 * Holds the document's line records in one LineVector behind a mutex. Each change calls changed()
 * under the lock, and inserts, removals and replacements notify the listeners afterwards, outside
 * the lock. The text never has zero lines: clearing it leaves one empty record and sets
 * m_placeholder, so a following insertOne at 0 or 1 replaces that record. Text edits can hand a
 * line's dropped kept bytes to a KeptLines list, which restoreKeptBytes later gives back.
 */
#include "editor/LineMan.h"

#include "editor/LineInfo.h"
#include "editor/LineList.h"

#include <QThreadPool>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
// Below this many lines the old records are freed on the spot.
constexpr int FREE_ELSEWHERE = 4096;

// An empty text is held as one empty line.
LineVector oneEmptyLine()
{
    LineVector v;
    v.append(new LineInfo);
    return v;
}
} // namespace

LineMan::LineMan() : m_lines(oneEmptyLine()) {}

LineMan::~LineMan() = default;

void LineMan::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw std::out_of_range("line " + std::to_string(index) + " outside 0.." + std::to_string(limit - 1));
}

void LineMan::freshVectors(int capacity, int increment)
{
    // The sizes are ignored; the vector grows as needed.
    Q_UNUSED(capacity);
    Q_UNUSED(increment);
    removeAllElements();
}

void LineMan::removeAllElements()
{
    LineVector old;
    {
        std::lock_guard lock(m_mutex);
        // The old records move out and are destroyed when old leaves scope at the end of the
        // function, outside the lock.
        old = std::move(m_lines);
        m_lines = oneEmptyLine();
        changed();
        m_placeholder = true;
    }
    notify([](Listener *l) { l->linesReplaced(); });
}

void LineMan::addElement(QStringView text)
{
    insertOne(text, 0, true);
}

void LineMan::insertElementAt(QStringView text, int index)
{
    insertOne(text, index, false);
}

void LineMan::insertOne(QStringView text, int index, bool append)
{
    // Built before locking, so converting the text, and the exception for a too-long line, happen
    // while the store is unlocked and unchanged.
    auto record = std::make_unique<LineInfo>(text);
    bool replaced = false;
    {
        std::lock_guard lock(m_mutex);
        if (append)
            index = m_lines.size();
        // Index 1 counts too, since appending to the one-line placeholder text asks for index 1.
        if (m_placeholder && (index == 0 || index == 1)) {
            // The placeholder record is deleted and the new one takes slot 0; listeners hear of a
            // replaced text, not an insert.
            delete m_lines.replace(0, record.release());
            replaced = true;
        } else {
            checkIndex(index, m_lines.size() + 1);
            LineVector one;
            one.append(record.release());
            m_lines.insert(index, std::move(one));
        }
        changed();
    }
    if (replaced)
        notify([](Listener *l) { l->linesReplaced(); });
    else
        notify([index](Listener *l) { l->linesInserted(index, 1); });
}

void LineMan::removeElementAt(int index)
{
    removeLines(index, 1);
}

int LineMan::size() const
{
    std::lock_guard lock(m_mutex);
    return m_lines.size();
}

void LineMan::setString(QStringView text, int index, KeptLines *dropped)
{
    std::lock_guard lock(m_mutex);
    checkIndex(index, m_lines.size());
    LineInfo *record = m_lines.at(index);
    // The kept bytes are copied before setData drops them; the copy stays empty when no list was
    // given.
    KeptLine kept{index, dropped ? record->keptBytes().toByteArray() : QByteArray()};
    const bool had = record->hasKeptBytes();
    record->setData(text); // a failure changes nothing
    if (dropped && had)
        dropped->append(std::move(kept));
    changed();
}

void LineMan::replaceText(int index, int column, int removed, QStringView inserted, KeptLines *dropped)
{
    std::lock_guard lock(m_mutex);
    checkIndex(index, m_lines.size());
    LineInfo *record = m_lines.at(index);
    KeptLine kept{index, dropped ? record->keptBytes().toByteArray() : QByteArray()};
    const bool had = record->hasKeptBytes();
    record->replace(column, removed, inserted); // a failure changes nothing
    if (dropped && had)
        dropped->append(std::move(kept));
    changed();
}

QString LineMan::getString(int index) const
{
    std::lock_guard lock(m_mutex);
    // An index out of range gives a default QString instead of throwing.
    if (index < 0 || index >= m_lines.size())
        return QString();
    return m_lines.at(index)->data();
}

LineInfo *LineMan::getLineInfo(int index) const
{
    std::lock_guard lock(m_mutex);
    checkIndex(index, m_lines.size());
    // The pointer is used after the lock is released; the record stays owned by the store.
    return m_lines.at(index);
}

std::unique_ptr<LineInfo> LineMan::setLineInfo(std::unique_ptr<LineInfo> info, int index)
{
    if (!info)
        throw std::invalid_argument("no line record");
    std::lock_guard lock(m_mutex);
    checkIndex(index, m_lines.size());
    // Ownership swaps: the store takes info and the caller gets the old record back.
    std::unique_ptr<LineInfo> old(m_lines.replace(index, info.release()));
    changed();
    return old;
}

void LineMan::insertLines(int index, LineList &&list)
{
    // take empties list and releases its fills before the lock is taken; an empty list changes and
    // notifies nothing.
    LineVector lines = list.take();
    const int count = lines.size();
    if (count == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        checkIndex(index, m_lines.size() + 1);
        m_lines.insert(index, std::move(lines));
        changed();
    }
    notify([index, count](Listener *l) { l->linesInserted(index, count); });
}

void LineMan::removeLines(int index, int count, KeptLines *dropped)
{
    if (count <= 0)
        return;
    bool all = false;
    {
        std::lock_guard lock(m_mutex);
        checkIndex(index, m_lines.size());
        checkIndex(index + count - 1, m_lines.size());
        if (dropped) {
            // Kept bytes are collected before the records are erased.
            m_lines.forRange(index, index + count - 1, [dropped](int i, const LineInfo *record) {
                if (record->hasKeptBytes())
                    dropped->append({i, record->keptBytes().toByteArray()});
            });
        }
        // Removing every line leaves a placeholder line, which is reported as a replaced text.
        if (count == m_lines.size()) {
            m_lines = oneEmptyLine();
            all = true;
        } else {
            m_lines.erase(index, count);
        }
        changed();
        m_placeholder = all;
    }
    if (all)
        notify([](Listener *l) { l->linesReplaced(); });
    else
        notify([index, count](Listener *l) { l->linesRemoved(index, count); });
}

void LineMan::swapLines(int a, int b)
{
    std::lock_guard lock(m_mutex);
    checkIndex(a, m_lines.size());
    checkIndex(b, m_lines.size());
    // Swapping notifies no listener.
    m_lines.swap(a, b);
    changed();
}

void LineMan::setLines(LineList &&list)
{
    LineVector lines = list.take();
    if (lines.isEmpty())
        lines = oneEmptyLine();
    {
        std::lock_guard lock(m_mutex);
        // After the swap, lines holds the old records; fewer than FREE_ELSEWHERE of them are freed
        // when lines leaves scope.
        std::swap(lines, m_lines);
        changed();
    }
    notify([](Listener *l) { l->linesReplaced(); });
    // The old records go outside the lock; a large text's on a pool thread
    // (nothing else refers to them any more, and their blocks count their
    // users atomically), so replacing it costs no more than reading the new.
    if (lines.size() >= FREE_ELSEWHERE) {
        auto *old = new LineVector(std::move(lines));
        // The pool thread owns old and deletes it together with its records.
        QThreadPool::globalInstance()->start([old] { delete old; });
    }
}

void LineMan::restoreKeptBytes(const KeptLines &kept)
{
    if (kept.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    for (const KeptLine &k : kept) {
        // An index out of range throws, with the entries before it already restored.
        checkIndex(k.line, m_lines.size());
        LineInfo *record = m_lines.at(k.line);
        // The line is the one the bytes were taken from, back as it was;
        // a line that still holds bytes of its own is another line.
        Q_ASSERT(!record->hasKeptBytes());
        record->setKeptBytes(k.bytes);
    }
    changed();
}

LineSnapshot LineMan::snapshot(LineSnapshot room) const
{
    std::lock_guard lock(m_mutex);
    return LineSnapshot(m_lines, m_generation, std::move(room));
}

quint64 LineMan::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void LineMan::addListener(Listener *listener)
{
    // Null and duplicate listeners are ignored.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void LineMan::removeListener(Listener *listener)
{
    // Removes every occurrence of the listener; an unknown one is ignored.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}
