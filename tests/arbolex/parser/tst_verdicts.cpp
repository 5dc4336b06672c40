#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/StringInputStream.h"

#include <QProcess>
#include <QStandardPaths>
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
    if (!d.getErrorMsg().isEmpty())
        v.line = d.getErrorMsg().first().getLine();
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
    void undecodableTextFromTheEditor_data();
    void undecodableTextFromTheEditor();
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

void TestVerdicts::undecodableTextFromTheEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("line");
    // The editor keeps a byte it could not decode as U+DC80 + (byte - 0x80).
    QTest::newRow("undecodable byte kept by the editor")
        << QStringLiteral("<d>\nok ") + QChar(0xDC82) + QChar(0xDCFF) + QStringLiteral("</d>") << "not well-formed" << 2;
    QTest::newRow("lone high surrogate") << QStringLiteral("<d>\n\nx") + QChar(0xD800) + QStringLiteral("</d>")
                                         << "not well-formed" << 3;
    QTest::newRow("a surrogate pair is a character") << QStringLiteral("<d>\n\U0001F600</d>") << "valid" << 0;
    // The editor's text has no byte-order mark: U+FEFF at its start is a
    // character before the root.
    QTest::newRow("U+FEFF before the root") << QChar(0xFEFF) + QStringLiteral("<d/>") << "not well-formed" << 1;
}

void TestVerdicts::undecodableTextFromTheEditor()
{
    QFETCH(QString, text);
    DocumentRef d = makeRef<Document>();
    StringInputStream in(text);
    const Verdict v = verdictOf(*d, [&] { d->parse(in, QUrl(), true); });
    QTEST(v.verdict, "verdict");
    QTEST(v.line, "line");
}

QTEST_GUILESS_MAIN(TestVerdicts)
#include "tst_verdicts.moc"
