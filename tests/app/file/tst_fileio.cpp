// The file work of loading and saving without a window: writing through
// QSaveFile and its failures, bounded reading of DTD files, decoding, the
// pretty-printed tree in the document's own encoding, DTD references and
// the choice of what Save writes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/OrvexResource.h"
#include "app/TreeBytes.h"
#include "app/XMLOutputString.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/WellFormedGuard.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "editor/LineMan.h"
#include "editor/TextFormat.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/Xmllint.h"

#include <sys/stat.h>

#include <atomic>

namespace {

arbolex::DocumentRef parse(const QString &text)
{
    auto d = arbolex::makeRef<arbolex::Document>();
    arbolex::StringInputStream in(text);
    d->parse(in, QUrl(), true);
    return d;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds, and slots run in the
// order declared, so the file listings in failedWritesKeepTheOldFile hold only because it runs
// before the slots that add files to m_dir.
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
    void treeWriteParsesWhatItWrites_data();
    void treeWriteParsesWhatItWrites();
    void stoppedTreeWriteKeepsTheFile();
    void dtdReferences_data();
    void dtdReferences();
    void whatSaveWrites_data();
    void whatSaveWrites();

private:
    // One temporary folder for every slot of the run, removed with the test object; files a slot
    // leaves here stay for the slots after it, such as whole.xml, link.xml and the DTD read cases.
    QTemporaryDir m_dir;
};

void TestFileIO::failedWritesKeepTheOldFile_data()
{
    // A target that starts with '/' is used as it stands; any other is taken relative to m_dir.
    QTest::addColumn<QString>("target"); // "old" is a file with old bytes in the folder
    QTest::addColumn<int>("sizeLimit"); // 0: none
    QTest::addColumn<QList<int>>("pieces");
    // A single piece of 262144 bytes, four times the 65536-byte limit, so the first write already
    // crosses it.
    const QList<int> large{256 * 1024};
    QTest::newRow("target is a folder") << "folder" << 0 << large;
    QTest::newRow("device that is always full") << "/dev/full" << 0 << large;
    QTest::newRow("folder does not exist") << "no/such/folder/x.xml" << 0 << large;
    // The next row's pieces, 65526 and 100 bytes, total 65626 and pass the limit by only 90 bytes,
    // after the first piece has fit.
    QTest::newRow("file size limit") << "old" << 64 * 1024 << large;
    // Small writes wait in the file's write buffer until the file is closed.
    QTest::newRow("file size limit, crossed by the buffered end")
        << "old" << 64 * 1024 << QList<int>{64 * 1024 - 10, 100};
    // 2000 bytes against a 1000-byte limit, so even a write far below the larger rows' sizes must
    // fail and leave "old" intact.
    QTest::newRow("file size limit, a small file") << "old" << 1000 << QList<int>{2000};
}

void TestFileIO::failedWritesKeepTheOldFile()
{
    QFETCH(QString, target);
    QFETCH(int, sizeLimit);
    QFETCH(QList<int>, pieces);
    // The old file is written again for each row, so a row whose target is "old" starts from the
    // same bytes.
    const QString old = m_dir.filePath(QStringLiteral("old"));
    const QByteArray oldBytes = "<old>kept</old>\n";
    QVERIFY(writeAll(old, oldBytes));
    // mkpath succeeds when the folder already exists, so each row finds a directory at "folder"
    // for the row that writes onto it.
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
    // "no/such/folder/x.xml" thus points into folders under m_dir that are never made.
    const QString path = target.startsWith(u'/') ? target : m_dir.filePath(target);
    QByteArray bytes;
    // The bytes to write are the pieces joined end to end, all 'x'.
    for (int n : pieces)
        bytes.append(QByteArray(n, 'x'));

    QString error;
    bool written;
    {
        // Zero maps to RLIM_INFINITY. The braces end the limit object's life right after the
        // write, so the reads and listings below run outside its scope.
        FileSizeLimit limit(sizeLimit ? rlim_t(sizeLimit) : RLIM_INFINITY);
        // The row fails at once if the limit object reports it could not take effect.
        QVERIFY(limit.ok());
        written = FileIOThread::writeFile(path, bytes, &error);
    }
    QVERIFY(!written);
    QVERIFY2(!error.isEmpty(), "a failed write says why");
    // The reason is the system's, never Qt's placeholder for none.
    QVERIFY2(!error.contains(QLatin1String("Unknown error")), qPrintable(error));
    // Only rows with a limit expect "File too large", the system's text for a write past the file
    // size limit.
    if (sizeLimit)
        QVERIFY2(error.contains(QLatin1String("File too large")), qPrintable(error));
    // The old file keeps its bytes on every row, including those that wrote onto it.
    QCOMPARE(readAll(old), oldBytes);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder"))).isDir());
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old")});
    // The device is still a device: the failed write did not replace it with a regular file.
    QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
}

void TestFileIO::writeReplacesWhole()
{
    const QString path = m_dir.filePath(QStringLiteral("whole.xml"));
    // 5000 bytes, far longer than the 7 written next, so a write that did not truncate would leave
    // a tail.
    QVERIFY(writeAll(path, QByteArray(5000, 'o')));
    // A link is followed: the file it points to is replaced, the link stays.
    const QString link = m_dir.filePath(QStringLiteral("link.xml"));
    // The link points at whole.xml; writing through it must change the target's bytes and leave
    // the link itself in place.
    QVERIFY(QFile::link(path, link));
    QString error;
    QVERIFY2(FileIOThread::writeFile(link, "<new/>\n", &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("<new/>\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    // An empty write succeeds and truncates the file to zero bytes.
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
    // Each kind gets a path named after it in m_dir; "missing" is never created, so its path does
    // not exist.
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
        // /dev/zero is a device that yields bytes without end, so it can only be rejected by its
        // kind, not by reaching its end.
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("large")) {
        QFile f(path);
        // resize extends the empty file to one byte over the cap without writing data, so the size
        // alone must cause the refusal.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(FileIOThread::MAX_DTD_BYTES + 1));
    }
    QByteArray bytes;
    QString error;
    // The cap is passed in, so the same reader serves limits other than MAX_DTD_BYTES.
    QCOMPARE(FileIOThread::readLocalFile(path, FileIOThread::MAX_DTD_BYTES, bytes, &error), ok);
    // A refused read must give a reason; the bytes it leaves are not checked.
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
    // A CR LF pair becomes a single LF, and without a declaration the bytes are read as UTF-8.
    QTest::newRow("utf-8 without declaration") << QByteArray("<!-- \xc3\xa9t\xc3\xa9 -->\r\n<!ELEMENT a EMPTY>")
                                               << QString::fromUtf8("<!-- été -->\n<!ELEMENT a EMPTY>") << false;
    // The declaration names ISO-8859-1, so each single high byte is read as one Latin-1 character;
    // a lone CR also becomes LF.
    QTest::newRow("latin-1 text declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<!-- \xe9t\xe9 -->")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- été -->") << false;
    // The length 20 is given because the data holds zero bytes, which would end a C string early;
    // the leading two bytes are a byte order mark and are not part of the text.
    QTest::newRow("utf-16 with mark") << QByteArray("\xff\xfe<\0!\0-\0-\0 \0\x41\x6d-\0-\0>\0", 20)
                                      << QString::fromUtf8("<!-- \u6D41-->") << false;
    // A byte that is invalid in UTF-8 becomes U+FFFD and sets the error flag.
    QTest::newRow("invalid bytes") << QByteArray("<!-- \xff -->") << QString::fromUtf8("<!-- \uFFFD -->") << true;
    // A multi-byte sequence cut off by the end of the data is also replaced by U+FFFD and flagged.
    QTest::newRow("cut off in a character") << QByteArray("<!-- \xc3") << QString::fromUtf8("<!-- \uFFFD") << true;
}

void TestFileIO::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, errors);
    // The flag starts as the opposite of the expected result, so the check proves decodeText sets
    // it in both directions.
    bool invalid = !errors;
    QCOMPARE(FileIOThread::decodeText(bytes, &invalid), text);
    QCOMPARE(invalid, errors);
}

void TestFileIO::treeInItsOwnEncoding_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("encoding");
    // An empty expectation means the save is refused: no bytes and an error that names the
    // encoding.
    QTest::addColumn<QByteArray>("expected"); // empty: the save is refused
    // Children go on lines of their own, indented two spaces; text and attribute values stay
    // inline with their escapes kept, and é and ü come out as UTF-8.
    QTest::newRow("utf-8 by default")
        << QString::fromUtf8("<a><b x=\"1 &amp; 2\">é &lt; ü</b><c/></a>") << QByteArray("UTF-8")
        << QByteArray("<a>\n  <b x=\"1 &amp; 2\">\xc3\xa9 &lt; \xc3\xbc</b>\n  <c/>\n</a>\n");
    // A character the encoding cannot hold is written as a hexadecimal character reference, while
    // é stays as its single Latin-1 byte.
    QTest::newRow("latin-1: a character outside it becomes a reference")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é 漢</a>") << QByteArray("ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe9 &#x6F22;</a>\n");
    // UTF-32 without a mark is read in either byte order by one reader or another.
    QByteArray utf32("\xff\xfe\0\0", 4);
    // After the mark, each code point is written low byte first in four bytes; '<' (0x3C), for
    // example, becomes 3C 00 00 00.
    for (const char32_t c : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\n<a>\u00e9</a>\n").toUcs4())
        utf32 += QByteArray(1, char(c & 0xFF)) + char((c >> 8) & 0xFF) + char((c >> 16) & 0xFF) + char(c >> 24);
    QTest::newRow("utf-32 with a mark")
        << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-32\"?><a>é</a>") << QByteArray("UTF-32") << utf32;
    // A comment cannot hold a character reference, so a character outside Latin-1 there has no
    // form to take and the save is refused.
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
    // The encoding comes from the document's own declaration, UTF-8 where there is none.
    QCOMPARE(XMLOutputString::saveEncoding(*d, TextFormat()), encoding);
    QString error;
    const QByteArray bytes = treeBytes(*d, &error);
    if (expected.isEmpty()) {
        QVERIFY(bytes.isEmpty());
        QVERIFY(error.contains(QString::fromLatin1(encoding)));
        return;
    }
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    QCOMPARE(bytes, expected);
    // What was written reads back as the same tree.
    const arbolex::DocumentRef back = parse(FileIOThread::decodeText(bytes));
    QCOMPARE(treeBytes(*back, &error), bytes);
}

void TestFileIO::treeWriteParsesWhatItWrites_data()
{
    QTest::addColumn<bool>("external");     // the document names doc.dtd, which declares the entities co and bad
    QTest::addColumn<QString>("subset");    // the internal subset
    QTest::addColumn<QString>("change");    // what the tree is given: "text:", "attribute:", "comment:",
                                            // "instruction:" (before the root) or "entity:" and the text or name
    QTest::addColumn<bool>("elsewhere");    // written to a folder without doc.dtd
    QTest::addColumn<QString>("reason");    // empty: written; else the problem the refusal names
    QTest::addColumn<QString>("at");        // where that stands in the text written

    // The '&', '<' and ']]>' must be escaped so that the written text parses back to the same
    // text.
    QTest::newRow("text to escape") << false << "" << "text:caf\u00e9 & <b> ]]>" << false << "" << "";
    // U+0001 is not an XML 1.0 character, so the written text cannot parse.
    QTest::newRow("text with U+0001") << false << "" << "text:a\u0001b" << false << "PCDATA invalid Char value 1"
                                      << "a\u0001b";
    QTest::newRow("text with U+FFFE") << false << "" << "text:a\uFFFEb" << false
                                      << "Char 0xFFFE out of allowed range" << "a\uFFFEb";
    // The refusal is placed in the attribute, so its line is found by the start of that attribute.
    QTest::newRow("attribute with U+000B") << false << "" << "attribute:a\u000Bb" << false
                                           << "invalid character in attribute value" << "n=\"a";
    QTest::newRow("comment with --") << false << "" << "comment:a--b" << false << "Double hyphen within comment"
                                     << "<!--a--b";
    QTest::newRow("comment ending with -") << false << "" << "comment:a-" << false
                                           << "Double hyphen within comment" << "<!--a-";
    // The instruction goes before the root; its own "?>" ends it early, leaving "y" as text
    // outside any element.
    QTest::newRow("instruction with ?> before the root") << false << "" << "instruction:x?>y" << false
                                                         << "Start tag expected" << "<?t x?>y";
    // &#60; stores a '<' in the entity's value, so its text opens an element x that nothing
    // closes.
    QTest::newRow("entity whose text leaves an element open")
        << false << "<!ENTITY org \"Acme &#60;x>\">" << "entity:org" << false << "Premature end of data in tag x"
        << "&org;";
    // &#62; stores a '>', so the entity's text holds "]]>", which content may not contain.
    QTest::newRow("entity whose text holds ]]>") << false << "<!ENTITY e \"a]]&#62;b\">" << "entity:e" << false
                                                 << "Sequence ']]>' not allowed in content" << "&e;";
    QTest::newRow("entity nothing declares") << false << "" << "entity:nope" << false
                                             << "Entity 'nope' not defined" << "&nope;";
    // &#38;#60; is stored as &#60;, which in content gives a '<' as a character, not as markup, so
    // the text parses.
    QTest::newRow("entity of the internal subset") << false << "<!ENTITY org \"Acme &#38;#60;x&#38;#62;\">"
                                                   << "entity:org" << false << "" << "";
    // Well-formedness needs the DTD's entities, read as Open reads them.
    QTest::newRow("entity of the external DTD") << true << "" << "entity:co" << false << "" << "";
    QTest::newRow("entity of the external DTD whose text leaves an element open")
        << true << "" << "entity:bad" << false << "Premature end of data in tag x" << "&bad;";
    // With an external DTD an entity it does not declare is for Validate to
    // report, as xmllint does; where the DTD cannot be read there is nothing
    // to judge the text by.
    QTest::newRow("entity the external DTD does not declare") << true << "" << "entity:nope" << false << "" << "";
    // Saved into "other", where doc.dtd cannot be found, the entity is written without being
    // judged.
    QTest::newRow("external DTD not found where the file goes") << true << "" << "entity:co" << true << "" << "";
}

// A save of the tree writes its text while the text is parsed as the file
// would be when opened: a text that does not parse is refused with the
// first problem, where the text has it, and the old file keeps its bytes;
// one that parses is written. xmllint, reading the DTD, agrees.
void TestFileIO::treeWriteParsesWhatItWrites()
{
    QFETCH(bool, external);
    QFETCH(QString, subset);
    QFETCH(QString, change);
    QFETCH(bool, elsewhere);
    QFETCH(QString, reason);
    QFETCH(QString, at);

    // A folder of its own for each row, so the listings before and after the save see only this
    // row's files.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    // The DTD declares p with an attribute n, and the entities co and bad that the external rows
    // refer to.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("doc.dtd")),
                     "<!ELEMENT doc ANY>\n<!ELEMENT p (#PCDATA)>\n<!ATTLIST p n CDATA #IMPLIED>\n"
                     "<!ENTITY co \"Company\">\n<!ENTITY bad \"a &#60;x>\">\n"));
    const QString source = dir.filePath(QStringLiteral("doc.xml"));
    // %1 becomes the SYSTEM reference or nothing, and %2 the row's internal subset, empty for most
    // rows.
    QVERIFY(writeAll(source, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE doc%1 [\n%2\n]>\n"
                                            "<doc>\n<p n=\"1\">x</p>\n</doc>\n")
                                 .arg(external ? QStringLiteral(" SYSTEM \"doc.dtd\"") : QString(), subset)
                                 .toUtf8()));
    auto d = arbolex::makeRef<arbolex::Document>();
    // Parsing from a file URL lets the relative "doc.dtd" resolve beside doc.xml.
    d->parse(QUrl::fromLocalFile(source));
    QVERIFY(d->getErrorMsg().isEmpty());

    // The root's first child precedes p, so p is child 1; the next check confirms the index lands
    // on p.
    arbolex::Element *p = d->getRoot()->getChild(1);
    QCOMPARE(p->getTagName()->toString(), QStringLiteral("p"));
    const QString kind = change.section(u':', 0, 0);
    // section with only a start takes everything after the first colon, so a value holding colons
    // stays whole.
    const QString value = change.section(u':', 1);
    if (kind == QLatin1String("text")) {
        // p's child 0 is its text "x", which the row's text replaces.
        p->getChild(0)->setText(value);
    } else if (kind == QLatin1String("attribute")) {
        p->setAttribute(QStringLiteral("n"), value);
    } else if (kind == QLatin1String("comment")) {
        auto c = arbolex::makeRef<arbolex::ElementImpl>(nullptr, arbolex::Element::COMMENT);
        c->setText(value);
        p->addChild(c.get());
    } else if (kind == QLatin1String("instruction")) {
        auto pi = arbolex::makeRef<arbolex::ElementImpl>(arbolex::Name::create(QStringLiteral("t")),
                                                          arbolex::Element::PI);
        pi->setText(value);
        // The second argument places the instruction before the root, where its broken end leaves
        // text outside any element.
        d->addChild(pi.get(), d->getRoot());
    } else {
        // An entity reference node named by the row's value, written as &name;.
        p->addChild(arbolex::makeRef<arbolex::ElementImpl>(arbolex::Name::create(value), arbolex::Element::ENTITY)
                        .get());
    }

    const QString folder = elsewhere ? dir.filePath(QStringLiteral("other")) : dir.path();
    const QString path = folder + QStringLiteral("/saved.xml");
    const QByteArray old = "<old/>\n";
    // The target holds old bytes, so a refusal can be seen to leave them as they were.
    QVERIFY(writeAll(path, old));
    const QStringList before = QDir(folder).entryList(QDir::Files);
    LineMan store;
    // writeTree takes a snapshot of these lines, the same text documentText gives below.
    store.setLines(XMLOutputString::documentLines(*d, TextFormat()));
    const FileIOThread::TreeWrite w = FileIOThread::writeTree(path, store.snapshot(), TextFormat(), false);
    // write.ok is true even on a refused save; the refusal is carried by the verdict, checked
    // below.
    QVERIFY2(w.write.ok, qPrintable(FileIOThread::reason(w.write)));
    QVERIFY(!w.verdict.stopped);
    const QString text = XMLOutputString::documentText(*d, TextFormat());
    // --loaddtd makes xmllint read the external DTD, --noout suppresses the echoed document and
    // --nonet keeps it from fetching anything over the network.
    const QStringList lint{QStringLiteral("--loaddtd"), QStringLiteral("--noout"), QStringLiteral("--nonet")};
    if (reason.isEmpty()) {
        QVERIFY2(w.ok(), qPrintable(QStringLiteral("%1:%2: %3").arg(w.verdict.line).arg(w.verdict.column).arg(w.verdict.reason)));
        QCOMPARE(readAll(path), text.toUtf8());
        QCOMPARE(xmllintRejects(path, lint), QString());
        return;
    }
    QVERIFY(!w.ok());
    QVERIFY(w.verdict.refused);
    QVERIFY2(w.verdict.reason.contains(reason), qPrintable(w.verdict.reason));
    QCOMPARE(w.verdict.line, int(text.left(text.indexOf(at)).count(u'\n')) + 1);
    QVERIFY(w.verdict.column > 0);
    // The file keeps its bytes, and nothing is left beside it.
    QCOMPARE(readAll(path), old);
    // The same files as before the save means no temporary file was left beside the target.
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    // The message names the place and the problem.
    const QString shown = WellFormedGuard::message("orvex.msg.save.not.wellformed", w.verdict);
    QVERIFY2(shown.contains(QStringLiteral("Line %1, column %2: ").arg(w.verdict.line).arg(w.verdict.column)),
             qPrintable(shown));
    QVERIFY2(shown.contains(w.verdict.reason), qPrintable(shown));
    // xmllint refuses the same text, for the same reason, beside the DTD.
    const QString refused = dir.filePath(QStringLiteral("refused.xml"));
    QVERIFY(writeAll(refused, text.toUtf8()));
    const QString said = xmllintRejects(refused, lint);
    QVERIFY2(said.contains(reason), qPrintable(said));
}

// A stop request ends the check, and a text not checked is not written.
void TestFileIO::stoppedTreeWriteKeepsTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.xml"));
    QVERIFY(writeAll(path, "<old/>\n"));
    const arbolex::DocumentRef d = parse(QStringLiteral("<a><b>text</b></a>"));
    LineMan store;
    store.setLines(XMLOutputString::documentLines(*d, TextFormat()));
    // The stop flag is already set before the call, so the check ends before it can judge the
    // text.
    std::atomic<bool> stop{true};
    const FileIOThread::TreeWrite w = FileIOThread::writeTree(path, store.snapshot(), TextFormat(), false, &stop);
    // The write part reports no failure; only the stopped verdict keeps the file from being
    // written.
    QVERIFY(w.write.ok);
    QVERIFY(w.verdict.stopped);
    QVERIFY(!w.ok());
    QCOMPARE(readAll(path), QByteArray("<old/>\n"));
    // Only saved.xml remains, so no temporary file outlives the stopped save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.xml")});
}

void TestFileIO::dtdReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QUrl>("expected");
    // The document lives in /data/docs, so every relative reference resolves against that folder.
    QTest::newRow("bare name") << "note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/docs/note.dtd"));
    QTest::newRow("subfolder") << "dtd/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/docs/dtd/note.dtd"));
    QTest::newRow("parent folder") << "../note.dtd" << QUrl::fromLocalFile(QStringLiteral("/data/note.dtd"));
    QTest::newRow("blank in the name") << "my dtds/a note.dtd"
                                       << QUrl::fromLocalFile(QStringLiteral("/data/docs/my dtds/a note.dtd"));
    QTest::newRow("Hangul") << QString::fromUtf8("스키마/문서.dtd")
                            << QUrl::fromLocalFile(QString::fromUtf8("/data/docs/스키마/문서.dtd"));
    // A file: prefix before a relative path resolves like the bare path, here to the parent
    // folder.
    QTest::newRow("file: and a relative path") << "file:../note.dtd"
                                               << QUrl::fromLocalFile(QStringLiteral("/data/note.dtd"));
    // %20 is decoded, giving the same local file as the row with real blanks.
    QTest::newRow("escaped blank") << "my%20dtds/a%20note.dtd"
                                   << QUrl::fromLocalFile(QStringLiteral("/data/docs/my dtds/a note.dtd"));
    QTest::newRow("absolute path") << "/usr/share/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/usr/share/note.dtd"));
    QTest::newRow("file url") << "file:///opt/note.dtd" << QUrl::fromLocalFile(QStringLiteral("/opt/note.dtd"));
    // References with schemes other than file are kept as URLs, not turned into local paths.
    QTest::newRow("http") << "http://example.org/dtd/note.dtd" << QUrl(QStringLiteral("http://example.org/dtd/note.dtd"));
    QTest::newRow("other scheme") << "ftp://example.org/note.dtd" << QUrl(QStringLiteral("ftp://example.org/note.dtd"));
    // An empty reference gives an empty QUrl.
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
    // The expected mode is one of these two values: the tree's text or the text form.
    const int tree = FileMenu::TREESAVE;
    const int text = FileMenu::DOCSAVE;
    QTest::newRow("only the tree changed, text in front") << "dT" << tree << false << false;
    QTest::newRow("only the text changed, tree in front") << "dXf" << text << false << false;
    // With both forms edited apart, 'f' alone decides which one is written, and either way the
    // user is asked, over the same file or another.
    QTest::newRow("both changed apart, tree in front") << "dTXf" << tree << true << true;
    QTest::newRow("both changed apart, text in front") << "dTX" << text << true << true;
    QTest::newRow("validated text: in step, tree in front") << "dTXsf" << text << false << false;
    QTest::newRow("neither changed, in step, tree in front") << "dsfL" << text << false << false;
    QTest::newRow("neither changed, file last had the tree") << "dxL" << tree << false << false;
    // Here and in the rows below, asking is needed only over the document's own file, whose bytes
    // hold the other form's edits.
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
    // Without 'L' the file is taken to have last been written from the text form.
    f.lastSaved = forms.contains(u'L') ? FileMenu::TREESAVE : FileMenu::DOCSAVE;
    QCOMPARE(FileMenu::saveModeFor(f), mode);
    // The two-argument call is the save over the document's own file; passing false asks about a
    // save to another file.
    QCOMPARE(FileMenu::mustAsk(f, mode), ask);
    QCOMPARE(FileMenu::mustAsk(f, mode, false), askSaveAs);
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
