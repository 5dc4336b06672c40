/*
 * Parses XML text and files into Document trees and checks what each parse builds and how it ends:
 * node kinds and their places, whitespace, attribute values and the entities they name, error
 * lists and exceptions, case folding, encodings, the DTD model, bounds on hostile and expanding
 * input, stopping, and independence between threads. Most tests go through parseText, which parses
 * a string against a base URL into a new Document and turns each exception kind into a short word
 * in an Outcome, so a data row can name the ending it expects. The at helper walks child indexes
 * down from the document. CountingFactory and RefusingFactory stand in for the element factory to
 * count, or to break, what the parse asks of it. memoDoc, read with memo.dtd from the data folder,
 * is the document most rows start from.
 */
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/XMLOutputStream.h"
#include "support/FileBytes.h"
#include "support/HostileInputs.h"
#include "support/Xmllint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace arbolex;

namespace {

// The build supplies the test data folder through ORVEX_TEST_DATA; the trailing slash lets a file
// name be appended directly.
const QString dataDir = QStringLiteral(ORVEX_TEST_DATA "/parser/");

// A file URL for a name in the data folder. A document parsed with such a base finds memo.dtd and
// the other DTDs beside it by a relative system identifier.
QUrl dataUrl(const QString &name)
{
    return QUrl::fromLocalFile(dataDir + name);
}

// How a parse ended.
struct Outcome
{
    // Always set, even when the parse throws, so a test can still read the messages the document
    // collected.
    DocumentRef doc;
    // The DTD kind is appended to the word as the exception reports it, so kind 2 gives "dtd2".
    QString exception; // "", "parse", "stop-on-error", "dtd1", "dtd2", "dtd3", "stopped"
    // Filled only when a DTDErrorException ended the parse.
    QStringList dtdMessages;
    // Filled only when stop-on-error ended the parse; otherwise it stays default-constructed.
    ErrorMsg first;
};

// Parses text from a StringInputStream into a new Document with the given case and stop settings,
// and records how it ended. The third parse argument is true exactly when base is empty, as in the
// unnamed rows of exceptions. StopOnErrorException and ParseStoppedException are caught before
// ParseException, so each keeps its own word even if it derives from ParseException. Any other
// exception passes on to the test.
Outcome parseText(const QString &text, const QUrl &base = dataUrl(QStringLiteral("doc.xml")), bool ignoreCase = false,
                  bool stopOnError = false)
{
    Outcome o;
    o.doc = makeRef<Document>();
    o.doc->setIgnoreCase(ignoreCase);
    o.doc->setStopOnError(stopOnError);
    StringInputStream in(text);
    try {
        o.doc->parse(in, base, base.isEmpty());
    } catch (const DTDErrorException &e) {
        o.exception = QStringLiteral("dtd%1").arg(e.getKind());
        o.dtdMessages = e.getMessages();
    } catch (const StopOnErrorException &e) {
        o.exception = QStringLiteral("stop-on-error");
        o.first = e.getErrorMsg();
    } catch (const ParseStoppedException &) {
        o.exception = QStringLiteral("stopped");
    } catch (const ParseException &) {
        o.exception = QStringLiteral("parse");
    }
    return o;
}

// The lines of the document's messages, in the order the document holds them, so a test can
// compare the whole list at once; an empty list means no messages.
QList<int> errorLines(const Document *d)
{
    QList<int> lines;
    for (const ErrorMsg &e : d->getErrorMsg())
        lines.append(e.getLine());
    return lines;
}

// Follows child indexes down from e: {2, 0} is the first child of the document's third child. If a
// step before the last gives null, the walk stops and returns null; the last step's result is
// returned as getChild gives it.
Element *at(Element *e, const QList<int> &path)
{
    for (int i : path) {
        if (!e)
            return nullptr;
        e = e->getChild(i);
    }
    return e;
}

// Counts what the parse asks of the factory.
class CountingFactory : public ElementFactory
{
public:
    // Builds a plain ElementImpl and attaches it to its parent itself, so the tree has the same
    // shape the parse would otherwise build, while every node made is counted. A null text leaves
    // the node's text unset; an empty but non-null text is set.
    Ref<Element> createElement(Element *parent, int type, Name *tag, const QString &text, int line,
                               int column) override
    {
        ++created;
        Ref<Element> e(new ElementImpl(tag, type, line, column));
        if (!text.isNull())
            e->setText(text);
        if (parent)
            parent->addChild(e.get());
        return e;
    }
    // Called when a node is complete; factoryMakesEveryNode expects exactly one call per node.
    void parsed(Element *) override { ++finished; }
    // Counts each attribute it is handed and stores it on the element, so the tree still holds the
    // attribute.
    void parsedAttribute(Element *e, Name *name, const QString &value) override
    {
        ++attributes;
        e->setAttribute(name, value);
    }
    // factoryMakesEveryNode reads these counters once the parse has returned.
    int created = 0;
    int finished = 0;
    int attributes = 0;
};

const char *memoDoc = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE memo SYSTEM \"memo.dtd\">\n"
                      "<memo id=\"m1\">\n"
                      "  <to>Bob</to>\n"
                      "  <from>Ann</from>\n"
                      "  <body>Hi &sig; and &sig;<![CDATA[<x>]]><!-- c --><?pi data?></body>\n"
                      "</memo>\n";

} // namespace

// Each slot that has a _data twin runs once for every row the twin adds, and QTEST compares a
// value with the current row's column of the given name.
class TestParseDocument : public QObject
{
    Q_OBJECT

private slots:
    void nodeKinds_data();
    void nodeKinds();
    void prolog();
    void whitespace_data();
    void whitespace();
    void entityNodesShareText();
    void attributeValues_data();
    void attributeValues();
    void errors_data();
    void errors();
    void exceptions_data();
    void exceptions();
    void checkReadsAsTheParseReads_data();
    void checkReadsAsTheParseReads();
    void stopOnErrorKeepsFirst();
    void linesBeyond65535();
    void ignoreCase_data();
    void ignoreCase();
    void encodings_data();
    void encodings();
    void leadingFeffIsKept_data();
    void leadingFeffIsKept();
    void factoryMakesEveryNode();
    void tagNames();
    void dtdModel();
    void docTypeOnly();
    void securityInputsAreRefused_data();
    void securityInputsAreRefused();
    void largeExternalInputs_data();
    void largeExternalInputs();
    void parameterEntityExpansionIsBounded_data();
    void parameterEntityExpansionIsBounded();
    void stopFromAnotherThread();
    void parallelParsesKeepTheirErrors();
    void failureAfterTheParseLeavesNothingBehind();
};

// Each row names a node of memoDoc by its child path. body's children are: "Hi " at 0, &sig; at 1,
// " and " at 2, &sig; at 3, CDATA at 4, the comment at 5 and the PI at 6. The CDATA column of 27
// follows from the two five-character references and " and " that come after column 12. An entity
// node carries the entity's text unexpanded, and a comment carries its text both on itself and on
// a CDATA child.
void TestParseDocument::nodeKinds_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // children of the document: xml declaration, DOCTYPE, memo
    QTest::newRow("root") << QList<int>{2} << int(Element::ELEMENT) << "memo" << "" << 3 << 1;
    QTest::newRow("element") << QList<int>{2, 0} << int(Element::ELEMENT) << "to" << "" << 4 << 3;
    QTest::newRow("text") << QList<int>{2, 0, 0} << int(Element::PCDATA) << "#PCDATA" << "Bob" << 4 << 7;
    QTest::newRow("mixed text") << QList<int>{2, 2, 0} << int(Element::PCDATA) << "#PCDATA" << "Hi " << 6 << 9;
    QTest::newRow("entity") << QList<int>{2, 2, 1} << int(Element::ENTITY) << "sig" << "Yours, &who;" << 6 << 12;
    QTest::newRow("cdata") << QList<int>{2, 2, 4} << int(Element::CDATA) << "#CDATA" << "<x>" << 6 << 27;
    QTest::newRow("comment") << QList<int>{2, 2, 5} << int(Element::COMMENT) << "#COMMENT" << " c " << 6 << 42;
    QTest::newRow("comment content") << QList<int>{2, 2, 5, 0} << int(Element::CDATA) << "#CDATA" << " c " << 6 << 42;
    QTest::newRow("pi") << QList<int>{2, 2, 6} << int(Element::PI) << "pi" << "data" << 6 << 52;
}

// The text is compared only for nodes that are not elements; element rows leave their text column
// empty and it is never read. The first message is printed on failure, so a broken memo read shows
// why.
void TestParseDocument::nodeKinds()
{
    QFETCH(QList<int>, path);
    QFETCH(int, type);
    Outcome o = parseText(QString::fromUtf8(memoDoc));
    QCOMPARE(o.exception, QString());
    QVERIFY2(o.doc->getErrorMsg().isEmpty(), qPrintable(o.doc->getErrorMsg().value(0).toString()));
    Element *e = at(o.doc.get(), path);
    QVERIFY(e);
    QCOMPARE(e->getType(), type);
    QTEST(e->getTagName()->toString(), "tag");
    if (type != Element::ELEMENT)
        QTEST(e->getText(), "text");
    QTEST(e->getLine(), "line");
    QTEST(e->getColumn(), "column");
}

// Everything outside the root stays in the tree as a child of the document, in order: declaration,
// comment, DOCTYPE, root and the trailing PI, five in all. The comment inside the internal subset
// is not a child; it stays only in the DOCTYPE's text. The xml declaration is a PI named xml whose
// pseudo-attributes read as attributes.
void TestParseDocument::prolog()
{
    Outcome o = parseText(QStringLiteral("<?xml version=\"1.0\" encoding=\"EUC-KR\" standalone=\"no\"?>\n"
                                         "<!-- before -->\n<!DOCTYPE memo SYSTEM \"memo.dtd\" [\n"
                                         "  <!ENTITY local \"here\"> <!-- inside -->\n]>\n"
                                         "<memo id=\"m\"><to>a</to><from>b</from><body/></memo>\n<?after x?>\n"));
    QCOMPARE(o.exception, QString());
    Document *d = o.doc.get();
    QCOMPARE(d->numElements(), 5);
    Element *decl = d->getChild(0);
    QCOMPARE(decl->getType(), int(Element::PI));
    QCOMPARE(decl->getTagName()->toString(), QStringLiteral("xml"));
    QCOMPARE(decl->getAttribute(u"encoding"), QStringLiteral("EUC-KR"));
    QCOMPARE(decl->getAttribute(u"standalone"), QStringLiteral("no"));
    QCOMPARE(d->getChild(1)->getType(), int(Element::COMMENT));
    Element *doctype = d->getChild(2);
    QCOMPARE(doctype->getType(), int(Element::DOCTYPE));
    QCOMPARE(doctype->getTagName()->toString(), QStringLiteral("memo"));
    // the rest of the declaration exactly as written
    QCOMPARE(doctype->getText(),
             QStringLiteral(" SYSTEM \"memo.dtd\" [\n  <!ENTITY local \"here\"> <!-- inside -->\n]"));
    QCOMPARE(doctype->getLine(), 3);
    QCOMPARE(d->getRoot()->getTagName()->toString(), QStringLiteral("memo"));
    QCOMPARE(d->getChild(4)->getType(), int(Element::PI));
    // The doc type and DTD URL come from the DOCTYPE's name and system identifier, and the
    // internal subset's entity is also added to the DTD.
    QCOMPARE(d->getDocType()->toString(), QStringLiteral("memo"));
    QCOMPARE(d->getDTDURL(), QStringLiteral("memo.dtd"));
    QVERIFY(d->getDTD()->findEntity(u"local"));
}

// children counts the nodes directly under the element at path. In the mixed row, body keeps three
// blank text nodes around its two em children, five in all. In the row with no DTD, the newline
// and indent before b, before c and before </a> become three text nodes beside b and c.
void TestParseDocument::whitespace_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<int>("children");
    // element-only content: blanks make no node
    QTest::newRow("element content") << QString::fromUtf8(memoDoc) << QList<int>{2} << 3;
    // mixed content keeps them
    QTest::newRow("mixed content")
        << QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\"><memo id=\"a\"><to>x</to><from>y</from>"
                          "<body> <em>a</em> <em>b</em> </body></memo>")
        << QList<int>{1, 2} << 5;
    // without a DTD nothing is known to be element content: blanks are text
    QTest::newRow("no DTD") << QStringLiteral("<a>\n  <b/>\n  <c/>\n</a>") << QList<int>{0} << 5;
    // a's model gives element content, yet xml:space="preserve" keeps the blank on each side of b
    // as text: three children.
    QTest::newRow("xml:space preserve")
        << QStringLiteral("<!DOCTYPE a [<!ELEMENT a (b*)><!ATTLIST a xml:space (preserve) #IMPLIED><!ELEMENT b EMPTY>]>"
                          "<a xml:space=\"preserve\"> <b/> </a>")
        << QList<int>{1} << 3;
}

// The path counts from the document. In rows with no xml declaration the DOCTYPE is child 0, so
// {1, 2} is body, memo's third child.
void TestParseDocument::whitespace()
{
    QFETCH(QString, xml);
    QFETCH(QList<int>, path);
    Outcome o = parseText(xml);
    QCOMPARE(o.exception, QString());
    Element *e = at(o.doc.get(), path);
    QVERIFY(e);
    QTEST(e->numElements(), "children");
}

// Compares data pointers, not contents: each entity node must share the storage of the declared
// entity's value. Text rebuilt from the same characters would compare equal and still fail here.
void TestParseDocument::entityNodesShareText()
{
    Outcome o = parseText(QString::fromUtf8(memoDoc));
    Element *body = at(o.doc.get(), {2, 2});
    Element *first = body->getChild(1);
    Element *second = body->getChild(3);
    QCOMPARE(first->getType(), int(Element::ENTITY));
    QCOMPARE(second->getType(), int(Element::ENTITY));
    const Entity *sig = o.doc->getDTD()->findEntity(u"sig");
    QVERIFY(sig);
    // one text for the entity and every reference to it
    QCOMPARE(first->getText().constData(), sig->getValue().constData());
    QCOMPARE(second->getText().constData(), sig->getValue().constData());
}

// Each value is placed in memo's note attribute. expected is the value after references are
// replaced and blanks normalised, so a tab and a newline each become a space. Character references
// never appear in the entity list. An entity named twice is listed once, in order of first
// appearance: "&who; &sig; &who;" lists who, then sig. In the nested row, sig expands to "Yours,
// &who;" and then who expands to Ann.
void TestParseDocument::attributeValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // the entities the value names as written, which the value no longer shows
    QTest::addColumn<QStringList>("entities");
    QTest::newRow("plain") << "x" << "x" << QStringList();
    QTest::newRow("predefined") << "a &amp; &lt;b&gt; &quot;" << "a & <b> \"" << QStringList();
    QTest::newRow("character references") << "&#38;&#x41;&#10;" << "&A\n" << QStringList();
    QTest::newRow("entity, nested") << "&sig;!" << "Yours, Ann!" << QStringList{"sig"};
    QTest::newRow("two entities, one twice") << "&who; &sig; &who;" << "Ann Yours, Ann Ann"
                                             << QStringList{"who", "sig"};
    QTest::newRow("normalised blanks") << "a\tb\nc" << "a b c" << QStringList();
}

// The document keeps a table from element to the entities its attribute values named. An element
// whose values named none has no entry, so value() returns an empty entry with a null element and
// the table stays empty.
void TestParseDocument::attributeValues()
{
    QFETCH(QString, value);
    QFETCH(QStringList, entities);
    Outcome o = parseText(QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\"><memo id=\"m\" note=\"%1\"/>").arg(value));
    QVERIFY(o.exception.isEmpty() || o.exception == QLatin1String(""));
    Element *root = o.doc->getRoot();
    QTEST(root->getAttribute(u"note"), "expected");
    const Document::AttributeEntityTable &table = o.doc->getAttributeEntities();
    QCOMPARE(table.value(root).names, entities);
    QCOMPARE(table.value(root).element.get(), entities.isEmpty() ? nullptr : root);
    QCOMPARE(int(table.size()), entities.isEmpty() ? 0 : 1);
}

void TestParseDocument::errors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QString>("exception");
    QTest::newRow("valid") << QString::fromUtf8(memoDoc) << QList<int>{} << "";
    QTest::newRow("every validity error listed")
        << QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">\n<memo>\n<to>a</to>\n<from>b</from>\n<body><x/></body>\n"
                          "<to>late</to>\n<body><ref target=\"none\"/></body>\n</memo>")
        << QList<int>{5, 5, 8, 8, 7} << "";
    QTest::newRow("duplicate ID")
        << QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">\n<memo id=\"a\"><to>a</to><from>b</from>\n"
                          "<body><ref target=\"a\"/></body></memo>")
        << QList<int>{} << "";
    QTest::newRow("not well-formed") << QStringLiteral("<a>\n<b>\n</a>") << QList<int>{3, 3} << "parse";
    QTest::newRow("no DTD: well-formedness only") << QStringLiteral("<a><b/></a>") << QList<int>{} << "";
    // A DTD that declares only entities gives nothing to validate against: the undeclared a and b
    // raise no message, and its entities still resolve, so no undeclared-entity error follows.
    QTest::newRow("DTD of entities only: no validation")
        << QStringLiteral("<!DOCTYPE a SYSTEM \"entities.dtd\">\n<a>&product; &deep;<b/></a>") << QList<int>{} << "";
    QTest::newRow("undeclared entity") << QStringLiteral("<a>&nope;</a>") << QList<int>{1} << "parse";
}

// Every message must carry text, since an empty message would still pass the line comparison.
void TestParseDocument::errors()
{
    QFETCH(QString, xml);
    QFETCH(QList<int>, lines);
    Outcome o = parseText(xml);
    QTEST(o.exception, "exception");
    QCOMPARE(errorLines(o.doc.get()), lines);
    for (const ErrorMsg &e : o.doc->getErrorMsg())
        QVERIFY(!e.getText().isEmpty());
}

// The DTD error kind appears in the word: dtd1 when the DTD cannot be read (a missing file, or an
// ftp identifier), dtd2 when it is read and has errors, dtd3 for a relative identifier in a
// document with no base. An absolute file URL reads without a base, and so does the catalog row's
// public identifier, even though its system identifier is relative.
void TestParseDocument::exceptions_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QUrl>("base");
    QTest::addColumn<QString>("exception");
    const QUrl named = dataUrl(QStringLiteral("doc.xml"));
    QTest::newRow("DTD not found") << "<!DOCTYPE a SYSTEM \"missing.dtd\"><a/>" << named << "dtd1";
    QTest::newRow("scheme not read") << "<!DOCTYPE a SYSTEM \"ftp://example.org/a.dtd\"><a/>" << named << "dtd1";
    QTest::newRow("DTD with errors") << "<!DOCTYPE memo SYSTEM \"broken.dtd\"><memo/>" << named << "dtd2";
    QTest::newRow("relative DTD, unnamed") << "<!DOCTYPE a SYSTEM \"memo.dtd\"><a/>" << QUrl() << "dtd3";
    QTest::newRow("absolute DTD, unnamed")
        << QStringLiteral("<!DOCTYPE memo SYSTEM \"%1\"><memo id=\"a\"><to/><from/><body/></memo>")
               .arg(dataUrl(QStringLiteral("memo.dtd")).toString())
        << QUrl() << "";
    QTest::newRow("catalog DTD, unnamed")
        << "<!DOCTYPE article PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" \"docbookx.dtd\"><article><para/></article>"
        << QUrl() << "";
}

void TestParseDocument::exceptions()
{
    QFETCH(QString, xml);
    QFETCH(QUrl, base);
    Outcome o = parseText(xml, base);
    QTEST(o.exception, "exception");
    if (o.exception == QLatin1String("dtd2")) {
        QVERIFY(!o.dtdMessages.isEmpty());
        QVERIFY2(o.dtdMessages.first().startsWith(QLatin1String("broken.dtd, Line 1")), qPrintable(o.dtdMessages.first()));
    }
}

void TestParseDocument::checkReadsAsTheParseReads_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("kind"); // Parser::Verdict::Kind
    QTest::addColumn<int>("line"); // of the first problem
    const int wellFormed = Parser::Verdict::WELL_FORMED;
    const int notWellFormed = Parser::Verdict::NOT_WELL_FORMED;
    QTest::newRow("every kind of node") << QString::fromUtf8(memoDoc) << wellFormed << 0;
    QTest::newRow("invalid, well-formed")
        << QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">\n<memo id=\"a\"><x/><to id=\"a\"/></memo>") << wellFormed
        << 0;
    QTest::newRow("entities of the internal subset and the DTD, in content and attributes")
        << QStringLiteral("<!DOCTYPE a SYSTEM \"entities.dtd\" [<!ENTITY e \"x <b>y</b>\">]>\n"
                          "<a t=\"&product;\">&e;<b>&e;&deep;</b></a>")
        << wellFormed << 0;
    QTest::newRow("comment with -- inside an element") << QStringLiteral("<a>\n<b><!-- x -- y --></b>\n</a>")
                                                       << notWellFormed << 2;
    QTest::newRow("instruction ending early before the root") << QStringLiteral("<?t x?>y?>\n<a/>")
                                                              << notWellFormed << 1;
    QTest::newRow("entity whose text leaves an element open, referenced twice")
        << QStringLiteral("<!DOCTYPE a [<!ENTITY e \"x &#60;b>\">]>\n<a><c/>\n&e;\n&e;</a>") << notWellFormed << 3;
    QTest::newRow("end tag that does not match, after every kind of node")
        << QStringLiteral("<a>\n<b><c/><!--c--><?p?><![CDATA[x]]>&amp;</b>\n<d></a>") << notWellFormed << 3;
    QTest::newRow("undeclared entity") << QStringLiteral("<a>\n<b/>&nope;</a>") << notWellFormed << 2;
    QTest::newRow("root left open") << QStringLiteral("<a>\n<b></b>\n") << notWellFormed << 3;
    QTest::newRow("DTD not found") << QStringLiteral("<!DOCTYPE a SYSTEM \"missing.dtd\"><a/>")
                                   << int(Parser::Verdict::DTD_UNREAD) << 0;
}

// A check of a text for well-formedness, which builds nothing, says what a
// parse of the same text into a document says, with the same first problem.
void TestParseDocument::checkReadsAsTheParseReads()
{
    QFETCH(QString, xml);
    QFETCH(int, kind);
    const QUrl base = dataUrl(QStringLiteral("doc.xml"));
    StringInputStream in(xml);
    // The check reads the stream to its end, so the parse below reads the same text again from a
    // new stream.
    const Parser::Verdict v = Parser::checkWellFormed(in, base, false, false);
    QCOMPARE(int(v.kind), kind);

    DocumentRef d = makeRef<Document>();
    QString problem;
    try {
        StringInputStream again(xml);
        d->parse(again, base, false);
    } catch (const ParseException &e) {
        problem = e.message();
    } catch (const DTDErrorException &) {
        QCOMPARE(int(v.kind), int(Parser::Verdict::DTD_UNREAD));
        return;
    }
    // For refused text, the check's first error must read exactly as the parse's exception
    // message, and its document line must match the row. For accepted text the parse threw
    // nothing, so both sides are empty and the line is 0.
    const bool refused = v.kind == Parser::Verdict::NOT_WELL_FORMED;
    QCOMPARE(refused ? v.error.toString() : QString(), problem);
    QTEST(refused ? v.error.getDocumentLine() : 0, "line");
}

void TestParseDocument::stopOnErrorKeepsFirst()
{
    Outcome o = parseText(QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">\n<memo>\n<x/>\n<y/>\n</memo>"),
                          dataUrl(QStringLiteral("doc.xml")), false, true);
    QCOMPARE(o.exception, QStringLiteral("stop-on-error"));
    QCOMPARE(o.first.getLine(), 3);
    QCOMPARE(o.doc->getErrorMsg().size(), 1);
    QCOMPARE(o.doc->getErrorMsg().first(), o.first);
}

void TestParseDocument::linesBeyond65535()
{
    QString xml = QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">\n<memo id=\"m\"><to>a</to><from>b</from><body>\n");
    for (int i = 0; i < 70000; ++i)
        xml += QStringLiteral("<em>%1</em>\n").arg(i);
    // line 70003
    xml += QStringLiteral("<em>x</em> <em><ref target=\"m\"/></em>\n<ref target=\"gone\"\n/></body></memo>\n");
    Outcome o = parseText(xml);
    QCOMPARE(o.exception, QString());
    Element *body = at(o.doc.get(), {1, 2});
    Element *last = body->getChild(body->numElements() - 1);
    QCOMPARE(last->getTagName()->toString(), QStringLiteral("ref"));
    QCOMPARE(last->getLine(), 70004);
    Element *em = body->getChild(body->numElements() - 5);
    QCOMPARE(em->getLine(), 70003);
    QCOMPARE(em->getColumn(), 1);
    QCOMPARE(errorLines(o.doc.get()), (QList<int>{70003, 70005}));
}

// errors counts the messages on the document. With case ignored, DOC, Para and KIND match the
// declared doc, para and Kind, and end tags pair with their start tags in any case. With case
// kept, the Para row gives two messages and <A></a> does not close, so that parse throws.
void TestParseDocument::ignoreCase_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("exception");
    const QString dtd = QStringLiteral("<!DOCTYPE doc [<!ELEMENT doc (para+)><!ELEMENT para (#PCDATA)>"
                                       "<!ATTLIST para Kind CDATA #IMPLIED>]>\n");
    QTest::newRow("declared case") << dtd + "<doc><para kind='x'>a</para></doc>" << true << 0 << "";
    QTest::newRow("other case") << dtd + "<DOC><Para KIND='x'>a</PARA></doc>" << true << 0 << "";
    QTest::newRow("case-sensitive") << dtd + "<doc><Para>a</Para></doc>" << false << 2 << "";
    QTest::newRow("tags match") << QStringLiteral("<A><b></B></a>") << true << 0 << "";
    QTest::newRow("tags differ") << QStringLiteral("<A></a>") << false << 1 << "parse";
}

// The name checks run only for rows that ignore case and parsed without an exception, so in the
// tags-match row the root written A must read back as a.
void TestParseDocument::ignoreCase()
{
    QFETCH(QString, xml);
    QFETCH(bool, ignoreCase);
    Outcome o = parseText(xml, dataUrl(QStringLiteral("doc.xml")), ignoreCase);
    QTEST(o.exception, "exception");
    QTEST(int(o.doc->getErrorMsg().size()), "errors");
    if (ignoreCase && o.exception.isEmpty()) {
        // names are held in lower case; places do not move
        Element *root = o.doc->getRoot();
        QCOMPARE(root->getTagName()->toString(), root->getTagName()->toString().toLower());
        QCOMPARE(root->getColumn(), 1);
    }
}

// Each file declares its own encoding; text is the root's content once decoded, a Latin-1 é in one
// row and two Hangul syllables in the other.
void TestParseDocument::encodings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding"); // as the file's declaration names it
    QTest::newRow("ISO-8859-1") << "latin1.xml" << QStringLiteral("caf\u00e9") << "ISO-8859-1";
    QTest::newRow("EUC-KR, extended codes") << "korean.xml" << QStringLiteral("\uac00\uac02") << "EUC-KR";
}

// Parsed from a file URL, so the parse itself decodes the bytes, unlike parseText, which hands
// over a QString that is already decoded.
void TestParseDocument::encodings()
{
    QFETCH(QString, file);
    DocumentRef d = makeRef<Document>();
    d->parse(dataUrl(file));
    QVERIFY(d->getErrorMsg().isEmpty());
    QTEST(d->getRoot()->getText(), "text");
    // the file's declaration, not the one the decoded text is handed over with
    QTEST(d->getChild(0)->getAttribute(u"encoding"), "encoding");
}

// written is the root as save writes it: attribute values come out in double quotes and an empty
// element as a start and end pair, so <a b='1'/> comes back as <a b="1"></a>. In the
// attribute-name row, U+FEFF followed by b is a different name from b, so both attributes stay. In
// the entity row, e's text replaces the reference in the value.
void TestParseDocument::leadingFeffIsKept_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("written"); // the root as it saves
    const QString feff(QChar(0xFEFF));
    QTest::newRow("text") << "<a>" + feff + "x</a>" << "<a>" + feff + "x</a>";
    QTest::newRow("attribute value") << "<a b='" + feff + "1'/>" << "<a b=\"" + feff + "1\"></a>";
    QTest::newRow("attribute name") << "<a " + feff + "b='1' b='2'/>" << "<a " + feff + "b=\"1\" b=\"2\"></a>";
    QTest::newRow("element name") << "<" + feff + "/>" << "<" + feff + "></" + feff + ">";
    QTest::newRow("element name, with content") << "<" + feff + ">x</" + feff + ">" << "<" + feff + ">x</" + feff + ">";
    QTest::newRow("CDATA section") << "<a><![CDATA[" + feff + "x]]></a>" << "<a><![CDATA[" + feff + "x]]></a>";
    QTest::newRow("comment") << "<a><!--" + feff + "x--></a>" << "<a><!--" + feff + "x--></a>";
    QTest::newRow("processing instruction") << "<a><?p " + feff + "x?></a>" << "<a><?p " + feff + "x?></a>";
    QTest::newRow("entity text") << "<!DOCTYPE a [<!ENTITY e '" + feff + "x'>]><a b='&e;'/>"
                                 << "<a b=\"" + feff + "x\"></a>";
}

// U+FEFF is a character like any other where a name or a text starts with
// it: it stays, and the tree saves as it was read.
void TestParseDocument::leadingFeffIsKept()
{
    QFETCH(QString, xml);
    QFETCH(QString, written);
    Outcome o = parseText(xml);
    QCOMPARE(o.exception, QString());
    QVERIFY2(o.doc->getErrorMsg().isEmpty(), qPrintable(o.doc->getErrorMsg().value(0).toString()));
    // The root is saved into a buffer in memory and read back as UTF-8. The stream is closed in
    // its own scope before buf.data() is read, so all that was written has reached the buffer.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        XMLOutputStream out(&buf);
        o.doc->getRoot()->save(out, true);
        out.close();
    }
    QCOMPARE(QString::fromUtf8(buf.data()), written);
}

// The document is given the counting factory. The recursive count visits every node below the
// document but not the document itself. Both created and finished must equal that count, so no
// node is made outside the factory and none is left unfinished.
void TestParseDocument::factoryMakesEveryNode()
{
    auto factory = std::make_shared<CountingFactory>();
    DocumentRef d = makeRef<Document>(factory);
    StringInputStream in(QString::fromUtf8(memoDoc));
    d->parse(in, dataUrl(QStringLiteral("doc.xml")), false);
    int nodes = 0;
    // A std::function lets the lambda call itself through its captured reference.
    std::function<void(Element *)> count = [&](Element *e) {
        for (int i = 0; i < e->numElements(); ++i) {
            ++nodes;
            count(e->getChild(i));
        }
    };
    count(d.get());
    QCOMPARE(factory->created, nodes);
    QCOMPARE(factory->finished, nodes);
    // id, and the version of the declaration
    QCOMPARE(factory->attributes, 2);
}

// getTagNames lists each element name once, in order of first appearance, so the second b adds
// nothing. A prefixed name stays whole as x:d, and its namespace declaration reads as an ordinary
// attribute.
void TestParseDocument::tagNames()
{
    Outcome o = parseText(QStringLiteral("<a><b/><c><b/><x:d xmlns:x='u'/></c></a>"));
    QStringList names;
    for (Name *n : o.doc->getTagNames())
        names << n->toString();
    QCOMPARE(names, (QStringList{"a", "b", "c", "x:d"}));
    QCOMPARE(o.doc->getRoot()->getChild(1)->getChild(1)->getAttribute(u"xmlns:x"), QStringLiteral("u"));
}

// parseDTD fills the DTD and builds no root. With only a DTD read, the document's tag names are
// exactly the declared element names in declaration order, so the two lists compare equal.
void TestParseDocument::dtdModel()
{
    DocumentRef d = makeRef<Document>();
    d->parseDTD(dataUrl(QStringLiteral("memo.dtd")));
    const DTD *dtd = d->getDTD().get();
    QVERIFY(dtd);
    QStringList decls;
    for (ElementDecl *e : dtd->elementDeclarations())
        decls << e->getName()->toString();
    QCOMPARE(decls, (QStringList{"memo", "to", "from", "body", "em", "ref"}));
    QStringList tags;
    for (Name *n : d->getTagNames())
        tags << n->toString();
    QCOMPARE(tags, decls);
    QVERIFY(!d->getRoot());
    // findElementDecl takes either a Name or a string; both forms are used here.
    const ElementDecl *memo = dtd->findElementDecl(Name::create(QStringLiteral("memo")));
    QVERIFY(memo);
    QCOMPARE(memo->getContent().toString(), QStringLiteral("(to+, from, body)"));
    const AttDef *kind = memo->findAttDef(u"kind");
    QVERIFY(kind);
    QCOMPARE(kind->getType(), int(AttDef::ENUMERATION));
    QCOMPARE(kind->getValues().size(), 2);
    QCOMPARE(kind->getDefault(), int(AttDef::DEFAULT));
    QCOMPARE(kind->getDefaultValue(), QStringLiteral("short"));
    QCOMPARE(kind->getTypeText(), QStringLiteral("(short|long)"));
    QCOMPARE(memo->findAttDef(u"id")->getDefault(), int(AttDef::REQUIRED));
    QCOMPARE(memo->findAttDef(u"id")->getType(), int(AttDef::ID));
    QCOMPARE(dtd->findElementDecl(u"ref")->findAttDef(u"target")->getType(), int(AttDef::IDREF));
    // entities: the general ones in the first table; unparsed ones carry
    // the exclusion mark
    QCOMPARE(dtd->getEntities().size(), 3);
    QCOMPARE(dtd->findEntity(u"sig")->getValue(), QStringLiteral("Yours, &who;"));
    QVERIFY(!dtd->findEntity(u"sig")->isExcluded());
    QVERIFY(dtd->findEntity(u"logo")->isExcluded());
    QCOMPARE(dtd->findEntity(u"logo")->getNotation()->toString(), QStringLiteral("gif"));
    QCOMPARE(dtd->findNotation(u"gif")->getSystemId(), QStringLiteral("image/gif"));
    // the declaration tree: declarations in order, elements as type 9
    Element *tree = dtd->getFirstDTDTree();
    QCOMPARE(tree->getChild(0)->getType(), int(Element::ELEMENTDECL));
    // The ElementDecl in the declaration tree is the same object that findElementDecl returns.
    QCOMPARE(static_cast<ElementDecl *>(tree->getChild(0)), memo);
    int notations = 0;
    for (int i = 0; i < tree->numElements(); ++i)
        notations += tree->getChild(i)->getType() == Element::NOTATION;
    QCOMPARE(notations, 1);

    // a DTD file given to parse reads the same way
    DocumentRef d2 = makeRef<Document>();
    d2->parse(dataUrl(QStringLiteral("memo.dtd")));
    QCOMPARE(d2->getTagNames().size(), 6);

    // A DTD with errors and a DTD file that does not exist both end parseDTD with
    // DTDErrorException.
    DocumentRef d3 = makeRef<Document>();
    QVERIFY_THROWS_EXCEPTION(DTDErrorException, d3->parseDTD(dataUrl(QStringLiteral("broken.dtd"))));
    DocumentRef d4 = makeRef<Document>();
    QVERIFY_THROWS_EXCEPTION(DTDErrorException, d4->parseDTD(dataUrl(QStringLiteral("none.dtd"))));

    // a DTD reads from any folder a user may name: characters that mean
    // something inside a system identifier stay part of the path
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList folders{QStringLiteral("[dtd]"), QStringLiteral("a b"), QStringLiteral("x#y"),
                              QStringLiteral("50%"), QStringLiteral("q?r"), QStringLiteral("quo\"te"),
                              QStringLiteral("\u00e9t\u00e9")};
    // Each folder gets its own copy of memo.dtd. QUrl::fromLocalFile makes the URL from the raw
    // path, and the parse must turn it back into that same path, with the folder's special
    // characters still part of it.
    for (const QString &folder : folders) {
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString path = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/memo.dtd");
        QVERIFY(QFile::copy(dataUrl(QStringLiteral("memo.dtd")).toLocalFile(), path));
        DocumentRef d5 = makeRef<Document>();
        // A failure names the folder, so the log shows which character broke the read.
        try {
            d5->parseDTD(QUrl::fromLocalFile(path));
        } catch (const XMLException &) {
            QFAIL(qPrintable(QStringLiteral("not read from ") + folder));
        }
        QCOMPARE(d5->getTagNames().size(), 6);
        // and a document beside it finds it by a relative name, as text
        // and as a file
        const QString doc = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/doc.xml");
        Outcome o = parseText(QString::fromUtf8(memoDoc), QUrl::fromLocalFile(doc));
        QVERIFY2(o.exception.isEmpty(), qPrintable(folder + QStringLiteral(": ") + o.exception));
        QVERIFY(o.doc->getDTD());
        QVERIFY(o.doc->getErrorMsg().isEmpty());
        QVERIFY(writeAll(doc, memoDoc));
        DocumentRef d6 = makeRef<Document>();
        try {
            d6->parse(QUrl::fromLocalFile(doc));
        } catch (const XMLException &) {
            QFAIL(qPrintable(QStringLiteral("document not read from ") + folder));
        }
        QVERIFY(d6->getDTD());
        QVERIFY(d6->getErrorMsg().isEmpty());
    }
}

// parseDocType takes no base, so setBaseURL comes first. It reads only as far as the DOCTYPE: it
// sets the name and system identifier and builds no children, not even the declaration or comment
// that come before. Without a base, a relative identifier throws DTDErrorException. Text with no
// DOCTYPE leaves the name null and the URL a null string.
void TestParseDocument::docTypeOnly()
{
    DocumentRef d = makeRef<Document>();
    d->setBaseURL(dataUrl(QStringLiteral("doc.xml")));
    StringInputStream in(QStringLiteral("<?xml version='1.0'?>\n<!-- x -->\n<!DOCTYPE book PUBLIC \"-//X//EN\" 'dtd/book.dtd' "
                                        "[<!ENTITY a 'b'>]><book/>"));
    d->parseDocType(in);
    QCOMPARE(d->getDocType()->toString(), QStringLiteral("book"));
    QCOMPARE(d->getDTDURL(), QStringLiteral("dtd/book.dtd"));
    QCOMPARE(d->numElements(), 0);

    DocumentRef unnamed = makeRef<Document>();
    StringInputStream rel(QStringLiteral("<!DOCTYPE book SYSTEM 'book.dtd'><book/>"));
    QVERIFY_THROWS_EXCEPTION(DTDErrorException, unnamed->parseDocType(rel));

    DocumentRef none = makeRef<Document>();
    StringInputStream plain(QStringLiteral("<book/>"));
    none->parseDocType(plain);
    QVERIFY(!none->getDocType());
    QVERIFY(none->getDTDURL().isNull());
}

// What each of these ends with. The time they take, against libxml2 on its
// own, is measured in bench_parser; a parse that never ends is caught by
// the time limit CTest gives the test.
void TestParseDocument::securityInputsAreRefused_data()
{
    // One row for each text in hostile::texts, named by its own name field.
    QTest::addColumn<QString>("xml");
    for (const hostile::Text &input : hostile::texts())
        QTest::newRow(input.name) << input.xml;
}

// Each text must end with a ParseException and leave at least one message on the document; a DTD
// error or any other ending fails the row.
void TestParseDocument::securityInputsAreRefused()
{
    QFETCH(QString, xml);
    Outcome o = parseText(xml);
    QCOMPARE(o.exception, QStringLiteral("parse"));
    QVERIFY(!o.doc->getErrorMsg().isEmpty());
}

void TestParseDocument::largeExternalInputs_data()
{
    QTest::addColumn<QByteArray>("dtd");    // written to big.dtd beside the document
    QTest::addColumn<QByteArray>("entity"); // written to part.xml
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");        // else: not well-formed
    for (const hostile::Files &input : hostile::files())
        QTest::newRow(input.name) << input.dtd << input.entity << input.content << input.valid;
}

// hostile::write puts the document, DTD and entity files in the temporary folder and gives back
// the document's path. The first field of the braced entry is the name, which writing does not use
// here.
void TestParseDocument::largeExternalInputs()
{
    QFETCH(QByteArray, dtd);
    QFETCH(QByteArray, entity);
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    const QString path = hostile::write({"", dtd, entity, content, valid}, dir.path());
    QVERIFY(!path.isEmpty());
    const QUrl url = QUrl::fromLocalFile(path);

    DocumentRef d = makeRef<Document>();
    QString failure;
    // DTD errors join their messages into one text, so both kinds of failure end up as a single
    // string to check.
    try {
        d->parse(url);
    } catch (const DTDErrorException &e) {
        failure = e.getMessages().join(u'\n');
    } catch (const XMLException &e) {
        failure = e.message();
    }
    // A valid input must read with no exception and no messages, and its DTD must hold the
    // declaration n2999. Where xmllint is installed, it is run on the same file too, and an empty
    // answer means it found nothing to reject.
    if (valid) {
        QVERIFY2(failure.isEmpty() && d->getErrorMsg().isEmpty(),
                 qPrintable(failure + d->getErrorMsg().value(0).toString()));
        QVERIFY(d->getDTD()->findElementDecl(u"n2999"));
        // as xmllint finds it
        if (haveXmllint())
            QCOMPARE(xmllintRejects(url.toLocalFile()), QString());
    } else {
        // An input that is not well-formed must both throw and leave messages on the document.
        QVERIFY(!failure.isEmpty());
        QVERIFY(!d->getErrorMsg().isEmpty());
    }
}

namespace {
// An endless document, read slowly enough for a stop to come in between.
class EndlessStream : public TextInputStream
{
protected:
    // Gives "<a>" on the first call and "<b>text</b>\n" on every later call, and never signals the
    // end, so only a stop can end the parse. At most max UTF-16 units are copied per call, two
    // bytes each.
    qsizetype readData(char16_t *buf, qsizetype max) override
    {
        const QString piece = m_first ? QStringLiteral("<a>") : QStringLiteral("<b>text</b>\n");
        m_first = false;
        const qsizetype n = std::min<qsizetype>(max, piece.size());
        memcpy(buf, piece.constData(), size_t(n) * 2);
        return n;
    }
    // Only the first call opens the root; every later call adds another b inside it.
    bool m_first = true;
};
} // namespace

// requestStop comes from another thread 100 ms in, while parse runs on this one. The parse must
// notice the stop and throw ParseStoppedException instead of reading on. The thread is joined
// before the checks, so d is no longer in use elsewhere.
void TestParseDocument::stopFromAnotherThread()
{
    DocumentRef d = makeRef<Document>();
    EndlessStream in;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        d->requestStop();
    });
    bool stopped = false;
    try {
        d->parse(in, QUrl(), true);
    } catch (const ParseStoppedException &) {
        stopped = true;
    }
    stopper.join();
    QVERIFY(stopped);
    // nothing of a stopped parse is published
    QCOMPARE(d->numElements(), 0);
    QVERIFY(d->getErrorMsg().isEmpty());
}

void TestParseDocument::parallelParsesKeepTheirErrors()
{
    // Each thread appends only to its own list, so the lists need no lock.
    auto run = [](int line, QList<int> *lines) {
        for (int round = 0; round < 20; ++round) {
            QString xml = QStringLiteral("<!DOCTYPE memo SYSTEM \"memo.dtd\">") + QStringLiteral("\n").repeated(line) +
                          QStringLiteral("<memo id='a'><to/><from/><body><x/></body></memo>");
            Outcome o = parseText(xml);
            for (const ErrorMsg &e : o.doc->getErrorMsg())
                lines->append(e.getLine());
        }
    };
    QList<int> a, b;
    std::thread t1(run, 3, &a);
    std::thread t2(run, 7, &b);
    t1.join();
    t2.join();
    QCOMPARE(a.size(), 40);
    QCOMPARE(b.size(), 40);
    QVERIFY(std::all_of(a.begin(), a.end(), [](int l) { return l == 4; }));
    QVERIFY(std::all_of(b.begin(), b.end(), [](int l) { return l == 8; }));
}

// All parameter-entity references of a parse together produce at most
// 1,000,000 bytes and ten times the text read so far: a DTD that makes much
// text out of a little is stopped at the reference that crosses the bound,
// whichever way its references stand, and real amounts of text pass.
void TestParseDocument::parameterEntityExpansionIsBounded_data()
{
    QTest::addColumn<QByteArray>("dtd");    // big.dtd, the external subset
    QTest::addColumn<QByteArray>("subset"); // the internal subset
    QTest::addColumn<QByteArray>("entity"); // part.ent
    QTest::addColumn<bool>("stopped");

    // text is 100,000 bytes, so 100 references to big make 10,000,000 bytes, ten times the
    // 1,000,000-byte bound, while five make 500,000.
    const QByteArray text(100 * 1000, 'x');
    const QByteArray big = "<!ENTITY % big \"" + text + "\">\n";
    // (libxml2 takes an entity that is a comment alone once only)
    const QByteArray comment = "<!ENTITY % big \"<!--" + text + "--><!ENTITY filler ''>\">\n";
    // Builds n lines from a pattern, writing the line's index in place of #: lines(2, "%r#;")
    // gives "%r0;\n%r1;\n".
    const auto lines = [](int n, const char *line) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += QByteArray(line).replace("#", QByteArray::number(i)) + '\n';
        return out;
    };
    QTest::newRow("an entity copied into declarations")
        << big + lines(100, "<!ENTITY % r# \"%big;\">") << QByteArray() << QByteArray() << true;
    QTest::newRow("an entity copied into general entities")
        << big + lines(100, "<!ENTITY g# \"%big;\">") << QByteArray() << QByteArray() << true;
    QTest::newRow("an entity holding a comment, referenced in markup")
        << comment + lines(100, "%big;") << QByteArray() << QByteArray() << true;
    QTest::newRow("the same in the internal subset") << QByteArray() << comment + lines(100, "%big;") << QByteArray()
                                                     << true;
    // kw is INCLUDE followed by 100,000 blanks, and each conditional section expands it, so 100
    // sections again make 10,000,000 bytes.
    QTest::newRow("conditional-section keywords")
        << "<!ENTITY % kw \"INCLUDE" + QByteArray(100 * 1000, ' ') + "\">\n" + lines(100, "<![%kw;[ ]]>")
        << QByteArray() << QByteArray() << true;
    // The entity's text comes from part.ent at each reference, so text read from a file counts
    // toward the bound just as a declared value does.
    QTest::newRow("an external entity read at each reference")
        << "<!ENTITY % part SYSTEM \"part.ent\">\n" + lines(100, "%part;") << QByteArray()
        << "<!--" + text + "--><!ENTITY filler ''>" << true;
    // what passes: a little made into much once, and much text made into
    // ten times as much
    QTest::newRow("a few references") << big + lines(5, "<!ENTITY % r# \"%big;\">") << QByteArray() << QByteArray()
                                      << false;
    // 300,000 bytes referenced thirteen times make 3,900,000 bytes, more than 1,000,000, yet this
    // row must pass with no message.
    QTest::newRow("ten times the text read")
        << "<!ENTITY % big \"" + QByteArray(300 * 1000, 'x') + "\">\n" + lines(13, "<!ENTITY % r# \"%big;\">")
        << QByteArray() << QByteArray() << false;
}

// A normal parse, a DTD error carrying its own list, and a parse error leaving messages on the
// document all gather messages the same way. A stopped row needs exactly one message, the
// expansion bound's, on a line below half the line count of the text holding the references. For a
// DTD with one declaration and 100 reference lines, that is 101 newlines, so the line must be
// below 50.
void TestParseDocument::parameterEntityExpansionIsBounded()
{
    QFETCH(QByteArray, dtd);
    QFETCH(QByteArray, subset);
    QFETCH(QByteArray, entity);
    QFETCH(bool, stopped);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(QStringLiteral("big.dtd")), dtd));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("part.ent")), entity));
    QVERIFY(writeAll(dir.filePath(QStringLiteral("doc.xml")),
                     "<!DOCTYPE d SYSTEM \"big.dtd\" [\n<!ELEMENT d EMPTY>\n" + subset + "]>\n<d/>\n"));
    DocumentRef d = makeRef<Document>();
    QList<ErrorMsg> errors;
    try {
        d->parse(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))));
        errors = d->getErrorMsg();
    } catch (const DTDErrorException &e) {
        errors = e.getErrors();
    } catch (const ParseException &) {
        errors = d->getErrorMsg();
    }
    if (!stopped) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).toString()));
        return;
    }
    QVERIFY2(errors.size() == 1 && errors.first().getText().contains(QLatin1String("Parameter entities expand")),
             qPrintable(errors.value(0).toString()));
    // where the bound was crossed, long before the end
    const QByteArray &where = dtd.isEmpty() ? subset : dtd;
    QVERIFY2(errors.first().getLine() < where.count('\n') / 2, qPrintable(errors.first().toString()));
}

namespace {

// Makes elements that refuse to take their children.
class RefusingFactory : public CountingFactory
{
public:
    // appendChildren always throws std::runtime_error, whatever it is given.
    struct Refusing : ElementImpl
    {
        using ElementImpl::ElementImpl;
        void appendChildren(Ref<Element> *, std::size_t) override { throw std::runtime_error("refused"); }
    };
    // Unlike CountingFactory, this one does not add the node to its parent, so children can reach
    // a parent only through appendChildren, which throws.
    Ref<Element> createElement(Element *, int type, Name *tag, const QString &text, int line, int column) override
    {
        Ref<Element> e(new Refusing(tag, type, line, column));
        if (!text.isNull())
            e->setText(text);
        return e;
    }
};

} // namespace

// A failure of the factory's nodes where the parse ends (the elements left
// open take their children) reaches the caller, and the parse leaves nothing
// behind: libxml2's parser and document are freed (the leak check at the
// end of the program tells), and the next parse on the thread is whole.
void TestParseDocument::failureAfterTheParseLeavesNothingBehind()
{
    // Both texts leave a open with b inside, one with a DTD and one without; the runtime_error
    // must come out of parse as it is.
    for (const QString &text : {QStringLiteral("<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/>"), QStringLiteral("<a><b/>")}) {
        DocumentRef d = makeRef<Document>(std::make_shared<RefusingFactory>());
        StringInputStream in(text);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, d->parse(in, QUrl(), true));
    }
    // A normal parse on the same thread afterwards must read memoDoc cleanly, with no exception
    // and no messages.
    Outcome o = parseText(QString::fromUtf8(memoDoc));
    QCOMPARE(o.exception, QString());
    QVERIFY(o.doc->getErrorMsg().isEmpty());
}

QTEST_GUILESS_MAIN(TestParseDocument)
#include "tst_parsedocument.moc"
