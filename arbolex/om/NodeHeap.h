#pragma once

#include <cstddef>
#include <new>

namespace arbolex {

// Memory for the small objects of document trees (nodes and their parts).
// A parse makes millions of them at once and a replaced tree lets go of
// them at once, which the general-purpose heap does slowly and with a
// header per object. Here each thread takes its objects one after the
// other from a block of its own (2 MB, on huge pages where the system
// offers them); a block goes back to the system as soon as the last object
// in it is freed, from whatever thread frees it (a few such blocks are kept
// back for the next ones made). Space freed inside a block
// is not reused before that.
//
// Thread-safe. allocate and release are static: an object may be freed on
// another thread than the one that made it, and after that thread ended.
class NodeHeap
{
public:
    // The largest size allocate takes.
    static constexpr std::size_t MAX_SIZE = 512;
    // The alignment of what allocate gives: enough for pointers, integers
    // and doubles (the parts of nodes), and no padding wasted beyond it.
    static constexpr std::size_t ALIGNMENT = 8;

    // Memory for an object of size bytes (1 <= size <= MAX_SIZE), aligned
    // to ALIGNMENT. Raises std::bad_alloc when the system has no memory
    // left.
    static void *allocate(std::size_t size);
    // Frees memory that allocate gave for an object of that size.
    static void release(void *p, std::size_t size) noexcept;

    // Blocks in use, for tests: a block stays until its last object is
    // freed and its thread has moved on to another block (or ended).
    static long blocksInUse() noexcept;
};

// An allocator on NodeHeap for the small arrays of tree nodes (children,
// attributes); larger arrays come from the general heap.
template <typename T>
struct NodeAllocator
{
    static_assert(alignof(T) <= NodeHeap::ALIGNMENT);
    using value_type = T;

    NodeAllocator() noexcept = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T *>(bytes <= NodeHeap::MAX_SIZE ? NodeHeap::allocate(bytes) : ::operator new(bytes));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes <= NodeHeap::MAX_SIZE)
            NodeHeap::release(p, bytes);
        else
            ::operator delete(p, bytes);
    }

    template <typename U>
    bool operator==(const NodeAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace arbolex
