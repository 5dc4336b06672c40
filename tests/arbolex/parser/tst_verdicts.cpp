#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/TextCodec.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace arbolex;

namespace {

const QString dataDir = QStringLiteral(ORVEX_TEST_DATA "/parser/verdicts/");

// How a parse ended, in the words of the table below, and the line of the
// first problem reported (0: none).
struct Verdict
{
    QString verdict;
    int line = 0;
    int column = 0;
    QStringList texts;
};

Verdict verdictOf(Document &d, const std::function<void()> &parse)
{
    Verdict v;
    try {
        parse();
        v.verdict = d.getErrorMsg().isEmpty() ? QStringLiteral("valid") : QStringLiteral("invalid");
    } catch (const StopOnErrorException &) {
        v.verdict = QStringLiteral("stop-on-error");
    } catch (const DTDErrorException &e) {
        v.verdict = QStringLiteral("DTD error %1").arg(e.getKind());
    } catch (const ParseException &) {
        v.verdict = QStringLiteral("not well-formed");
    }
    if (!d.getErrorMsg().isEmpty()) {
        v.line = d.getErrorMsg().first().getLine();
        v.column = d.getErrorMsg().first().getColumn();
    }
    for (const ErrorMsg &e : d.getErrorMsg())
        v.texts << e.getText();
    return v;
}

// xmllint's verdict on a file: its exit status says whether the document is
// well-formed and valid.
QString xmllintVerdict(const QString &path)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QString();
    QProcess p;
    p.start(xmllint, {QStringLiteral("--valid"), QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("timed out");
    switch (p.exitCode()) {
    case 0:
        return QStringLiteral("valid");
    case 1:
        return QStringLiteral("not well-formed");
    default:
        return QStringLiteral("invalid");
    }
}

} // namespace

// Small documents from the classes of input where the parser once fell
// behind the libxml2 it stands on, or broke: each gets the verdict that
// xmllint --valid gives it, with the first problem at the same line.
class TestVerdicts : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void documentsAreNotTakenForDTDs_data();
    void documentsAreNotTakenForDTDs();
    void undecodableBytesAreTheOnlyRow_data();
    void undecodableBytesAreTheOnlyRow();
    void undecodableTextFromTheEditor_data();
    void undecodableTextFromTheEditor();
    void encodingDeclarationOnEveryPath_data();
    void encodingDeclarationOnEveryPath();
    void faultAtTheEndIsTheOnlyRow_data();
    void faultAtTheEndIsTheOnlyRow();
};

void TestVerdicts::verdicts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("libxml2");

    // markup before the root that once made the file pass for a DTD
    QTest::newRow("CDATA section before the root") << "cdata-before-root.xml" << false << "not well-formed" << 2
                                                   << "not well-formed";
    QTest::newRow("DOCTYPE misspelt") << "doctype-misspelt.xml" << false << "not well-formed" << 2 << "not well-formed";
    QTest::newRow("<!xml ...?>") << "bang-xml.xml" << false << "not well-formed" << 2 << "not well-formed";
    QTest::newRow("any file with a start tag") << "cdata-before-root.txt" << false << "not well-formed" << 2
                                               << "not well-formed";

    // encoding names the declaration may not give
    QTest::newRow("encoding name starts with '_'") << "encoding-underscore.xml" << false << "not well-formed" << 1
                                                   << "not well-formed";
    QTest::newRow("encoding name with a blank") << "encoding-blank.xml" << false << "not well-formed" << 1
                                                << "not well-formed";
    QTest::newRow("encoding name starts with a digit") << "encoding-digit.xml" << false << "not well-formed" << 1
                                                       << "not well-formed";

    // white space in element content declared outside the document
    QTest::newRow("standalone, blanks in external element content")
        << "standalone-blanks.xml" << false << "invalid" << 5 << "invalid";
    QTest::newRow("standalone, no blanks") << "standalone-no-blanks.xml" << false << "valid" << 0 << "valid";
    QTest::newRow("not standalone, blanks") << "not-standalone-blanks.xml" << false << "valid" << 0 << "valid";

    // an entity declared in an external parameter entity resolves against it
    QTest::newRow("relative reference in a parameter entity") << "pe-base.xml" << false << "valid" << 0 << "valid";
    // ... also when that entity's text reaches the DTD through an internal one
    QTest::newRow("relative reference through an internal parameter entity")
        << "internal-pe-base.xml" << false << "valid" << 0 << "valid";
    QTest::newRow("relative reference written in an internal parameter entity")
        << "internal-pe-literal-base.xml" << false << "valid" << 0 << "valid";

    // the first validity error raised inside libxml2's start tag handling
    QTest::newRow("stop on error inside a start tag") << "stop-in-attribute.xml" << true << "stop-on-error" << 2
                                                      << "invalid";
    QTest::newRow("the same without stopping") << "stop-in-attribute.xml" << false << "invalid" << 2 << "invalid";

    // bytes the document's encoding has no character for, at their line
    QTest::newRow("Shift_JIS") << "shift_jis.xml" << false << "not well-formed" << 3 << "not well-formed";
    QTest::newRow("EUC-JP") << "euc-jp.xml" << false << "not well-formed" << 3 << "not well-formed";
    QTest::newRow("UTF8, an alias of UTF-8") << "utf8-alias.xml" << false << "not well-formed" << 3
                                             << "not well-formed";
    QTest::newRow("UTF-16, lone surrogate") << "utf16-lone-surrogate.xml" << false << "not well-formed" << 2
                                            << "not well-formed";
    QTest::newRow("UTF-16, U+FEFF after the byte-order mark") << "utf16-feff-after-bom.xml" << false
                                                              << "not well-formed" << 1 << "not well-formed";
    // xmllint reports the bytes and then reads the entity cut short, without
    // a verdict of its own; the text after them would be lost, so the
    // document is not well-formed.
    QTest::newRow("Shift_JIS in an external entity") << "entity-shift_jis.xml" << false << "not well-formed" << 3
                                                     << "valid";
    // ... and a unit of UTF-16 cut off at its end, as in the document
    QTest::newRow("UTF-16 cut off in an external entity") << "entity-utf16-cut.xml" << false << "not well-formed"
                                                          << 1 << "valid";

    // An input presented in another encoding than its declaration names is
    // not well-formed. libxml2 lets UTF-8 declared under a UTF-16 mark pass
    // (it keeps reading UTF-16); the XML recommendation makes it an error.
    QTest::newRow("UTF-16 mark, ISO-8859-1 declared") << "utf16-mark-latin1-declared.xml" << false
                                                      << "not well-formed" << 1 << "not well-formed";
    QTest::newRow("UTF-16LE mark, UTF-16BE declared") << "utf16le-mark-utf16be-declared.xml" << false
                                                      << "not well-formed" << 1 << "not well-formed";
    QTest::newRow("UTF-16BE mark, unknown encoding declared") << "utf16-mark-unknown-declared.xml" << false
                                                              << "not well-formed" << 1 << "not well-formed";
    QTest::newRow("UTF-16 mark, UTF-8 declared") << "utf16-mark-utf8-declared.xml" << false << "not well-formed" << 1
                                                 << "valid";
    QTest::newRow("UTF-16 without a mark, ISO-8859-1 declared") << "utf16-latin1-declared.xml" << false
                                                                << "not well-formed" << 1 << "not well-formed";
    // "<?xml-stylesheet" is no declaration: the document is UTF-8, and the
    // Latin-1 byte of its text is not.
    QTest::newRow("stylesheet instruction naming an encoding")
        << "stylesheet-encoding.xml" << false << "not well-formed" << 5 << "not well-formed";
    // A name the program cannot read or write, though libxml2 takes it for UTF-8.
    QTest::newRow("UTF--8 declared") << "utf--8-declared.xml" << false << "not well-formed" << 1 << "valid";

    // IDs and IDREFs in the replacement text of an entity
    QTest::newRow("ID declared through an entity") << "id-in-entity.xml" << false << "valid" << 0 << "valid";
    QTest::newRow("dangling IDREF inside an entity") << "idref-in-entity.xml" << false << "invalid" << 8 << "invalid";
}

void TestVerdicts::verdicts()
{
    QFETCH(QString, file);
    QFETCH(bool, stopOnError);
    QFETCH(QString, verdict);
    QFETCH(QString, libxml2);
    const QString path = dataDir + file;

    DocumentRef d = makeRef<Document>();
    d->setStopOnError(stopOnError);
    const Verdict v = verdictOf(*d, [&] { d->parse(QUrl::fromLocalFile(path)); });
    QVERIFY2(v.verdict == verdict, qPrintable(v.verdict + QLatin1String(": ") + v.texts.join(QLatin1String(" | "))));
    QTEST(v.line, "line");

    // the fixture says what libxml2 says
    const QString lint = xmllintVerdict(path);
    if (!lint.isEmpty())
        QCOMPARE(lint, libxml2);
}

void TestVerdicts::documentsAreNotTakenForDTDs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("isDTD");
    QTest::newRow("declarations only, any name") << "declarations.txt" << true;
    QTest::newRow("a start tag after markup") << "cdata-before-root.txt" << false;
    QTest::newRow(".xml file") << "doctype-misspelt.xml" << false;
}

void TestVerdicts::documentsAreNotTakenForDTDs()
{
    QFETCH(QString, file);
    QFETCH(bool, isDTD);
    DocumentRef d = makeRef<Document>();
    bool dtdError = false;
    try {
        d->parse(QUrl::fromLocalFile(dataDir + file));
    } catch (const DTDErrorException &) {
        dtdError = true;
    } catch (const XMLException &) {
    }
    // A DTD read on its own has its declarations and no document type.
    QVERIFY(!dtdError);
    QCOMPARE(d->getDTD() && d->getDTD()->findElementDecl(u"d") && !d->getDocType(), isDTD);
}

// The parser reads the text up to bytes that cannot be decoded and a byte
// that is never UTF-8 in their place: it reports them there, and nothing
// after them (it would be about that byte, not the file).
void TestVerdicts::undecodableBytesAreTheOnlyRow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("Shift_JIS, in an element") << "shift_jis.xml" << 3 << 2;
    QTest::newRow("EUC-JP, in an element") << "euc-jp.xml" << 3 << 2;
    QTest::newRow("UTF-16, lone surrogate") << "utf16-lone-surrogate.xml" << 2 << 1;
    QTest::newRow("Shift_JIS, in an external entity") << "entity-shift_jis.xml" << 3 << 1;
    QTest::newRow("UTF-16 cut off, in an external entity") << "entity-utf16-cut.xml" << 1 << 4;
}

void TestVerdicts::undecodableBytesAreTheOnlyRow()
{
    QFETCH(QString, file);
    DocumentRef d = makeRef<Document>();
    const Verdict v = verdictOf(*d, [&] { d->parse(QUrl::fromLocalFile(dataDir + file)); });
    QCOMPARE(v.verdict, QStringLiteral("not well-formed"));
    QVERIFY2(v.texts.size() == 1, qPrintable(v.texts.join(u'|')));
    QVERIFY2(v.texts.first().contains(QLatin1String("Bytes invalid in the encoding")), qPrintable(v.texts.first()));
    QTEST(v.line, "line");
    QTEST(v.column, "column");
}

void TestVerdicts::undecodableTextFromTheEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says"); // what the first row says
    QTest::addColumn<int>("rows");     // -1: any number
    // The editor keeps a byte it could not decode as U+DC80 + (byte - 0x80).
    QTest::newRow("undecodable byte kept by the editor")
        << QStringLiteral("<d>\nok ") + QChar(0xDC82) + QChar(0xDCFF) + QStringLiteral("</d>") << "not well-formed" << 2
        << "Bytes: 0x82 0xFF" << 1;
    QTest::newRow("lone high surrogate") << QStringLiteral("<d>\n\nx") + QChar(0xD800) + QStringLiteral("</d>")
                                         << "not well-formed" << 3 << "Char 0xD800 out of allowed range" << -1;
    QTest::newRow("a surrogate pair is a character") << QStringLiteral("<d>\n\U0001F600</d>") << "valid" << 0 << ""
                                                     << 0;
    // The editor's text has no byte-order mark: U+FEFF at its start is a
    // character before the root.
    QTest::newRow("U+FEFF before the root") << QChar(0xFEFF) + QStringLiteral("<d/>") << "not well-formed" << 1
                                            << "Start tag expected" << -1;
    // The text is saved in the encoding its declaration names, and a name
    // unknown here is one it cannot be saved in, however the parser takes it.
    QTest::newRow("declaration naming ISO-8859-1")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<d>caf\u00e9</d>") << "valid" << 0 << ""
        << 0;
    QTest::newRow("declaration naming UTF--8")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF--8\"?>\n<d>caf\u00e9</d>") << "not well-formed" << 1
        << "Unsupported encoding UTF--8" << 1;
}

void TestVerdicts::undecodableTextFromTheEditor()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    QFETCH(int, rows);
    // a text of its own, and one with a file's place
    for (const bool named : {false, true}) {
        DocumentRef d = makeRef<Document>();
        StringInputStream in(text);
        const Verdict v = verdictOf(*d, [&] {
            d->parse(in, named ? QUrl::fromLocalFile(dataDir + QStringLiteral("edited.xml")) : QUrl(), !named);
        });
        QTEST(v.verdict, "verdict");
        QTEST(v.line, "line");
        QVERIFY2(says.isEmpty() || v.texts.value(0).contains(says), qPrintable(v.texts.join(u'|')));
        if (rows >= 0)
            QVERIFY2(v.texts.size() == rows, qPrintable(v.texts.join(u'|')));
    }
}

// One verdict on an encoding declaration wherever the library reads the
// input: a document file (Open, Validate), an external entity, whose bytes
// are read by URL and made ready by normalizeInput, and the text as the
// editor holds it after reading the file (decoded, the declaration as it
// stands: it says how the text is saved).
void TestVerdicts::encodingDeclarationOnEveryPath_data()
{
    // "": 8-bit bytes; "8": UTF-8 with its mark; "LE", "BE": UTF-16 with its
    // mark; "le": UTF-16LE without one
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("declared");
    // The file: "valid"; "fault", the declaration at fault, the only row,
    // at its end; "refused", the parser refuses the declaration.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("textWellFormed");
    QTest::newRow("UTF-16LE mark, UTF-16") << QByteArray("LE") << QByteArray("UTF-16") << "valid" << true;
    QTest::newRow("UTF-16BE mark, UTF-16BE") << QByteArray("BE") << QByteArray("UTF-16BE") << "valid" << true;
    QTest::newRow("UTF-16LE mark, ISO-10646-UCS-2") << QByteArray("LE") << QByteArray("ISO-10646-UCS-2") << "valid"
                                                    << true;
    QTest::newRow("UTF-16LE mark, ISO-8859-1") << QByteArray("LE") << QByteArray("ISO-8859-1") << "fault" << true;
    QTest::newRow("UTF-16LE mark, UTF-16BE") << QByteArray("LE") << QByteArray("UTF-16BE") << "fault" << true;
    QTest::newRow("UTF-16BE mark, UTF-8") << QByteArray("BE") << QByteArray("UTF-8") << "fault" << true;
    QTest::newRow("UTF-16LE mark, unknown name") << QByteArray("LE") << QByteArray("x-nowhere") << "fault" << false;
    // 16-bit names agree with UTF-16 found from a mark or the first bytes, in either byte order.
    QTest::newRow("UTF-16LE mark, CSUNICODE") << QByteArray("LE") << QByteArray("CSUNICODE") << "valid" << true;
    QTest::newRow("UTF-16BE mark, UCS-2") << QByteArray("BE") << QByteArray("UCS-2") << "valid" << true;
    QTest::newRow("UTF-16LE without a mark, UCS2") << QByteArray("le") << QByteArray("UCS2") << "valid" << true;
    QTest::newRow("UTF-16LE mark, no encoding name") << QByteArray("LE") << QByteArray("UTF 16") << "refused" << false;
    QTest::newRow("UTF-16BE mark, no encoding name") << QByteArray("BE") << QByteArray("_UTF-16") << "refused"
                                                     << false;
    QTest::newRow("UTF-16LE without a mark, ISO-8859-1") << QByteArray("le") << QByteArray("ISO-8859-1") << "fault"
                                                         << true;
    // Text behind a UTF-8 mark is UTF-8, whatever the declaration says.
    QTest::newRow("UTF-8 mark, UTF-8") << QByteArray("8") << QByteArray("UTF-8") << "valid" << true;
    QTest::newRow("UTF-8 mark, ISO-8859-1") << QByteArray("8") << QByteArray("ISO-8859-1") << "fault" << true;
    QTest::newRow("UTF-8 mark, UTF-16") << QByteArray("8") << QByteArray("UTF-16") << "fault" << true;
    QTest::newRow("UTF-8 mark, unknown name") << QByteArray("8") << QByteArray("x-nowhere") << "fault" << false;
    QTest::newRow("UTF-8 mark, no encoding name") << QByteArray("8") << QByteArray("UTF 8") << "refused" << false;
    QTest::newRow("8-bit, ISO-8859-1") << QByteArray() << QByteArray("ISO-8859-1") << "valid" << true;
    QTest::newRow("8-bit, UTF--8") << QByteArray() << QByteArray("UTF--8") << "fault" << false;
    // 8-bit bytes (an ASCII declaration) are no 16- or 32-bit encoding.
    QTest::newRow("8-bit, UTF-32") << QByteArray() << QByteArray("UTF-32") << "fault" << true;
    QTest::newRow("8-bit, UTF-16LE") << QByteArray() << QByteArray("UTF-16LE") << "fault" << true;
}

void TestVerdicts::encodingDeclarationOnEveryPath()
{
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, declared);
    QFETCH(QString, file);
    QFETCH(bool, textWellFormed);
    const auto bytesOf = [&](const QString &text) {
        if (mark.isEmpty())
            return declared.startsWith("ISO") ? text.toLatin1() : text.toUtf8();
        if (mark == "8")
            return "\xef\xbb\xbf" + text.toUtf8();
        QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        if (mark == "BE") {
            for (qsizetype i = 0; i + 1 < b.size(); i += 2)
                std::swap(b[i], b[i + 1]);
            return "\xfe\xff" + b;
        }
        return mark == "LE" ? "\xff\xfe" + b : b;
    };
    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(declared));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString dtd = QStringLiteral("<!DOCTYPE d [\n<!ELEMENT d (#PCDATA)>\n<!ENTITY e SYSTEM \"ent.xml\">\n]>\n");
    const QString text = declaration + u'\n' + dtd + QStringLiteral("<d>caf\u00e9</d>\n");
    QVERIFY(write(QStringLiteral("doc.xml"), bytesOf(text)));
    QVERIFY(write(QStringLiteral("ent.xml"), bytesOf(declaration + QStringLiteral("caf\u00e9"))));
    QVERIFY(write(QStringLiteral("host.xml"), dtd.toUtf8() + "<d>&e;</d>\n"));

    const QString expected =
        file == QLatin1String("valid") ? QStringLiteral("valid") : QStringLiteral("not well-formed");
    for (const QString &name : {QStringLiteral("doc.xml"), QStringLiteral("host.xml")}) {
        DocumentRef d = makeRef<Document>();
        const Verdict v = verdictOf(*d, [&] { d->parse(QUrl::fromLocalFile(dir.filePath(name))); });
        QVERIFY2(v.verdict == expected, qPrintable(name + u' ' + v.verdict + u' ' + v.texts.join(u'|')));
        if (file == QLatin1String("valid") && name == QLatin1String("doc.xml"))
            QCOMPARE(d->getRoot()->getText(), QStringLiteral("caf\u00e9"));
        if (file == QLatin1String("fault")) {
            // one row, at the end of the declaration (of the document, or of
            // the entity its message names)
            QVERIFY2(v.texts.size() == 1 && v.texts.first().contains(QLatin1String(declared)),
                     qPrintable(v.texts.join(u'|')));
            QCOMPARE(v.line, 1);
            QCOMPARE(v.column, declaration.size() + 1);
        }
    }
    // The entity's bytes as the library makes them ready for the parser.
    QFile ent(dir.filePath(QStringLiteral("ent.xml")));
    QVERIFY(ent.open(QIODevice::ReadOnly));
    DecodingFault fault;
    normalizeInput(ent.readAll(), false, nullptr, &fault);
    QCOMPARE(fault.line > 0, file == QLatin1String("fault"));

    // The text as the editor holds it.
    DocumentRef t = makeRef<Document>();
    StringInputStream in(text);
    const Verdict v =
        verdictOf(*t, [&] { t->parse(in, QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))), false); });
    QVERIFY2((v.verdict == QLatin1String("valid")) == textWellFormed,
             qPrintable(v.verdict + u' ' + v.texts.join(u'|')));
}

// Bytes that cannot be decoded after the root element, or cut off at the end
// of the input, give the one row a fault gives elsewhere, wherever the bytes
// are read: a document file, the text of an external entity, a DTD (named by
// a document, or read on its own), and the text as the editor holds it.
void TestVerdicts::faultAtTheEndIsTheOnlyRow_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("tail"); // the bytes at the end, after the last markup, in hex
    QTest::newRow("Shift_JIS, a lead byte cut off at the end") << QByteArray("Shift_JIS") << QByteArray("81");
    QTest::newRow("Shift_JIS, FD after the markup") << QByteArray("Shift_JIS") << QByteArray("0AFD0A");
    QTest::newRow("EUC-JP, a lead byte cut off at the end") << QByteArray("EUC-JP") << QByteArray("0AA4");
    QTest::newRow("Big5, FF and more text after the markup") << QByteArray("Big5") << QByteArray("FF20200A0A");
    QTest::newRow("UTF-16LE of odd length") << QByteArray("UTF-16LE") << QByteArray("D8");
    QTest::newRow("UTF-16BE of odd length") << QByteArray("UTF-16BE") << QByteArray("000A00");
}

void TestVerdicts::faultAtTheEndIsTheOnlyRow()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, tail);
    tail = QByteArray::fromHex(tail);
    const bool wide = encoding.startsWith("UTF-16");
    const auto bytesOf = [&](const QString &text) {
        if (!wide)
            return text.toLatin1() + tail;
        QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        if (encoding.endsWith("BE")) {
            for (qsizetype i = 0; i + 1 < b.size(); i += 2)
                std::swap(b[i], b[i + 1]);
        }
        return b + tail;
    };
    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(QStringLiteral("doc.xml"), bytesOf(declaration + QStringLiteral("<d/>\n"))));
    QVERIFY(write(QStringLiteral("part.xml"), bytesOf(declaration + QStringLiteral("<d/>"))));
    QVERIFY(write(QStringLiteral("host.xml"), "<!DOCTYPE h [\n<!ELEMENT h (d)>\n<!ELEMENT d EMPTY>\n"
                                              "<!ENTITY part SYSTEM \"part.xml\">\n]>\n<h>&part;</h>\n"));
    QVERIFY(write(QStringLiteral("d.dtd"), bytesOf(declaration + QStringLiteral("<!ELEMENT d EMPTY>\n"))));
    QVERIFY(write(QStringLiteral("valid.xml"), "<!DOCTYPE d SYSTEM \"d.dtd\">\n<d/>\n"));

    const QString fault = QStringLiteral("Bytes invalid in the encoding %1").arg(QLatin1String(encoding));
    const auto oneRow = [&](const QString &what, const QStringList &texts) {
        QVERIFY2(texts.size() == 1 && texts.first().contains(fault), qPrintable(what + u' ' + texts.join(u'|')));
    };
    for (const QString &name : {QStringLiteral("doc.xml"), QStringLiteral("host.xml")}) {
        DocumentRef d = makeRef<Document>();
        const Verdict v = verdictOf(*d, [&] { d->parse(QUrl::fromLocalFile(dir.filePath(name))); });
        QCOMPARE(v.verdict, QStringLiteral("not well-formed"));
        oneRow(name, v.texts);
    }
    for (const bool alone : {false, true}) {
        DocumentRef d = makeRef<Document>();
        QStringList texts;
        try {
            if (alone)
                d->parseDTD(QUrl::fromLocalFile(dir.filePath(QStringLiteral("d.dtd"))));
            else
                d->parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("valid.xml"))));
            QFAIL("the DTD is taken");
        } catch (const DTDErrorException &e) {
            QCOMPARE(e.getKind(), int(DTDErrorException::HAS_ERRORS));
            for (const ErrorMsg &m : e.getErrors())
                texts << m.getText();
        }
        oneRow(alone ? QStringLiteral("the DTD alone") : QStringLiteral("the DTD of a document"), texts);
    }
    // The editor's text of the file keeps the bytes it could not decode.
    QFile file(dir.filePath(QStringLiteral("doc.xml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
    codec->setKeepInvalidBytes(true);
    const QString text = codec->decodeAll(file.readAll());
    QVERIFY(codec->hasKeptBytes());
    DocumentRef d = makeRef<Document>();
    StringInputStream in(text);
    const Verdict v = verdictOf(*d, [&] { d->parse(in, QUrl::fromLocalFile(file.fileName()), false); });
    // one row, about the bytes, as one inside the root element gets
    QVERIFY2(v.verdict == QLatin1String("not well-formed") && v.texts.size() == 1
                 && (v.texts.first().contains(QLatin1String("Bytes: 0x"))
                     || v.texts.first().contains(QLatin1String("out of allowed range"))),
             qPrintable(v.texts.join(u'|')));
}

QTEST_GUILESS_MAIN(TestVerdicts)
#include "tst_verdicts.moc"
