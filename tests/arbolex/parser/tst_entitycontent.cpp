// Whether a reference to an entity a document's DTD declares reads as element
// content: plain and marked-up text, "]]>", a start tag left open, undeclared
// and unparsed entities, other entities in turn, loops and expansion beyond
// the bounds, an external entity that is not read. Each verdict agrees with
// xmllint and with our own parse of a document that refers to the entity.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/EntityContent.h"
#include "arbolex/parser/XMLException.h"
#include "support/Xmllint.h"

using namespace arbolex;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Whether our own parse reads the file.
bool reads(const QString &path)
{
    DocumentRef d = makeRef<Document>();
    try {
        d->parse(QUrl::fromLocalFile(path));
    } catch (const XMLException &) {
        return false;
    }
    return true;
}

} // namespace

class TestEntityContent : public QObject
{
    Q_OBJECT
private slots:
    void problem_data();
    void problem();
};

void TestEntityContent::problem_data()
{
    QTest::addColumn<QString>("declarations"); // the internal subset
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // a part of the message; empty: it reads

    QTest::newRow("plain text") << "<!ENTITY e \"Acme &#38;#38; Co\">" << "e" << "";
    QTest::newRow("balanced markup") << "<!ENTITY e \"&#60;b>bold&#60;/b> &#38;amp; &#38;#60;\">" << "e" << "";
    QTest::newRow("quotes, a percent sign, a carriage return")
        << "<!ENTITY e '\"100&#37;\"&#38;#13;'>" << "e" << "";
    QTest::newRow("]]> in the text") << "<!ENTITY e \"a]]&#62;b\">" << "e" << "]]>";
    QTest::newRow("a start tag left open") << "<!ENTITY e \"&#60;p>x\">" << "e" << "p";
    QTest::newRow("an end tag alone") << "<!ENTITY e \"x&#60;/p>\">" << "e" << "balanced";
    QTest::newRow("an undeclared entity") << "<!ENTITY e \"a&#38;nope;b\">" << "e" << "nope";
    QTest::newRow("a reference to a character XML does not allow") << "<!ENTITY e \"&#38;#1;\">" << "e" << "value 1";
    QTest::newRow("another entity that reads")
        << "<!ENTITY e \"x &inner; y\"><!ENTITY inner \"&#60;i>z&#60;/i> &#38;lt;\">" << "e" << "";
    QTest::newRow("another entity that does not read")
        << "<!ENTITY e \"x &inner; y\"><!ENTITY inner \"a]]&#62;b\">" << "e" << "]]>";
    QTest::newRow("markup across two entities")
        << "<!ENTITY e \"&open;x&#60;/b>\"><!ENTITY open \"&#60;b>\">" << "e" << "b";
    QTest::newRow("a loop") << "<!ENTITY e \"x &f;\"><!ENTITY f \"y &e;\">" << "e" << "entity reference loop";
    QTest::newRow("expansion beyond the bounds")
        << "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
           "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
           "<!ENTITY f \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
           "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
           "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
        << "h" << "entity";
    QTest::newRow("an unparsed entity in the text")
        << "<!NOTATION gif SYSTEM \"gif\"><!ENTITY pic SYSTEM \"pic.gif\" NDATA gif><!ENTITY e \"see &pic;\">" << "e"
        << "pic";
    // The external entity's file is not read: its place in the text stands empty.
    QTest::newRow("an external entity in the text")
        << "<!ENTITY e \"see &chap;\"><!ENTITY chap SYSTEM \"chap.xml\">" << "e" << "";
    QTest::newRow("an external entity is not checked") << "<!ENTITY chap SYSTEM \"chap.xml\">" << "chap" << "";
}

void TestEntityContent::problem()
{
    QFETCH(QString, declarations);
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("chap.xml")), "<p>chapter</p>"));
    const QByteArray head = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n" + declarations.toUtf8() + "\n]>\n";
    // Declared, not used: the document reads, and its DTD is asked.
    const QString unused = dir.filePath(QStringLiteral("unused.xml"));
    QVERIFY(writeFile(unused, head + "<r/>\n"));
    DocumentRef d = makeRef<Document>();
    d->parse(QUrl::fromLocalFile(unused));
    const Entity *entity = d->getDTD()->findEntity(name);
    QVERIFY(entity);
    const QString said = entityContentProblem(*d->getDTD(), *entity);
    if (problem.isEmpty())
        QVERIFY2(said.isNull(), qPrintable(said));
    else
        QVERIFY2(!said.isEmpty() && said.contains(problem), qPrintable(said));

    if (entity->isExternal())
        return;
    // Used: xmllint and our own parse read the document exactly when the
    // verdict says the reference reads.
    const QString used = dir.filePath(QStringLiteral("used.xml"));
    QVERIFY(writeFile(used, head + "<r>&" + name.toUtf8() + ";</r>\n"));
    const QString xmllintSays = xmllintRejects(used, {QStringLiteral("--noout"), QStringLiteral("--nonet")});
    QVERIFY2(xmllintSays.isEmpty() == problem.isEmpty(), qPrintable(xmllintSays));
    QCOMPARE(reads(used), problem.isEmpty());
}

QTEST_GUILESS_MAIN(TestEntityContent)
#include "tst_entitycontent.moc"
