#include "app/Util.h"
#include "app/XMLOutputString.h"

#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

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
};

void TestTemplateDTD::skeleton()
{
    DocumentRef d = makeRef<Document>();
    d->parseDTD(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.dtd")));
    XMLOutputString out;
    out.setOutputStyle(XMLOutputStream::PRETTY);
    Util::templateDTD(d->getDTD().get(), Name::create(QStringLiteral("memo")), out);
    QCOMPARE(out.toString(), QStringLiteral("<memo>\n  <to></to>\n  <from></from>\n  <body></body>\n</memo>\n"));
}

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

QTEST_MAIN(TestTemplateDTD)
#include "tst_templatedtd.moc"
