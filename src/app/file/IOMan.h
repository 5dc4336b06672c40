#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "arbolex/om/Document.h"
#include "app/file/FileIOThread.h"

class Orvex;
class QEventLoop;
class QPlainTextEdit;
class TextCanvas;

// The one front through which the file commands read a text into a view and
// write the document to a file. Every request is carried out by a new
// FileIOThread. The requests on the document (loading the source view,
// saving the text or the tree) run one after another in the order they were
// made, so that a save never writes a text that is still being loaded; DTD
// loads run beside them, and a new DTD load ends the one before it. The
// operations may be called from any thread.
class IOMan : public QObject
{
    Q_OBJECT
public:
    explicit IOMan(Orvex *orvex);
    // Ends the DTD loads and waits for every request.
    ~IOMan() override;

    // A file into the source view; ended, when given, is called on the GUI
    // thread once the request has ended, whatever happened.
    void load(Orvex *orvex, const QString &file, TextCanvas *view, std::function<void()> ended = {});
    // A file into a text area (fromDTD: the DTD tab's).
    void load(Orvex *orvex, const QString &file, QPlainTextEdit *editor, bool fromDTD);
    // An http resource into a text area, fetched on the worker.
    void load(Orvex *orvex, const QUrl &url, QPlainTextEdit *editor, bool fromDTD);
    // The tree of document, pretty-printed, to file. naming: the record
    // takes file as the document's place once it is written. True when a
    // synchronous save succeeded or an asynchronous one was started.
    bool save(Orvex *orvex, const QString &file, const arbolex::DocumentRef &document, bool async,
              bool naming = false);
    // The source view's text to file.
    bool save(Orvex *orvex, const QString &file, TextCanvas *view, bool async);

    // True while a request on the document waits or runs.
    bool isBusy() const;
    // Ends the DTD loads that run.
    void stopDTDLoads();
    // True while a DTD load runs that was not asked to end.
    bool isLoadingDTD() const;
    // Returns once no request on the document waits or runs. On the GUI
    // thread, events other than input are handled meanwhile.
    void waitForIdle();

signals:
    // The last request on the document has ended.
    void idle();
    // A DTD load has started or ended.
    void dtdLoadsChanged();

private:
    // Queues and starts t; document requests wait for the one before them.
    // False when the program is ending (t is then deleted).
    bool start(FileIOThread *t, bool onDocument);
    // A synchronous save: on the GUI thread it runs on a worker while events
    // other than input are handled; elsewhere it runs here.
    bool runSynchronously(FileIOThread *t);
    void order(FileIOThread *t, bool onDocument);
    void ended(FileIOThread *t, bool onDocument);

    mutable QMutex m_lock;
    QList<FileIOThread *> m_threads;
    QList<FileIOThread *> m_dtdLoads;
    int m_documentRequests = 0;
    std::shared_ptr<FileIOThread::Gate> m_last;
    bool m_closing = false;
    // Synchronous saves on the GUI thread wait in these loops (GUI thread only).
    QHash<FileIOThread *, QEventLoop *> m_waiters;
    // What is called when a request has ended, by request (under m_lock).
    QHash<FileIOThread *, std::function<void()>> m_whenEnded;
};
