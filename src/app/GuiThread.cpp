/*
 * Routes functions to the thread that owns the application object, and runs them directly when
 * there is no application or the caller is already on that thread.
 */
#include "app/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

bool GuiThread::isGuiThread()
{
    auto *app = QCoreApplication::instance();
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
    // The QPointer turns null if owner is deleted before the queued call runs, and fn is then
    // skipped.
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
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}
