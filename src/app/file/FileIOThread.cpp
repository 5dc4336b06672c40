#include "app/file/FileIOThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLOutputString.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLInputScreen.h"
#include "arbolex/om/Attribute.h"
#include "arbolex/parser/HttpFetch.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/TextCodec.h"
#include "base/GuiThread.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/LineSplitter.h"
#include "editor/ReadPieces.h"
#include "editor/TextCanvas.h"
#include "editor/TextFile.h"
#include "gui/StatusBar.h"
#include "validate/ValMenu.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <new>

const QString FileIOThread::LOADED = QStringLiteral("File is successfully loaded");
const QString FileIOThread::CANNOT_READ = QStringLiteral("Cannot read file.");
const QString FileIOThread::CANNOT_READ_DTD = QStringLiteral("Cannot read specified DTD.");
const QString FileIOThread::SAVED = QStringLiteral("File is successfully saved.");
const QString FileIOThread::TREE_SAVED = QStringLiteral("Tree is successfully saved.");
const QString FileIOThread::SAVE_FAILED = QStringLiteral("Saving is failed.");

namespace {

// A text of the main message table with up to two arguments.
QString message(const char *key, const QVariant &a0 = QVariant(), const QVariant &a1 = QVariant())
{
    return OrvexResource::getMessage(OrvexResource::ORVEX, QString::fromLatin1(key), a0, a1, QVariant(), QVariant());
}

QString notRegular(const QString &path)
{
    return message("orvex.msg.file.not.regular", path);
}

void printError(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

// Raised where the text of a tree is made once the thread that takes its
// pieces gave up.
struct PiecesRefused
{
};

// The lines, as a snapshot of a line store holds them.
LineSnapshot snapshotOf(LineList &&list)
{
    LineMan store;
    store.setLines(std::move(list));
    return store.snapshot();
}

} // namespace

// --- Gate ---

void FileIOThread::Gate::open()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

void FileIOThread::Gate::wait() const
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_opened.wait(guard, [this] { return m_open; });
}

bool FileIOThread::Gate::isOpen() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open;
}

// --- Construction ---

FileIOThread::FileIOThread(Orvex *orvex, const QString &file, QPlainTextEdit *editor)
    : m_type(READ_FILE), m_file(file), m_orvex(orvex), m_editor(editor), m_outcome(std::make_shared<Outcome>())
{
    setObjectName(QStringLiteral("FileIOThread"));
}

FileIOThread::FileIOThread(Orvex *orvex, const QString &file, TextCanvas *view)
    : m_type(READ_FILE), m_file(file), m_orvex(orvex), m_view(view), m_outcome(std::make_shared<Outcome>())
{
    setObjectName(QStringLiteral("FileIOThread"));
}

FileIOThread::FileIOThread(Orvex *orvex, const QUrl &url, QPlainTextEdit *editor)
    : m_type(READ_INPUTSTREAM), m_url(url), m_orvex(orvex), m_editor(editor),
      m_outcome(std::make_shared<Outcome>())
{
    setObjectName(QStringLiteral("FileIOThread"));
}

FileIOThread::FileIOThread(Orvex *orvex, const QString &file, const arbolex::DocumentRef &document)
    : m_type(SAVE_TREE), m_file(file), m_orvex(orvex), m_document(document), m_outcome(std::make_shared<Outcome>())
{
    setObjectName(QStringLiteral("FileIOThread"));
}

FileIOThread::~FileIOThread() = default;

void FileIOThread::setOrder(std::shared_ptr<const Gate> after, std::shared_ptr<Gate> done)
{
    m_after = std::move(after);
    m_done = std::move(done);
}

// --- The request ---

void FileIOThread::run()
{
    // Whatever happens, the next request on the document may go on, and a
    // caller waiting for this one learns that it ended.
    struct End
    {
        FileIOThread *t;
        ~End()
        {
            if (t->m_done)
                t->m_done->open();
            t->m_outcome->done.store(true);
        }
    } end{this};

    GuiThread::Scope link(m_link);
    if (m_after)
        m_after->wait();
    if (m_stop.load() && m_type != SAVE_FILE && m_type != SAVE_TREE)
        return;
    statusBar = m_orvex ? m_orvex->getStatusBar() : nullptr;
    try {
        switch (m_type) {
        case READ_FILE:
            readFromFile();
            break;
        case READ_INPUTSTREAM:
            readFromInputStream();
            break;
        case SAVE_FILE:
            saveFile();
            break;
        case SAVE_TREE:
            saveTree();
            break;
        default:
            break;
        }
    } catch (const GuiThread::Cancelled &) {
        // The owner is going away and waits for this request: nothing more
        // is reported.
    } catch (const std::exception &e) {
        // The steps report their own failures; this is the last guard.
        printError(QStringLiteral("ERROR! : %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// --- Reading ---

void FileIOThread::readFromFile()
{
    bool ok = false;
    bool progress = false;
    if (m_fromCanvas) {
        if (!m_view)
            return;
        progress = statusBar != nullptr;
        if (statusBar) {
            statusBar->setProgressBar(0, QFileInfo(m_file).size());
            statusBar->setProgressValue(0);
        }
        TextFile::ReadResult r;
        try {
            r = m_view->read(m_file, statusBar);
            if (r.ok)
                m_view->setCaretPosition(1, 1);
        } catch (const std::bad_alloc &) {
            r.ok = false;
            r.error = readOutOfMemory();
        }
        if (m_stop.load())
            return;
        ok = r.ok;
        if (!ok) {
            m_error = reason(r);
            printError(r.error);
            printError(QStringLiteral("IOMan.readFromFile - File Open Error : IOException"));
            // a file refused for what it holds: the user is told why
            if (r.unknownEbcdic)
                Util::showMessageBox(m_orvex, message("orvex.msg.read.ebcdic", QFileInfo(m_file).fileName()));
        } else {
            // The text just read is the document as it is on disk.
            TextCanvas *view = m_view;
            GuiThread::call([view] { view->model().setDirty(false); });
        }
        endRead(ok, progress);
        if (ok && (r.decodingErrors || r.keptBytes || r.unknownEncoding || r.bomDisagrees || r.bytesDisagree
                   || r.stateful))
            warnAboutDecoding(r);
        if (!ok)
            untitleAfterFailedRead();
        return;
    }

    // A file into a text area (the DTD text). It is small: no progress bar.
    QByteArray bytes;
    try {
        ok = readLocalFile(m_file, m_fromDTD ? MAX_DTD_BYTES : std::numeric_limits<qint64>::max(), bytes,
                           &m_error, &m_stop);
        if (ok)
            ok = readIntoEditor(decodeText(bytes));
    } catch (const std::bad_alloc &) {
        m_error = readOutOfMemory();
        ok = false;
    }
    if (m_stop.load())
        return; // a newer request owns the area now
    if (!ok) {
        printError(m_error);
        printError(QStringLiteral("IOMan.readFromFile - FileNotFoundException : IOException"));
    }
    endRead(ok, false);
}

// A read ran out of memory: says so, lets the window give back what it can,
// and returns the error text.
QString FileIOThread::readOutOfMemory()
{
    printError(QStringLiteral("Out of Memory!"));
    if (m_orvex) {
        // The tree goes: no element of it stays open in the sub-document editor.
        if (ValMenu *val = m_orvex->valMenu)
            val->closeSubDocument();
        m_orvex->initMemory();
    }
    return message("orvex.msg.read.outofmemory");
}

void FileIOThread::readFromInputStream()
{
    QByteArray bytes;
    bool ok = false;
    try {
        ok = arbolex::HttpFetch::fetch(m_url, bytes, &m_error, &m_stop, MAX_DTD_BYTES);
        if (ok && !m_stop.load())
            ok = readIntoEditor(decodeText(bytes));
    } catch (const std::bad_alloc &) {
        m_error = readOutOfMemory();
        ok = false;
    }
    if (m_stop.load())
        return;
    if (!ok) {
        printError(m_error);
        printError(QStringLiteral("File Open Error : IOException"));
    }
    endRead(ok, false);
}

bool FileIOThread::readIntoEditor(const QString &text)
{
    qsizetype at = 0;
    bool alive = true;
    do {
        qsizetype n = std::min<qsizetype>(READ_BUFFER, text.size() - at);
        // A character of two code units stays whole.
        if (n > 0 && at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n;
        const QStringView piece = QStringView(text).mid(at, n);
        GuiThread::call([&] {
            if (m_stop.load() || !m_editor) {
                alive = false;
                return;
            }
            QTextCursor cursor(m_editor->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(piece.toString());
        });
        at += n;
    } while (alive && at < text.size());
    if (!alive)
        return false;
    GuiThread::call([this] {
        if (!m_stop.load() && m_editor)
            m_editor->moveCursor(QTextCursor::Start);
    });
    return true;
}

void FileIOThread::endRead(bool ok, bool progressShown)
{
    if (progressShown && statusBar)
        statusBar->removeProgressBar();
    if (m_orvex)
        m_orvex->addAllListeners(m_orvex->getEditor());
    m_outcome->ok.store(ok);
    if (ok) {
        if (statusBar)
            statusBar->setMessage(LOADED);
        if (!m_fromDTD && m_orvex) {
            XMLDocument *record = m_orvex->xman->getTop();
            record->setUpdated(Editor::DOC_MODE, false);
            record->setUpdated(Editor::TREE_MODE, false);
        }
    } else if (statusBar) {
        statusBar->setMessage(m_fromDTD ? dtdNotRead(m_error) : CANNOT_READ);
    }
}

QString FileIOThread::dtdNotRead(const QString &why)
{
    // the reason may name the DTD's place as the document wrote it
    return why.isEmpty() ? CANNOT_READ_DTD : CANNOT_READ_DTD + u' ' + arbolex::shownMessage(why);
}

void FileIOThread::untitleAfterFailedRead()
{
    // The document is not that file: a later Save must not write over it.
    if (!m_orvex)
        return;
    Orvex *orvex = m_orvex;
    const QUrl url = Util::file2URL(m_file);
    GuiThread::call([orvex, url] {
        XMLDocument *record = orvex->xman->getTop();
        if (record->getURLXML() == url)
            record->setURLXML(QUrl());
    });
}

void FileIOThread::warnAboutDecoding(const TextFile::ReadResult &r)
{
    // The file's name and what it declares are shown as outside text.
    const QString name = arbolex::shownText(QFileInfo(m_file).fileName());
    const QString readAs = QString::fromLatin1(r.format.encoding);
    QStringList lines;
    if (r.unknownEncoding)
        lines << message("orvex.msg.read.unknown.encoding", name, arbolex::shownText(QString::fromLatin1(r.namedEncoding)));
    if (r.bomDisagrees || r.bytesDisagree) {
        const QString declared = arbolex::shownText(QString::fromLatin1(r.format.declared));
        lines << OrvexResource::getMessage(OrvexResource::ORVEX,
                                           QLatin1String(r.bomDisagrees ? "orvex.msg.read.mark.disagrees"
                                                                        : "orvex.msg.read.bytes.disagree"),
                                           name, readAs, declared, QVariant());
    }
    if (r.keptBytes)
        lines << message("orvex.msg.read.kept", name, readAs);
    if (r.stateful)
        lines << message("orvex.msg.read.stateful", name, readAs);
    if (r.decodingErrors)
        lines << message("orvex.msg.read.decoding", name);
    Util::showMessageBox(m_orvex, lines.join(u'\n'));
}

// --- Saving ---

void FileIOThread::saveFile()
{
    if (!m_view) {
        endSave(false, QStringLiteral("no source view"), QString());
        return;
    }
    // What is written is the text as it is when the request begins; the
    // room for it is made ready here, off the GUI thread.
    LineSnapshot lines = LineSnapshot::withRoom(m_view->getLineCount());
    TextFormat format;
    XMLDocument::FormState form;
    TextCanvas *view = m_view;
    GuiThread::call([&] {
        lines = view->snapshot(std::move(lines));
        format = view->model().getFormat();
        if (m_orvex)
            form = m_orvex->xman->getTop()->takeForm(Editor::DOC_MODE);
    });

    const QFileInfo target(m_file);
    if (target.exists() && !target.isFile()) {
        endSave(false, notRegular(m_file), QString());
        return;
    }
    if (statusBar) {
        statusBar->setProgressBar(0, std::max(0, lines.size() - 1));
        statusBar->setProgressValue(0);
    }
    TextFile::WriteResult w;
    try {
        w = TextFile::write(m_file, lines, format, statusBar);
    } catch (const std::bad_alloc &) {
        printError(QStringLiteral("Out of Memory!"));
        w.ok = false;
        w.outOfMemory = true;
    }
    if (statusBar)
        statusBar->removeProgressBar();
    if (!w.ok) {
        endSave(false, reason(w), QString());
        return;
    }

    Orvex *orvex = m_orvex;
    const QString file = m_file;
    GuiThread::call([&] {
        XMLDocument *record = orvex->xman->getTop();
        // The file holds what the text held when it was taken; an edit made
        // while the file was written stays unsaved, and so does a tree that
        // is not in step with the text written.
        record->formSaved(Editor::DOC_MODE, form);
        if (view->getLineMan().generation() == lines.generation())
            view->model().setDirty(false);
        const QUrl url = Util::file2URL(file);
        if (record->getURLXML() != url) {
            record->setURLXML(url);
            record->loadDTD = false; // a relative DTD is found from the new place
        }
    });
    const QString saved = message("orvex.status.save.successful", m_file);
    endSave(true, QString(), saved.isNull() ? SAVED : saved);
}

void FileIOThread::saveTree()
{
    if (!m_document) {
        endSave(false, message("orvex.msg.save.no.tree"), QString());
        return;
    }
    const QFileInfo target(m_file);
    if (target.exists() && !target.isFile()) {
        endSave(false, notRegular(m_file), QString());
        return;
    }
    // The tree is saved as its text, the text Write Tree to Text puts in the
    // source view, would be: in the format of the document's text (its
    // encoding, byte-order mark, line ends and last line end) and checked as
    // it is written, so that what is written reads back as the tree and
    // parses, or the save is refused. The text is made on the GUI thread,
    // where the tree is changed (the screen keeps being drawn meanwhile,
    // input waits), and handed here a piece at a time, to be cut into lines
    // while the rest is made.
    LineList text(qsizetype(1) << 30); // about as long as the document: the largest blocks
    TextFormat format;
    XMLDocument::FormState form;
    bool ignoreCase = false;
    Orvex *orvex = m_orvex;
    const arbolex::DocumentRef document = m_document;
    // On the GUI thread: takes the tree's form, the text's format and how
    // names are read, and makes the text.
    const auto makeText = [&](const std::function<void(QString &&)> &take) {
        XMLDocument *record = orvex->xman->getTop();
        form = record->takeForm(Editor::TREE_MODE);
        ignoreCase = !record->isCaseSensitive();
        if (TextCanvas *view = orvex->getMyEditor())
            format = view->model().getFormat();
        XMLOutputString::writeDocument(*document, format, take,
                                       [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    };
    QString error;
    bool ok = false;
    try {
        LineSplitter splitter(text);
        if (GuiThread::isGuiThread()) {
            // A save the caller carries out: the text is cut into lines as it is made.
            makeText([&](QString &&piece) { splitter.feed(piece); });
        } else {
            ReadPieces pieces([&, link = m_link](ReadPieces &out) {
                GuiThread::Scope scope(link);
                GuiThread::call([&] {
                    try {
                        makeText([&](QString &&piece) {
                            ReadPiece p;
                            p.text = std::move(piece);
                            if (!out.put(std::move(p)))
                                throw PiecesRefused();
                        });
                    } catch (const PiecesRefused &) {
                        // the taker gave up, and says why
                    }
                });
            });
            ReadPiece piece;
            while (pieces.take(piece))
                splitter.feed(piece.text);
            pieces.finish();
        }
        splitter.finish();
        ok = true;
    } catch (const GuiThread::Cancelled &) {
        throw;
    } catch (const std::bad_alloc &) {
        error = message("orvex.msg.save.outofmemory");
    } catch (const std::exception &e) {
        // a line too long to hold
        error = QString::fromLocal8Bit(e.what());
    }
    if (!ok) {
        printError(QStringLiteral("f.save() : XMLOutputString error : ") + error);
        endSave(false, error, QString());
        return;
    }
    TreeWrite written;
    try {
        written = writeTree(m_file, snapshotOf(std::move(text)), format, ignoreCase, &m_stop);
    } catch (const std::bad_alloc &) {
        printError(QStringLiteral("Out of Memory!"));
        written.write = TextFile::WriteResult();
        written.write.outOfMemory = true;
    } catch (const std::exception &e) {
        // the file was not replaced
        written.write = TextFile::WriteResult();
        written.write.error = QString::fromLocal8Bit(e.what());
    }
    if (!written.write.ok) {
        printError(QStringLiteral("f.save() : write error : ") + reason(written.write));
        endSave(false, reason(written.write), QString());
        return;
    }
    if (written.verdict.stopped) {
        endSave(false, message("orvex.msg.save.stopped"), QString());
        return;
    }
    if (written.verdict.refused) {
        endSave(false, WellFormedGuard::message("orvex.msg.save.not.wellformed", written.verdict), QString());
        return;
    }
    const QString file = m_file;
    const bool naming = m_naming;
    GuiThread::call([&] {
        XMLDocument *record = orvex->xman->getTop();
        // An edit of the tree made while the file was written stays unsaved.
        record->formSaved(Editor::TREE_MODE, form);
        const QUrl url = Util::file2URL(file);
        if (naming && record->getURLXML() != url) {
            record->setURLXML(url);
            record->loadDTD = false;
        }
    });
    endSave(true, QString(), TREE_SAVED);
}

void FileIOThread::endSave(bool ok, const QString &error, const QString &done)
{
    m_outcome->ok.store(ok);
    if (ok) {
        if (statusBar)
            statusBar->setMessage(done);
        return;
    }
    m_error = error;
    printError(QStringLiteral("Saving %1 failed: %2").arg(m_file, error));
    if (statusBar)
        statusBar->setMessage(SAVE_FAILED);
    if (m_orvex)
        Util::showMessageBox(m_orvex, message("orvex.msg.save.failed", m_file, error));
}

// --- File work ---

QString FileIOThread::reason(const TextFile::ReadResult &r)
{
    if (r.outOfMemory)
        return message("orvex.msg.read.outofmemory");
    if (r.lineTooLong)
        return message("orvex.msg.read.line.too.long");
    return r.error;
}

QString FileIOThread::reason(const TextFile::WriteResult &w)
{
    // the encoding a declaration names, as outside text
    const QString encoding = arbolex::shownText(QString::fromLatin1(w.encoding));
    if (w.badLine > 0) {
        QString what;
        if (w.badByte >= 0) {
            what = message("orvex.text.save.kept.byte", QStringLiteral("%1").arg(w.badByte, 2, 16, QLatin1Char('0')).toUpper());
        } else if (w.badCharacter != 0) {
            const char32_t c = w.badCharacter;
            what = message("orvex.text.save.character", QString::fromUcs4(&c, 1),
                           QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
        } else {
            what = message("orvex.text.save.some.character");
        }
        QString why = OrvexResource::getMessage(OrvexResource::ORVEX,
                                                QLatin1String(w.readsBackOther ? "orvex.msg.save.reads.back"
                                                                               : "orvex.msg.save.unrepresentable"),
                                                w.badLine, w.badColumn, what, encoding);
        // EUC-KR is read as CP949, UCS-2 as UTF-16: a character only the
        // superset has may stay under that name
        if (!w.superset.isEmpty())
            why += u'\n' + message("orvex.msg.save.superset", QString::fromLatin1(w.superset));
        return why;
    }
    if (w.unknownEncoding)
        return message("orvex.msg.save.unknown.encoding", encoding);
    if (w.outOfMemory)
        return message("orvex.msg.save.outofmemory");
    return w.error;
}

FileIOThread::TreeWrite FileIOThread::writeTree(const QString &path, const LineSnapshot &lines, const TextFormat &format,
                                                bool ignoreCase, const std::atomic<bool> *stop)
{
    // The text is written as TextFile::write writes it, but the file is
    // replaced only once the text has been parsed.
    TreeWrite out;
    QSaveFile file(path);
    try {
        // Unbuffered: every write reaches the file at once, so that a
        // failure comes back from the write that met it, with its reason.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            out.write.error = file.errorString();
        } else {
            out.write = TextFile::encode(lines, format, file);
            // commit() would replace the old file even when writing out the
            // last bytes fails.
            if (out.write.ok && (!file.flush() || file.error() != QFileDevice::NoError)) {
                out.write.ok = false;
                out.write.error = file.errorString();
            }
        }
    } catch (const std::bad_alloc &) {
        out.write = TextFile::WriteResult();
        out.write.error = QStringLiteral("Not enough memory to write the file");
        out.write.outOfMemory = true;
    }
    // A write that failed says why; what the check would say no longer matters.
    if (!out.write.ok)
        return out;
    // The text is parsed as the file that holds it would be: from its place,
    // in the encoding written.
    XMLInputScreen in(lines, format.finalLineEnd);
    in.setEncoding(out.write.encoding);
    out.verdict = WellFormedGuard::check(in, Util::file2URL(path), ignoreCase, stop);
    if (!out.ok())
        return out;
    if (!file.commit()) {
        out.write.ok = false;
        out.write.error = file.errorString();
    }
    return out;
}

bool FileIOThread::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = notRegular(path);
        return false;
    }
    QSaveFile file(path);
    // Unbuffered: each write reaches the file at once, so the write that
    // meets a full disk or a size limit is the one that fails, with the
    // system's reason (a buffered write that takes only part of its bytes
    // leaves none).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Written in pieces, so that a full disk or a size limit shows at once;
    // a write that takes only part of a piece is followed by one for the rest.
    constexpr qsizetype PIECE = 1 << 20;
    for (qsizetype at = 0; at < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + at, std::min(PIECE, bytes.size() - at));
        if (n <= 0) {
            if (error)
                *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        at += n;
    }
    // commit() would replace the old file even after a failed write.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool FileIOThread::readLocalFile(const QString &path, qint64 max, QByteArray &bytes, QString *error,
                                 const std::atomic<bool> *stop)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("No such file: %1").arg(path);
        return false;
    }
    if (!info.isFile()) {
        if (error)
            *error = notRegular(path);
        return false;
    }
    if (info.size() > max) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bytes.clear();
    constexpr qint64 PIECE = 1 << 16;
    for (;;) {
        if (stop && stop->load()) {
            if (error)
                *error = QStringLiteral("stopped");
            return false;
        }
        const QByteArray piece = file.read(PIECE);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                if (error)
                    *error = file.errorString();
                return false;
            }
            return true;
        }
        if (bytes.size() + piece.size() > max) {
            if (error)
                *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max);
            return false;
        }
        bytes.append(piece);
    }
}

QString FileIOThread::decodeText(const QByteArray &bytes, bool *decodingErrors)
{
    std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(arbolex::TextCodec::detect(bytes));
    if (!codec)
        codec = arbolex::TextCodec::create("UTF-8");
    QString text = codec->decodeAll(bytes);
    if (decodingErrors)
        *decodingErrors = codec->hasDecodingError();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
