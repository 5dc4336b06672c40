/*
 * Moves work onto the GUI thread through queued events on the application object. post always
 * queues; run queues only from a worker and drops fn if its owner is gone by then; call blocks the
 * worker until fn has run there. A worker that installs a Link with Scope can be released by cut:
 * its waiting call throws Cancelled, and a queued fn that has not started never runs. Pending is
 * shared by pointer, so the queued lambda may outlive the worker's call frame.
 */
#include "base/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

// One call handed over a link: the worker waits until it has run, or until
// the link is cut while it has not started.
struct Pending
{
    std::mutex mutex;
    std::condition_variable changed;
    // Points at the worker's function, which lives only while the worker is still waiting in call.
    const std::function<void()> *fn = nullptr;
    std::exception_ptr raised;
    bool running = false;
    bool done = false;
    bool cancelled = false;
};

} // namespace

struct GuiThread::Link
{
    std::mutex mutex;
    bool cut = false;
    std::shared_ptr<Pending> pending;
};

namespace {
// Each thread's current link, installed and restored by Scope.
thread_local std::shared_ptr<GuiThread::Link> t_link;
} // namespace

bool GuiThread::isGuiThread()
{
    auto *app = QCoreApplication::instance();
    // With no application object, every thread counts as the GUI thread, so call and run execute
    // fn directly.
    return !app || QThread::currentThread() == app->thread();
}

void GuiThread::post(std::function<void()> fn)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void GuiThread::run(QObject *owner, std::function<void()> fn)
{
    if (isGuiThread()) {
        fn();
        return;
    }
    // The QPointer turns to null if owner is deleted before the queued function runs, and fn is
    // then skipped.
    post([p = QPointer<QObject>(owner), fn = std::move(fn)] {
        if (p)
            fn();
    });
}

void GuiThread::call(const std::function<void()> &fn)
{
    auto *app = QCoreApplication::instance();
    if (isGuiThread()) {
        fn();
        return;
    }
    const std::shared_ptr<Link> link = t_link;
    if (!link) {
        // With no link, the call blocks on a blocking queued connection and cannot be cancelled.
        QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->fn = &fn;
    {
        std::lock_guard<std::mutex> guard(link->mutex);
        // A link that is already cut fails at once, before anything is queued.
        if (link->cut)
            throw Cancelled();
        link->pending = pending;
    }
    post([pending] {
        {
            std::lock_guard<std::mutex> guard(pending->mutex);
            if (pending->cancelled)
                return; // the worker has gone on: fn is no more
            pending->running = true;
        }
        try {
            (*pending->fn)();
        } catch (...) {
            // The exception is caught on the GUI thread and rethrown on the worker below.
            pending->raised = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(pending->mutex);
            pending->running = false;
            pending->done = true;
        }
        pending->changed.notify_all();
    });
    bool done;
    {
        std::unique_lock<std::mutex> guard(pending->mutex);
        // A cut that arrives while fn is running does not release the worker until fn finishes,
        // because fn still refers to the worker's stack.
        pending->changed.wait(guard, [&] { return pending->done || (pending->cancelled && !pending->running); });
        done = pending->done;
        // Marking cancelled after the wait makes a lambda that is still queued skip fn, whose
        // pointer dies when call returns.
        pending->cancelled = true;
    }
    {
        std::lock_guard<std::mutex> guard(link->mutex);
        // Detaching pending means a later cut no longer reaches this finished call.
        link->pending.reset();
    }
    if (!done)
        throw Cancelled();
    if (pending->raised)
        std::rethrow_exception(pending->raised);
}

std::shared_ptr<GuiThread::Link> GuiThread::newLink()
{
    return std::make_shared<Link>();
}

void GuiThread::cut(const std::shared_ptr<Link> &link)
{
    if (!link)
        return;
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard<std::mutex> guard(link->mutex);
        // Setting cut makes every later call over this link throw before queueing.
        link->cut = true;
        pending = link->pending;
    }
    if (!pending)
        return;
    {
        std::lock_guard<std::mutex> guard(pending->mutex);
        pending->cancelled = true;
    }
    pending->changed.notify_all();
}

// Keeps the thread's previous link and restores it in the destructor, so scopes can nest.
GuiThread::Scope::Scope(std::shared_ptr<Link> link) : m_previous(std::move(t_link))
{
    t_link = std::move(link);
}

GuiThread::Scope::~Scope()
{
    t_link = std::move(m_previous);
}
