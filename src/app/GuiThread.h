#pragma once

#include <functional>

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
};
