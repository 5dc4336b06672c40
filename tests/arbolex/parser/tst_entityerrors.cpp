#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/StringInputStream.h"

#include "support/FileBytes.h"
#include "support/Xmllint.h"
#include "support/PlainFactory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace arbolex;

namespace {

// Runs parse with the standard error stream caught; returns what was written
// to it.
QByteArray stderrOf(const std::function<void()> &parse)
{
    QTemporaryFile sink;
    if (!sink.open())
        return "<no temporary file>";
    fflush(stderr);
    const int saved = dup(2);
    dup2(sink.handle(), 2);
    parse();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    sink.seek(0);
    return sink.readAll();
}

// The line (from 1) of the first occurrence of what in text.
int lineOf(const QByteArray &text, const QByteArray &what)
{
    const qsizetype at = text.indexOf(what);
    return at < 0 ? 0 : int(text.left(at).count('\n')) + 1;
}

// An error as the tests below expect it: "file:line:text" with the file's
// name (empty: the document) and a piece of the text.
struct Expected
{
    QString file;
    int line;
    QString text;
};

Expected expected(const QString &row)
{
    const QStringList parts = row.split(u':');
    return {parts.value(0), parts.value(1).toInt(), parts.mid(2).join(u':')};
}

// What the list holds in the same form, for failure messages.
QString listed(const QList<ErrorMsg> &errors)
{
    QStringList out;
    for (const ErrorMsg &e : errors) {
        const ErrorMsg::OtherFile *o = e.getOtherFile();
        out << QStringLiteral("%1:%2:%3 [at %4:%5] %6")
                   .arg(o ? QUrl::fromUserInput(o->file).fileName() : QString())
                   .arg(e.getLine())
                   .arg(e.getColumn())
                   .arg(e.getDocumentLine())
                   .arg(e.getDocumentColumn())
                   .arg(e.getText());
    }
    return out.join(u'\n');
}

// Whether errors holds x: in its file at its line, placed in the document
// at refLine when it lies in another file.
bool holds(const QList<ErrorMsg> &errors, const Expected &x, int refLine)
{
    for (const ErrorMsg &e : errors) {
        if (!e.getText().contains(x.text) || e.getLine() != x.line || e.getColumn() <= 0)
            continue;
        const ErrorMsg::OtherFile *o = e.getOtherFile();
        if (x.file.isEmpty()) {
            if (!o && e.getDocumentLine() == x.line)
                return true;
            continue;
        }
        // The row names the file; the document place is the reference's.
        if (o && QFileInfo(QUrl::fromUserInput(o->file).toLocalFile()).fileName() == x.file
            && e.getText().startsWith(x.file + u':') && e.getDocumentLine() == refLine && e.getDocumentColumn() > 0)
            return true;
    }
    return false;
}

using Factory = PlainFactory;

const QByteArray bookText = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
                             "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\" [\n"
                             "<!ENTITY ch1 SYSTEM \"ch1.xml\">\n"
                             "]>\n"
                             "<book><title>Split</title>\n"
                             "&ch1;</book>\n";
const QByteArray chapterOne = "<chapter id=\"c1\"><title>One</title><para>Fine <bogus>x</bogus> text.</para>"
                              "<section><para>no title</para></section></chapter>\n";

} // namespace

// Errors inside external parsed entities: each reaches the document's error
// list, naming the entity's file with the line and column there and placed
// in the document at the reference; none goes to standard error.
class TestEntityErrors : public QObject
{
    Q_OBJECT

private slots:
    void splitBook_data();
    void splitBook();
    void errorKinds_data();
    void errorKinds();
    void subDocument_data();
    void subDocument();
    void dtdFileNamesStayAsTheyAre_data();
    void dtdFileNamesStayAsTheyAre();
};

void TestEntityErrors::splitBook_data()
{
    QTest::addColumn<bool>("fromText");
    QTest::newRow("the file") << false;
    QTest::newRow("the text, with the file's place") << true;
}

void TestEntityErrors::splitBook()
{
    QFETCH(bool, fromText);
    QTemporaryDir dir;
    const QString bookPath = dir.filePath(QStringLiteral("book.xml"));
    QVERIFY(writeAll(bookPath, bookText));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("ch1.xml")), chapterOne));

    DocumentRef d = makeRef<Document>();
    QString thrown;
    const QByteArray err = stderrOf([&] {
        try {
            if (fromText) {
                StringInputStream in(QString::fromUtf8(bookText));
                d->parse(in, QUrl::fromLocalFile(bookPath), false);
            } else {
                d->parse(QUrl::fromLocalFile(bookPath));
            }
        } catch (const XMLException &e) {
            thrown = e.message();
        }
    });
    QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
    QVERIFY2(err.isEmpty(), err.constData());
    const QList<ErrorMsg> &errors = d->getErrorMsg();
    // what xmllint --valid finds, and no more
    QCOMPARE(errors.size(), 3);
    const int ref = lineOf(bookText, "&ch1;");
    for (const QString &row : {QStringLiteral("ch1.xml:1:No declaration for element bogus"),
                               QStringLiteral("ch1.xml:1:Element bogus is not declared in para list"),
                               QStringLiteral("ch1.xml:1:Element section content does not follow the DTD")})
        QVERIFY2(holds(errors, expected(row), ref), qPrintable(row + u'\n' + listed(errors)));
    // where libxml2 checks an element, as in the document: after its end tag
    QCOMPARE(errors.at(0).getColumn(), chapterOne.indexOf("</bogus>") + 9);
}

void TestEntityErrors::errorKinds_data()
{
    QTest::addColumn<QByteArray>("dtd");    // the internal subset, besides d, part and inner
    QTest::addColumn<QByteArray>("body");   // the content of d
    QTest::addColumn<QByteArray>("part");   // part.xml
    QTest::addColumn<QByteArray>("inner");  // inner.xml
    QTest::addColumn<QStringList>("errors"); // "file:line:text"; none: valid
    // xmllint --valid --noent rejects the document just when it has errors
    QTest::addColumn<bool>("xmllintAgrees");

    const QByteArray b = "<!ELEMENT b EMPTY><!ATTLIST b n CDATA #IMPLIED id ID #IMPLIED ref IDREF #IMPLIED>";
    QTest::newRow("undeclared element") << b << QByteArray("\n&part;\n") << QByteArray("<b/>\n\n<x/>") << QByteArray()
                                        << QStringList{"part.xml:3:No declaration for element x"} << true;
    QTest::newRow("a required attribute missing")
        << QByteArray("<!ELEMENT b EMPTY><!ATTLIST b n CDATA #REQUIRED>") << QByteArray("<b n='1'/>\n&part;")
        << QByteArray("\n<b/>") << QByteArray()
        << QStringList{"part.xml:2:Element b does not carry attribute n"} << true;
    QTest::newRow("a content model broken")
        << QByteArray("<!ELEMENT s (b, b)>") + b << QByteArray("&part;") << QByteArray("<s>\n<b/>\n</s>")
        << QByteArray() << QStringList{"part.xml:3:Element s content does not follow the DTD"} << true;
    QTest::newRow("an ID of the document given again in the entity")
        << b << QByteArray("<b id='x1'/>\n\n&part;") << QByteArray("<b/><b id='x1'/>") << QByteArray()
        << QStringList{"part.xml:1:ID x1 already defined"} << true;
    QTest::newRow("an ID of the entity given again in the document")
        << b << QByteArray("&part;\n<b id='x1'/>") << QByteArray("<b id='x1'/>") << QByteArray()
        << QStringList{":9:ID x1 already defined"} << true;
    QTest::newRow("an IDREF whose ID is in the entity")
        << b << QByteArray("<b ref='c1'/>&part;") << QByteArray("\n<b id='c1'/>") << QByteArray() << QStringList()
        << true;
    QTest::newRow("an IDREF in the entity whose ID is in the document")
        << b << QByteArray("&part;<b id='c1'/>") << QByteArray("\n<b ref='c1'/>") << QByteArray() << QStringList()
        << true;
    QTest::newRow("an IDREF in the entity whose ID is nowhere")
        << b << QByteArray("\n&part;") << QByteArray("<b/>\n<b ref='c9'/>") << QByteArray()
        << QStringList{"part.xml:2:IDREF attribute ref references an unknown ID \"c9\""} << true;
    QTest::newRow("an entity inside the entity")
        << QByteArray("<!ELEMENT b EMPTY><!ATTLIST b n CDATA #REQUIRED>") << QByteArray("\n&part;")
        << QByteArray("<b n='1'/>\n&inner;") << QByteArray("\n\n<b/><q/>")
        << QStringList{"inner.xml:3:Element b does not carry attribute n", "inner.xml:3:No declaration for element q"}
        << true;
    QTest::newRow("not well-formed inside the entity")
        << b << QByteArray("\n&part;") << QByteArray("<b/>\n<b></c>") << QByteArray()
        << QStringList{"part.xml:2:Opening and ending tag mismatch: b line 2 and c",
                       "part.xml:2:chunk is not well balanced", ":9:Entity 'part' failed to parse"} << true;
    // A fault is the only row: the parser reads no further. (xmllint reads
    // the entity cut short before the bytes and accepts it.)
    QTest::newRow("bytes invalid in the entity's encoding")
        << b << QByteArray("\n&part;") << QByteArray("<?xml version='1.0' encoding='EUC-KR'?><b/>\ntext \xff\xff")
        << QByteArray() << QStringList{"part.xml:2:Bytes invalid in the encoding EUC-KR"} << false;
    QTest::newRow("8-bit bytes declaring UTF-32")
        << b << QByteArray("\n&part;") << QByteArray("<?xml version='1.0' encoding='UTF-32'?><b/>") << QByteArray()
        << QStringList{"part.xml:1:its encoding declaration names UTF-32"} << true;
    QTest::newRow("a problem of the DTD, once")
        << QByteArray("<!ELEMENT b EMPTY><!ATTLIST b f NOTATION (gif) #IMPLIED>") << QByteArray("<b/>&part;")
        << QByteArray("<b/>") << QByteArray()
        << QStringList{":8:an unknown notation \"gif\"", ":8:declared for EMPTY element b"} << true;
    // What libxml2 raises outside its parser, while it declares something.
    // (xmllint prints the first as an error but passes the document.)
    QTest::newRow("a predefined entity declared otherwise")
        << QByteArray("<!ENTITY lt \"x\">") << QByteArray() << QByteArray() << QByteArray()
        << QStringList{":4:invalid redeclaration of predefined entity"} << false;
    QTest::newRow("a third ID attribute declared by a second ATTLIST")
        << QByteArray("<!ELEMENT c EMPTY><!ATTLIST c i ID #IMPLIED j ID #IMPLIED><!ATTLIST c k ID #IMPLIED>")
        << QByteArray("<c/>") << QByteArray() << QByteArray()
        << QStringList{":4:Element c has too may ID attributes defined : j",
                       ":4:Element c has 2 ID attribute defined in the internal subset : j",
                       ":4:Element c has too many ID attributes defined : j",
                       ":4:Element c has too may ID attributes defined : k",
                       ":4:Element c has 3 ID attribute defined in the internal subset : k"} << true;
    // The text of an internal entity stands at its reference, in the file
    // that holds it.
    QTest::newRow("an IDREF in an internal entity the entity refers to")
        << b + "<!ENTITY t \"<b ref='c9'/>\">" << QByteArray("\n&part;") << QByteArray("<b/>\n&t;") << QByteArray()
        << QStringList{"part.xml:2:IDREF attribute ref references an unknown ID \"c9\""} << true;
    QTest::newRow("not well-formed inside an internal entity")
        << b + "<!ENTITY t \"<b></c>\">" << QByteArray("\n&t;") << QByteArray() << QByteArray()
        << QStringList{":9:Opening and ending tag mismatch: b line 1 and c", ":9:chunk is not well balanced",
                       ":9:Entity 't' failed to parse"}
        << true;
    QTest::newRow("not well-formed inside an internal entity the entity refers to")
        << b + "<!ENTITY t \"<b></c>\">" << QByteArray("\n&part;") << QByteArray("<b/>\n&t;") << QByteArray()
        << QStringList{"part.xml:2:Opening and ending tag mismatch: b line 1 and c",
                       "part.xml:2:chunk is not well balanced", "part.xml:2:Entity 't' failed to parse",
                       ":9:Entity 'part' failed to parse"}
        << true;
    // An external entity read through an internal one is checked as one the
    // document refers to.
    QTest::newRow("an entity reached through an internal entity")
        << b + "<!ENTITY t \"t &part; t\">" << QByteArray("&t;") << QByteArray("<b id='x3'/>\n<b id='x3'/><q/>")
        << QByteArray()
        << QStringList{"part.xml:2:ID x3 already defined", "part.xml:2:No declaration for element q"} << true;
    QTest::newRow("an ID of the document given again in an entity reached through an internal entity")
        << b + "<!ENTITY t \"t &part; t\">" << QByteArray("<b id='x1'/>\n&t;") << QByteArray("<b id='x1'/>")
        << QByteArray() << QStringList{"part.xml:1:ID x1 already defined"} << true;
    QTest::newRow("an ID of an entity reached through an internal entity given again in the document")
        << b + "<!ENTITY t \"t &part; t\">" << QByteArray("&t;\n<b id='x1'/>") << QByteArray("<b id='x1'/>")
        << QByteArray() << QStringList{":9:ID x1 already defined"} << true;
    QTest::newRow("errors in the entity and in the document")
        << QByteArray("<!ELEMENT b EMPTY><!ATTLIST b n CDATA #REQUIRED>") << QByteArray("<b/>&part;\n<b/>")
        << QByteArray("\n<b/>") << QByteArray()
        << QStringList{":8:Element b does not carry attribute n", "part.xml:2:Element b does not carry attribute n",
                       ":9:Element b does not carry attribute n"} << true;
}

void TestEntityErrors::errorKinds()
{
    QFETCH(QByteArray, dtd);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, inner);
    QFETCH(QStringList, errors);
    QFETCH(bool, xmllintAgrees);
    QTemporaryDir dir;
    // the content of d starts on line 8
    const QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ELEMENT d ANY>\n" + dtd
                           + "\n<!ENTITY part SYSTEM \"part.xml\">\n<!ENTITY inner SYSTEM \"inner.xml\">\n]>\n<d>"
                           + body + "</d>\n";
    QVERIFY(writeAll(dir.filePath(QStringLiteral("doc.xml")), doc));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("part.xml")), part));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("inner.xml")), inner));
    // the line of the first reference in the content
    const int ref = 8 + int(body.left(std::max<qsizetype>(body.indexOf('&'), 0)).count('\n'));

    // the file, as Open and Validate and the library's read of a URL read it
    const auto parse = [](const std::function<void()> &f) {
        return stderrOf([&] {
            try {
                f();
            } catch (const ParseException &) {
                // not well-formed: the problems are in the list all the same
            }
        });
    };
    DocumentRef d = makeRef<Document>();
    QByteArray err = parse([&] { d->parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml")))); });
    QVERIFY2(err.isEmpty(), err.constData());
    QVERIFY2(d->getErrorMsg().size() == errors.size(), qPrintable(listed(d->getErrorMsg())));
    for (const QString &row : errors)
        QVERIFY2(holds(d->getErrorMsg(), expected(row), ref), qPrintable(row + u'\n' + listed(d->getErrorMsg())));

    if (haveXmllint()) {
        const QString lint = xmllintRejects(dir.filePath(QStringLiteral("doc.xml")),
                                            {"--valid", "--noent", "--noout", "--nonet"});
        QVERIFY2(lint.isEmpty() == (errors.isEmpty() == xmllintAgrees), qPrintable(lint));
    }

    // the text, as Validate reads what the view shows
    DocumentRef t = makeRef<Document>();
    StringInputStream in(QString::fromUtf8(doc));
    err = parse([&] { t->parse(in, QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))), false); });
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(listed(t->getErrorMsg()), listed(d->getErrorMsg()));
}

void TestEntityErrors::subDocument_data()
{
    QTest::addColumn<QByteArray>("body");    // the document's content of d
    QTest::addColumn<QStringList>("errors"); // as above, in the text edited

    // An entity the document's parse has not read is read for the text: its
    // problems reach the text's list, placed at the reference in the text.
    QTest::newRow("an entity the document does not refer to")
        << QByteArray("<b n='1'/>") << QStringList{"part.xml:3:Element b does not carry attribute n"};
    // libxml2 reads an entity's text once, at its first reference: the
    // document's parse has reported its problems.
    QTest::newRow("an entity the document refers to") << QByteArray("&part;") << QStringList();
}

void TestEntityErrors::subDocument()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, errors);
    QTemporaryDir dir;
    const QByteArray doc = "<!DOCTYPE d [<!ELEMENT d ANY><!ELEMENT b EMPTY><!ATTLIST b n CDATA #REQUIRED>\n"
                           "<!ENTITY part SYSTEM \"part.xml\">]>\n<d>"
                           + body + "</d>\n";
    QVERIFY(writeAll(dir.filePath(QStringLiteral("doc.xml")), doc));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("part.xml")), "\n\n<b/>"));
    auto factory = std::make_shared<Factory>();
    DocumentRef d = makeRef<Document>(factory);
    try {
        d->parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))));
    } catch (const XMLException &e) {
        QFAIL(qPrintable(e.message()));
    }
    Ref<Element> target(new ElementImpl(d->getRoot()->getTagName(), Element::ELEMENT));
    const QByteArray text = "<b n='2'/>\n  &part;\n</d>\n";
    Parser parser;
    StringInputStream in(QString::fromUtf8(text));
    const QByteArray err = stderrOf([&] {
        parser.parseSubDocument(in, factory.get(), d->getDTD().get(), d->getRoot(), target.get(), true);
    });
    QVERIFY2(err.isEmpty(), err.constData());
    QVERIFY2(parser.getErrorMsg().size() == errors.size(), qPrintable(listed(parser.getErrorMsg())));
    for (const QString &row : errors)
        QVERIFY2(holds(parser.getErrorMsg(), expected(row), 2), qPrintable(row + u'\n' + listed(parser.getErrorMsg())));
    if (!errors.isEmpty())
        QCOMPARE(parser.getErrorMsg().first().getDocumentColumn(), 3);
}

// A problem of the DTD names the DTD's file as it is called, whatever signs
// its name holds: nothing in it is taken for a place to fill in.
void TestEntityErrors::dtdFileNamesStayAsTheyAre_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("an escaped slash") << QStringLiteral("..%2f.dtd");
    QTest::newRow("every place of the message") << QStringLiteral("%1%2%3%4.dtd");
    QTest::newRow("a percent sign alone") << QStringLiteral("100%.dtd");
    QTest::newRow("a plain name") << QStringLiteral("plain.dtd");
}

void TestEntityErrors::dtdFileNamesStayAsTheyAre()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(name), "<!ELEMENT d EMPTY>\n<!ELEMENT d (#PCDATA)>\n<!ELEMENT e %undeclared; >\n"));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("doc.xml")),
                     "<!DOCTYPE d SYSTEM \"" + QUrl::toPercentEncoding(name) + "\">\n<d/>\n"));
    DocumentRef d = makeRef<Document>();
    QStringList messages;
    try {
        d->parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))));
    } catch (const DTDErrorException &e) {
        messages = e.getMessages();
    }
    QVERIFY(!messages.isEmpty());
    for (const QString &m : std::as_const(messages))
        QVERIFY2(m.startsWith(name + QStringLiteral(", Line ")) && m.contains(QLatin1String(", Column ")), qPrintable(m));
}

QTEST_GUILESS_MAIN(TestEntityErrors)
#include "tst_entityerrors.moc"
