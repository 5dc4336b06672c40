/*
 * Tests the element skeleton that Util::templateDTD builds from a parsed DTD for a chosen root,
 * and the new-document text that NewWizardText::write builds around it. In each test a Document
 * parses the DTD first, and its DTD object is then passed to the generator with the root's Name.
 * One test pins the exact pretty-printed output for a small DTD, and one checks that an undeclared
 * root and a null DTD are rejected. A data-driven test writes the whole new document to a
 * temporary file and parses it back, failing on any parser message or on any xmllint complaint.
 */
#include "app/Util.h"
#include "app/XMLOutputString.h"
#include "app/file/NewWizardText.h"

#include "arbolex/om/Document.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "support/Xmllint.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace arbolex;

// The element skeleton the new-document wizard writes from a DTD.
class TestTemplateDTD : public QObject
{
    Q_OBJECT

private slots:
    void skeleton();
    void undeclared();
    void validSkeleton_data();
    void validSkeleton();
};

// The memo root expands to one indented line per child, each with empty content, and the root
// carries a generated attribute value; PRETTY output supplies the two-space indent and the line
// ends, so the exact string pins both the walk through the content model and the formatting.
void TestTemplateDTD::skeleton()
{
    DocumentRef d = makeRef<Document>();
    d->parseDTD(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.dtd")));
    XMLOutputString out;
    out.setOutputStyle(XMLOutputStream::PRETTY);
    Util::templateDTD(d->getDTD().get(), Name::create(QStringLiteral("memo")), out);
    QCOMPARE(out.toString(), QStringLiteral("<memo id=\"id1\">\n  <to></to>\n  <from></from>\n  <body></body>\n</memo>\n"));
}

// An element name the DTD does not declare, and a null DTD, must each throw std::invalid_argument;
// nothing written to out is checked.
void TestTemplateDTD::undeclared()
{
    DocumentRef d = makeRef<Document>();
    d->parseDTD(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.dtd")));
    XMLOutputString out;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             Util::templateDTD(d->getDTD().get(), Name::create(QStringLiteral("letter")), out));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             Util::templateDTD(nullptr, Name::create(QStringLiteral("memo")), out));
}

void TestTemplateDTD::validSkeleton_data()
{
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QString>("root");
    // Installed DTDs at fixed paths; a row whose file is missing is skipped in validSkeleton, not
    // failed.
    const QString docbook = QStringLiteral("/usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd");
    const QString xhtml = QStringLiteral("/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-xhtml1-20020801/xhtml1-strict.dtd");
    QTest::newRow("DocBook article") << docbook << "article";
    QTest::newRow("DocBook book") << docbook << "book";
    QTest::newRow("DocBook section") << docbook << "section";
    QTest::newRow("XHTML html") << xhtml << "html";
    QTest::newRow("own DTD, choices and required attributes")
        << QStringLiteral(ORVEX_TEST_DATA "/parser/skeleton.dtd") << "doc";
}

// The new-document text with the skeleton is valid against its DTD, as
// our parser and xmllint both see it.
void TestTemplateDTD::validSkeleton()
{
    QFETCH(QString, dtd);
    QFETCH(QString, root);
    if (!QFile::exists(dtd))
        QSKIP("the DTD is not installed");
    DocumentRef parsed = makeRef<Document>();
    parsed->parseDTD(QUrl::fromLocalFile(dtd));
    QVERIFY(parsed->getDTD());

    NewWizardText text;
    text.urlDTD = QUrl::fromLocalFile(dtd);
    // relDTDPath gets the absolute path, since the document is written into a fresh temporary
    // folder that has no known relative path to the installed DTD.
    text.relDTDPath = dtd;
    text.standalone = QStringLiteral("no");
    // Starts true, so the check below proves that write cleared it, that is, built the skeleton
    // instead of falling back.
    bool fellBack = true;
    const QString xml = text.write(parsed->getDTD().get(), Name::create(root), &fellBack);
    QVERIFY(!fellBack);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    f.close();

    DocumentRef d = makeRef<Document>();
    // A fatal parse error fails the row with the message followed by the whole generated text, so
    // the skeleton in question shows in the log.
    try {
        d->parse(QUrl::fromLocalFile(path));
    } catch (const ParseException &e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + u'\n' + xml));
    }
    // Messages the parse recorded without throwing are gathered; any one of them fails the row,
    // again with the text attached.
    QStringList errors;
    for (const ErrorMsg &e : d->getErrorMsg())
        errors.append(e.toString());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n') + u'\n' + xml));

    // xmllint is a second check only when installed; without it the row passes on the parser's
    // result alone, and xmllintRejects gives empty text when it accepts the file.
    if (!haveXmllint())
        return;
    const QString problems = xmllintRejects(path);
    QVERIFY2(problems.isEmpty(), qPrintable(problems + xml));
}

QTEST_MAIN(TestTemplateDTD)
#include "tst_templatedtd.moc"
