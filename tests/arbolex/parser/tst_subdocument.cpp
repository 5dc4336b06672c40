/*
 * Tests parsing the content of a single element, supplied as edited text that ends with that
 * element's end tag, against a parsed document's DTD. Factory builds each node, attaches it to its
 * parent and stores attributes directly. initTestCase must run first: it loads memo.xml into
 * m_doc, which two of the tests share. Every test clears the DTD, calls parseSubDocument with a
 * fresh target element, and then reads the errors the parser recorded as positions or texts.
 */
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

#include <QTest>
#include <QUrl>

using namespace arbolex;

namespace {

// Node builder used by every parse here; made counts each node created by all parses that share
// one instance.
class Factory : public ElementFactory
{
public:
    Ref<Element> createElement(Element *parent, int type, Name *tag, const QString &text, int line,
                               int column) override
    {
        ++made;
        Ref<Element> e(new ElementImpl(tag, type, line, column));
        // A null text adds no text, while an empty but non-null text is still set.
        if (!text.isNull())
            e->setText(text);
        if (parent)
            parent->addChild(e.get());
        return e;
    }
    void parsed(Element *) override {}
    void parsedAttribute(Element *e, Name *name, const QString &value) override { e->setAttribute(name, value); }
    int made = 0;
};

} // namespace

// The content of one element, edited as text, parsed against the
// document's DTD.
class TestSubDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void subDocuments_data();
    void subDocuments();
    void repeatedParsesKeepNoState();
    void replacedElementIds_data();
    void replacedElementIds();
    void columnsAfterAStartTagWithPairs_data();
    void columnsAfterAStartTagWithPairs();

private:
    DocumentRef m_doc;
    // Shared with m_doc and also passed as a raw pointer to the parser, so the shared_ptr keeps it
    // alive for both.
    std::shared_ptr<Factory> m_factory = std::make_shared<Factory>();
};

void TestSubDocument::initTestCase()
{
    m_doc = makeRef<Document>(m_factory);
    m_doc->parse(QUrl::fromLocalFile(QStringLiteral(ORVEX_TEST_DATA "/parser/memo.xml")));
    QVERIFY(m_doc->getErrorMsg().isEmpty());
    QVERIFY(m_doc->getSubDocumentFlag());
}

void TestSubDocument::subDocuments_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<int>("children");
    QTest::newRow("valid, with entities")
        << "body" << "Hi <em>you</em>, &sig;\n<ref target=\"m1\"/>\n</body>\n" << QList<int>{} << QList<int>{} << true << 7;
    QTest::newRow("element not allowed here")
        << "body" << "text\n  <to>x</to>\n</body>\n" << QList<int>{3} << QList<int>{8} << true << 3;
    QTest::newRow("unknown ID") << "body" << "<ref target=\"nobody\"/>\n</body>\n" << QList<int>{1} << QList<int>{21}
                                << true << 2;
    QTest::newRow("content model of the element itself")
        << "memo" << "<from>a</from>\n</memo>\n" << QList<int>{2} << QList<int>{8} << true << 1;
    // The parse throws here, yet the row still expects two recorded errors and one child already
    // built.
    QTest::newRow("not well-formed") << "body" << "<em>open\n</body>\n" << QList<int>{2, 3} << QList<int>{8, 1} << false << 1;
}

void TestSubDocument::subDocuments()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    Element *original = nullptr;
    Element *root = m_doc->getRoot();
    // Only the root and its direct children are searched; if several children match, the loop
    // keeps the last one.
    if (element == root->getTagName()->toString()) {
        original = root;
    } else {
        for (int i = 0; i < root->numElements(); ++i)
            if (root->getChild(i)->getTagName()->toString() == element)
                original = root->getChild(i);
    }
    QVERIFY(original);
    // A detached copy carrying the original's tag and attributes, so the parse fills it and the
    // document's tree stays untouched.
    Ref<Element> target(new ElementImpl(original->getTagName(), Element::ELEMENT));
    for (const Attribute &a : original->getAttributes())
        target->setAttribute(a.getName(), a.getValue());

    Parser parser;
    StringInputStream in(text);
    m_doc->getDTD()->clear();
    bool ok = true;
    try {
        parser.parseSubDocument(in, m_factory.get(), m_doc->getDTD().get(), root, target.get(),
                                m_doc->getSubDocumentFlag());
    } catch (const ParseException &) {
        // Only ParseException marks the text as not well-formed; other exceptions would escape and
        // fail the test.
        ok = false;
    }
    QCOMPARE(ok, wellFormed);
    QList<int> lines, columns;
    for (const ErrorMsg &e : parser.getErrorMsg()) {
        lines.append(e.getLine());
        columns.append(e.getColumn());
    }
    QTEST(lines, "lines");
    QTEST(columns, "columns");
    QTEST(target->numElements(), "children");
    // the first child stands where the edited text begins
    if (target->numElements() > 0) {
        QCOMPARE(target->getChild(0)->getLine(), 1);
        QCOMPARE(target->getChild(0)->getColumn(), 1);
    }
}

void TestSubDocument::repeatedParsesKeepNoState()
{
    // The same content twice: nothing of the first parse (IDs, nodes)
    // disturbs the second, and the document's tree is left as it was.
    const int before = m_doc->getRoot()->numElements();
    // Each round builds a new target and parser; if IDs from round one leaked into round two,
    // round two would report errors and the isEmpty check would fail.
    for (int round = 0; round < 2; ++round) {
        Ref<Element> target(new ElementImpl(Name::create(QStringLiteral("body")), Element::ELEMENT));
        Parser parser;
        StringInputStream in(QStringLiteral("<ref target=\"m1\"/> &who;\n</body>\n"));
        m_doc->getDTD()->clear();
        parser.parseSubDocument(in, m_factory.get(), m_doc->getDTD().get(), m_doc->getRoot(), target.get(), true);
        QVERIFY(parser.getErrorMsg().isEmpty());
        QCOMPARE(target->numElements(), 4);
        // The third child holds the text that the entity reference expands to.
        QCOMPARE(target->getChild(2)->getText(), QStringLiteral("Ann"));
    }
    // Both parses must leave the document's own root with the same number of children as before.
    QCOMPARE(m_doc->getRoot()->numElements(), before);
}

void TestSubDocument::replacedElementIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("errors");
    // In the source document, x lives in the first s, y in the replaced second s, and a and b are
    // the two s elements' own IDs.
    QTest::newRow("an ID the replaced element held") << "<p id=\"y\"/>" << QStringList();
    QTest::newRow("an ID held outside") << "<p id=\"x\"/>" << QStringList{"ID x already defined"};
    QTest::newRow("a reference to an ID that goes")
        << "<p ref=\"y\"/>" << QStringList{"IDREF attribute ref references an unknown ID \"y\""};
    QTest::newRow("a reference to a new ID") << "<p id=\"z\" ref=\"z\"/>" << QStringList();
    QTest::newRow("a reference to the element's own ID") << "<p ref=\"b\"/>" << QStringList();
    QTest::newRow("a reference outside") << "<p ref=\"a\"/>" << QStringList();
    // 3001 elements: all 3000 references to a resolve, so exactly one error, for q, may appear.
    QTest::newRow("thousands of references, the last one unknown")
        << QStringLiteral("<p ref=\"a\"/>").repeated(3000) + QStringLiteral("<p ref=\"q\"/>")
        << QStringList{"IDREF attribute ref references an unknown ID \"q\""};
}

void TestSubDocument::replacedElementIds()
{
    // The text takes the place of the second s: the IDs inside it do not
    // count, the rest of the document's do, and the element keeps its own.
    QFETCH(QString, text);
    // A document and factory of its own, so the shared m_doc keeps its IDs.
    auto factory = std::make_shared<Factory>();
    DocumentRef doc = makeRef<Document>(factory);
    StringInputStream source(QStringLiteral(
        "<!DOCTYPE d [<!ELEMENT d (s*)><!ELEMENT s (p*)><!ATTLIST s id ID #IMPLIED>"
        "<!ELEMENT p EMPTY><!ATTLIST p id ID #IMPLIED ref IDREF #IMPLIED>]>\n"
        "<d><s id=\"a\"><p id=\"x\"/></s><s id=\"b\"><p id=\"y\" ref=\"x\"/></s></d>\n"));
    doc->parse(source, QUrl(), true);
    QVERIFY(doc->getErrorMsg().isEmpty());
    Element *replaced = doc->getRoot()->getChild(1);
    QCOMPARE(replaced->getAttribute(QStringLiteral("id")), QStringLiteral("b"));
    Ref<Element> target(new ElementImpl(replaced->getTagName(), Element::ELEMENT));
    // The target keeps id b, the ID of the element it replaces.
    target->setAttribute(Name::create(QStringLiteral("id")), QStringLiteral("b"));

    Parser parser;
    StringInputStream in(text + QStringLiteral("\n</s>\n"));
    doc->getDTD()->clear();
    // The last argument names the element whose place the text takes.
    parser.parseSubDocument(in, factory.get(), doc->getDTD().get(), doc->getRoot(), target.get(), true, replaced);
    QStringList errors;
    for (const ErrorMsg &e : parser.getErrorMsg())
        errors << e.getText();
    QTEST(errors, "errors");
}

void TestSubDocument::columnsAfterAStartTagWithPairs_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain letters") << QStringLiteral("abc");
    // Three characters, each a surrogate pair: six UTF-16 units against three for "abc".
    QTest::newRow("characters outside the BMP") << QStringLiteral("\U0001F600\U0001F600\U0001F600");
}

void TestSubDocument::columnsAfterAStartTagWithPairs()
{
    // The element's start tag is read in front of the edited text; the
    // parser counts columns in characters, so the tag's length must be
    // counted the same way, whatever its attribute values hold.
    QFETCH(QString, value);
    auto factory = std::make_shared<Factory>();
    DocumentRef doc = makeRef<Document>(factory);
    // The value lands inside the start tag of the one s element.
    StringInputStream source(QStringLiteral("<!DOCTYPE d [<!ELEMENT d (s*)><!ELEMENT s (p*)><!ATTLIST s t CDATA #IMPLIED>"
                                            "<!ELEMENT p EMPTY>]>\n<d><s t=\"%1\"><p/></s></d>\n")
                                 .arg(value));
    doc->parse(source, QUrl(), true);
    QVERIFY(doc->getErrorMsg().isEmpty());
    Element *host = doc->getRoot()->getChild(0);
    Ref<Element> target(new ElementImpl(host->getTagName(), Element::ELEMENT));
    target->setAttribute(Name::create(QStringLiteral("t")), value);

    Parser parser;
    // "q" is not declared: the error stands right after its tag.
    StringInputStream in(QStringLiteral("<p/><q/>\n</s>\n"));
    doc->getDTD()->clear();
    parser.parseSubDocument(in, factory.get(), doc->getDTD().get(), doc->getRoot(), target.get(), true, host);
    const QList<ErrorMsg> errors = parser.getErrorMsg();
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().getText(), QStringLiteral("No declaration for element q"));
    QCOMPARE(errors.first().getLine(), 1);
    // "<p/>" fills columns 1–4 and "<q/>" fills 5–8, so the error sits at 9; both rows expect 9,
    // whether the attribute value is three units or six.
    QCOMPARE(errors.first().getColumn(), 9);
}

// Runs the test class with no GUI application; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSubDocument)
#include "tst_subdocument.moc"
