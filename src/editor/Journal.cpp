/*
 * Keeps entries as a linked stack through next: push and pop relink the top, and clear deletes
 * each popped entry in turn.
 */
#include "editor/Journal.h"

#include "editor/JournalItem.h"

Journal::~Journal()
{
    clear();
}

void Journal::push(JournalItem *item)
{
    item->next = m_top;
    m_top = item;
    ++m_size;
}

JournalItem *Journal::pop()
{
    JournalItem *item = m_top;
    if (item) {
        m_top = item->next;
        item->next = nullptr;
        --m_size;
    }
    return item;
}

void Journal::clear()
{
    while (JournalItem *item = pop())
        delete item;
}
