// The XML declaration read three ways: by its scanner (XmlDeclaration), by
// the parse (the declaration node it gives the tree) and by the check of a
// declaration node's text (DeclarationBody::read of what stands between
// "<?xml " and "?>"). They read it with one scanner and agree on every
// declaration: the same parts, or all three refuse it.

#include "arbolex/om/Document.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/DeclarationBody.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QTest>
#include <QUrl>

using namespace arbolex;

namespace {

// The parts as name=value, each value in the quotes it was written in.
QStringList written(const QList<XmlDeclaration::Part> &parts)
{
    QStringList out;
    for (const XmlDeclaration::Part &p : parts)
        out << p.name + u'=' + QChar(p.quote) + p.value + QChar(p.quote);
    return out;
}

} // namespace

class TestXmlDeclaration : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void readersAgree_data();
    void readersAgree();
};

void TestXmlDeclaration::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<bool>("onlyParts");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("plain") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           << QStringList{"version=\"1.0\"", "encoding=\"UTF-8\""} << true << QByteArray("UTF-8");
    QTest::newRow("each quote holds the other")
        << "<?xml version='1.0' encoding=\"a'b\" standalone = 'no' ?>"
        << QStringList{"version='1.0'", "encoding=\"a'b\"", "standalone='no'"} << true << QByteArray("a'b");
    QTest::newRow("line ends and tabs") << "<?xml\r\n\tversion\n=\r'1.0'\r?>" << QStringList{"version='1.0'"} << true
                                        << QByteArray();
    QTest::newRow("something else after them")
        << "<?xml version=\"1.0\" junk encoding=\"UTF-8\"?>" << QStringList{"version=\"1.0\""} << false << QByteArray();
    QTest::newRow("no blank between them")
        << "<?xml version=\"1.0\"encoding=\"EUC-KR\"?>" << QStringList{"version=\"1.0\"", "encoding=\"EUC-KR\""} << true
        << QByteArray("EUC-KR");
    QTest::newRow("not closed") << "<?xml version=\"1.0\" encoding=\"Big5\"" << QStringList{"version=\"1.0\"", "encoding=\"Big5\""}
                                << true << QByteArray("Big5");
    QTest::newRow("a quote not closed") << "<?xml version=\"1.0\" encoding=\"Big5?>"
                                        << QStringList{"version=\"1.0\""} << false << QByteArray();
    QTest::newRow("a blank in the encoding")
        << "<?xml version=\"1.0\" encoding=\"UTF 8\"?>" << QStringList{"version=\"1.0\"", "encoding=\"UTF 8\""} << true
        << QByteArray();
    QTest::newRow("none") << "<d/>" << QStringList() << false << QByteArray();
}

void TestXmlDeclaration::parts()
{
    QFETCH(QString, text);
    QFETCH(bool, onlyParts);
    const XmlDeclaration declaration = XmlDeclaration::of(text);
    bool only = !onlyParts;
    const QList<XmlDeclaration::Part> parts = declaration.parts(&only);
    QTEST(written(parts), "parts");
    QCOMPARE(only, onlyParts);
    QTEST(declaration.encoding(), "encoding");
    // where the encoding stands, as a save rewrites it
    for (const XmlDeclaration::Part &p : parts) {
        if (p.name == u"encoding") {
            QCOMPARE(declaration.encodingStart(), p.start);
            QCOMPARE(text.sliced(p.start, p.end - p.start), written({p}).first());
            break;
        }
    }
}

void TestXmlDeclaration::readersAgree_data()
{
    QTest::addColumn<QString>("body");     // between "<?xml " and "?>"
    QTest::addColumn<QString>("accepted"); // as a declaration node writes it; empty: refused

    QTest::newRow("version") << "version=\"1.0\"" << "version=\"1.0\"";
    QTest::newRow("all three") << "version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\""
                               << "version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"";
    QTest::newRow("single quotes") << "version='1.0' encoding='EUC-KR'" << "version=\"1.0\" encoding=\"EUC-KR\"";
    QTest::newRow("quotes mixed") << "version='1.0' encoding=\"Shift_JIS\" standalone='yes'"
                                  << "version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"";
    QTest::newRow("blanks, line ends, around '='")
        << "\n version = '1.0'\r\n\tstandalone\t=\"yes\" " << "version=\"1.0\" standalone=\"yes\"";
    QTest::newRow("no version") << "encoding=\"UTF-8\"" << "";
    QTest::newRow("version 2.0") << "version=\"2.0\"" << "";
    QTest::newRow("no blank between") << "version=\"1.0\"encoding=\"UTF-8\"" << "";
    QTest::newRow("wrong order") << "version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"" << "";
    QTest::newRow("twice") << "version=\"1.0\" version=\"1.0\"" << "";
    QTest::newRow("unquoted") << "version=1.0" << "";
    QTest::newRow("quotes that differ") << "version=\"1.0'" << "";
    QTest::newRow("another pseudo-attribute") << "version=\"1.0\" lang=\"en\"" << "";
    QTest::newRow("standalone maybe") << "version=\"1.0\" standalone=\"maybe\"" << "";
    QTest::newRow("a blank in the encoding") << "version=\"1.0\" encoding=\"UTF 8\"" << "";
    QTest::newRow("a name in another case") << "Version=\"1.0\"" << "";
}

void TestXmlDeclaration::readersAgree()
{
    QFETCH(QString, body);
    QFETCH(QString, accepted);
    const QString declaration = QStringLiteral("<?xml ") + body + QStringLiteral("?>");

    // the check of a declaration node's text
    const std::optional<DeclarationBody> read = DeclarationBody::read(body);
    QCOMPARE(read ? read->toString() : QString(), accepted);

    // the parse: the declaration node it makes, or an error
    DocumentRef doc = makeRef<Document>();
    StringInputStream in(declaration + QStringLiteral("\n<d/>\n"));
    bool refused = false;
    try {
        doc->parse(in, QUrl(), true);
        refused = !doc->getErrorMsg().isEmpty();
    } catch (const ParseException &) {
        refused = true;
    }
    QCOMPARE(refused, accepted.isEmpty());
    if (refused)
        return;
    Element *node = doc->getChild(0);
    QVERIFY(DeclarationBody::isDeclaration(node));
    QCOMPARE(DeclarationBody::of(node).toString(), accepted);

    // the scanner, as a read and a save find the encoding
    QCOMPARE(XmlDeclaration::of(declaration).encoding(), read->encoding.toLatin1());
}

QTEST_MAIN(TestXmlDeclaration)
#include "tst_xmldeclaration.moc"
