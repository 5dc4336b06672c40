#pragma once

class JournalItem;

// A stack of journal entries linked through JournalItem::next, owning them.
// The stack has no depth limit; clearing it is a loop, never a recursion, so
// a journal of a million entries is dropped safely.
class Journal
{
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    bool isEmpty() const { return m_top == nullptr; }
    int size() const { return m_size; }
    JournalItem *top() const { return m_top; }
    // Takes over item and puts it on top.
    void push(JournalItem *item);
    // Takes the top entry off; the caller owns it. Null when empty.
    JournalItem *pop();
    void clear();

private:
    JournalItem *m_top = nullptr;
    int m_size = 0;
};
