// The bytes the tree gives, whichever way it was made: a file opened and
// validated at once (File > Open and Validate), or opened and then
// validated (File > Open, Validate). The structure tree saved, and the tree
// written to text then saved with File > Save, are the same bytes on both
// ways, in the encoding the file declares, with its byte-order mark and one
// style of line end; a character the encoding cannot hold stays a character
// reference.

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/UserWindow.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XmlDeclaration.h"
#include "editor/TextCursor.h"
#include "support/FileBytes.h"
#include "validate/ValMenu.h"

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

} // namespace

class TestTreeSaveBytes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothWaysWriteTheFilesEncoding_data();
    void bothWaysWriteTheFilesEncoding();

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
    out.declaredInTree = FileIOThread::declaredEncoding(*w.doc());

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
}

// Open and Validate, and Open then Validate, of one file: the tree names
// the file's encoding; the tree saved, and the tree written to text and
// saved, are the same bytes on both ways, in that encoding (the line of
// content in the file's own bytes, a reference where the encoding has no
// character), with the file's mark, one line-end style in the tree and the
// file's in the text.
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

    const auto decode = [&encoding](const QByteArray &bytes, bool *hadMark) {
        const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(encoding);
        const QString text = codec ? codec->decodeAll(bytes) : QString();
        *hadMark = codec && codec->hadByteOrderMark();
        return codec && !codec->hasDecodingError() ? text : QStringLiteral("<not in %1>").arg(encoding);
    };
    bool hadMark = false;
    const QString fileEnds = lineEnds(decode(file, &hadMark));
    for (const auto &[what, bytes, ends] : {std::tuple{QStringLiteral("tree"), atOnce.tree, QStringLiteral("\n")},
                                            std::tuple{QStringLiteral("text"), atOnce.text, fileEnds}}) {
        const QString text = decode(bytes, &hadMark);
        const QString shown = what + u'\n' + text;
        QVERIFY2(text.startsWith(declaration), qPrintable(shown));
        QVERIFY2(bytes.contains(line), qPrintable(shown));
        QVERIFY2(hadMark == mark, qPrintable(shown));
        QVERIFY2(lineEnds(text) == ends, qPrintable(shown));
    }
}

QTEST_MAIN(TestTreeSaveBytes)
#include "tst_treesavebytes.moc"
