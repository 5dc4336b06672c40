#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The thread that hands memory no longer in use back to the system. One
// thread does every trim, one at a time: the C library's trim walks the
// allocator's arenas and must not run beside itself. Requests made while a
// trim runs are answered by one more trim after it. The thread starts at the
// first request and is joined when the object goes, after the trim at work.
class GarbageCollection
{
public:
    using Trim = std::function<void()>;

    // trim: what one trim does (the C library's malloc_trim when empty).
    explicit GarbageCollection(Trim trim = {});
    ~GarbageCollection();
    GarbageCollection(const GarbageCollection &) = delete;
    GarbageCollection &operator=(const GarbageCollection &) = delete;

    // Asks for a trim and returns at once.
    void request();
    // Waits until no trim is asked for or at work.
    void waitIdle();

    // The one the program uses, which lives until the program ends.
    static GarbageCollection &shared();

private:
    void run();

    Trim m_trim;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_pending = false;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};
