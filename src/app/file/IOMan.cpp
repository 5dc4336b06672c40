#include "app/file/IOMan.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include "base/GuiThread.h"

#include <cstdio>

namespace {

// How long the program, when it ends, waits for a DTD that is still being
// fetched before it lets the fetch run out on its own.
constexpr int DTD_STOP_WAIT_MS = 2000;

} // namespace

IOMan::IOMan(Orvex *) : QObject(nullptr) {}

IOMan::~IOMan()
{
    QList<FileIOThread *> threads;
    QList<FileIOThread *> dtdLoads;
    {
        QMutexLocker guard(&m_lock);
        m_closing = true;
        threads = m_threads;
        dtdLoads = m_dtdLoads;
        m_threads.clear();
        m_dtdLoads.clear();
    }
    // The windows the requests report to are going away, and events are
    // not handled any more while they do: every request is stopped and cut
    // off from the GUI thread, then waited for.
    for (FileIOThread *t : threads)
        t->stopAndCut();
    for (FileIOThread *t : threads) {
        disconnect(t, nullptr, this, nullptr);
        if (QEventLoop *waiter = m_waiters.take(t))
            waiter->quit();
        const bool dtd = dtdLoads.contains(t);
        t->wait(dtd ? QDeadlineTimer(DTD_STOP_WAIT_MS) : QDeadlineTimer(QDeadlineTimer::Forever));
        if (t->isFinished()) {
            delete t;
        } else {
            // A stopped fetch that still waits for the network touches
            // nothing when it returns; it ends with the process.
            std::fputs("A DTD is still being fetched; it is left to end on its own.\n", stderr);
        }
    }
}

void IOMan::load(Orvex *orvex, const QString &file, TextCanvas *view, std::function<void()> ended)
{
    auto *t = new FileIOThread(orvex, file, view);
    t->setType(FileIOThread::READ_FILE);
    t->setCanvas(true);
    if (ended) {
        QMutexLocker guard(&m_lock);
        m_whenEnded.insert(t, std::move(ended));
    }
    start(t, true);
}

void IOMan::load(Orvex *orvex, const QString &file, QPlainTextEdit *editor, bool fromDTD)
{
    auto *t = new FileIOThread(orvex, file, editor);
    t->setType(FileIOThread::READ_FILE);
    t->setFromDTD(fromDTD);
    start(t, false);
}

void IOMan::load(Orvex *orvex, const QUrl &url, QPlainTextEdit *editor, bool fromDTD)
{
    auto *t = new FileIOThread(orvex, url, editor);
    t->setType(FileIOThread::READ_INPUTSTREAM);
    t->setFromDTD(fromDTD);
    start(t, false);
}

bool IOMan::save(Orvex *orvex, const QString &file, const arbolex::DocumentRef &document, bool async, bool naming)
{
    auto *t = new FileIOThread(orvex, file, document);
    t->setNaming(naming);
    if (!async)
        return runSynchronously(t);
    start(t, true);
    return true;
}

bool IOMan::save(Orvex *orvex, const QString &file, TextCanvas *view, bool async)
{
    auto *t = new FileIOThread(orvex, file, view);
    t->setType(FileIOThread::SAVE_FILE);
    t->setCanvas(true);
    t->setNaming(true);
    if (!async)
        return runSynchronously(t);
    start(t, true);
    return true;
}

bool IOMan::isBusy() const
{
    QMutexLocker guard(&m_lock);
    return m_documentRequests > 0;
}

void IOMan::stopDTDLoads()
{
    {
        QMutexLocker guard(&m_lock);
        for (FileIOThread *t : std::as_const(m_dtdLoads))
            t->requestStop();
    }
    emit dtdLoadsChanged();
}

bool IOMan::isLoadingDTD() const
{
    QMutexLocker guard(&m_lock);
    for (const FileIOThread *t : m_dtdLoads) {
        if (!t->isStopRequested())
            return true;
    }
    return false;
}

void IOMan::waitForIdle()
{
    if (!isBusy())
        return;
    if (!GuiThread::isGuiThread()) {
        while (isBusy())
            QThread::msleep(5);
        return;
    }
    // idle is sent on the GUI thread only, so it cannot come before exec.
    QEventLoop loop;
    const QMetaObject::Connection c = connect(this, &IOMan::idle, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(c);
}

void IOMan::order(FileIOThread *t, bool onDocument)
{
    // Under m_lock.
    if (onDocument) {
        auto done = std::make_shared<FileIOThread::Gate>();
        t->setOrder(m_last, done);
        m_last = done;
        ++m_documentRequests;
    } else {
        // The newest DTD load owns the text area.
        for (FileIOThread *older : std::as_const(m_dtdLoads))
            older->requestStop();
        m_dtdLoads.append(t);
    }
}

bool IOMan::start(FileIOThread *t, bool onDocument)
{
    {
        QMutexLocker guard(&m_lock);
        if (m_closing) {
            m_whenEnded.remove(t);
            delete t;
            return false;
        }
        order(t, onDocument);
        m_threads.append(t);
        // The thread object belongs to the GUI thread, where its end is handled.
        if (t->thread() != thread())
            t->moveToThread(thread());
        connect(t, &QThread::finished, this, [this, t, onDocument] { ended(t, onDocument); }, Qt::QueuedConnection);
        t->start(QThread::LowPriority);
    }
    if (!onDocument)
        emit dtdLoadsChanged();
    return true;
}

bool IOMan::runSynchronously(FileIOThread *t)
{
    const std::shared_ptr<FileIOThread::Outcome> outcome = t->outcome();
    if (!GuiThread::isGuiThread()) {
        {
            QMutexLocker guard(&m_lock);
            if (m_closing) {
                delete t;
                return false;
            }
            order(t, true);
        }
        t->run();
        {
            QMutexLocker guard(&m_lock);
            --m_documentRequests;
        }
        delete t;
        if (!isBusy()) {
            QPointer<IOMan> self(this);
            GuiThread::post([self] {
                if (self && !self->isBusy())
                    emit self->idle();
            });
        }
        return outcome->ok.load();
    }
    // The worker needs the GUI thread (snapshots, status, questions): the
    // caller waits in an event loop that leaves user input for later.
    // Its end is handled in that loop, which ended() then leaves.
    QEventLoop loop;
    m_waiters.insert(t, &loop);
    if (!start(t, true)) {
        m_waiters.remove(t);
        return false;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome->ok.load();
}

void IOMan::ended(FileIOThread *t, bool onDocument)
{
    bool nowIdle = false;
    std::function<void()> whenEnded;
    {
        QMutexLocker guard(&m_lock);
        if (!m_threads.removeOne(t))
            return;
        m_dtdLoads.removeOne(t);
        if (onDocument)
            nowIdle = --m_documentRequests == 0;
        whenEnded = m_whenEnded.take(t);
    }
    t->wait();
    delete t;
    if (QEventLoop *waiter = m_waiters.take(t))
        waiter->quit();
    if (whenEnded)
        whenEnded();
    if (!onDocument)
        emit dtdLoadsChanged();
    if (nowIdle)
        emit idle();
}
