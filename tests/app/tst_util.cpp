// Paths, URLs, lists, placement and the look of the user interface.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

#include "app/Util.h"

namespace {

// Collects what is written on a file descriptor (1 or 2) while it lives.
class Capture
{
public:
    // Flushes both stdio streams before swapping, so output already buffered goes to the old
    // target; then keeps a duplicate of the old descriptor in m_saved and points fd at the
    // temporary file.
    explicit Capture(int fd) : m_fd(fd)
    {
        m_file.open();
        std::fflush(stdout);
        std::fflush(stderr);
        m_saved = dup(fd);
        dup2(m_file.handle(), fd);
    }
    // Restores the descriptor at most once: m_saved becomes -1 after the first call, so the
    // destructor's call and any later call only reread the file. The flush first pushes buffered
    // stdio output into the capture before the redirect is undone.
    QByteArray text()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, m_fd);
            close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }
    // Gives the descriptor back even when a failed check returns early out of the capture's scope.
    ~Capture() { text(); }

private:
    int m_fd;
    QTemporaryFile m_file;
    // -1 means nothing is left to restore.
    int m_saved = -1;
};

} // namespace

class TestUtil : public QObject
{
    Q_OBJECT
private slots:
    void createURL_data();
    void createURL();
    void file2URL();
    void parentAndName_data();
    void parentAndName();
    void getFile_data();
    void getFile();
    void makeBasePath_data();
    void makeBasePath();
    void tokenize_data();
    void tokenize();
    void centring();
    void clearEditor();
    void lookAndFeel();
};

void TestUtil::createURL_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");       // the URL, when it is not a local file
    QTest::addColumn<QString>("localFile"); // the file it names

    // Rows with an empty url check only the local file, and rows with an empty localFile check
    // only the fully encoded URL; the drive-letter rows therefore pin the text form, with
    // backslashes turned into forward slashes.
    QTest::newRow("drive letter") << "C:/docs" << "a.xml" << "file:///C:/docs/a.xml" << "";
    QTest::newRow("drive letter, backslashes") << "C:\\docs" << "a.xml" << "file:///C:/docs/a.xml" << "";
    QTest::newRow("linux") << "/home/u/docs" << "a.xml" << "file:///home/u/docs/a.xml" << "/home/u/docs/a.xml";
    QTest::newRow("trailing slash") << "/home/u/" << "a.xml" << "" << "/home/u/a.xml";
    // Characters with meaning in URLs stay part of the file name: toLocalFile must give them back
    // unchanged, with no fragment, query or escape taken from them.
    QTest::newRow("hash") << "/d" << "a#b.xml" << "" << "/d/a#b.xml";
    QTest::newRow("question and percent") << "/d" << "x?y%20z.xml" << "" << "/d/x?y%20z.xml";
    QTest::newRow("colon") << "/d" << "a:b.xml" << "" << "/d/a:b.xml";
    QTest::newRow("looks like a scheme") << "/d" << "http:x.xml" << "" << "/d/http:x.xml";
    QTest::newRow("spaces") << "/my docs" << "a b.xml" << "" << "/my docs/a b.xml";
    QTest::newRow("korean") << QString::fromUtf8("/문서") << "a.xml" << "" << QString::fromUtf8("/문서/a.xml");
    // A name that is already a URL, or an absolute path, makes dir irrelevant.
    QTest::newRow("http URL ignores dir") << "/ignored" << "http://example.org/dtd/a.dtd" << "http://example.org/dtd/a.dtd" << "";
    QTest::newRow("file URL ignores dir") << "/ignored" << "file:///etc/x.dtd" << "" << "/etc/x.dtd";
    QTest::newRow("absolute name") << "/ignored" << "/abs/a.xml" << "" << "/abs/a.xml";
}

void TestUtil::createURL()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, localFile);
    const QUrl u = Util::createURL(dir, name);
    // Every row, whatever its columns, must give a valid URL.
    QVERIFY(u.isValid());
    if (!url.isEmpty())
        QCOMPARE(u.toString(QUrl::FullyEncoded), url);
    if (!localFile.isEmpty()) {
        QVERIFY(u.isLocalFile());
        QCOMPARE(u.toLocalFile(), localFile);
    }
    // Relative names are taken below the working directory.
    QCOMPARE(Util::createURL(QString(), QStringLiteral("rel.xml")).toLocalFile(), QDir::current().absoluteFilePath("rel.xml"));
}

void TestUtil::file2URL()
{
    QTemporaryDir dir;
    // The name holds a space, a hash, a colon and a percent sign, none of which the conversion may
    // treat as URL syntax.
    const QString path = dir.path() + QStringLiteral("/a #1: b%.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Compared with the canonical path because file2URL resolves symbolic links, as the link case
    // shows; the temporary folder's own path may pass through links too.
    QCOMPARE(Util::file2URL(path).toLocalFile(), QFileInfo(path).canonicalFilePath());
    QVERIFY(QFile::link(path, dir.path() + QStringLiteral("/link.xml")));
    QCOMPARE(Util::file2URL(dir.path() + QStringLiteral("/link.xml")).toLocalFile(), QFileInfo(path).canonicalFilePath());
    // A file about to be saved does not exist yet.
    const QString canonicalDir = QFileInfo(dir.path()).canonicalFilePath();
    // Neither sub nor the file exists: sub/.. must fold away, and the existing folder must appear
    // in its canonical form.
    QCOMPARE(Util::file2URL(dir.path() + QStringLiteral("/sub/../new?.xml")).toLocalFile(),
             canonicalDir + QStringLiteral("/new?.xml"));
    // An empty path gives an empty URL rather than one for the working directory.
    QVERIFY(Util::file2URL(QString()).isEmpty());
}

void TestUtil::parentAndName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent"); // "<none>" for none
    QTest::addColumn<QString>("name");
    QTest::newRow("two separators") << "C:/docs/a.xml" << "C:/docs" << "a.xml";
    QTest::newRow("one separator") << "C:/a.xml" << "C:/" << "a.xml";
    QTest::newRow("root file") << "/a.xml" << "/" << "a.xml";
    QTest::newRow("only separator at the end") << "C:/" << "<none>" << "";
    QTest::newRow("no separator") << "a.xml" << "<none>" << "a.xml";
    QTest::newRow("deep") << "/home/u/my docs/a b.xml" << "/home/u/my docs" << "a b.xml";
}

void TestUtil::parentAndName()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QFETCH(QString, name);
    const QString p = Util::getParent(path, u'/');
    QCOMPARE(p.isNull() ? QStringLiteral("<none>") : p, parent);
    QCOMPARE(Util::getName(path, u'/'), name);
}

void TestUtil::getFile_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("file");
    QTest::newRow("file") << QUrl(QStringLiteral("file:///docs/a.xml")) << "a.xml";
    // A URL ending in a separator names no file and gives a null string, as an empty URL does; the
    // http row shows the query is dropped, and the encoded row that the name comes back decoded.
    QTest::newRow("folder") << QUrl(QStringLiteral("file:///docs/")) << "<none>";
    QTest::newRow("encoded") << QUrl::fromLocalFile(QStringLiteral("/d/a #b.xml")) << "a #b.xml";
    QTest::newRow("http") << QUrl(QStringLiteral("http://example.org/dtd/book.dtd?x=1")) << "book.dtd";
    QTest::newRow("empty") << QUrl() << "<none>";
}

void TestUtil::getFile()
{
    QFETCH(QUrl, url);
    QFETCH(QString, file);
    const QString f = Util::getFile(url);
    QCOMPARE(f.isNull() ? QStringLiteral("<none>") : f, file);
}

void TestUtil::makeBasePath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // base is the document's own path, so its folder is the starting point. Example: from
    // C:\a\b\c\doc.xml the folder is C:/a/b/c; its common part with C:\a\x.dtd is C:/a, which
    // leaves two folders to climb and gives ../../x.dtd.
    QTest::newRow("same folder") << "C:\\a\\b\\doc.xml" << "C:\\a\\b\\x.dtd" << "x.dtd";
    QTest::newRow("sibling folder") << "C:\\a\\b\\doc.xml" << "C:\\a\\c\\x.dtd" << "../c/x.dtd";
    QTest::newRow("sub-folder") << "C:\\a\\b\\doc.xml" << "C:\\a\\b\\dtd\\x.dtd" << "dtd/x.dtd";
    QTest::newRow("two up") << "C:\\a\\b\\c\\doc.xml" << "C:\\a\\x.dtd" << "../../x.dtd";
    // Paths on different drives share nothing, so the target comes back absolute with forward
    // slashes; on drive-letter paths the letter and names compare without case, but case counts on
    // the Linux rows below.
    QTest::newRow("other drive") << "C:\\a\\doc.xml" << "D:\\x.dtd" << "D:/x.dtd";
    QTest::newRow("drive case") << "C:\\A\\doc.xml" << "c:\\a\\x.dtd" << "x.dtd";
    QTest::newRow("linux same folder") << "/a/b/doc.xml" << "/a/b/x.dtd" << "x.dtd";
    QTest::newRow("linux sibling") << "/a/b/doc.xml" << "/a/c/x.dtd" << "../c/x.dtd";
    QTest::newRow("linux sub-folder") << "/a/b/doc.xml" << "/a/b/dtd/x.dtd" << "dtd/x.dtd";
    QTest::newRow("linux two up") << "/a/b/c/doc.xml" << "/a/x.dtd" << "../../x.dtd";
    QTest::newRow("linux root") << "/doc.xml" << "/x.dtd" << "x.dtd";
    QTest::newRow("linux from root") << "/doc.xml" << "/usr/share/xml/x.dtd" << "usr/share/xml/x.dtd";
    QTest::newRow("linux case matters") << "/A/doc.xml" << "/a/x.dtd" << "../a/x.dtd";
    QTest::newRow("linux odd names") << "/h/my docs/d#1.xml" << "/h/my docs/x:y?.dtd" << "x:y?.dtd";
    // Components must match whole: /a/bc and /a/b share the text /a/b but only the folder /a, so
    // one step up is needed.
    QTest::newRow("linux shared prefix text") << "/a/bc/doc.xml" << "/a/b/x.dtd" << "../b/x.dtd";
}

void TestUtil::makeBasePath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(Util::makeBasePath(base, path), expected);
}

void TestUtil::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // Spaces, tabs, CR and LF all separate words, and a run of them counts once; text with nothing
    // but blanks gives an empty list, and punctuation such as - and | comes back as ordinary
    // words.
    QTest::newRow("blanks and tab") << "  new  open\tsave" << QStringList{"new", "open", "save"};
    QTest::newRow("line ends") << "a\r\nb\nc\r" << QStringList{"a", "b", "c"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blank") << " \t\r\n " << QStringList{};
    QTest::newRow("separators kept as words") << "undo - cut | paste" << QStringList{"undo", "-", "cut", "|", "paste"};
}

void TestUtil::tokenize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(Util::tokenize(text), words);
}

void TestUtil::centring()
{
    // Each half is truncated on its own before subtracting: 1024/2 - 301/2 = 512 - 150 = 362 and
    // 768/2 - 200/2 = 384 - 100 = 284, while halving the 723-pixel gap would give 361. The
    // widget's odd height 201 tests the same rule, since 201/2 is 100.
    QCOMPARE(Util::centerPosition(QSize(1024, 768), QSize(301, 200)), QPoint(362, 284));
    QWidget w;
    w.resize(300, 201);
    Util::centerDialog(&w);
    // The dialog is centred on the screen it is on, offset by that screen's top-left corner.
    const QRect screen = w.screen()->geometry();
    QCOMPARE(w.pos(), screen.topLeft() + QPoint(screen.width() / 2 - 150, screen.height() / 2 - 100));
}

void TestUtil::clearEditor()
{
    // Markup and both lines must all go; the null call afterwards only has to return.
    QTextDocument doc(QStringLiteral("<!ELEMENT a (#PCDATA)>\nline 2"));
    Util::clearEditor(&doc);
    QVERIFY(doc.isEmpty());
    Util::clearEditor(nullptr);
}

void TestUtil::lookAndFeel()
{
    const QString native = Util::nativeStyleName();
    QVERIFY(!native.isEmpty());
    {
        // The capture lives in its own block so stderr is restored before the checks that follow.
        Capture err(2);
        QVERIFY(!Util::setLookAndFeel(QStringLiteral("NoSuchStyle")));
        QVERIFY(err.text().startsWith("Error loading L&F: no style named NoSuchStyle"));
    }
    // A failed switch leaves the native style in place; names are compared in lower case.
    QCOMPARE(QApplication::style()->name().toLower(), native.toLower());
    // Picks a style different from the one in use, so the switch below is a real change.
    const QString other = native.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Fusion")
                                                                                              : QStringLiteral("Windows");
    QVERIFY(Util::setLookAndFeel(other));
    QCOMPARE(QApplication::style()->name().toLower(), other.toLower());
    // The switches bring back the desktop's own look, and leave it alone when it is in use.
    Util::toMetalLookAndFeel();
    QCOMPARE(QApplication::style()->name().toLower(), native.toLower());
    // Both calls must leave the very same QStyle object in place, not just one with the same name,
    // since the native look is already active.
    QStyle *current = QApplication::style();
    Util::toDefaultLookAndFeel();
    Util::toWindowsLookAndFeel();
    QCOMPARE(QApplication::style(), current);
    // Two calls in a row must both return.
    Util::gc();
    Util::gc();
}

QTEST_MAIN(TestUtil)
#include "tst_util.moc"
