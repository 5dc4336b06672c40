#include "arbolex/om/NodeHeap.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARBOLEX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARBOLEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARBOLEX_POISON(p, n) ((void)(p), (void)(n))
#define ARBOLEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace arbolex {

namespace {

constexpr std::uintptr_t BLOCK = std::uintptr_t(2) << 20;
constexpr std::size_t ALIGN = NodeHeap::ALIGNMENT;
constexpr std::size_t HEADER = 64;

// The head of a block. `live` counts the objects of the block that are not
// freed yet, except that the thread that fills the block adds what it made
// only when it leaves the block: until then frees take the count below
// zero, and nobody but that thread can bring it back to zero.
struct Block
{
    std::atomic<long> live{0};
};

std::atomic<long> g_blocks{0};

// A few freed blocks are kept for the next ones: a tree or a text replaced
// by one of about the same size then takes memory the system need not
// clear again.
constexpr int MAX_SPARE = 16;
std::mutex g_spareLock;
void *g_spare[MAX_SPARE];
int g_spareCount = 0;

void *takeSpare() noexcept
{
    std::lock_guard<std::mutex> lock(g_spareLock);
    return g_spareCount > 0 ? g_spare[--g_spareCount] : nullptr;
}

bool keepSpare(void *b) noexcept
{
    std::lock_guard<std::mutex> lock(g_spareLock);
    if (g_spareCount == MAX_SPARE)
        return false;
    g_spare[g_spareCount++] = b;
    return true;
}

Block *mapBlock()
{
    if (void *b = takeSpare()) {
        g_blocks.fetch_add(1, std::memory_order_relaxed);
        ARBOLEX_POISON(static_cast<char *>(b) + HEADER, BLOCK - HEADER);
        return new (b) Block;
    }
    // Twice the size, so that an aligned block lies inside; the rest goes
    // back at once.
    const std::size_t len = 2 * BLOCK;
    void *raw = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + BLOCK - 1) & ~(BLOCK - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + len > aligned + BLOCK)
        munmap(reinterpret_cast<void *>(aligned + BLOCK), start + len - (aligned + BLOCK));
    auto *b = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(b, BLOCK, MADV_HUGEPAGE);
#endif
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    ARBOLEX_POISON(static_cast<char *>(b) + HEADER, BLOCK - HEADER);
    return new (b) Block;
}

void unmapBlock(Block *b) noexcept
{
    b->~Block();
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    if (keepSpare(b))
        return;
    ARBOLEX_UNPOISON(reinterpret_cast<char *>(b) + HEADER, BLOCK - HEADER);
    munmap(b, BLOCK);
}

Block *blockOf(void *p) noexcept
{
    return reinterpret_cast<Block *>(reinterpret_cast<std::uintptr_t>(p) & ~(BLOCK - 1));
}

// Hands over the count of what was made in b; frees b when all of it is
// freed already.
void leave(Block *b, long made) noexcept
{
    if (b && b->live.fetch_add(made, std::memory_order_acq_rel) + made == 0)
        unmapBlock(b);
}

// The block a thread fills. Plain data, so that it can be read at any time
// of the thread's life; Leaver hands it over when the thread ends.
struct Cursor
{
    Block *block = nullptr;
    char *next = nullptr;
    char *end = nullptr;
    long made = 0;
    bool ended = false;
};

thread_local Cursor t_cursor;

struct Leaver
{
    ~Leaver()
    {
        leave(t_cursor.block, t_cursor.made);
        t_cursor = Cursor();
        t_cursor.ended = true;
    }
};

thread_local Leaver t_leaver;

} // namespace

void *NodeHeap::allocate(std::size_t size)
{
    size = (size + ALIGN - 1 + (size == 0)) & ~(ALIGN - 1);
    Cursor &c = t_cursor;
    if (std::size_t(c.end - c.next) < size) {
        if (c.ended) {
            // The thread is ending (its thread-local objects are gone): a
            // block for this one object, handed over at once.
            Block *b = mapBlock();
            char *p = reinterpret_cast<char *>(b) + HEADER;
            ARBOLEX_UNPOISON(p, size);
            leave(b, 1);
            return p;
        }
        (void)&t_leaver; // hands the block over when the thread ends
        Block *b = mapBlock();
        leave(c.block, c.made);
        c.block = b;
        c.next = reinterpret_cast<char *>(b) + HEADER;
        c.end = reinterpret_cast<char *>(b) + BLOCK;
        c.made = 0;
    }
    char *p = c.next;
    c.next += size;
    ++c.made;
    ARBOLEX_UNPOISON(p, size);
    return p;
}

void NodeHeap::release(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
    ARBOLEX_POISON(p, (size + ALIGN - 1) & ~(ALIGN - 1));
    Block *b = blockOf(p);
    if (b->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        unmapBlock(b);
}

long NodeHeap::blocksInUse() noexcept
{
    return g_blocks.load(std::memory_order_relaxed);
}

} // namespace arbolex
