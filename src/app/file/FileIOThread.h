#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/file/WellFormedGuard.h"
#include "arbolex/om/Document.h"
#include "base/GuiThread.h"
#include "editor/TextFile.h"

class LineSnapshot;
class Orvex;
class QByteArray;
class QPlainTextEdit;
class StatusBar;
class TextCanvas;

// One load or save request of the file commands, carried out on a thread of
// its own below normal priority (or, for a synchronous save, by the caller):
// a file read into the source view, a file or an http resource read into the
// DTD tab's text area, the source text or the parsed tree written to a file.
// It reports through the status line, the document record and, for what the
// user must know (a failed save, bytes that could not be decoded), a message
// box. Every change of the user interface is handed to the GUI thread.
//
// Saves write through QSaveFile what was taken on the GUI thread when the
// request began: a failed save leaves the old file as it was, keeps the
// document's changed mark and name and says so; a change made while the
// file is written keeps the document marked changed. A save of the tree
// writes only text that parses (WellFormedGuard).
class FileIOThread : public QThread
{
    Q_OBJECT
public:
    // Request types.
    static constexpr int READ_FILE = 1;
    static constexpr int READ_INPUTSTREAM = 2;
    static constexpr int SAVE_FILE = 6;
    static constexpr int SAVE_TREE = 8;

    // Characters put into a text area at a time.
    static constexpr int READ_BUFFER = 58192;
    // The largest DTD that is read, from a file or over http.
    static constexpr qint64 MAX_DTD_BYTES = 16 * 1024 * 1024;

    // Status texts.
    static const QString LOADED;          // "File is successfully loaded"
    static const QString CANNOT_READ;     // "Cannot read file."
    static const QString CANNOT_READ_DTD; // "Cannot read specified DTD."
    static const QString SAVED;           // "File is successfully saved." (when the table has no text)
    static const QString TREE_SAVED;      // "Tree is successfully saved."
    static const QString SAVE_FAILED;     // "Saving is failed."
    // The status text of a DTD that cannot be read: CANNOT_READ_DTD, and why.
    static QString dtdNotRead(const QString &why);

    // A place in the order of the requests on one document: a request waits
    // until the gate of the one before it is open, and opens its own when it
    // ends, whatever happened.
    class Gate
    {
    public:
        void open();
        void wait() const;
        bool isOpen() const;

    private:
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_opened;
        bool m_open = false;
    };

    // What a request came to; shared, so that a caller can read it after
    // the thread object is gone.
    struct Outcome
    {
        std::atomic<bool> done{false};
        std::atomic<bool> ok{false};
    };

    // READ_FILE into a text area (the DTD tab).
    FileIOThread(Orvex *orvex, const QString &file, QPlainTextEdit *editor);
    // READ_FILE into the source view (with setCanvas); with setType(SAVE_FILE)
    // the source view's text written to the file.
    FileIOThread(Orvex *orvex, const QString &file, TextCanvas *view);
    // READ_INPUTSTREAM: an http resource into a text area; the resource is
    // fetched on the worker.
    FileIOThread(Orvex *orvex, const QUrl &url, QPlainTextEdit *editor);
    // SAVE_TREE: the parsed document, pretty-printed, to the file, as a save
    // of its text would write it (see writeTree).
    FileIOThread(Orvex *orvex, const QString &file, const arbolex::DocumentRef &document);
    ~FileIOThread() override;

    void setType(int type) { m_type = type; }
    int getType() const { return m_type; }
    void setFromDTD(bool on) { m_fromDTD = on; }
    bool isFromDTD() const { return m_fromDTD; }
    void setCanvas(bool on) { m_fromCanvas = on; }
    bool isCanvas() const { return m_fromCanvas; }
    // A save that names the document: once the file is written the record
    // takes it as the document's place (a source-text save always does).
    void setNaming(bool on) { m_naming = on; }
    // The request waits for after (none: at once) and opens done when it ends.
    void setOrder(std::shared_ptr<const Gate> after, std::shared_ptr<Gate> done);
    // Asks a read to end; it then changes nothing more. Any thread.
    void requestStop() { m_stop.store(true); }
    // Stops the request for good, so that its owner can wait for it without
    // serving it: what it still hands to the GUI thread is dropped and the
    // request ends there. A file being written is written whole or not at
    // all; a tree whose text is still being checked is not written.
    void stopAndCut()
    {
        requestStop();
        GuiThread::cut(m_link);
    }
    bool isStopRequested() const { return m_stop.load(); }
    const std::shared_ptr<Outcome> &outcome() const { return m_outcome; }
    QString getFile() const { return m_file; }

    // Carries out the request on the calling thread.
    void run() override;

    // --- The file work, without windows (also for tests) ---

    // Why a read or a write of the text failed, in the user's language
    // where the program has words for it, else the system's reason.
    static QString reason(const TextFile::ReadResult &r);
    static QString reason(const TextFile::WriteResult &w);
    // Writes bytes to path through QSaveFile: the old file stays unless the
    // new one is written whole. A target that exists and is not a regular
    // file (a folder, a device) is refused. False with the reason.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
    // Reads a regular local file of at most max bytes; a set stop flag ends
    // the read between two pieces.
    static bool readLocalFile(const QString &path, qint64 max, QByteArray &bytes, QString *error,
                              const std::atomic<bool> *stop = nullptr);
    // A DTD's text: the byte-order mark or the text declaration names the
    // encoding, else UTF-8; line ends become "\n".
    static QString decodeText(const QByteArray &bytes, bool *decodingErrors = nullptr);
    // What writeTree came to: the write's own result, and the guard's verdict
    // on the text.
    struct TreeWrite
    {
        TextFile::WriteResult write;
        WellFormedGuard::Verdict verdict;
        // The file holds the text.
        bool ok() const { return write.ok && !verdict.refused && !verdict.stopped; }
    };
    // Writes the text of a tree (Write Tree to Text's text, cut into lines)
    // to path as TextFile::write writes a text stored as format, then
    // WellFormedGuard parses the text written as a file at path would be
    // parsed. The file is replaced only when both agree: a text the write
    // refuses (its reason is the one given; the text is not parsed), or that
    // does not parse, leaves it as it was. stop, set from anywhere, ends the
    // check, and the file is then not written. Raises std::bad_alloc when
    // memory runs out, the file left as it was.
    static TreeWrite writeTree(const QString &path, const LineSnapshot &lines, const TextFormat &format,
                               bool ignoreCase, const std::atomic<bool> *stop = nullptr);

private:
    void readFromFile();
    void readFromInputStream();
    void saveFile();
    void saveTree();
    // The reading loop: text goes into the text area piece by piece from its
    // start; false when the request was stopped or the area is gone.
    bool readIntoEditor(const QString &text);
    // The end of every read: progress bar, listeners, status, changed marks.
    void endRead(bool ok, bool progressShown);
    QString readOutOfMemory();
    void endSave(bool ok, const QString &error, const QString &done);
    void untitleAfterFailedRead();
    // What a read of the source text found wrong with the file's bytes and
    // its declared encoding.
    void warnAboutDecoding(const TextFile::ReadResult &r);

    int m_type;
    bool m_fromDTD = false;
    bool m_fromCanvas = false;
    bool m_naming = false;
    QString m_file;
    QUrl m_url;
    Orvex *m_orvex;
    QPointer<QPlainTextEdit> m_editor; // read on the GUI thread only
    TextCanvas *m_view = nullptr;
    arbolex::DocumentRef m_document;
    StatusBar *statusBar = nullptr;
    std::shared_ptr<const Gate> m_after;
    std::shared_ptr<Gate> m_done;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<Outcome> m_outcome;
    // The request's calls to the GUI thread.
    std::shared_ptr<GuiThread::Link> m_link = GuiThread::newLink();
    QString m_error;
};
