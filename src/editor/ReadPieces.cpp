/*
 * A bounded queue between two threads: the constructor starts a thread that runs produce, put
 * waits while MAX_WAITING pieces are queued, and take waits until a piece arrives or the producer
 * ends. One condition variable wakes both sides, and m_mutex guards the flags and the queue.
 */
#include "editor/ReadPieces.h"

#include <utility>

ReadPieces::ReadPieces(std::function<void(ReadPieces &)> produce)
    : m_produce(std::move(produce)), m_thread([this] { run(); })
{
}

ReadPieces::~ReadPieces()
{
    stop();
}

void ReadPieces::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting m_stopped wakes a producer waiting in put, and that put then returns false.
        m_stopped = true;
        m_pieces.clear();
    }
    m_changed.notify_all();
    // After finish has joined the thread, the destructor's call finds it not joinable and skips
    // the join.
    if (m_thread.joinable())
        m_thread.join();
}

void ReadPieces::run()
{
    try {
        m_produce(*this);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        // m_produced is still set below, so take returns false instead of waiting forever.
        m_error = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        m_produced = true;
    }
    m_changed.notify_all();
}

bool ReadPieces::put(ReadPiece &&piece)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || int(m_pieces.size()) < MAX_WAITING; });
    if (m_stopped)
        return false;
    const bool wasEmpty = m_pieces.empty();
    m_pieces.push_back(std::move(piece));
    lock.unlock();
    // Notifying only when the queue was empty is enough, because a taker waits only on an empty
    // queue.
    if (wasEmpty)
        m_changed.notify_all();
    return true;
}

bool ReadPieces::take(ReadPiece &piece)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_produced || !m_pieces.empty(); });
    if (m_pieces.empty())
        return false;
    const bool wasFull = int(m_pieces.size()) == MAX_WAITING;
    piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    lock.unlock();
    if (wasFull)
        m_changed.notify_all();
    return true;
}

void ReadPieces::finish()
{
    stop();
    // Clearing m_error means a second finish does not throw the same exception again.
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}
