/*
 * Runs a trim function on one worker thread, which the first request starts. request sets a
 * pending flag and wakes the thread; run clears the flag and trims with the lock released, so a
 * request that arrives meanwhile earns one more pass. waitIdle blocks until nothing is pending or
 * busy; the destructor sets quit, wakes the thread and joins it.
 */
#include "app/GarbageCollection.h"

#include <malloc.h>

GarbageCollection::GarbageCollection(Trim trim)
    : m_trim(trim ? std::move(trim) : Trim([] { malloc_trim(0); }))
{
}

GarbageCollection::~GarbageCollection()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void GarbageCollection::request()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_quit)
            return;
        m_pending = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void GarbageCollection::waitIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [this] { return !m_pending && !m_busy; });
}

GarbageCollection &GarbageCollection::shared()
{
    static GarbageCollection collection;
    return collection;
}

void GarbageCollection::run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_pending || m_quit; });
        if (m_quit)
            break;
        m_pending = false;
        m_busy = true;
        guard.unlock();
        m_trim();
        guard.lock();
        m_busy = false;
        if (!m_pending)
            m_idle.notify_all();
    }
    // On quit the flag is cleared and idle waiters are woken, so waitIdle cannot block forever.
    m_pending = false;
    m_idle.notify_all();
}
