// The File menu in the main window: the file dialog's kinds, Open, New,
// Save and Save As in both forms with byte-identical round trips and failed
// targets, the unsaved-changes question, loads and saves on one document in
// order, quitting, the DTD tab's text from files, the catalog and an http
// server on the loopback address, Reload DTD and importing tag names; a file
// that is not well-formed, opened and validated, written back from no tree.

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/StandInUser.h"
#include "app/TreeBytes.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "editor/TextCanvas.h"
#include "editor/TextModel.h"
#include "editor/TextCursor.h"
#include "gui/AttributeTable.h"
#include "gui/MessageDialog.h"
#include "gui/TOCTree.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/Screenshot.h"
#include "validate/ValMenu.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/file/") + name;
}

// A main window with the real file commands, and the user at it.
struct Window : UserWindow
{
    // The "Document Update" box: each answer is 0 (Yes: the form proposed),
    // 1 (No), 2 (Cancel), or the form chosen (TREESAVE, DOCSAVE); none left: Cancel.
    QList<int> updates;
    QList<DocUpdateDialog::Request> updateAsked;
    DocUpdateDialog::ScopedResponder updateResponder{[this](const DocUpdateDialog::Request &r) {
        updateAsked << r;
        const int a = updates.isEmpty() ? 2 : updates.takeFirst();
        return a == 0 ? r.proposed : a;
    }};
};

// Counts how often the program asked to end.
struct ExitWatch
{
    int exits = 0;
    ExitWatch()
    {
        FileMenu::setExitHandler([this](int status) { exits += status == 0 ? 1 : 100; });
    }
    ~ExitWatch() { FileMenu::setExitHandler(nullptr); }
};

// A small http server on the loopback address: "/note.dtd" answers the DTD,
// "/cut.dtd" half of what it announces, anything else 404.
class DtdServer
{
public:
    explicit DtdServer(QByteArray body) : m_body(std::move(body))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_socket, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~DtdServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)); }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(m_socket, nullptr, nullptr);
            if (c < 0)
                continue;
            QByteArray request;
            char buf[1024];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            ++m_requests;
            const bool found = request.startsWith("GET /note.dtd ");
            // "/cut.dtd" breaks off halfway.
            const bool cut = request.startsWith("GET /cut.dtd ");
            const QByteArray body = found || cut ? m_body : QByteArray("not here");
            const QByteArray head = (found || cut ? QByteArray("HTTP/1.0 200 OK\r\n")
                                                  : QByteArray("HTTP/1.0 404 Not Found\r\n"))
                                    + "Content-Type: application/xml-dtd\r\nContent-Length: "
                                    + QByteArray::number(body.size() * (cut ? 2 : 1)) + "\r\nConnection: close\r\n\r\n";
            const QByteArray answer = head + body;
            qsizetype sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = ::send(c, answer.constData() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(c);
        }
    }

    QByteArray m_body;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// A parsed document for the record, as validation leaves it.
arbolex::DocumentRef parsed(const QString &text, const QUrl &base)
{
    auto d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    arbolex::StringInputStream in(text);
    d->parse(in, base, false);
    return d;
}

// A text of many lines, to make a load or a save take a while.
QByteArray bigDocument(int lines)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    bytes.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        bytes += "  <item n=\"" + QByteArray::number(i) + "\">caf\xc3\xa9 \xe6\xbc\xa2 text</item>\n";
    bytes += "</list>\n";
    return bytes;
}

// A document whose DTD makes its content element-only, so that the tree,
// written, is laid out anew and differs from the text.
const QByteArray TWO_FORMS = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE doc [<!ELEMENT doc (p*)><!ELEMENT p (#PCDATA)>]>\n"
                             "<doc>\n"
                             "<p>one</p>\n"
                             "      <p>two</p>\n"
                             "</doc>\n";

// An edit of a node's text in the tree, as the Interaction Manager makes it.
void editTree(const Window &w, const QString &text)
{
    arbolex::Element *p = w.orvex->getDocument()->getRoot()->getChild(0);
    p->getChild(0)->setText(text);
    w.record()->setUpdated(Editor::TREE_MODE, true);
}

// The tree as Save writes it.
QByteArray treeBytes(const Window &w)
{
    return ::treeBytes(*w.orvex->getDocument());
}

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileDialogKinds_data();
    void fileDialogKinds();
    void dialogStartsWithoutAName_data();
    void dialogStartsWithoutAName();
    void completionListClosesWithTheDialog();
    void open_data();
    void open();
    void failedReadLeavesTheDocumentUntitled();
    void undecodableBytesAreReported();
    void bytesThatMakeNoCharacter_data();
    void bytesThatMakeNoCharacter();
    void unknownEncodingIsNotSaved();
    void roundTrips_data();
    void roundTrips();
    void failedSaves_data();
    void failedSaves();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void treeSave();
    void synchronousAndAsynchronousSaves();
    void updateBoxAnswers_data();
    void updateBoxAnswers();
    void documentUpdateBox_data();
    void documentUpdateBox();
    void textThenTreeThenText_data();
    void textThenTreeThenText();
    void treeSavedThenStaleText_data();
    void treeSavedThenStaleText();
    void validatedTextIsSavedAsText();
    void treeToTextKeepsTheFileFormat_data();
    void treeToTextKeepsTheFileFormat();
    void unchangedSaveWritesWhatTheFileLastGot();
    void editDuringSaveStaysUnsaved();
    void saveWhileLoading();
    void quitWaitsForARunningSave();
    void freeMemory_data();
    void freeMemory();
    void dtdTab_data();
    void dtdTab();
    void httpDtd();
    void localhostDtd();
    void reloadDTD();
    void importTagNames();
    void openAndValidateGoesThroughTheFileCommands();
    void notWellFormedFileKeepsItsBytes();
    void aUserOpensADocumentAndItsDTD();

private:
    QTemporaryDir m_dir;
    QString copy(const QString &name, const QString &as = QString());
};

void TestFileCommands::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
    // Copies of the fixture documents find their DTD beside them.
    QVERIFY(!copy(QStringLiteral("dtd/note.dtd"), QStringLiteral("note.dtd")).isEmpty());
}

QString TestFileCommands::copy(const QString &name, const QString &as)
{
    const QString path = m_dir.filePath(as.isEmpty() ? QFileInfo(name).fileName() : as);
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(fixture(name), path) ? path : QString();
}

// --- The file dialog ---

void TestFileCommands::fileDialogKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QFileDialog::AcceptMode>("mode");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("new") << FileMenu::NEW << "New Document" << QFileDialog::AcceptSave << "XML documents (*.xml)"
                         << "xml";
    QTest::newRow("open") << FileMenu::LOAD << "Open" << QFileDialog::AcceptOpen << "XML documents (*.xml)" << "";
    QTest::newRow("save as") << FileMenu::SAVEAS << "Save As" << QFileDialog::AcceptSave << "XML documents (*.xml)"
                             << "xml";
    QTest::newRow("import tag names") << FileMenu::LOADALL << "Import Tag Names" << QFileDialog::AcceptOpen
                                      << "XML documents and DTDs (*.xml *.dtd)" << "";
    QTest::newRow("save a DTD") << FileMenu::SAVEDTD << "Save As" << QFileDialog::AcceptSave << "DTDs (*.dtd)"
                                << "dtd";
    // Any other kind: a save dialog that keeps the previous title and filters.
    QTest::newRow("other kind") << 9 << "Import Tag Names" << QFileDialog::AcceptSave
                                << "XML documents and DTDs (*.xml *.dtd)" << "";
}

void TestFileCommands::fileDialogKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QFileDialog::AcceptMode, mode);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    Window w;
    const QString chosen = m_dir.filePath(QStringLiteral("kinds/chosen.xml"));
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    w.files << chosen;
    w.fileMenu()->showFileDialog(FileMenu::LOADALL);
    QCOMPARE(w.directories.value(0), QDir::currentPath());
    QCOMPARE(w.fileMenu()->showFileDialog(kind), QString());
    QCOMPARE(w.titles.value(1), title);
    QCOMPARE(w.modes.value(1), mode);
    QCOMPARE(w.filters.value(1).value(0), filter);
    QCOMPARE(w.suffixes.value(1), suffix);
    // The same dialog, in the folder of the last choice.
    QCOMPARE(w.directories.value(1), QFileInfo(chosen).absolutePath());
    QCOMPARE(w.fileMenu()->getFileDialog(), w.fileMenu()->fileDialog.data());
}

void TestFileCommands::dialogStartsWithoutAName_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("name"); // what the user chose in the first dialog
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("second");
    QTest::newRow("unreadable file opened, then saved as") << FileMenu::LOAD << "gone.xml" << true
                                                           << FileMenu::SAVEAS;
    QTest::newRow("tag names imported from a DTD, then open") << FileMenu::LOADALL << "note.dtd" << true
                                                              << FileMenu::LOAD;
    QTest::newRow("name typed and cancelled, then new") << FileMenu::SAVEAS << "typed.xml" << false << FileMenu::NEW;
}

void TestFileCommands::dialogStartsWithoutAName()
{
    QFETCH(int, first);
    QFETCH(QString, name);
    QFETCH(bool, confirmed);
    QFETCH(int, second);
    Window w;
    QStringList proposed;
    FileMenu::ScopedChooser chooser{[&](QFileDialog &d) {
        auto *field = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        proposed << (field ? field->text() : QStringLiteral("<no name field>"));
        if (proposed.size() > 1)
            return QString();
        const QString path = m_dir.filePath(name);
        d.selectFile(path); // what the user typed or picked
        return confirmed ? path : QString();
    }};
    w.fileMenu()->showFileDialog(first);
    QCOMPARE(w.fileMenu()->showFileDialog(second), QString());
    // A confirmed overwrite never lands on a name the user did not give here.
    QCOMPARE(proposed, (QStringList{QString(), QString()}));
}

void TestFileCommands::completionListClosesWithTheDialog()
{
    const QString folder = m_dir.filePath(QStringLiteral("pick"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *n : {"testone.xml", "testtwo.xml"})
        QVERIFY(writeAll(QDir(folder).filePath(QString::fromLatin1(n)), "<a/>\n"));
    Window w;
    QList<QPointer<QWidget>> lists;
    // The user types the start of a name, picks from the completion list
    // and confirms with Enter while the list is open.
    FileMenu::ScopedChooser chooser{[&](QFileDialog &d) {
        d.setDirectory(folder);
        QTimer::singleShot(20000, &d, &QDialog::reject); // never waits for anyone
        QTimer::singleShot(0, &d, [&] {
            auto *field = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!field)
                return;
            // Once the dialog has read the folder, names complete.
            auto *files = d.findChild<QFileSystemModel *>();
            if (!files || !QTest::qWaitFor([&] { return files->rowCount(files->index(folder)) == 2; }, 10000))
                return;
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("test"));
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000))
                return;
            lists << QApplication::activePopupWidget();
            QTest::keyClicks(QApplication::activePopupWidget(), QStringLiteral("one.xml"));
            QWidget *list = QApplication::activePopupWidget();
            QTest::keyClick(list ? list : field, Qt::Key_Return);
        });
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    }};
    QCOMPARE(w.fileMenu()->showFileDialog(FileMenu::LOAD), QDir(folder).filePath(QStringLiteral("testone.xml")));
    QVERIFY(!lists.isEmpty());
    QTest::qWait(200);
    QVERIFY(!QApplication::activePopupWidget());
    for (const QPointer<QWidget> &list : std::as_const(lists))
        QVERIFY(!list || !list->isVisible());
}

// --- Open ---

void TestFileCommands::open_data()
{
    QTest::addColumn<QString>("choice"); // "": cancelled
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("opened");
    QTest::newRow("cancelled") << "" << "No file was chosen." << false;
    QTest::newRow("no such file") << "gone.xml" << "File not found: %1" << false;
    QTest::newRow("a folder") << "folder" << "Not a regular file: %1" << false;
    QTest::newRow("a document") << "note.xml" << "File is successfully loaded" << true;
}

void TestFileCommands::open()
{
    QFETCH(QString, choice);
    QFETCH(QString, status);
    QFETCH(bool, opened);
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    const QString note = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("note.xml"));
    const QString earlier = copy(QStringLiteral("enc/utf8.xml"), QStringLiteral("earlier.xml"));
    Window w;
    QVERIFY(w.openFile(earlier));
    const QString before = w.text();

    const QString path = choice.isEmpty() ? QString() : m_dir.filePath(choice);
    QVERIFY(w.openFile(path));
    QCOMPARE(w.titles.value(1), QStringLiteral("Open"));
    QTRY_COMPARE(w.status(), status.contains(QLatin1String("%1")) ? status.arg(path) : status);
    if (!opened) {
        QCOMPARE(w.text(), before);
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(earlier));
        return;
    }
    QCOMPARE(w.text(), QString::fromUtf8(readAll(note)).trimmed());
    QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(note));
    QCOMPARE(w.frame->windowTitle(), note);
    QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
    QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE));
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QVERIFY(w.orvex->isListenerAttached());
    QVERIFY(w.asked.isEmpty());
}

void TestFileCommands::failedReadLeavesTheDocumentUntitled()
{
    // The file goes away between the choice and the read.
    Window w;
    const QString path = m_dir.filePath(QStringLiteral("vanished.xml"));
    w.fileMenu()->openFile(path);
    QVERIFY(w.settle());
    QTRY_COMPARE(w.status(), FileIOThread::CANNOT_READ);
    QVERIFY(w.record()->getURLXML().isEmpty());
    QTRY_COMPARE(w.frame->windowTitle(), XMLDocument::DEFAULT_TITLE);
    // Save asks for a name instead of writing to that file.
    w.run("save");
    QCOMPARE(w.titles, QStringList{QStringLiteral("Save As")});
    QVERIFY(!QFile::exists(path));
}

void TestFileCommands::undecodableBytesAreReported()
{
    // Bytes not valid in the file's encoding are said and kept: the file saves
    // as it was, also after an edit on another line.
    const QString path = m_dir.filePath(QStringLiteral("bad-bytes.xml"));
    const QByteArray bytes = "<a>\n<b>caf\xe9</b>\n</a>\n";
    Window w;
    QVERIFY(w.openBytes(path, bytes));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
    QCOMPARE(w.asked.size(), 1);
    QVERIFY(w.asked.at(0).message.contains(
        QStringLiteral("bad-bytes.xml holds bytes that are not valid in UTF-8. They are kept as they are")));
    QCOMPARE(w.text(), QStringLiteral("<a>\n<b>caf") + QChar(0xDCE9) + QStringLiteral("</b>\n</a>"));

    w.view()->insertString(0, 0, QStringLiteral(" "));
    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    w.view()->model().delete_char(0, 0);
    QVERIFY(w.save());
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(w.asked.size(), 1);
}

void TestFileCommands::bytesThatMakeNoCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept"); // Open says that bytes are kept
    // A lead byte whose character the next lead byte cuts off, at the end
    // of the first 8192-byte piece the file is read in.
    QByteArray edge = "<a>";
    edge += QByteArray(8190 - edge.size(), 'x') + "\xf3\xca\x80</a>\n";
    QTest::newRow("utf-8, cut-off lead byte at the edge of a read piece") << edge << true;
    QTest::newRow("utf-8, two cut-off lead bytes at the end") << QByteArray("<a>x</a>\n\xf3\xca") << true;
    QTest::newRow("utf-16, a high surrogate and an odd byte at the end")
        << QByteArray::fromHex("fffe" "3c0061002f003e000a00" "3dd8" "41") << true;
    QTest::newRow("utf-32, a unit above U+10FFFF")
        << QByteArray::fromHex("fffe0000" "3c000000" "61000000" "3e000000" "00001100" "3c000000" "2f000000"
                               "61000000" "3e000000")
        << true;
    QTest::newRow("utf-32, a surrogate")
        << QByteArray::fromHex("fffe0000" "3c000000" "61000000" "3e000000" "3dd80000" "3c000000" "2f000000"
                               "61000000" "3e000000")
        << true;
    // After the byte-order mark, U+FEFF is a character before the root.
    QTest::newRow("utf-16, U+FEFF after the byte-order mark") << QByteArray::fromHex("fffe" "fffe" "3c0061002f003e000a00")
                                                              << false;
}

// Bytes that make no character in the file's encoding: Open says so when
// they are kept, Save of the unchanged text writes the file as it was, and
// neither validation of the text nor of the file calls it well-formed.
void TestFileCommands::bytesThatMakeNoCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    const QString path = m_dir.filePath(QStringLiteral("no-character.xml"));
    Window w;
    QVERIFY(w.openBytes(path, bytes));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
    QCOMPARE(w.boxesWith(QStringLiteral("They are kept as they are and saved unchanged")), kept ? 1 : 0);
    QCOMPARE(w.asked.size(), kept ? 1 : 0);

    QVERIFY(!w.validateShown());
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.orvex->valMenu->startValidation(ValMenu::VALINFILE, QUrl::fromLocalFile(path), false);
    QVERIFY(done.wait(60000));
    QVERIFY(!done.first().first().toBool());

    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path), bytes);
}

void TestFileCommands::unknownEncodingIsNotSaved()
{
    const QString path = m_dir.filePath(QStringLiteral("unknown-encoding.xml"));
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"x-nowhere\"?>\n<a>caf\xc3\xa9</a>\n";
    Window w;
    QVERIFY(w.openBytes(path, bytes));
    QCOMPARE(w.asked.size(), 1);
    QVERIFY(w.asked.at(0).message.contains(QLatin1String("x-nowhere")));
    w.view()->insertString(1, 0, QStringLiteral(" "));
    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), FileIOThread::SAVE_FAILED);
    QCOMPARE(w.asked.size(), 2);
    QVERIFY2(w.asked.at(1).message.contains(QLatin1String("\"x-nowhere\"")), qPrintable(w.asked.at(1).message));
    QCOMPARE(readAll(path), bytes);
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));

    // Corrected, the declaration is written as it now reads.
    w.view()->model().delete_section(0, 30, 0, 39, true);
    w.view()->insertString(0, 30, QStringLiteral("UTF-8"));
    QVERIFY(w.save());
    QCOMPARE(readAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n <a>caf\xc3\xa9</a>\n"));
}

// --- Saving ---

void TestFileCommands::roundTrips_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("utf-8") << "enc/utf8.xml";
    QTest::newRow("latin-1, crlf, no final line end") << "enc/latin1-crlf-nofinal.xml";
    QTest::newRow("euc-kr") << "enc/euckr.xml";
    QTest::newRow("utf-16 with mark") << "enc/utf16le-bom.xml";
    QTest::newRow("cr line ends") << "enc/cr.xml";
    QTest::newRow("across read pieces") << "across";
    QTest::newRow("empty file") << "empty";
}

void TestFileCommands::roundTrips()
{
    QFETCH(QString, file);
    QString path;
    if (file == QLatin1String("across")) {
        // A three-byte character and a CRLF each cut by the 8192-byte pieces
        // in which files are read.
        QByteArray bytes = "<?xml version=\"1.0\"?>\r\n<a>";
        bytes += QByteArray(8192 - bytes.size() - 1, 'x') + "\xe6\xbc\xa2";
        bytes += QByteArray(2 * 8192 - bytes.size() - 1, 'y') + "\r\n</a>";
        path = m_dir.filePath(QStringLiteral("across.xml"));
        QVERIFY(writeAll(path, bytes));
    } else if (file == QLatin1String("empty")) {
        path = m_dir.filePath(QStringLiteral("empty.xml"));
        QVERIFY(writeAll(path, QByteArray()));
    } else {
        path = copy(file, QStringLiteral("rt-") + QFileInfo(file).fileName());
    }
    const QByteArray original = readAll(path);
    Window w;
    QVERIFY(w.openFile(path));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);

    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path), original);

    const QString other = m_dir.filePath(QStringLiteral("saved as/") + QFileInfo(path).fileName());
    QDir().mkpath(QFileInfo(other).absolutePath());
    w.files << other;
    w.run("saveas");
    QVERIFY(w.settle());
    QCOMPARE(w.titles.last(), QStringLiteral("Save As"));
    QCOMPARE(readAll(other), original);
    QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(other));
    QTRY_COMPARE(w.frame->windowTitle(), other);
    QVERIFY(w.asked.isEmpty());
}

void TestFileCommands::failedSaves_data()
{
    QTest::addColumn<QString>("target"); // "": the document's own file, under a size limit
    QTest::addColumn<bool>("tree");      // the structure tree is saved, not the text
    for (const bool tree : {false, true}) {
        const QByteArray form = tree ? "tree: " : "text: ";
        QTest::newRow(form + "a folder") << "folder" << tree;
        QTest::newRow(form + "a full device") << "/dev/full" << tree;
        QTest::newRow(form + "a folder that does not exist") << "gone/x.xml" << tree;
        QTest::newRow(form + "file size limit") << "" << tree;
    }
}

void TestFileCommands::failedSaves()
{
    QFETCH(QString, target);
    QFETCH(bool, tree);
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    const QByteArray old = bigDocument(4000);
    const QString path = m_dir.filePath(QStringLiteral("kept.xml"));
    Window w;
    QVERIFY(w.openBytes(path, old));
    const int form = tree ? Editor::TREE_MODE : Editor::DOC_MODE;
    if (tree) {
        QVERIFY(w.validateShown());
        w.orvex->changeEditingMode(Editor::TREE_MODE);
        w.doc()->getRoot()->setAttribute(QStringLiteral("edited"), QStringLiteral("yes"));
        w.record()->setUpdated(Editor::TREE_MODE, true);
        QCOMPARE(w.fileMenu()->getSaveMode(), FileMenu::TREESAVE);
    } else {
        w.view()->insertString(1, 0, QStringLiteral("<!-- an edit -->"));
    }
    QVERIFY(w.record()->isUpdated(form));

    if (target.isEmpty()) {
        FileSizeLimit limit(16 * 1024);
        QVERIFY(w.save());
    } else {
        const QString to = target.startsWith(u'/') ? target : m_dir.filePath(target);
        w.files << to;
        w.run("saveas");
        QVERIFY(w.settle());
        QCOMPARE(w.titles.value(1), QStringLiteral("Save As"));
    }
    QTRY_COMPARE(w.status(), FileIOThread::SAVE_FAILED);
    QCOMPARE(w.asked.size(), 1);
    QVERIFY(w.asked.at(0).message.startsWith(QStringLiteral("The document could not be saved to ")));
    QCOMPARE(readAll(path), old);
    QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(path));
    QCOMPARE(w.frame->windowTitle(), path);
    QVERIFY(w.record()->isUpdated(form));
    QCOMPARE(w.view()->isDirty(), !tree);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder"))).isDir());
    QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// --- The unsaved-changes question ---

void TestFileCommands::unsavedChangesQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");     // 0 Yes, 1 No, 2 Cancel
    QTest::addColumn<bool>("saveFails"); // the document's folder is gone
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    // The file holds a byte kept from it and the edit makes the declaration
    // name an encoding that cannot hold it: the save is refused.
    QTest::addColumn<bool>("refused");
    for (const char *command : {"open", "new", "quit"}) {
        const QString c = QString::fromLatin1(command);
        QTest::addRow("%s, cancel", command) << c << 2 << false << false << false << false;
        QTest::addRow("%s, discard", command) << c << 1 << false << true << false << false;
        QTest::addRow("%s, save", command) << c << 0 << false << true << true << false;
        QTest::addRow("%s, save fails", command) << c << 0 << true << false << false << false;
        QTest::addRow("%s, save refused for a kept byte", command) << c << 0 << false << false << false << true;
    }
}

void TestFileCommands::unsavedChangesQuestion()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    QFETCH(bool, refused);
    const QString folder = m_dir.filePath(QStringLiteral("question-") + QString::number(qHash(QTest::currentDataTag())));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/doc.xml");
    const QByteArray original = refused ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n  <p>M\xc4rz</p>\n</doc>\n")
                                        : QByteArray("<doc>\n  <p>one</p>\n</doc>\n");
    QVERIFY(writeAll(path, original));
    const QString next = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("next.xml"));

    Window w;
    ExitWatch exit;
    QVERIFY(w.openFile(path));
    if (refused) {
        // "UTF-8" becomes "Shift_JIS" in the declaration
        const int at = int(w.view()->model().getLine(0).indexOf(QLatin1String("UTF-8")));
        w.view()->model().delete_section(0, at, 0, at + 5, true);
        w.view()->insertString(0, at, QStringLiteral("Shift_JIS"));
        w.view()->insertString(2, 2, QStringLiteral("<p>zero</p>"));
    } else {
        w.view()->insertString(1, 2, QStringLiteral("<p>zero</p>"));
    }
    const QString edited = w.text();
    if (saveFails)
        QVERIFY(QDir(folder).removeRecursively());

    w.updates << answer;
    w.files << next;
    if (command == QLatin1String("quit"))
        w.frame->close();
    else
        w.run(qPrintable(command));
    QVERIFY(w.settle());

    QCOMPARE(w.updateAsked.size(), 1);
    const DocUpdateDialog::Request &question = w.updateAsked.first();
    QCOMPARE(question.proposed, FileMenu::DOCSAVE);
    QVERIFY(!question.choice);
    QVERIFY(question.message.startsWith(QStringLiteral("doc.xml has unsaved changes.\nSave the XML text before ")));
    if (saveFails || refused) {
        QTRY_COMPARE(w.status(), FileIOThread::SAVE_FAILED);
        QCOMPARE(w.boxesWith(QStringLiteral("could not be saved")), 1);
    }
    if (refused)
        QCOMPARE(w.boxesWith(QStringLiteral("kept from the file, which would read back from Shift_JIS as something else")), 1);
    if (saved) {
        QCOMPARE(QString::fromUtf8(readAll(path)), edited + u'\n');
    } else if (!saveFails) {
        QCOMPARE(readAll(path), original);
    }

    const bool opened = command == QLatin1String("open") && goesOn;
    QCOMPARE(w.titles.size(), opened ? 2 : 1); // the second dialog is Open's
    if (command == QLatin1String("quit")) {
        QCOMPARE(exit.exits, goesOn ? 1 : 0);
        QCOMPARE(w.text(), edited);
    } else if (!goesOn) {
        QCOMPARE(w.text(), edited);
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(path));
        QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
    } else if (opened) {
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(next));
        QCOMPARE(w.text(), QString::fromUtf8(readAll(next)).trimmed());
    } else {
        QCOMPARE(w.text(), QString());
        QVERIFY(w.record()->isNoname());
        QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
        QCOMPARE(w.orvex->getEditingMode(), int(Editor::DOC_MODE));
        QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    }
    QCOMPARE(exit.exits, command == QLatin1String("quit") && goesOn ? 1 : 0);
}

// --- The tree ---

void TestFileCommands::treeSave()
{
    const QString path = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("tree.xml"));
    Window w;
    QVERIFY(w.openFile(path));

    // Without a parsed document there is no tree to save.
    QVERIFY(!w.fileMenu()->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(path), false));
    QCOMPARE(w.boxesWith(QStringLiteral("no parsed document")), 1);

    const arbolex::DocumentRef d = parsed(w.text(), QUrl::fromLocalFile(path));
    w.orvex->setDocument(d);
    arbolex::Element *body = d->getRoot()->getChild(0);
    QVERIFY(body);
    body->setAttribute(QStringLiteral("lang"), QStringLiteral("en & fr"));
    w.record()->setUpdated(Editor::TREE_MODE, true);
    w.view()->insertString(0, 0, QStringLiteral(" "));
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QCOMPARE(w.fileMenu()->getSaveMode(), FileMenu::TREESAVE);

    const QString to = m_dir.filePath(QStringLiteral("tree-out.xml"));
    w.files << to;
    // Tree and text hold different changes: Save As asks which to write.
    w.updates << FileMenu::TREESAVE;
    w.run("saveas");
    QVERIFY(w.settle());
    QCOMPARE(w.updateAsked.size(), 1);
    QCOMPARE(w.updateAsked.at(0).proposed, FileMenu::TREESAVE);
    QTRY_COMPARE(w.status(), FileIOThread::TREE_SAVED);
    QString error;
    const QByteArray expected = ::treeBytes(*d, &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    QCOMPARE(readAll(to), expected);
    QVERIFY(expected.contains("lang=\"en &amp; fr\""));
    QVERIFY(expected.contains("\n  <"));
    QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE));
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
    // A tree saved under a new name takes it once it is written.
    QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(to));
}

void TestFileCommands::synchronousAndAsynchronousSaves()
{
    const QString path = copy(QStringLiteral("enc/utf8.xml"), QStringLiteral("sync.xml"));
    Window w;
    QVERIFY(w.openFile(path));
    const QUrl url = QUrl::fromLocalFile(path);

    w.view()->insertString(0, 0, QStringLiteral(" "));
    // A synchronous save returns with the file written and the status shown.
    QVERIFY(w.fileMenu()->saveXMLDocument(FileMenu::DOCSAVE, url, false));
    QCOMPARE(w.status(), QStringLiteral("Saved ") + path);
    QVERIFY(readAll(path).startsWith(" <?xml"));
    QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
    QVERIFY(!w.orvex->ioMan->isBusy());

    // An asynchronous one returns at once.
    w.view()->insertString(0, 0, QStringLiteral(" "));
    QVERIFY(w.fileMenu()->saveXMLDocument(FileMenu::DOCSAVE, url, true));
    QVERIFY(w.orvex->ioMan->isBusy());
    QVERIFY(w.settle());
    QVERIFY(readAll(path).startsWith("  <?xml"));
    // Other modes save nothing.
    QVERIFY(!w.fileMenu()->saveXMLDocument(12, url, false));
    QVERIFY(w.asked.isEmpty());
    // Only a file of this computer is saved to: not one on another, nor a
    // relative path, which would be taken from the working folder.
    const QByteArray before = readAll(path);
    for (const QString &elsewhere : {QStringLiteral("file://elsewhere.test") + path, QStringLiteral("file:sync.xml")})
        QVERIFY(!w.fileMenu()->saveXMLDocument(FileMenu::DOCSAVE, QUrl(elsewhere), false));
    QCOMPARE(w.boxesWith(QStringLiteral("Only local files can be saved")), 2);
    QCOMPARE(readAll(path), before);
}

void TestFileCommands::updateBoxAnswers_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << "yes" << 0;
    QTest::newRow("no") << "no" << 1;
    QTest::newRow("cancel") << "cancel" << 2;
    QTest::newRow("escape") << "escape" << 2;
}

void TestFileCommands::updateBoxAnswers()
{
    QFETCH(QString, control);
    QFETCH(int, answer);
    MessageDialog box(nullptr, QStringLiteral("note.xml has unsaved changes."), FileMenu::UPDATE_TITLE,
                      MessageDialog::YES_NO_CANCEL_OPTION);
    QVERIFY(box.yesButton() && box.noButton() && box.cancelButton());
    box.selectInitialValue();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(QApplication::focusWidget(), box.yesButton());
    if (control == QLatin1String("escape"))
        QTest::keyClick(&box, Qt::Key_Escape);
    else if (control == QLatin1String("yes"))
        box.yesButton()->click();
    else if (control == QLatin1String("no"))
        box.noButton()->click();
    else
        box.cancelButton()->click();
    QVERIFY(!box.isVisible());
    QCOMPARE(box.yes_no(), answer);
}

void TestFileCommands::documentUpdateBox_data()
{
    QTest::addColumn<bool>("chooseAtOnce");
    QTest::addColumn<bool>("choice");   // after Yes
    QTest::addColumn<QString>("clicks"); // buttons in turn; "tree"/"text" pick a form
    QTest::addColumn<int>("answer");
    const int tree = FileMenu::TREESAVE;
    const int text = FileMenu::DOCSAVE;
    QTest::newRow("yes saves the form proposed") << false << false << "yes" << tree;
    QTest::newRow("no") << false << false << "no" << 1;
    QTest::newRow("cancel") << false << false << "cancel" << 2;
    QTest::newRow("escape") << false << false << "escape" << 2;
    QTest::newRow("yes, then the other form") << false << true << "yes text save" << text;
    QTest::newRow("yes, then cancel") << false << true << "yes cancel" << 2;
    QTest::newRow("yes, then escape") << false << true << "yes escape" << 2;
    QTest::newRow("choice at once, proposed") << true << false << "save" << tree;
    QTest::newRow("choice at once, the other") << true << false << "text tree text save" << text;
}

void TestFileCommands::documentUpdateBox()
{
    QFETCH(bool, chooseAtOnce);
    QFETCH(bool, choice);
    QFETCH(QString, clicks);
    QFETCH(int, answer);
    DocUpdateDialog::Request r;
    r.message = QStringLiteral("note.xml has unsaved changes.");
    r.chooseAtOnce = chooseAtOnce;
    r.choice = choice;
    r.proposed = FileMenu::TREESAVE;
    DocUpdateDialog box(nullptr, r);
    QCOMPARE(box.windowTitle(), QStringLiteral("Document Update"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.isChoosing(), chooseAtOnce);
    QCOMPARE(box.yesButton()->isVisible(), !chooseAtOnce);
    QCOMPARE(box.saveButton()->isVisible(), chooseAtOnce);
    if (!chooseAtOnce)
        QCOMPARE(QApplication::focusWidget(), box.yesButton());
    else
        QVERIFY(saveScreenshot(box.grab(), QStringLiteral(ORVEX_BIN_DIR "/document-update-choice.png")));
    for (const QString &click : clicks.split(u' ')) {
        QVERIFY2(box.isVisible(), qPrintable(click));
        if (click == QLatin1String("yes"))
            box.yesButton()->click();
        else if (click == QLatin1String("no"))
            box.noButton()->click();
        else if (click == QLatin1String("cancel"))
            box.cancelButton()->click();
        else if (click == QLatin1String("save"))
            box.saveButton()->click();
        else if (click == QLatin1String("tree"))
            box.treeChoice()->click();
        else if (click == QLatin1String("text"))
            box.textChoice()->click();
        else
            QTest::keyClick(&box, Qt::Key_Escape);
        if (click == QLatin1String("yes") && choice) {
            // Yes leads to the choice, the proposed form picked first.
            QVERIFY(box.isChoosing());
            QVERIFY(box.treeChoice()->isChecked());
            QVERIFY(box.saveButton()->isVisible() && !box.yesButton()->isVisible());
        }
    }
    QVERIFY(!box.isVisible());
    QCOMPARE(box.answer(), answer);
}

// Sequence (a): the text edited and validated, a node edited in the tree,
// more typed in the text, then Save from the XML tab and Quit.
void TestFileCommands::textThenTreeThenText_data()
{
    QTest::addColumn<int>("keep");     // the answer to Save's choice
    QTest::addColumn<int>("quit");     // the answer to Quit's question (-1: none asked)
    QTest::addColumn<QString>("file"); // what the file holds at the end: original, text, tree
    QTest::addColumn<bool>("exits");
    const int tree = FileMenu::TREESAVE;
    const int text = FileMenu::DOCSAVE;
    QTest::newRow("keep the text, quit without the tree") << text << 1 << "text" << true;
    QTest::newRow("keep the text, quit cancelled") << text << 2 << "text" << false;
    QTest::newRow("keep the tree, quit without the text") << tree << 1 << "tree" << true;
    QTest::newRow("cancel the save, quit cancelled") << 2 << 2 << "original" << false;
}

void TestFileCommands::textThenTreeThenText()
{
    QFETCH(int, keep);
    QFETCH(int, quit);
    QFETCH(QString, file);
    QFETCH(bool, exits);
    const QString path = m_dir.filePath(QStringLiteral("a-") + QString::number(qHash(QTest::currentDataTag())) + ".xml");
    Window w;
    ExitWatch exit;
    QVERIFY(w.openBytes(path, TWO_FORMS));

    w.view()->insertString(3, 0, QStringLiteral("<p>zero</p>"));
    QVERIFY(w.validateShown());
    editTree(w, QStringLiteral("ONE"));
    w.view()->insertString(4, 0, QStringLiteral("<!--typed-->"));
    QVERIFY(w.record()->isUpdated(Editor::TREE_MODE) && w.record()->isUpdated(Editor::DOC_MODE));
    const QString text = w.text() + u'\n';
    const QByteArray tree = treeBytes(w);

    w.updates << keep;
    QVERIFY(w.save());
    // Both forms hold changes the file lacks: Save asked which to keep.
    QCOMPARE(w.updateAsked.size(), 1);
    QVERIFY(w.updateAsked.at(0).chooseAtOnce);
    QCOMPARE(w.updateAsked.at(0).proposed, FileMenu::DOCSAVE);
    if (keep != 2) {
        // The form not saved still holds changes the file lacks and is out of step.
        const int other = keep == FileMenu::TREESAVE ? Editor::DOC_MODE : Editor::TREE_MODE;
        QVERIFY(w.record()->isUpdated(other));
        QVERIFY(!w.record()->isUpdated(keep == FileMenu::TREESAVE ? Editor::TREE_MODE : Editor::DOC_MODE));
        QTRY_VERIFY(w.orvex->tpane->tabText(other).contains(QLatin1String("(out of step)")));
    }

    w.updates << quit;
    w.run("exit");
    QCOMPARE(w.updateAsked.size(), 2);
    const DocUpdateDialog::Request &q = w.updateAsked.at(1);
    // The question names the form it would save; saving it would write over
    // the other form's saved changes, so Yes leads to the choice.
    const bool treeLeft = keep == FileMenu::DOCSAVE;
    QVERIFY2(q.message.contains(treeLeft ? QLatin1String("Save the structure tree") : QLatin1String("Save the XML text")),
             qPrintable(q.message));
    QCOMPARE(q.proposed, treeLeft ? FileMenu::TREESAVE : FileMenu::DOCSAVE);
    QVERIFY(q.choice);
    QCOMPARE(exit.exits, exits ? 1 : 0);

    const QByteArray expected = file == QLatin1String("text") ? text.toUtf8()
                                : file == QLatin1String("tree") ? tree
                                                                : TWO_FORMS;
    QCOMPARE(readAll(path), expected);
}

// Sequence (b): the tree edited and saved, then the stale text typed in and
// saved from the XML tab.
void TestFileCommands::treeSavedThenStaleText_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("file");
    QTest::newRow("write the text over the saved tree") << int(FileMenu::DOCSAVE) << "text";
    QTest::newRow("keep the saved tree") << int(FileMenu::TREESAVE) << "tree";
    QTest::newRow("cancel") << 2 << "tree";
}

void TestFileCommands::treeSavedThenStaleText()
{
    QFETCH(int, keep);
    QFETCH(QString, file);
    const QString path = m_dir.filePath(QStringLiteral("b-") + QString::number(qHash(QTest::currentDataTag())) + ".xml");
    Window w;
    QVERIFY(w.openBytes(path, TWO_FORMS));
    QVERIFY(w.validateShown());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    editTree(w, QStringLiteral("ONE"));
    QVERIFY(w.save());
    const QByteArray tree = treeBytes(w);
    QCOMPARE(readAll(path), tree);
    QVERIFY(w.updateAsked.isEmpty());
    // The text does not hold what the file now holds.
    QVERIFY(w.record()->lacksSavedEdits(Editor::DOC_MODE));
    QTRY_COMPARE(w.orvex->tpane->tabText(Editor::DOC_MODE), QStringLiteral("XML (out of step)"));
    QTRY_COMPARE(w.orvex->tpane->tabText(Editor::TREE_MODE), QStringLiteral("Structure"));

    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.view()->insertString(3, 0, QStringLiteral("<!--typed-->"));
    const QString text = w.text() + u'\n';
    w.updates << keep;
    QVERIFY(w.save());
    QCOMPARE(w.updateAsked.size(), 1);
    QVERIFY(w.updateAsked.at(0).chooseAtOnce);
    QVERIFY(w.updateAsked.at(0).message.contains(QLatin1String("writes over them")));
    QCOMPARE(readAll(path), file == QLatin1String("text") ? text.toUtf8() : tree);
}

// Sequence (c): the text edited, validated (which gives the tree the text's
// changes), saved; a second Save, from either tab, writes the text again and
// asks nothing.
void TestFileCommands::validatedTextIsSavedAsText()
{
    const QString path = m_dir.filePath(QStringLiteral("c.xml"));
    Window w;
    QVERIFY(w.openBytes(path, TWO_FORMS));
    w.view()->insertString(3, 0, QStringLiteral("<p>zero</p>"));
    QVERIFY(w.validateShown());
    QVERIFY(w.record()->isInStep());
    const QByteArray text = (w.text() + u'\n').toUtf8();
    for (int front : {Editor::DOC_MODE, Editor::DOC_MODE, Editor::TREE_MODE}) {
        w.orvex->changeEditingMode(front);
        QVERIFY(w.save());
        QCOMPARE(readAll(path), text);
        QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE));
        QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
    }
    QVERIFY(w.updateAsked.isEmpty());
}

void TestFileCommands::treeToTextKeepsTheFileFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start"); // how the file saved from the new text starts
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("utf-16 with mark") << "enc/utf16le-bom.xml" << QByteArray("\xff\xfe<\0?\0", 6)
                                      << QByteArray("\n\0", 2);
    QTest::newRow("latin-1, crlf, no final line end") << "enc/latin1-crlf-nofinal.xml" << QByteArray("<?xml")
                                                      << QByteArray("\r\n");
}

// Tree to text keeps how the document is stored: its encoding, byte-order
// mark, line ends and last line end; a new document starts the default.
void TestFileCommands::treeToTextKeepsTheFileFormat()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, lineEnd);
    const QString path = copy(file, QStringLiteral("t2d-") + QFileInfo(file).fileName());
    Window w;
    QVERIFY(w.openFile(path));
    const TextFormat format = w.view()->model().getFormat();
    QVERIFY(w.validateShown());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    w.run("treeToDoc");
    QCOMPARE(w.view()->model().getFormat(), format);
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::DOC_MODE));

    w.view()->insertString(1, 0, QStringLiteral(" "));
    QVERIFY(w.save());
    const QByteArray saved = readAll(path);
    QVERIFY2(saved.startsWith(start), saved.left(16).toHex().constData());
    QVERIFY(saved.contains(lineEnd));
    QCOMPARE(saved.endsWith(lineEnd), format.finalLineEnd);
    // Read back, the text is what was saved.
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(back.getFormat(), format);

    w.run("new");
    QCOMPARE(w.view()->model().getFormat(), TextFormat());
}

// Sequence (d): nothing changed; Save writes the form the file last got,
// whichever tab is in front.
void TestFileCommands::unchangedSaveWritesWhatTheFileLastGot()
{
    const QString path = m_dir.filePath(QStringLiteral("d.xml"));
    Window w;
    ExitWatch exit;
    QVERIFY(w.openBytes(path, TWO_FORMS));
    QVERIFY(w.validateShown());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QVERIFY(w.save());
    QCOMPARE(readAll(path), TWO_FORMS);

    // Once the file got the tree, an unchanged Save from the XML tab writes the tree.
    editTree(w, QStringLiteral("ONE"));
    QVERIFY(w.save());
    const QByteArray tree = treeBytes(w);
    QCOMPARE(readAll(path), tree);
    QVERIFY(writeAll(path, "changed behind our back"));
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    QVERIFY(w.save());
    QCOMPARE(readAll(path), tree);
    QVERIFY(w.updateAsked.isEmpty());
    // Nothing is asked on quitting: every edit is in the file.
    w.run("exit");
    QCOMPARE(exit.exits, 1);
    QVERIFY(w.updateAsked.isEmpty());
}

// --- Order and timing ---

void TestFileCommands::editDuringSaveStaysUnsaved()
{
    const QString path = m_dir.filePath(QStringLiteral("long.xml"));
    Window w;
    QVERIFY(w.openBytes(path, bigDocument(300000)));
    w.view()->insertString(0, 0, QStringLiteral(" "));
    const QString saved = w.text();

    StatusBar *bar = w.orvex->getStatusBar();
    w.run("save");
    // The text is taken when the progress bar comes up; an edit after that
    // is not in the file.
    QElapsedTimer clock;
    clock.start();
    while (!bar->isProgressing() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QVERIFY2(bar->isProgressing(), "the save was over before it could be seen");
    w.view()->insertString(1, 0, QStringLiteral("<!-- later -->"));
    QVERIFY(w.settle());
    QCOMPARE(QString::fromUtf8(readAll(path)), saved + u'\n');
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
    QVERIFY(w.view()->isDirty());
    QTRY_VERIFY(w.orvex->tpane->tabText(Editor::DOC_MODE).endsWith(QLatin1String(" *")));
}

void TestFileCommands::saveWhileLoading()
{
    const QString path = m_dir.filePath(QStringLiteral("loading.xml"));
    const QByteArray bytes = bigDocument(200000);
    QVERIFY(writeAll(path, bytes));
    Window w;
    w.files << path;
    w.run("open");
    // The save waits for the text it is to write.
    QVERIFY(w.save());
    QCOMPARE(readAll(path).size(), bytes.size());
    QCOMPARE(readAll(path), bytes);
    QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
}

void TestFileCommands::quitWaitsForARunningSave()
{
    const QString path = m_dir.filePath(QStringLiteral("quit.xml"));
    const QByteArray bytes = bigDocument(200000);
    Window w;
    ExitWatch exit;
    QVERIFY(w.openBytes(path, bytes));
    w.view()->insertString(0, 0, QStringLiteral(" "));
    w.run("save");
    w.run("exit");
    QCOMPARE(exit.exits, 0);
    QVERIFY(w.fileMenu()->isQuitting());
    QVERIFY(w.settle());
    QTRY_COMPARE(exit.exits, 1);
    QCOMPARE(readAll(path), " " + bytes);
    // Nothing was left to ask about.
    QVERIFY(w.asked.isEmpty());
}

// --- Free Memory ---

void TestFileCommands::freeMemory_data()
{
    QTest::addColumn<int>("answer"); // 0 Yes, 1 No, 2 Cancel; -1 the tree holds no edits
    QTest::addColumn<bool>("textToo"); // the text holds other unsaved edits
    QTest::newRow("yes") << 0 << false;
    QTest::newRow("no") << 1 << false;
    QTest::newRow("cancel") << 2 << false;
    QTest::newRow("no edits in the tree") << -1 << false;
    QTest::newRow("yes, with text edits too") << 0 << true;
    QTest::newRow("no, with text edits too") << 1 << true;
}

void TestFileCommands::freeMemory()
{
    // Free Memory drops the tree and keeps the text; the tree's unsaved
    // edits are asked about first. Afterwards Save and Quit count only the
    // edits that are still held somewhere.
    QFETCH(int, answer);
    QFETCH(bool, textToo);
    const QString path = m_dir.filePath(QStringLiteral("free.xml"));
    Window w;
    ExitWatch exit;
    QVERIFY(w.openBytes(path, TWO_FORMS));
    QVERIFY(w.validateShown());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    if (answer >= 0)
        editTree(w, QStringLiteral("edited in the tree"));
    if (textToo)
        w.view()->insertString(0, 0, QStringLiteral(" "));
    const QByteArray tree = treeBytes(w);
    const QString text = w.text();
    // The Interaction Manager shows an element of the tree.
    arbolex::Element *p = w.orvex->getDocument()->getRoot()->getChild(0);
    w.orvex->tocTree->getJTree()->setCurrentIndex(w.orvex->tocTree->parseTreePathToJTreePath(p));
    QCOMPARE(w.orvex->attrTable->getElement(), p);
    if (answer >= 0)
        w.updates << answer;
    w.run("garbage collection");
    QVERIFY(w.settle());

    QCOMPARE(w.updateAsked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const DocUpdateDialog::Request &question = w.updateAsked.first();
        QCOMPARE(question.proposed, FileMenu::TREESAVE);
        // Yes writes the tree: the text is not offered in its place.
        QVERIFY(!question.choice);
        QVERIFY2(question.message.startsWith(QStringLiteral("free.xml has unsaved changes in its structure tree.\n")),
                 qPrintable(question.message));
        QVERIFY2(!question.message.contains(QStringLiteral("choose")), qPrintable(question.message));
    }
    const bool kept = answer == 2;
    QCOMPARE(w.orvex->getDocument() != nullptr, kept);
    QCOMPARE(w.record()->isUpdated(Editor::TREE_MODE), kept);
    QCOMPARE(w.orvex->tpane->tabText(Editor::TREE_MODE).endsWith(QLatin1String(" *")), kept);
    QCOMPARE(readAll(path), answer == 0 ? tree : TWO_FORMS);
    QCOMPARE(w.text(), text);
    // No node of a dropped tree stays in the Interaction Manager to be edited.
    QCOMPARE(w.orvex->attrTable->getElement() != nullptr, kept);

    if ((answer == 1 || answer < 0) && !textToo) {
        // Nothing is left unsaved: Save writes the text as the file holds it.
        QVERIFY(w.save());
        QCOMPARE(readAll(path), TWO_FORMS);
        QVERIFY(!w.orvex->tpane->tabText(Editor::TREE_MODE).endsWith(QLatin1String(" *")));
    }
    // Quit asks only while the tree or the text still holds edits (Cancel
    // here).
    const bool unsaved = kept || textToo;
    const int asked = w.updateAsked.size();
    w.run("exit");
    QCOMPARE(w.updateAsked.size(), asked + (unsaved ? 1 : 0));
    QCOMPARE(exit.exits, unsaved ? 0 : 1);
    QVERIFY(w.asked.isEmpty());
}

// --- The DTD tab ---

void TestFileCommands::dtdTab_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("dtd");    // expected text's file ("": the area stays empty)
    QTest::addColumn<QString>("status"); // {here}: the document's folder
    QTest::addColumn<QString>("dtdUrl"); // "": none stored
    QTest::newRow("bare name") << "dtd/note.xml" << "dtd/note.dtd" << "File is successfully loaded" << "note.dtd";
    QTest::newRow("subfolder") << "dtd/sub.xml" << "dtd/dtds/sub.dtd" << "File is successfully loaded"
                               << "dtds/sub.dtd";
    QTest::newRow("blank in the path") << "dtd/spaced.xml" << "dtd/my dtds/a note.dtd"
                                       << "File is successfully loaded" << "my dtds/a note.dtd";
    QTest::newRow("missing") << "dtd/missing.xml" << ""
                             << "Cannot read specified DTD. No such file: {here}/missing.dtd" << "missing.dtd";
    QTest::newRow("a folder") << "dtd/folder.xml" << ""
                              << "Cannot read specified DTD. Not a regular file: {here}/dtds/" << "dtds/";
    QTest::newRow("on another computer")
        << "dtd/elsewhere.xml" << ""
        << "Cannot read specified DTD. file://elsewhere.test/note.dtd names a file on the computer elsewhere.test: "
           "only files on this computer are read"
        << "file://elsewhere.test/note.dtd";
    // QUrl reads a host it refuses as none, the path as it stands
    QTest::newRow("a host that is no host name")
        << "dtd/badhost.xml" << ""
        << "Cannot read specified DTD. file://-x-/note.dtd is not a valid URL: a file: URL names a file on this "
           "computer only with no host or the host localhost"
        << "";
    QTest::newRow("a user but no host")
        << "dtd/userhost.xml" << ""
        << "Cannot read specified DTD. file://@/note.dtd names no file on this computer: a file: URL names a file on "
           "this computer only with no host or the host localhost"
        << "file://@/note.dtd";
    // a NUL would end the name where it stands: not the DTD beside it
    QTest::newRow("a name that holds %00")
        << "dtd/nulname.xml" << ""
        << "Cannot read specified DTD. note.dtd%00x holds %00, the character NUL, at which a read would cut it short"
        << "";
    QTest::newRow("other scheme") << "dtd/ftp.xml" << ""
                                  << "The DTD ftp://example.invalid/note.dtd is not read: only http and file "
                                     "locations are."
                                  << "ftp://example.invalid/note.dtd";
    QTest::newRow("no external DTD") << "dtd/internal.xml" << "" << "The document names no external DTD." << "";
    QTest::newRow("DocBook from the catalog")
        << "dtd/docbook.xml" << "/usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd" << "File is successfully loaded"
        << "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd";
}

void TestFileCommands::dtdTab()
{
    QFETCH(QString, document);
    QFETCH(QString, dtd);
    QFETCH(QString, status);
    QFETCH(QString, dtdUrl);
    // The fixtures' folder is used as it is: relative references resolve there.
    const QString path = fixture(document);
    status.replace(QLatin1String("{here}"), QDir::cleanPath(QFileInfo(path).absolutePath()));
    Window w;
    QVERIFY(w.openFile(path));
    XMLDocument *record = w.record();
    QVERIFY(!record->loadDTD);
    // The first tab switch after start-up blanks the status line as it
    // leaves the structure view; it is not the one under test.
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    w.orvex->changeEditingMode(Editor::DOC_MODE);

    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QTRY_COMPARE(w.status(), status);
    QCoreApplication::processEvents();
    QPlainTextEdit *area = w.orvex->getEditor();
    if (dtd.isEmpty()) {
        QCOMPARE(area->toPlainText(), QString());
    } else {
        const QString file = dtd.startsWith(u'/') ? dtd : fixture(dtd);
        QTRY_COMPARE(area->toPlainText(), FileIOThread::decodeText(readAll(file)));
        QCOMPARE(area->textCursor().position(), 0);
    }
    if (dtdUrl.isEmpty()) {
        QVERIFY(!record->loadDTD);
    } else {
        QVERIFY(record->loadDTD);
        const QUrl expected = dtdUrl.contains(QLatin1String("://"))
                                  ? QUrl(dtdUrl)
                                  : QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/' + dtdUrl);
        QCOMPARE(record->getURLDTD(), expected);
        QVERIFY(record->getDocType());
    }
    // The flags of the document are the DTD's business no more than the tab's.
    QVERIFY(!record->isUpdated(Editor::DOC_MODE));
    QVERIFY(w.asked.isEmpty());

    // A second selection loads nothing more.
    const int loaded = record->loadDTD ? 1 : 0;
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    area->setPlainText(QStringLiteral("left alone"));
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QVERIFY(w.settle());
    QCOMPARE(area->toPlainText() == QLatin1String("left alone"), loaded == 1);
}

void TestFileCommands::httpDtd()
{
    const QByteArray body = "<!-- served -->\n<!ELEMENT note (to, body)>\n<!ELEMENT to (#PCDATA)>\n"
                            "<!ELEMENT body (#PCDATA)>\n";
    DtdServer server(body);
    const QString path = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("http.xml"));
    Window w;
    QVERIFY(w.openFile(path));

    // The text on screen names the DTD, not the file on disk.
    const auto nameDtd = [&](const QString &url) {
        w.view()->setText(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"%1\">\n<note><to>a</to>"
                                         "<body>b</body></note>")
                              .arg(url));
    };
    nameDtd(server.url("/note.dtd"));
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), FileIOThread::LOADED, 20000);
    QTRY_COMPARE(w.orvex->getEditor()->toPlainText(), QString::fromLatin1(body));
    QCOMPARE(w.record()->getURLDTD(), QUrl(server.url("/note.dtd")));
    QVERIFY(w.record()->loadDTD);

    // A resource that the server does not have.
    nameDtd(server.url("/other.dtd"));
    w.run("reloadDTD");
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), FileIOThread::CANNOT_READ_DTD + u' ' + server.url("/other.dtd") +
                                              QStringLiteral(" answered 404"),
                              20000);
    QCOMPARE(w.orvex->getEditor()->toPlainText(), QString());

    // One that breaks off: nothing of it is shown.
    nameDtd(server.url("/cut.dtd"));
    w.run("reloadDTD");
    QTRY_COMPARE(w.status(), FileMenu::DTD_READ);
    QTRY_VERIFY_WITH_TIMEOUT(w.status().startsWith(FileIOThread::CANNOT_READ_DTD + u' ' + server.url("/cut.dtd") +
                                                   QStringLiteral(" broke off")),
                             20000);
    QCOMPARE(w.orvex->getEditor()->toPlainText(), QString());
    QVERIFY(server.requests() >= 3);
}

// A file: URL on "localhost" names the file on this computer.
void TestFileCommands::localhostDtd()
{
    const QString path = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("localhost.xml"));
    Window w;
    QVERIFY(w.openFile(path));
    w.view()->setText(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"file://localhost%1\">\n<note/>")
                          .arg(m_dir.filePath(QStringLiteral("note.dtd"))));
    w.run("reloadDTD");
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), FileIOThread::LOADED, 20000);
    QTRY_COMPARE(w.orvex->getEditor()->toPlainText(),
                 FileIOThread::decodeText(readAll(m_dir.filePath(QStringLiteral("note.dtd")))));
}

void TestFileCommands::reloadDTD()
{
    Window w;
    w.view()->setText(QStringLiteral("<!DOCTYPE note SYSTEM \"note.dtd\">\n<note/>"));
    w.run("reloadDTD");
    QTRY_COMPARE(w.status(), FileMenu::SAVE_BEFORE_RELOAD);
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::DOC_MODE));
    // Nor does selecting the tab load anything for a document without a name.
    w.orvex->getEditor()->setPlainText(QStringLiteral("as it was"));
    w.orvex->changeEditingMode(Editor::DTD_MODE);
    QVERIFY(w.settle());
    QCOMPARE(w.orvex->getEditor()->toPlainText(), QStringLiteral("as it was"));
    QVERIFY(!w.record()->loadDTD);
    w.orvex->changeEditingMode(Editor::DOC_MODE);

    QVERIFY(w.openFile(fixture(QStringLiteral("dtd/note.xml"))));
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    w.run("reloadDTD");
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::DTD_MODE));
    QVERIFY(w.orvex->tpane->isTabEnabled(Editor::DTD_MODE));
    QVERIFY(w.record()->loadDTD);
    QTRY_COMPARE(w.orvex->getEditor()->toPlainText(),
                 FileIOThread::decodeText(readAll(fixture(QStringLiteral("dtd/note.dtd")))));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
}

void TestFileCommands::importTagNames()
{
    Window w;
    XMLDocument *record = w.record();
    const QString dtd = fixture(QStringLiteral("dtd/note.dtd"));

    record->setConstraint(XMLDocument::VC);
    w.files << dtd;
    w.run("importTag");
    QVERIFY(w.titles.isEmpty());

    record->setConstraint(XMLDocument::WFC);
    w.run("importTag");
    w.run("importTag"); // cancelled
    QCOMPARE(w.titles, (QStringList{QStringLiteral("Import Tag Names"), QStringLiteral("Import Tag Names")}));
    QStringList names;
    for (arbolex::Name *n : record->getImportedNames())
        names << n->toString();
    QCOMPARE(names, (QStringList{"note", "to", "body"}));
    w.files << dtd;
    w.run("importTag");
    QCOMPARE(record->getImportedNames().size(), 6);
}

void TestFileCommands::openAndValidateGoesThroughTheFileCommands()
{
    const QString path = copy(QStringLiteral("dtd/note.xml"), QStringLiteral("openval.xml"));
    Window w;
    w.view()->insertString(0, 0, QStringLiteral("<changed/>"));
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));

    // Cancelled at the question: nothing else happens.
    w.updates << 2;
    w.run("openval");
    QCOMPARE(w.updateAsked.size(), 1);
    QVERIFY(w.titles.isEmpty());

    // Not saved: the file dialog, then the load on the document's worker.
    w.updates << 1;
    w.files << path;
    w.run("openval");
    QCOMPARE(w.titles, QStringList{QStringLiteral("Open")});
    QVERIFY(w.settle());
    QTRY_COMPARE(w.text(), QString::fromUtf8(readAll(path)).trimmed());
    QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(path));
    QTRY_VERIFY(!w.orvex->valMenu->hasWorkers());
}

// Open and Validate of a file with a DOCTYPE and a tag mismatch, then Write
// Tree to Text (answered Yes) and Save: the verdict is the status line's
// last word, no tree is shown or written, and the file keeps its bytes.
void TestFileCommands::notWellFormedFileKeepsItsBytes()
{
    const QByteArray bytes = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE doc [<!ELEMENT doc ANY><!ELEMENT title ANY><!ELEMENT em ANY>"
                             "<!ELEMENT body ANY>]>\n"
                             "<doc>\n<title>Title <em>x</title>\n<body>important body text</body>\n</doc>\n";
    const QString path = m_dir.filePath(QStringLiteral("mismatched.xml"));
    QVERIFY(writeAll(path, bytes));
    Window w;
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.files << path;
    w.run("openval");
    QVERIFY(done.wait(60000));
    QVERIFY(w.settle());
    QTRY_VERIFY(w.orvex->isListenerAttached());
    QCOMPARE(w.status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.val.fail")));
    QVERIFY(!w.orvex->tpane->isTabEnabled(Editor::TREE_MODE));
    QVERIFY(!w.doc());

    w.answers << 0;
    w.run("treeToDoc");
    QCOMPARE(w.text() + u'\n', QString::fromUtf8(bytes));
    QVERIFY(w.save());
    QCOMPARE(readAll(path), bytes);
}

// As a user sees it: the program as it starts, a DocBook article opened
// through the File menu, then its DTD (from the system catalog) shown with
// Reload DTD. The pictures are kept in the build's bin folder.
void TestFileCommands::aUserOpensADocumentAndItsDTD()
{
    Orvex::lang = QStringLiteral("en");
    OrvexResource::setLanguage(Orvex::lang);
    std::unique_ptr<QMainWindow> frame(Orvex::startUp());
    auto *orvex = qobject_cast<Orvex *>(frame->centralWidget());
    QVERIFY(orvex);
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    StandInUser user;
    const QString path = fixture(QStringLiteral("dtd/docbook.xml"));
    user.files << path;
    orvex->getMenuItem(QStringLiteral("open"))->trigger();
    QTRY_VERIFY(!orvex->ioMan->isBusy());
    QTRY_COMPARE(orvex->getStatusBar()->messageCell()->text(), FileIOThread::LOADED);
    QCOMPARE(frame->windowTitle(), path);
    QCOMPARE(orvex->getMyEditor()->getLine(4), QStringLiteral("  <title>A short article</title>"));
    QVERIFY(saveScreenshot(frame->grab(), QStringLiteral(ORVEX_BIN_DIR "/file-open-xml-tab.png")));

    orvex->getMenuItem(QStringLiteral("reloadDTD"))->trigger();
    QCOMPARE(orvex->getEditingMode(), int(Editor::DTD_MODE));
    QTRY_COMPARE(orvex->getStatusBar()->messageCell()->text(), FileIOThread::LOADED);
    QPlainTextEdit *area = orvex->getEditor();
    QVERIFY(area->toPlainText().contains(QLatin1String("DocBook XML DTD V4.5")));
    QVERIFY(area->isReadOnly());
    QVERIFY(saveScreenshot(frame->grab(), QStringLiteral(ORVEX_BIN_DIR "/file-open-dtd-tab.png")));
    QVERIFY(user.asked.isEmpty());
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
