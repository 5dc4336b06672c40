#include "arbolex/om/Document.h"
#include "arbolex/parser/Catalog.h"
#include "arbolex/parser/LoadRule.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/StringInputStream.h"
#include "support/LoopbackServer.h"
#include "support/Xmllint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace arbolex;

// The system catalog as the loader asks it: catalogs are read from local
// files only, a catalog in the chain that is empty or not well-formed is
// skipped (as xmllint skips it) without becoming the error of the document
// that asked first, the system identifier is asked with its dot segments
// removed, and an answer is what the catalog supplies only while it stays in
// its folder.
class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // first: the first parse loads the catalogs
    void brokenCatalogsAreSkipped();
    void catalogsAreLocalFilesOnly_data();
    void catalogsAreLocalFilesOnly();
    void dotSegmentsBeforeTheQuestion();
    void answers_data();
    void answers();

private:
    QString fill(QString text) const
    {
        return text.replace(QLatin1String("{port}"), QString::number(m_server.port()))
            .replace(QLatin1String("{dir}"), m_dir.path());
    }
    void put(const QString &name, const QByteArray &text)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Parses document (with a place in the test's folder); its errors, or
    // what ended the parse.
    QStringList parse(const QString &document)
    {
        DocumentRef d = makeRef<Document>();
        StringInputStream in(fill(document));
        QStringList errors;
        try {
            d->parse(in, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("doc.xml"))), false);
        } catch (const XMLException &e) {
            errors << QString::fromUtf8(e.what());
        }
        for (const ErrorMsg &e : d->getErrorMsg())
            errors << e.getText();
        return errors;
    }

    // where the catalogs named by http and ftp URLs would be fetched
    LoopbackServer m_server;
    QTemporaryDir m_dir;
};

void TestCatalog::initTestCase()
{
    QVERIFY(m_server.port() > 0);
    QVERIFY(m_dir.isValid());
    put(QStringLiteral("catalog.xml"),
        fill(QStringLiteral(
                 "<?xml version=\"1.0\"?>\n"
                 "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                 "  <system systemId=\"http://127.0.0.1:{port}/cat/known.dtd\" uri=\"file://{dir}/known.dtd\"/>\n"
                 "  <delegatePublic publicIdStartString=\"-//Probe//\" catalog=\"http://127.0.0.1:{port}/delegated.xml\"/>\n"
                 "  <delegateSystem systemIdStartString=\"http://127.0.0.1:{port}/sys/\" "
                 "catalog=\"ftp://127.0.0.1:{port}/delegated.xml\"/>\n"
                 "  <nextCatalog catalog=\"file://{dir}/empty.xml\"/>\n"
                 "  <nextCatalog catalog=\"file://{dir}/broken.xml\"/>\n"
                 "  <nextCatalog catalog=\"http://127.0.0.1:{port}/next.xml\"/>\n"
                 "  <nextCatalog catalog=\"ftp://127.0.0.1:{port}/next.xml\"/>\n"
                 "  <nextCatalog catalog=\"file:///etc/xml/catalog\"/>\n"
                 "</catalog>\n"))
            .toUtf8());
    put(QStringLiteral("empty.xml"), "");
    put(QStringLiteral("broken.xml"), "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"><system");
    put(QStringLiteral("known.dtd"), "<!ELEMENT d EMPTY>\n");
    put(QStringLiteral("probe.dtd"), "<!ELEMENT d EMPTY>\n");
    const QByteArray catalog = "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"/>\n";
    m_server.serve("/next.xml", catalog);
    m_server.serve("/delegated.xml", catalog);
    m_server.serve("/sys/x.dtd", "<!ELEMENT d EMPTY>\n");
    m_server.serve("/cat/known.dtd", "<!ELEMENT d (e)>\n");
    qputenv("XML_CATALOG_FILES", QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("catalog.xml"))).toEncoded());
}

void TestCatalog::brokenCatalogsAreSkipped()
{
    const QString book = QStringLiteral("<!DOCTYPE article PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" "
                                        "\"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n"
                                        "<article><title>T</title><para>caf&eacute;</para></article>\n");
    const QStringList errors = parse(book);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // nothing was fetched on the way along the chain
    QCOMPARE(m_server.connections(), 0);
    // and xmllint, reading the same chain, finds the book valid as well
    if (!haveXmllint())
        QSKIP("xmllint is not installed");
    put(QStringLiteral("book.xml"), book.toUtf8());
    QCOMPARE(xmllintRejects(m_dir.filePath(QStringLiteral("book.xml"))), QString());
}

void TestCatalog::catalogsAreLocalFilesOnly_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::newRow("a public identifier delegated to an http catalog")
        << "<!DOCTYPE d PUBLIC \"-//Probe//DTD X//EN\" \"probe.dtd\"><d/>" << QList<QByteArray>{};
    QTest::newRow("a system identifier delegated to an ftp catalog")
        << "<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/sys/x.dtd\"><d/>" << QList<QByteArray>{"/sys/x.dtd"};
}

void TestCatalog::catalogsAreLocalFilesOnly()
{
    QFETCH(QString, document);
    QFETCH(QList<QByteArray>, requests);
    m_server.clearRequests();
    const int connections = m_server.connections();
    const QStringList errors = parse(document);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // the DTD itself, and no catalog
    QCOMPARE(m_server.requests(), requests);
    QCOMPARE(m_server.connections() - connections, int(requests.size()));
}

// A URL reads with its dot segments removed: the catalog is asked what the
// read would fetch, and its local copy is read instead.
void TestCatalog::dotSegmentsBeforeTheQuestion()
{
    m_server.clearRequests();
    const QStringList errors = parse(QStringLiteral("<!DOCTYPE d SYSTEM \"http://127.0.0.1:{port}/cat/sub/../known.dtd\"><d/>"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(m_server.requests(), QList<QByteArray>());
}

// What the catalog answers is what it supplies only when it is a local file
// whose path, as the read opens it, has no dot segment.
void TestCatalog::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("catalogText");
    QTest::newRow("a file URL") << "file:///usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd" << true;
    QTest::newRow("a path") << "/usr/share/xml/xhtml/schema/dtd/1.0/xhtml1-strict.dtd" << true;
    QTest::newRow("an encoded letter") << "file:///usr/share/xml/a%20b.dtd" << true;
    QTest::newRow("a dot in a name") << "file:///usr/share/xml/..dtd/a.dtd" << true;
    QTest::newRow("dots") << "file:///usr/share/xml/../../../tmp/secret.txt" << false;
    QTest::newRow("a dot") << "file:///usr/share/xml/./x.dtd" << false;
    QTest::newRow("an encoded slash") << "file:///usr/share/xml/..%2f..%2ftmp/secret.txt" << false;
    QTest::newRow("encoded dots") << "file:///usr/share/xml/%2e%2e/secret.txt" << false;
    QTest::newRow("dots ending the path") << "file:///usr/share/xml/.." << false;
    QTest::newRow("a path with dots") << "/usr/share/xml/../../etc/passwd" << false;
    QTest::newRow("http") << "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd" << false;
    QTest::newRow("another scheme") << "ftp://example.test/x.dtd" << false;
    QTest::newRow("relative") << "docbookx.dtd" << false;
}

void TestCatalog::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, catalogText);
    QCOMPARE(Catalog::Answer::of(answer).supplied, catalogText);
    // what the network may name through the catalog: catalog text, or what
    // its own origin serves
    const LoadRule::Text net{LoadRule::Trust::network(QStringLiteral("http://www.oasis-open.org:80")), false};
    const LoadRule::Verdict v = LoadRule::declared(net, LoadRule::PARAMETER_ENTITY,
                                                   QStringLiteral("http://elsewhere.test/x.dtd"),
                                                   Catalog::Answer::of(answer));
    const bool sameOrigin = answer.startsWith(QLatin1String("http://www.oasis-open.org/"));
    QCOMPARE(v == LoadRule::READ, catalogText || sameOrigin);
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
