// The file work of loading and saving without a window: writing through
// QSaveFile and its failures, bounded reading of DTD files, decoding, the
// pretty-printed tree in the document's own encoding, DTD references and
// the choice of what Save writes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/OrvexResource.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/StringInputStream.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <sys/stat.h>

namespace {

arbolex::DocumentRef parse(const QString &text)
{
    auto d = arbolex::makeRef<arbolex::Document>();
    arbolex::StringInputStream in(text);
    d->parse(in, QUrl(), true);
    return d;
}

} // namespace

class TestFileIO : public QObject
{
    Q_OBJECT
private slots:
    // The reasons a failed read or write gives come from the message tables.
    void initTestCase() { OrvexResource::loadOrvexResources(); }
    void failedWritesKeepTheOldFile_data();
    void failedWritesKeepTheOldFile();
    void writeReplacesWhole();
    void readingADtdFile_data();
    void readingADtdFile();
    void decoding_data();
    void decoding();
    void treeInItsOwnEncoding_data();
    void treeInItsOwnEncoding();
    void dtdReferences_data();
    void dtdReferences();
    void whatSaveWrites_data();
    void whatSaveWrites();

private:
    QTemporaryDir m_dir;
};

void TestFileIO::failedWritesKeepTheOldFile_data()
{
    QTest::addColumn<QString>("target"); // "old" is a file with old bytes in the folder
    QTest::addColumn<int>("sizeLimit"); // 0: none
    QTest::addColumn<QList<int>>("pieces");
    const QList<int> large{256 * 1024};
    QTest::newRow("target is a folder") << "folder" << 0 << large;
    QTest::newRow("device that is always full") << "/dev/full" << 0 << large;
    QTest::newRow("folder does not exist") << "no/such/folder/x.xml" << 0 << large;
    QTest::newRow("file size limit") << "old" << 64 * 1024 << large;
    // Small writes wait in the file's write buffer until the file is closed.
    QTest::newRow("file size limit, crossed by the buffered end")
        << "old" << 64 * 1024 << QList<int>{64 * 1024 - 10, 100};
    QTest::newRow("file size limit, a small file") << "old" << 1000 << QList<int>{2000};
}

void TestFileIO::failedWritesKeepTheOldFile()
{
    QFETCH(QString, target);
    QFETCH(int, sizeLimit);
    QFETCH(QList<int>, pieces);
    const QString old = m_dir.filePath(QStringLiteral("old"));
    const QByteArray oldBytes = "<old>kept</old>\n";
    QVERIFY(writeAll(old, oldBytes));
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    const QString path = target.startsWith(u'/') ? target : m_dir.filePath(target);
    QList<QByteArray> bytes;
    for (int n : pieces)
        bytes.append(QByteArray(n, 'x'));

    QString error;
    bool written;
    {
        FileSizeLimit limit(sizeLimit ? rlim_t(sizeLimit) : RLIM_INFINITY);
        QVERIFY(limit.ok());
        written = FileIOThread::writeFile(path, bytes, &error);
    }
    QVERIFY(!written);
    QVERIFY2(!error.isEmpty(), "a failed write says why");
    // The reason is the system's, never Qt's placeholder for none.
    QVERIFY2(!error.contains(QLatin1String("Unknown error")), qPrintable(error));
    if (sizeLimit)
        QVERIFY2(error.contains(QLatin1String("File too large")), qPrintable(error));
    QCOMPARE(readAll(old), oldBytes);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder"))).isDir());
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old")});
    QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
}

void TestFileIO::writeReplacesWhole()
{
    const QString path = m_dir.filePath(QStringLiteral("whole.xml"));
    QVERIFY(writeAll(path, QByteArray(5000, 'o')));
    // A link is followed: the file it points to is replaced, the link stays.
    const QString link = m_dir.filePath(QStringLiteral("link.xml"));
    QVERIFY(QFile::link(path, link));
    QString error;
    QVERIFY2(FileIOThread::writeFile(link, "<new/>\n", &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("<new/>\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(FileIOThread::writeFile(path, QByteArray(), &error));
    QCOMPARE(readAll(path), QByteArray());
}

void TestFileIO::readingADtdFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("named pipe") << "fifo" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("larger than the cap") << "large" << false;
}

void TestFileIO::readingADtdFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QString path = m_dir.filePath(kind);
    const QByteArray text = "<!ELEMENT note (#PCDATA)>\n";
    if (kind == QLatin1String("file")) {
        QVERIFY(writeAll(path, text));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkpath(kind));
    } else if (kind == QLatin1String("fifo")) {
        // Reading a pipe that nobody writes would never end.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("large")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(FileIOThread::MAX_DTD_BYTES + 1));
    }
    QByteArray bytes;
    QString error;
    QCOMPARE(FileIOThread::readLocalFile(path, FileIOThread::MAX_DTD_BYTES, bytes, &error), ok);
    if (ok)
        QCOMPARE(bytes, text);
    else
        QVERIFY(!error.isEmpty());
}

void TestFileIO::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("errors");
    QTest::newRow("utf-8 without declaration") << QByteArray("<!-- \xc3\xa9t\xc3\xa9 -->\r\n<!ELEMENT a EMPTY>")
                                               << QString::fromUtf8("<!-- été -->\n<!ELEMENT a EMPTY>") << false;
    QTest::newRow("latin-1 text declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<!-- \xe9t\xe9 -->")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- été -->") << false;
    QTest::newRow("utf-16 with mark") << QByteArray("\xff\xfe<\0!\0-\0-\0 \0\x41\x6d-\0-\0>\0", 20)
                                      << QString::fromUtf8("<!-- \u6D41-->") << false;
    QTest::newRow("invalid bytes") << QByteArray("<!-- \xff -->") << QString::fromUtf8("<!-- \uFFFD -->") << true;
    QTest::newRow("cut off in a character") << QByteArray("<!-- \xc3") << QString::fromUtf8("<!-- \uFFFD") << true;
}

void TestFileIO::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, errors);
    bool invalid = !errors;
    QCOMPARE(FileIOThread::decodeText(bytes, &invalid), text);
    QCOMPARE(invalid, errors);
}

void TestFileIO::treeInItsOwnEncoding_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("expected"); // empty: the save is refused
    QTest::newRow("utf-8 by default")
        << QString::fromUtf8("<a><b x=\"1 &amp; 2\">é &lt; ü</b><c/></a>") << QByteArray("UTF-8")
        << QByteArray("<a>\n  <b x=\"1 &amp; 2\">\xc3\xa9 &lt; \xc3\xbc</b>\n  <c/>\n</a>\n");
    QTest::newRow("latin-1: a character outside it becomes a reference")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é 漢</a>") << QByteArray("ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe9 &#x6F22;</a>\n");
    // UTF-32 without a mark is read in either byte order by one reader or another.
    QByteArray utf32("\xff\xfe\0\0", 4);
    for (const char32_t c : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\n<a>\u00e9</a>\n").toUcs4())
        utf32 += QByteArray(1, char(c & 0xFF)) + char((c >> 8) & 0xFF) + char((c >> 16) & 0xFF) + char(c >> 24);
    QTest::newRow("utf-32 with a mark")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-32\"?><a>é</a>") << QByteArray("UTF-32") << utf32;
    QTest::newRow("latin-1: a comment cannot hold it")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><!-- 漢 --></a>")
        << QByteArray("ISO-8859-1") << QByteArray();
}

void TestFileIO::treeInItsOwnEncoding()
{
    QFETCH(QString, document);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, expected);
    const arbolex::DocumentRef d = parse(document);
    QCOMPARE(FileIOThread::declaredEncoding(*d), encoding);
    QByteArray bytes;
    QString error;
    int pauses = 0;
    const bool ok = FileIOThread::serialize(*d, bytes, &error, [&] { ++pauses; });
    if (expected.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY(error.contains(QString::fromLatin1(encoding)));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(bytes, expected);
    // What was written reads back as the same tree.
    QByteArray again;
    const arbolex::DocumentRef back = parse(FileIOThread::decodeText(bytes));
    QVERIFY(FileIOThread::serialize(*back, again, &error));
    QCOMPARE(again, bytes);
}

void TestFileIO::dtdReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QUrl>("expected");
    QTest::newRow("bare name") << "note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/docs/note.dtd"));
    QTest::newRow("subfolder") << "dtd/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/docs/dtd/note.dtd"));
    QTest::newRow("parent folder") << "../note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/note.dtd"));
    QTest::newRow("blank in the name") << "my dtds/a note.dtd"
                                       << QUrl::fromLocalFile(QStringLiteral("/data/docs/my dtds/a note.dtd"));
    QTest::newRow("Hangul") << QString::fromUtf8("스키마/문서.dtd")
                            << QUrl::fromLocalFile(QString::fromUtf8("/data/docs/스키마/문서.dtd"));
    QTest::newRow("file: and a relative path") << "file:../note.dtd"
                                               << QUrl::fromLocalFile(QStringLiteral("/data/note.dtd"));
    QTest::newRow("escaped blank") << "my%20dtds/a%20note.dtd"
                                   << QUrl::fromLocalFile(QStringLiteral("/data/docs/my dtds/a note.dtd"));
    QTest::newRow("absolute path") << "/usr/share/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/usr/share/note.dtd"));
    QTest::newRow("file url") << "file:///opt/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/opt/note.dtd"));
    QTest::newRow("http") << "http://example.org/dtd/note.dtd" << QUrl(QStringLiteral("http://example.org/dtd/note.dtd"));
    QTest::newRow("other scheme") << "ftp://example.org/note.dtd" << QUrl(QStringLiteral("ftp://example.org/note.dtd"));
    QTest::newRow("empty") << "" << QUrl();
}

void TestFileIO::dtdReferences()
{
    QFETCH(QString, reference);
    QFETCH(QUrl, expected);
    const QUrl doc = QUrl::fromLocalFile(QStringLiteral("/data/docs/note.xml"));
    QCOMPARE(FileMenu::resolveDTD(doc, reference), expected);
}

void TestFileIO::whatSaveWrites_data()
{
    // The forms as the record sees them: tree and text with edits the file
    // lacks (+), the file with edits a form lacks (behind), in step or not.
    QTest::addColumn<QString>("forms"); // letters: d document, T tree edits, X text edits, t tree behind,
                                        // x text behind, s in step, f tree in front, L file last had the tree
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ask");       // over the document's own file
    QTest::addColumn<bool>("askSaveAs"); // to another file
    const int tree = FileMenu::TREESAVE;
    const int text = FileMenu::DOCSAVE;
    QTest::newRow("only the tree changed, text in front") << "dT" << tree << false << false;
    QTest::newRow("only the text changed, tree in front") << "dXf" << text << false << false;
    QTest::newRow("both changed apart, tree in front") << "dTXf" << tree << true << true;
    QTest::newRow("both changed apart, text in front") << "dTX" << text << true << true;
    QTest::newRow("validated text: in step, tree in front") << "dTXsf" << text << false << false;
    QTest::newRow("neither changed, in step, tree in front") << "dsfL" << text << false << false;
    QTest::newRow("neither changed, file last had the tree") << "dxL" << tree << false << false;
    QTest::newRow("stale text edited after a tree save") << "dXxL" << text << true << false;
    QTest::newRow("tree edits left after a text save") << "dTt" << tree << true << false;
    QTest::newRow("no parsed document") << "X" << text << false << false;
    QTest::newRow("no parsed document, file holds tree edits") << "xL" << text << true << false;
}

void TestFileIO::whatSaveWrites()
{
    QFETCH(QString, forms);
    QFETCH(int, mode);
    QFETCH(bool, ask);
    QFETCH(bool, askSaveAs);
    FileMenu::Forms f;
    f.hasTree = forms.contains(u'd');
    f.treeEdits = forms.contains(u'T');
    f.textEdits = forms.contains(u'X');
    f.treeBehind = forms.contains(u't');
    f.textBehind = forms.contains(u'x');
    f.inStep = forms.contains(u's');
    f.treeInFront = forms.contains(u'f');
    f.lastSaved = forms.contains(u'L') ? FileMenu::TREESAVE : FileMenu::DOCSAVE;
    QCOMPARE(FileMenu::saveModeFor(f), mode);
    QCOMPARE(FileMenu::mustAsk(f, mode), ask);
    QCOMPARE(FileMenu::mustAsk(f, mode, false), askSaveAs);
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
