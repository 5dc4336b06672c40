#pragma once

#include <exception>
#include <functional>
#include <memory>

class QObject;

// Hands work to the GUI thread. Workers (load, save, validation, DTD tools)
// never touch widgets themselves: every user-interface change goes through
// here. post always queues, even on the GUI thread; call and run, made on
// the GUI thread, run the function at once.
class GuiThread
{
public:
    // True when called on the thread that owns the application object.
    static bool isGuiThread();

    // Queues fn to run on the GUI thread and returns at once.
    static void post(std::function<void()> fn);

    // Runs fn at once on the GUI thread; from a worker, queues it to run
    // there only if owner still exists by then.
    static void run(QObject *owner, std::function<void()> fn);

    // Runs fn on the GUI thread and waits for it (a question box asked from
    // a worker, a snapshot of the text). Must not be called from a worker
    // while the GUI thread waits for that worker.
    static void call(const std::function<void()> &fn);

    template <class T>
    static T call(const std::function<T()> &fn)
    {
        T result{};
        call(std::function<void()>([&] { result = fn(); }));
        return result;
    }

    // A worker's line to the GUI thread that its owner can cut, so that the
    // owner may wait for the worker without serving it: once cut, the
    // worker's waiting call returns at once by raising Cancelled, the
    // function it handed over never runs, and so do later calls.
    struct Link;
    static std::shared_ptr<Link> newLink();
    // GUI thread (or any thread): cuts link.
    static void cut(const std::shared_ptr<Link> &link);
    // While it lives, the calls of the thread that made it go through link.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<Link> link);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::shared_ptr<Link> m_previous;
    };
    // What a call over a cut link raises.
    class Cancelled : public std::exception
    {
    public:
        const char *what() const noexcept override { return "the work was stopped"; }
    };
};
