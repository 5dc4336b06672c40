// The bytes the tree gives, whichever way it was made and saved: a file
// opened and validated at once (File > Open and Validate), or opened and
// then validated (File > Open, Validate); the structure tree saved, or the
// tree written to text and saved with File > Save. A save of the tree is a
// save of that text: the same bytes, in the encoding the declaration names,
// with the file's byte-order mark, line ends and last line end; a character
// the encoding cannot hold is a character reference. What is saved reads
// back, as the program and as libxml2 read it, as the tree that was saved;
// a tree that cannot be written so is refused, and the file stays as it was.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/UserWindow.h"
#include "app/XMLOutputString.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/util/DeclarationBody.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XmlDeclaration.h"
#include "editor/TextCursor.h"
#include "editor/TextFile.h"
#include "editor/TextFormat.h"
#include "support/FileBytes.h"
#include "support/Xmllint.h"
#include "validate/ValMenu.h"

#include <exception>

#include <memory>
#include <tuple>
#include <utility>

namespace {

// A valid document with an internal subset over several lines and the
// given line of content, its markup in ASCII, lines ended by eol.
QByteArray document(const QByteArray &declaration, const QByteArray &line, const QByteArray &eol = "\n")
{
    const QList<QByteArray> lines = {declaration, "<!DOCTYPE doc [", "<!ELEMENT doc (p)*>", "<!ELEMENT p (#PCDATA)>",
                                     "]>", "<doc>", line, "</doc>"};
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + eol;
    return out;
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    for (qsizetype i = 0; bigEndian && i < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

// The line-end style of a text: "\r\n", "\n", "\r", "mixed", or "none".
QString lineEnds(const QString &text)
{
    const qsizetype crlf = text.count(QLatin1String("\r\n"));
    const qsizetype lf = text.count(u'\n') - crlf;
    const qsizetype cr = text.count(u'\r') - crlf;
    if (int(crlf > 0) + int(lf > 0) + int(cr > 0) > 1)
        return QStringLiteral("mixed");
    return crlf ? QStringLiteral("\r\n") : lf ? QStringLiteral("\n") : cr ? QStringLiteral("\r") : QStringLiteral("none");
}

// What the two saves wrote on one way.
struct Written
{
    QByteArray tree; // the structure tree saved
    QByteArray text; // Write Tree to Text, then File > Save
    QByteArray declaredInTree; // the encoding the tree's XML declaration names
};

// A valid document whose one line of content is given, and whose lines
// end with eol (the last one only with last).
QString documentText(const QString &encoding, const QString &content, const QString &eol = QStringLiteral("\n"),
                     bool last = true)
{
    const QStringList lines = {QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding),
                               QStringLiteral("<!DOCTYPE doc ["), QStringLiteral("<!ELEMENT doc (p)*>"),
                               QStringLiteral("<!ELEMENT p (#PCDATA)>"), QStringLiteral("]>"),
                               QStringLiteral("<doc>"), QStringLiteral("<p>%1</p>").arg(content),
                               QStringLiteral("</doc>")};
    return lines.join(eol) + (last ? eol : QString());
}

// The text as a file in the encoding holds it, with a byte-order mark or not.
QByteArray encoded(const QString &text, const QByteArray &encoding, bool mark = false)
{
    const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(encoding);
    if (!codec)
        return QByteArray();
    codec->setWriteByteOrderMark(mark);
    QByteArray out = codec->encode(text);
    out += codec->finishEncoding();
    return out;
}

// The tree as text, every character as it is.
QString treeText(const arbolex::Document &document)
{
    XMLOutputString out;
    out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    out.setDTD(document.getDTD());
    document.save(out);
    return out.toString();
}

// The file parsed by the program, as text; or why it could not be read.
QString programReads(const QString &path)
{
    auto back = arbolex::makeRef<arbolex::Document>();
    try {
        back->parse(QUrl::fromLocalFile(path));
    } catch (const std::exception &e) {
        return QStringLiteral("not read: ") + QString::fromLocal8Bit(e.what());
    }
    if (!back->getErrorMsg().isEmpty())
        return QStringLiteral("not valid: ") + back->getErrorMsg().first().toString();
    return treeText(*back);
}

// The file in canonical form as libxml2 reads it (xmllint), or its complaint.
QString libxmlReads(const QString &path)
{
    QProcess p;
    p.start(xmllintPath(), {QStringLiteral("--nonet"), QStringLiteral("--c14n"), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("not read: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestTreeSaveBytes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothWaysWriteTheFilesEncoding_data();
    void bothWaysWriteTheFilesEncoding();
    void treeSaveReadsBackOrIsRefused_data();
    void treeSaveReadsBackOrIsRefused();
    void treeThatDoesNotParseIsRefusedBothWays_data();
    void treeThatDoesNotParseIsRefusedBothWays();

private:
    // Opens a copy of file in a folder of its own, the one way or the
    // other, and saves the tree both ways; false on a failure along it.
    bool openAndSave(const QByteArray &file, bool atOnce, Written &out);

    QTemporaryDir m_dir;
    int m_copies = 0;
};

void TestTreeSaveBytes::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
}

bool TestTreeSaveBytes::openAndSave(const QByteArray &file, bool atOnce, Written &out)
{
    const QString folder = m_dir.filePath(QString::number(++m_copies));
    if (!QDir().mkpath(folder))
        return false;
    const QString path = folder + QStringLiteral("/doc.xml");
    if (!writeAll(path, file))
        return false;
    UserWindow w;
    int updates = 0;
    DocUpdateDialog::ScopedResponder noUpdates([&](const DocUpdateDialog::Request &) {
        ++updates;
        return 2;
    });
    if (atOnce) {
        QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
        w.files << path;
        w.run("openval");
        if (!done.wait(60000) || !w.settle() || !done.first().first().toBool())
            return false;
        if (!QTest::qWaitFor([&] { return w.orvex->isListenerAttached(); }))
            return false;
    } else if (!w.openFile(path) || !w.validateShown()) {
        return false;
    }
    // Reading the file may warn (a stateful encoding); saving must not.
    const int boxes = int(w.asked.size());
    out.declaredInTree = arbolex::DeclarationBody::of(w.doc()->getChild(0)).encoding.toLatin1();

    const QString treePath = folder + QStringLiteral("/tree.xml");
    if (!w.fileMenu()->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(treePath), false))
        return false;
    out.tree = readAll(treePath);

    w.record()->setCheckValidation(false);
    w.run("treeToDoc");
    if (!w.save())
        return false;
    out.text = readAll(path);
    if (w.asked.size() != boxes || updates != 0) {
        qWarning() << "asked:" << w.boxes();
        return false;
    }
    return true;
}

void TestTreeSaveBytes::bothWaysWriteTheFilesEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("encoding");    // as the file declares it
    QTest::addColumn<QString>("declaration");    // as the tree writes it
    QTest::addColumn<QByteArray>("line");        // the file's bytes of the line of content, kept in every save
    QTest::addColumn<bool>("mark");              // a byte-order mark starts every save

    const auto declared = [](const char *encoding) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
    };
    const auto row = [&](const char *name, const char *encoding, const QByteArray &line,
                         const QByteArray &eol = "\n") {
        QTest::newRow(name) << document(declared(encoding), line, eol) << QByteArray(encoding)
                            << QString::fromLatin1(declared(encoding)) << line << false;
    };
    // Characters of each encoding, in its bytes: 日本, 中文, 한국, “€”.
    row("Shift_JIS", "Shift_JIS", "<p>\x93\xfa\x96\x7b</p>");
    row("Big5", "Big5", "<p>\xa4\xa4\xa4\xe5</p>");
    row("EUC-KR", "EUC-KR", "<p>\xc7\xd1\xb1\xb9</p>");
    row("ISO-2022-JP", "ISO-2022-JP", "<p>\x1b$B\x46\x7c\x4b\x5c\x1b(B</p>");
    row("windows-1252", "windows-1252", "<p>\x93\x80\x94</p>");
    row("GB18030", "GB18030", "<p>\xd6\xd0\xce\xc4</p>");
    row("CR LF, windows-1252", "windows-1252", "<p>\x93\x80\x94</p>", "\r\n");
    row("bare CR, Shift_JIS", "Shift_JIS", "<p>\x93\xfa\x96\x7b</p>", "\r");
    // A character reference to what the encoding cannot hold (U+263A).
    row("reference in Shift_JIS", "Shift_JIS", "<p>\x93\xfa&#x263A;</p>");
    row("reference in ISO-8859-1", "ISO-8859-1", "<p>caf\xe9 &#x263A;</p>");
    row("reference in windows-1252", "windows-1252", "<p>\x80 &#x263A;</p>");
    // U+B620 is CP949's 8C 63, which libxml2 reads under EUC-KR as U+008C and 'c'.
    row("reference in EUC-KR", "EUC-KR", "<p>&#xB620;\xc7\xd1\xb1\xb9\xbe\xee</p>");

    const QByteArray sjis = "<p>\x93\xfa\x96\x7b</p>";
    QTest::newRow("single quotes, standalone")
        << document("<?xml version='1.0' encoding='Shift_JIS' standalone='yes'?>", sjis) << QByteArray("Shift_JIS")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>") << sjis << false;
    const QByteArray cafe = "<p>caf\xc3\xa9</p>";
    QTest::newRow("UTF-8 with a mark") << "\xef\xbb\xbf" + document(declared("UTF-8"), cafe) << QByteArray("UTF-8")
                                       << QString::fromLatin1(declared("UTF-8")) << cafe << true;
    // in the byte order of its mark
    const QString utf16Line = QStringLiteral("<p>\u00e9\u4e2d</p>");
    const QString utf16Text = QString::fromLatin1(document(declared("UTF-16"), "LINE")).replace(QStringLiteral("LINE"), utf16Line);
    for (const bool bigEndian : {false, true}) {
        QTest::newRow(bigEndian ? "UTF-16BE with a mark" : "UTF-16LE with a mark")
            << utf16(QStringLiteral("\ufeff") + utf16Text, bigEndian) << QByteArray("UTF-16")
            << QString::fromLatin1(declared("UTF-16")) << utf16(utf16Line, bigEndian) << true;
    }
    // A character beyond U+FFFF: UTF-16 writes its pair, UCS-2 (whose
    // readers refuse a surrogate) a reference.
    const auto wideRow = [&](const char *name, const char *encoding, const QString &line, bool bigEndian) {
        const QString text = QString::fromLatin1(document(declared(encoding), "LINE")).replace(QStringLiteral("LINE"), line);
        QTest::newRow(name) << utf16(QStringLiteral("\ufeff") + text, bigEndian) << QByteArray(encoding)
                            << QString::fromLatin1(declared(encoding)) << utf16(line, bigEndian) << true;
    };
    wideRow("a pair in UTF-16", "UTF-16", QStringLiteral("<p>\U0001F600</p>"), false);
    wideRow("reference beyond U+FFFF in UCS-2", "UCS-2", QStringLiteral("<p>&#x1F600;\u4e2d</p>"), false);
    wideRow("reference beyond U+FFFF in CSUNICODE, big-endian", "CSUNICODE", QStringLiteral("<p>&#x1F600;</p>"), true);
}

// Open and Validate, and Open then Validate, of one file: the tree names
// the file's encoding; the tree saved, and the tree written to text and
// saved, are the same bytes on both ways and on both saves, in that
// encoding (the line of content in the file's own bytes, a reference where
// the encoding has no character), with the file's mark and line ends.
void TestTreeSaveBytes::bothWaysWriteTheFilesEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, declaration);
    QFETCH(QByteArray, line);
    QFETCH(bool, mark);

    Written atOnce;
    Written afterOpen;
    QVERIFY(openAndSave(file, true, atOnce));
    QVERIFY(openAndSave(file, false, afterOpen));

    QCOMPARE(atOnce.declaredInTree, encoding);
    QCOMPARE(afterOpen.declaredInTree, encoding);
    QCOMPARE(atOnce.tree, afterOpen.tree);
    QCOMPARE(atOnce.text, afterOpen.text);
    QCOMPARE(atOnce.tree, atOnce.text);

    const auto decode = [&encoding](const QByteArray &bytes, bool *hadMark) {
        const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(encoding);
        const QString text = codec ? codec->decodeAll(bytes) : QString();
        *hadMark = codec && codec->hadByteOrderMark();
        return codec && !codec->hasDecodingError() ? text : QStringLiteral("<not in %1>").arg(encoding);
    };
    bool hadMark = false;
    const QString fileEnds = lineEnds(decode(file, &hadMark));
    for (const auto &[what, bytes, ends] : {std::tuple{QStringLiteral("tree"), atOnce.tree, fileEnds},
                                            std::tuple{QStringLiteral("text"), atOnce.text, fileEnds}}) {
        const QString text = decode(bytes, &hadMark);
        const QString shown = what + u'\n' + text;
        QVERIFY2(text.startsWith(declaration), qPrintable(shown));
        QVERIFY2(bytes.contains(line), qPrintable(shown));
        QVERIFY2(hadMark == mark, qPrintable(shown));
        QVERIFY2(lineEnds(text) == ends, qPrintable(shown));
    }
}

void TestTreeSaveBytes::treeSaveReadsBackOrIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("comment");      // inserted in the structure view
    QTest::addColumn<QByteArray>("redeclared"); // the encoding the declaration node is given, if any
    QTest::addColumn<bool>("saved");            // else refused
    QTest::addColumn<bool>("mark");             // the saved file starts with a byte-order mark

    const QString note = QStringLiteral(" checked ");
    const auto row = [&](const char *name, const char *encoding, const QString &content, bool mark = false,
                         const QString &eol = QStringLiteral("\n"), bool last = true) {
        QTest::newRow(name) << encoded(documentText(QString::fromLatin1(encoding), content, eol, last), encoding, mark)
                            << note << QByteArray() << true << mark;
    };
    // Characters of each encoding; a reference to one it cannot hold.
    row("UTF-8", "UTF-8", QStringLiteral("caf\u00e9 \u263a \ud55c"));
    row("UTF-8 with a mark", "UTF-8", QStringLiteral("caf\u00e9 \u263a"), true);
    row("ISO-8859-1", "ISO-8859-1", QStringLiteral("caf\u00e9 &#x263A;"));
    row("windows-1252", "windows-1252", QStringLiteral("\u201c\u20ac\u201d &#x263A;"));
    row("Shift_JIS", "Shift_JIS", QStringLiteral("\u65e5\u672c &#x263A;"));
    // Shift_JIS writes the backslash as the byte it reads as U+00A5.
    row("Shift_JIS, a backslash", "Shift_JIS", QStringLiteral("\u65e5&#x5C;\u672c"));
    row("EUC-JP", "EUC-JP", QStringLiteral("\u65e5\u672c\u8a9e"));
    row("Big5", "Big5", QStringLiteral("\u4e2d\u6587"));
    row("EUC-KR", "EUC-KR", QStringLiteral("\ud55c\uad6d"));
    // A syllable only CP949 has: libxml2 reads its CP949 bytes under EUC-KR
    // as other characters.
    row("EUC-KR, a syllable only CP949 has", "EUC-KR", QStringLiteral("&#xB620;\ud55c\uad6d\uc5b4"));
    row("GB18030", "GB18030", QStringLiteral("\u4e2d\u6587 \u263a"));
    row("ISO-2022-JP", "ISO-2022-JP", QStringLiteral("\u65e5\u672c &#x263A;"));
    row("ISO-2022-KR", "ISO-2022-KR", QStringLiteral("\ud55c\uad6d &#x263A;"));
    // Line ends as the file has them, the last line too.
    row("CR LF, windows-1252", "windows-1252", QStringLiteral("\u20ac"), false, QStringLiteral("\r\n"));
    row("CR LF, no last line end, Shift_JIS", "Shift_JIS", QStringLiteral("\u65e5"), false, QStringLiteral("\r\n"),
        false);
    row("no last line end, UTF-8", "UTF-8", QStringLiteral("\u00e9"), false, QStringLiteral("\n"), false);
    row("bare CR, EUC-KR", "EUC-KR", QStringLiteral("\ud55c"), false, QStringLiteral("\r"));

    // The 16- and 32-bit encodings, in the byte order of the file's mark or
    // first bytes. UTF-32 with no mark is read in either order by one reader
    // or another: a save gives it one.
    const QString wide = documentText(QStringLiteral("UTF-16"), QStringLiteral("\u00e9\u4e2d"));
    QTest::newRow("UTF-16LE with a mark") << encoded(wide, "UTF-16LE", true) << note << QByteArray() << true << true;
    QTest::newRow("UTF-16BE with a mark") << encoded(wide, "UTF-16BE", true) << note << QByteArray() << true << true;
    QTest::newRow("UTF-32 without a mark")
        << encoded(documentText(QStringLiteral("UTF-32"), QStringLiteral("\u00e9\u4e2d")), "UTF-32LE") << note
        << QByteArray() << true << true;
    // UCS-2 ends at U+FFFF: beyond it, a reference. (This libxml2 reads
    // CSUNICODE through the system's converter, which refuses a surrogate.)
    for (const char *ucs2 : {"UCS-2", "CSUNICODE"}) {
        QTest::addRow("%s with a mark, a reference beyond U+FFFF", ucs2)
            << encoded(documentText(QString::fromLatin1(ucs2), QStringLiteral("&#x1F600;\u4e2d")), "UTF-16LE", true)
            << note << QByteArray() << true << true;
    }
    const QByteArray utf8 = encoded(documentText(QStringLiteral("UTF-8"), QStringLiteral("\u00e9\u4e2d")), "UTF-8");
    QTest::newRow("UTF-8 declared UTF-32 in the tree") << utf8 << note << QByteArray("UTF-32") << true << true;

    // UTF-7 writes markup as itself: the declaration is plain ASCII.
    const QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<!DOCTYPE doc [\n<!ELEMENT doc (p)*>\n"
                            "<!ELEMENT p (#PCDATA)>\n]>\n<doc>\n<p>+1VytbcW0 +uLjBHA 1+-1</p>\n</doc>\n";
    QTest::newRow("UTF-7") << utf7 << note << QByteArray() << true << false;
    QTest::newRow("UTF-8 declared UTF-7 in the tree") << utf8 << note << QByteArray("UTF-7") << true << false;

    // What no character reference can stand for, and an encoding not known.
    QTest::newRow("refused: a comment ISO-8859-1 cannot hold")
        << encoded(documentText(QStringLiteral("ISO-8859-1"), QStringLiteral("caf\u00e9")), "ISO-8859-1")
        << QStringLiteral(" \u6f22\u5b57 ") << QByteArray() << false << false;
    QTest::newRow("refused: a backslash in a Shift_JIS comment")
        << encoded(documentText(QStringLiteral("Shift_JIS"), QStringLiteral("\u65e5")), "Shift_JIS")
        << QStringLiteral(" a\\b ") << QByteArray() << false << false;
    QTest::newRow("refused: an encoding not known here") << utf8 << note << QByteArray("X-NOT-KNOWN") << false << false;
    const QByteArray korean = encoded(documentText(QStringLiteral("EUC-KR"), QStringLiteral("\ud55c")), "EUC-KR");
    QTest::newRow("refused: a syllable only CP949 has in an EUC-KR comment")
        << korean << QStringLiteral(" \ub620 ") << QByteArray() << false << false;
    // ... which CP949 writes.
    QTest::newRow("EUC-KR declared CP949 in the tree, a syllable only CP949 has in a comment")
        << korean << QStringLiteral(" \ub620 ") << QByteArray("CP949") << true << false;
    // UCS-2 is read as UTF-16, which writes a character beyond U+FFFF.
    const QByteArray ucs2 =
        encoded(documentText(QStringLiteral("UCS-2"), QStringLiteral("\u4e2d")), "UTF-16LE", true);
    QTest::newRow("refused: a character beyond U+FFFF in a UCS-2 comment")
        << ucs2 << QStringLiteral(" \U0001F600 ") << QByteArray() << false << false;
    QTest::newRow("UCS-2 declared UTF-16 in the tree, a character beyond U+FFFF in a comment")
        << ucs2 << QStringLiteral(" \U0001F600 ") << QByteArray("UTF-16") << true << true;
}

// A file opened and validated, a comment inserted in the structure view,
// File > Save (the structure tree); then Write Tree to Text and File > Save
// (the text). Both write the same bytes, which the program and libxml2 read
// back as the tree, in the file's line ends with its last line end; or both
// are refused with the reason, and the file keeps its bytes.
void TestTreeSaveBytes::treeSaveReadsBackOrIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, comment);
    QFETCH(QByteArray, redeclared);
    QFETCH(bool, saved);
    QFETCH(bool, mark);

    const QString folder = m_dir.filePath(QString::number(++m_copies));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/doc.xml");
    QVERIFY(writeAll(path, file));
    const TextFile::ReadResult original = TextFile::read(path);
    QVERIFY(original.ok);

    UserWindow w;
    int updates = 0;
    DocUpdateDialog::ScopedResponder noUpdates([&](const DocUpdateDialog::Request &) {
        ++updates;
        return 2;
    });
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.files << path;
    w.run("openval");
    QVERIFY(done.wait(60000) && w.settle());
    QVERIFY2(done.first().first().toBool(), qPrintable(w.boxes().join(u'\n')));
    QVERIFY(QTest::qWaitFor([&] { return w.orvex->isListenerAttached(); }));
    // Reading the file may warn (a stateful encoding); saving must not.
    const int boxes = int(w.asked.size());

    const arbolex::DocumentRef doc = w.doc();
    doc->getFactory()->createElement(doc->getRoot(), arbolex::Element::COMMENT, nullptr, comment, 0, 0);
    if (!redeclared.isEmpty()) {
        arbolex::DeclarationBody body = arbolex::DeclarationBody::of(doc->getChild(0));
        body.encoding = QString::fromLatin1(redeclared);
        body.applyTo(doc->getChild(0));
    }
    w.record()->setUpdated(Editor::TREE_MODE, true);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QVERIFY(w.save());
    const QByteArray tree = readAll(path);

    if (!saved) {
        QCOMPARE(w.status(), FileIOThread::SAVE_FAILED);
        QCOMPARE(tree, file);
        QCOMPARE(w.asked.size(), boxes + 1);
        // the box says what to do about it
        QVERIFY2(w.boxes().last().contains(QLatin1String("save again")), qPrintable(w.boxes().last()));
        // EUC-KR is read as CP949, UCS-2 as UTF-16: that is the way out
        // where it holds the character
        QCOMPARE(w.boxes().last().contains(QLatin1String("declare CP949 or UTF-8")),
                 comment.contains(QChar(0xB620)));
        QCOMPARE(w.boxes().last().contains(QLatin1String("declare UTF-16 or UTF-8")),
                 comment.contains(QStringLiteral("\U0001F600")));
        QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));
    } else {
        QVERIFY2(w.status() == FileIOThread::TREE_SAVED, qPrintable(w.boxes().join(u'\n')));
        QCOMPARE(w.asked.size(), boxes);

        // The program reads the file as it was stored, and as the tree.
        const TextFile::ReadResult back = TextFile::read(path);
        QVERIFY(back.ok);
        QVERIFY(!back.decodingErrors && !back.keptBytes && !back.unknownEncoding);
        QVERIFY(!back.bomDisagrees && !back.bytesDisagree);
        QCOMPARE(back.format.byteOrderMark, mark);
        QCOMPARE(back.format.lineEnd, original.format.lineEnd);
        QCOMPARE(back.format.finalLineEnd, original.format.finalLineEnd);
        const QString expected = treeText(*doc);
        QCOMPARE(programReads(path), expected);
        // And so does libxml2: what it finds is what it finds in the tree
        // written in UTF-8. (The libxml2 here reads UTF-32 only big-endian,
        // with no mark, under a declaration of UTF-32BE.)
        if (arbolex::TextCodec::unitSize(back.format.encoding) != 4 && haveXmllint()) {
            const QString reference = folder + QStringLiteral("/reference.xml");
            QString utf8 = expected;
            utf8.replace(QRegularExpression(QStringLiteral("^(<\\?xml [^>]*encoding=\")[^\"]*")),
                         QStringLiteral("\\1UTF-8"));
            QVERIFY(writeAll(reference, utf8.toUtf8()));
            QCOMPARE(libxmlReads(path), libxmlReads(reference));
            QCOMPARE(xmllintErrors(path), QString());
        }
    }

    // The text of the tree saved as text: the same bytes, or the same refusal.
    // A declaration that names an encoding not known here does not parse:
    // Write Tree to Text refuses that text, the view keeps the file's, and
    // Save saves the tree again, refused again.
    const bool unknownEncoding = redeclared == "X-NOT-KNOWN";
    w.record()->setCheckValidation(false);
    w.run("treeToDoc");
    QCOMPARE(w.asked.size(), unknownEncoding ? boxes + 2 : saved ? boxes : boxes + 1);
    QVERIFY(w.save());
    QCOMPARE(w.status() == FileIOThread::SAVE_FAILED, !saved);
    QCOMPARE(w.asked.size(), saved ? boxes : unknownEncoding ? boxes + 3 : boxes + 2);
    QCOMPARE(readAll(path), tree);
    QCOMPARE(updates, 0);
}

void TestTreeSaveBytes::treeThatDoesNotParseIsRefusedBothWays_data()
{
    QTest::addColumn<QString>("subset"); // the internal subset
    QTest::addColumn<QString>("change"); // "text:", "attribute:", "comment:" or "entity:" and the text or name
    QTest::addColumn<QString>("reason"); // empty: saved; else the problem both refusals name

    const QString elements = QStringLiteral("<!ELEMENT doc (p)*>\n<!ELEMENT p (#PCDATA)>\n<!ATTLIST p n CDATA #IMPLIED>");
    QTest::newRow("text with U+0001") << elements << "text:a\u0001b" << "PCDATA invalid Char value 1";
    QTest::newRow("attribute with U+000B") << elements << "attribute:a\u000Bb" << "invalid character in attribute value";
    QTest::newRow("comment with --") << elements << "comment:a--b" << "Double hyphen within comment";
    QTest::newRow("entity whose text leaves an element open")
        << elements + QStringLiteral("\n<!ENTITY org \"Acme &#60;x>\">") << "entity:org" << "Premature end of data in tag x";
    QTest::newRow("entity whose text is text")
        << elements + QStringLiteral("\n<!ENTITY org \"Acme &#38;#60;x>\">") << "entity:org" << "";
}

// A tree whose text would not parse: the structure view's Save refuses it,
// names the first problem's line, column and reason, leaves the file as it
// was and the tree marked changed; Write Tree to Text refuses it for the
// same problem at the same place, and the source view keeps its text. A
// tree whose text parses is written, the same bytes both ways.
void TestTreeSaveBytes::treeThatDoesNotParseIsRefusedBothWays()
{
    QFETCH(QString, subset);
    QFETCH(QString, change);
    QFETCH(QString, reason);

    const QString folder = m_dir.filePath(QString::number(++m_copies));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/doc.xml");
    const QByteArray file = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE doc [\n%1\n]>\n"
                                           "<doc>\n<p n=\"1\">x</p>\n</doc>\n")
                                .arg(subset)
                                .toUtf8();
    QVERIFY(writeAll(path, file));
    UserWindow w;
    int updates = 0;
    DocUpdateDialog::ScopedResponder noUpdates([&](const DocUpdateDialog::Request &) {
        ++updates;
        return 2;
    });
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.files << path;
    w.run("openval");
    QVERIFY(done.wait(60000) && w.settle());
    QVERIFY2(done.first().first().toBool(), qPrintable(w.boxes().join(u'\n')));
    QVERIFY(QTest::qWaitFor([&] { return w.orvex->isListenerAttached(); }));
    const int boxes = int(w.asked.size());

    const arbolex::DocumentRef doc = w.doc();
    arbolex::Element *p = doc->getRoot()->getChild(0);
    QCOMPARE(p->getTagName()->toString(), QStringLiteral("p"));
    const QString kind = change.section(u':', 0, 0);
    const QString value = change.section(u':', 1);
    arbolex::ElementFactory *nodes = doc->getFactory().get();
    if (kind == QLatin1String("text"))
        p->getChild(0)->setText(value);
    else if (kind == QLatin1String("attribute"))
        p->setAttribute(QStringLiteral("n"), value);
    else if (kind == QLatin1String("comment"))
        nodes->createElement(doc->getRoot(), arbolex::Element::COMMENT, nullptr, value, 0, 0);
    else
        nodes->createElement(p, arbolex::Element::ENTITY, arbolex::Name::create(value), QString(), 0, 0);
    w.record()->setUpdated(Editor::TREE_MODE, true);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    const QString source = w.text();

    QVERIFY(w.save());
    const QString status = w.status();
    w.record()->setCheckValidation(false);
    w.run("treeToDoc");
    QCOMPARE(updates, 0);
    if (reason.isEmpty()) {
        QCOMPARE(status, FileIOThread::TREE_SAVED);
        QCOMPARE(w.asked.size(), boxes);
        const QByteArray tree = readAll(path);
        QCOMPARE(xmllintRejects(path, {QStringLiteral("--noout")}), QString());
        QVERIFY(w.save());
        QCOMPARE(readAll(path), tree);
        return;
    }
    // Both refused, each with one box, for one problem at one place.
    QCOMPARE(status, FileIOThread::SAVE_FAILED);
    QCOMPARE(w.asked.size(), boxes + 2);
    const QRegularExpression place(QStringLiteral("Line (\\d+), column (\\d+): ([^\\n]*)"));
    const QRegularExpressionMatch saved = place.match(w.boxes().at(boxes));
    const QRegularExpressionMatch written = place.match(w.boxes().at(boxes + 1));
    QVERIFY2(saved.hasMatch() && saved.captured(3).contains(reason), qPrintable(w.boxes().at(boxes)));
    QVERIFY2(written.hasMatch(), qPrintable(w.boxes().at(boxes + 1)));
    QCOMPARE(written.captured(0), saved.captured(0));
    QVERIFY(saved.captured(2).toInt() > 0);
    // The place is that of the change in the text the tree is written as.
    const QString text = XMLOutputString::documentText(*doc, TextFormat());
    const QString marker = kind == QLatin1String("comment") ? QStringLiteral("<!--") + value
                           : kind == QLatin1String("entity") ? QLatin1Char('&') + value + QLatin1Char(';')
                           : kind == QLatin1String("attribute") ? QStringLiteral("n=\"a")
                                                                : value;
    QCOMPARE(saved.captured(1).toInt(), int(text.left(text.indexOf(marker)).count(u'\n')) + 1);
    // Never "saved": the file keeps its bytes, the tree its changed mark;
    // the source view keeps its text and the structure view stays.
    QCOMPARE(readAll(path), file);
    QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));
    QCOMPARE(w.text(), source);
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::TREE_MODE));
    // What it would have written, xmllint refuses for the same reason.
    const QString refused = folder + QStringLiteral("/refused.xml");
    QVERIFY(writeAll(refused, text.toUtf8()));
    const QString said = xmllintRejects(refused, {QStringLiteral("--noout")});
    QVERIFY2(said.contains(reason), qPrintable(said));
}

QTEST_MAIN(TestTreeSaveBytes)
#include "tst_treesavebytes.moc"
