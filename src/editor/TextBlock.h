#pragma once

#include <QtGlobal>

#include <atomic>

// Storage for the characters of one or more lines: Latin-1 (one byte a
// character) or UTF-16 (two bytes). Every line record that points into a
// block holds a reference, and so does every snapshot of the text, so a
// worker may read a snapshot while the editor goes on changing its lines:
// a block is changed only by the one line record that holds it alone, and
// a shared block never changes.
class TextBlock
{
public:
    // A block with room for capacity bytes and one reference (the creator's).
    static TextBlock *create(qsizetype capacity);

    void ref() { m_ref.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the block.
    void deref()
    {
        if (m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }

    // True unless the caller holds the only reference.
    bool isShared() const { return m_ref.load(std::memory_order_acquire) != 1; }

    char *data() { return reinterpret_cast<char *>(this + 1); }
    const char *data() const { return reinterpret_cast<const char *>(this + 1); }
    qsizetype capacity() const { return qsizetype(m_capacity); }

    TextBlock(const TextBlock &) = delete;
    TextBlock &operator=(const TextBlock &) = delete;

private:
    explicit TextBlock(quint32 capacity) : m_ref(1), m_capacity(capacity) {}
    void destroy();

    std::atomic<int> m_ref;
    quint32 m_capacity;
};

static_assert(sizeof(TextBlock) == 8, "line text follows the block header at an 8-byte boundary");
