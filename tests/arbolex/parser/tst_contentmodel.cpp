/*
 * Tests the content model that a DTD element declaration yields: what it reports about itself, the
 * index of the first child that breaks it, models with tens of thousands of particles, its tree
 * form and the skeleton of a new element that it writes. Each test parses a small document with an
 * internal subset through dtdFor or its own parse, and takes the declaration of "e" from the
 * resulting DTD. Child lists are built by parentWith from a compact string, so rows stay short.
 * Every row parses afresh, so no model is shared between rows.
 */
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/XMLOutputStream.h"

#include <QBuffer>
#include <QTest>

using namespace arbolex;

namespace {

// The DTD of a document whose internal subset declares the element "e"
// (and a, b, c, d as EMPTY).
std::shared_ptr<DTD> dtdFor(const QString &model)
{
    DocumentRef d = makeRef<Document>();
    StringInputStream in(QStringLiteral("<!DOCTYPE e [<!ELEMENT e %1><!ELEMENT a EMPTY><!ELEMENT b EMPTY>"
                                        "<!ELEMENT c EMPTY><!ELEMENT d EMPTY>]><e/>")
                             .arg(model));
    // Errors that end the parse are swallowed so the DTD built so far is still returned; the tests
    // then check the declaration itself.
    try {
        d->parse(in, QUrl(), true);
    } catch (const XMLException &) {
    }
    return d->getDTD();
}

QStringList names(const QList<Name *> &list)
{
    QStringList out;
    for (Name *n : list)
        out << n->toString();
    return out;
}

// A parent "e" with children written as a compact list: a name is an
// element, "#" blank text, "t" text, "!" a comment, "?" a processing
// instruction, "&" an entity node.
Ref<Element> parentWith(const QString &children)
{
    Ref<Element> e(new ElementImpl(Name::create(QStringLiteral("e")), Element::ELEMENT));
    // Splitting with SkipEmptyParts turns an empty string into a parent with no children, which
    // the "empty content" rows of checkValidity rely on.
    for (const QString &c : children.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Ref<Element> child;
        // The comma operator creates the node and then sets its text in one branch. "#" gives
        // whitespace only and "t" gives real words, so rows can show that blank text fits element
        // content while other text does not.
        if (c == QLatin1String("#"))
            child = new ElementImpl(Parser::namePCDATA(), Element::PCDATA), child->setText(QStringLiteral("\n  "));
        else if (c == QLatin1String("t"))
            child = new ElementImpl(Parser::namePCDATA(), Element::PCDATA), child->setText(QStringLiteral("words"));
        else if (c == QLatin1String("!"))
            child = new ElementImpl(Parser::nameComment(), Element::COMMENT);
        else if (c == QLatin1String("?"))
            child = new ElementImpl(Name::create(QStringLiteral("pi")), Element::PI);
        else if (c == QLatin1String("&"))
            child = new ElementImpl(Name::create(QStringLiteral("ent")), Element::ENTITY);
        else
            child = new ElementImpl(Name::create(c), Element::ELEMENT);
        e->addChild(child.get());
    }
    return e;
}

QString render(const Element *e, int depth = 0)
{
    // One line per node: two spaces of indent per depth, the numeric type, then the tag name. The
    // c and r suffixes are added only when nonzero, e.g. "  0 a" for a plain child.
    QString s = QString(depth * 2, QLatin1Char(' ')) + QString::number(e->getType()) + QLatin1Char(' ') +
                e->getTagName()->toString();
    if (e->getComposite())
        s += QStringLiteral(" c%1").arg(e->getComposite());
    if (e->getRepeator())
        s += QStringLiteral(" r%1").arg(e->getRepeator());
    s += QLatin1Char('\n');
    for (int i = 0; i < e->numElements(); ++i)
        s += render(e->getChild(i), depth + 1);
    return s;
}

} // namespace

// Every slot with a _data companion runs once per row, and QFETCH or QTEST reads that row's
// columns.
class TestContentModel : public QObject
{
    Q_OBJECT

private slots:
    void queries_data();
    void queries();
    void checkValidity_data();
    void checkValidity();
    void largeModels_data();
    void largeModels();
    void treeForm();
    void templateSkeleton_data();
    void templateSkeleton();
};

void TestContentModel::queries_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("textAllowed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("repeatable");
    // The kind column holds plain numbers: 1 for EMPTY, 2 for ANY, 3 for text or mixed content and
    // 4 for element content, as these rows give them.
    QTest::newRow("EMPTY") << "EMPTY" << "EMPTY" << 1 << false << QStringList{} << QStringList{};
    QTest::newRow("ANY") << "ANY" << "ANY" << 2 << true << QStringList{} << QStringList{};
    QTest::newRow("text only") << "(#PCDATA)" << "(#PCDATA)" << 3 << true << QStringList{"#PCDATA"} << QStringList{};
    // The text column is the model as toString writes it back, with a space around each "|". In
    // the last row, nested groups of the same kind are flattened, so "(a, (b, c))" comes back as
    // "(a, b, c)".
    QTest::newRow("mixed") << "(#PCDATA|a|b)*" << "(#PCDATA | a | b)*" << 3 << true
                           << QStringList{"#PCDATA", "a", "b"} << QStringList{"a", "b"};
    QTest::newRow("sequence") << "(a, b?, c)" << "(a, b?, c)" << 4 << false << QStringList{"a", "b", "c"}
                              << QStringList{};
    QTest::newRow("one name") << "(a)" << "(a)" << 4 << false << QStringList{"a"} << QStringList{};
    QTest::newRow("name twice in a sequence") << "(a, b, a)" << "(a, b, a)" << 4 << false << QStringList{"a", "b"}
                                              << QStringList{"a"};
    QTest::newRow("repetition of an enclosing group")
        << "(a, (b | c)+, d?)" << "(a, (b | c)+, d?)" << 4 << false << QStringList{"a", "b", "c", "d"}
        << QStringList{"b", "c"};
    // A name counts as repeatable when it can occur more than once. Here a is in both choices of
    // the sequence, so "a, a" is possible, while b and c can each appear at most once.
    QTest::newRow("choice counts once") << "((a | b), (c | a))" << "((a | b), (c | a))" << 4 << false
                                        << QStringList{"a", "b", "c"} << QStringList{"a"};
    QTest::newRow("nested groups of one kind") << "(a, (b, c))" << "(a, b, c)" << 4 << false
                                               << QStringList{"a", "b", "c"} << QStringList{};
}

void TestContentModel::queries()
{
    QFETCH(QString, model);
    auto dtd = dtdFor(model);
    const ElementDecl *decl = dtd->findElementDecl(u"e");
    QVERIFY(decl);
    const ContentModel &cm = decl->getContent();
    QTEST(cm.toString(), "text");
    QTEST(cm.getContentKind(), "kind");
    QTEST(cm.isTextAllowed(), "textAllowed");
    QCOMPARE(cm.isAny(), cm.getContentKind() == ContentModel::ANY);
    QCOMPARE(cm.isEmpty(), cm.getContentKind() == ContentModel::EMPTY);
    QTEST(names(cm.getNames()), "names");
    // getElementNames must equal getNames with "#PCDATA" removed, in the same order.
    QStringList elementNames = names(cm.getNames());
    elementNames.removeAll(QStringLiteral("#PCDATA"));
    QCOMPARE(names(cm.getElementNames()), elementNames);
    QTEST(names(cm.getRepeatableNames()), "repeatable");
}

void TestContentModel::checkValidity_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("children");
    QTest::addColumn<int>("fit");
    // The fit column is the index of the first child that does not fit, or -1 when all fit. When
    // the children run out before the model is satisfied, the index equals the child count: "a b"
    // against (a, b*, c) gives 2.
    QTest::newRow("all fit") << "(a, b*, c)" << "a b b c" << -1;
    QTest::newRow("wrong second") << "(a, b*, c)" << "a d c" << 1;
    QTest::newRow("wrong first") << "(a, b*, c)" << "c" << 0;
    QTest::newRow("incomplete") << "(a, b*, c)" << "a b" << 2;
    QTest::newRow("empty content, required") << "(a, b*, c)" << "" << 0;
    QTest::newRow("empty content, optional") << "(a*)" << "" << -1;
    QTest::newRow("comments, PIs, blanks fit and count") << "(a, b)" << "# ! a # ? b #" << -1;
    // Comments, PIs and blank text fit but still count, so c is at index 4: the blank text is 0,
    // the comment 1, a 2, the blank text 3.
    QTest::newRow("index counts every child") << "(a, b)" << "# ! a # c" << 4;
    QTest::newRow("text in element content") << "(a, b)" << "a t b" << 1;
    QTest::newRow("entity node fits") << "(a, b)" << "a & b" << -1;
    QTest::newRow("mixed: text and listed names") << "(#PCDATA|a)*" << "t a t a" << -1;
    QTest::newRow("mixed: unlisted name") << "(#PCDATA|a)*" << "t a b" << 2;
    QTest::newRow("EMPTY with a child") << "EMPTY" << "!" << 0;
    QTest::newRow("EMPTY without") << "EMPTY" << "" << -1;
    QTest::newRow("ANY") << "ANY" << "t d a !" << -1;
    QTest::newRow("choice repeated") << "((a|b)+, c)" << "b a b c" << -1;
    QTest::newRow("too many") << "(a, b?)" << "a b b" << 2;
    // A repeated sequence must begin at its first particle, so a lone b fails at index 0.
    QTest::newRow("a repeated sequence starts at its start") << "(a, b*)*" << "b" << 0;
    QTest::newRow("a repeated sequence, again") << "(a, b*)*" << "a b b a" << -1;
    QTest::newRow("optional, then required, repeated") << "(a?, b)+" << "b a b b" << -1;
    // "b" completes one round with a omitted. The first "a" starts a second round that requires b,
    // so the next "a" fails at index 2.
    QTest::newRow("optional, then required, one missing") << "(a?, b)+" << "b a a" << 2;
    QTest::newRow("nested repetitions") << "((a, b)+, c)" << "a b a b c" << -1;
    QTest::newRow("nested repetitions, one too many") << "((a, b)+, c)" << "a b c c" << 3;
    QTest::newRow("optional group cut short") << "(a, (b, c)?)" << "a b" << 2;
}

void TestContentModel::checkValidity()
{
    QFETCH(QString, model);
    QFETCH(QString, children);
    auto dtd = dtdFor(model);
    const ContentModel &cm = dtd->findElementDecl(u"e")->getContent();
    Ref<Element> parent = parentWith(children);
    QTEST(cm.checkChildren(parent.get()), "fit");
    // checkValidity, given the first child, must agree with checkChildren on the parent. This is
    // only asked when a first child exists.
    if (parent->numElements() > 0)
        QCOMPARE(cm.checkValidity(parent->getChild(0)), cm.checkChildren(parent.get()));
}

void TestContentModel::largeModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("children");
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("repeatable");
    QTest::addColumn<int>("fit");
    QStringList distinct;
    for (int i = 0; i < 50000; ++i)
        distinct << QStringLiteral("a%1").arg(i);
    // A choice of 50,000 identical particles must collapse to one name, which is also repeatable
    // because of "*".
    const QString choice = QLatin1Char('(') + QStringList(50000, QStringLiteral("a")).join(QLatin1Char('|')) + ")*";
    const QString sequence = QLatin1Char('(') + QStringList(17000, QStringLiteral("a")).join(QLatin1Char(',')) + ")";
    QTest::newRow("choice of 50,000 particles") << choice << "a a a" << 1 << 1 << -1;
    // With 50,000 distinct names, "b" is not among them and fails at index 2.
    QTest::newRow("choice of 50,000 names") << "(" + distinct.join(QLatin1Char('|')) + ")*" << "a7 a49999 b" << 50000
                                            << 50000 << 2;
    QTest::newRow("sequence of 17,000 particles") << sequence << QStringList(17000, QStringLiteral("a")).join(' ')
                                                  << 1 << 1 << -1;
    // With one child missing, the sequence fails at index 16999, which is the number of children
    // given.
    QTest::newRow("sequence of 17,000 particles, one short")
        << sequence << QStringList(16999, QStringLiteral("a")).join(' ') << 1 << 1 << 16999;
}

// Models as long as a DTD may make them: built in time linear in their
// length, without recursion per particle, and only once asked for.
void TestContentModel::largeModels()
{
    QFETCH(QString, model);
    QFETCH(QString, children);
    DocumentRef d = makeRef<Document>();
    StringInputStream in(QStringLiteral("<!DOCTYPE r [<!ELEMENT r EMPTY><!ELEMENT e %1>]><r/>").arg(model));
    // There is no try block here, so a parse that throws on a large model fails the test.
    d->parse(in, QUrl(), true);
    QVERIFY(d->getErrorMsg().isEmpty());
    const ContentModel &cm = d->getDTD()->findElementDecl(u"e")->getContent();
    QTEST(int(cm.getNames().size()), "names");
    QTEST(int(cm.getRepeatableNames().size()), "repeatable");
    QTEST(cm.checkChildren(parentWith(children).get()), "fit");
    // With spaces removed, toString must reproduce the declared model exactly, even at this
    // length.
    QCOMPARE(cm.toString().remove(QLatin1Char(' ')), model);
}

void TestContentModel::treeForm()
{
    auto dtd = dtdFor(QStringLiteral("(a, (b | c)+, d?)*"));
    const ContentModel &cm = dtd->findElementDecl(u"e")->getContent();
    Name *e = Name::create(QStringLiteral("e"));
    Ref<Element> tree = cm.getTree(e);
    // The sequence becomes the root and the (b | c)+ group a node named "(…)" holding b and c. The
    // "*", "+" and "?" of the model show up as the root's, the group's and d's r suffixes.
    QCOMPARE(render(tree.get()), QStringLiteral("9 e c1 r1\n"
                                                "  0 a\n"
                                                "  0 (\u2026) c2 r2\n"
                                                "    0 b\n"
                                                "    0 c\n"
                                                "  0 d r3\n"));
    // a fresh tree on every call: nodes are never shared between trees
    Ref<Element> again = cm.getTree(e);
    // A second call returns a new root and new children, so a caller may change one tree without
    // touching another.
    QVERIFY(again.get() != tree.get());
    QVERIFY(again->getChild(0) != tree->getChild(0));
    QCOMPARE(render(again.get()), render(tree.get()));

    // In a mixed model, #PCDATA becomes a child of type 1 beside the element a.
    auto mixed = dtdFor(QStringLiteral("(#PCDATA|a)*"));
    QCOMPARE(render(mixed->findElementDecl(u"e")->getContent().getTree(e).get()),
             QStringLiteral("9 e c2 r1\n  1 #PCDATA\n  0 a\n"));
    auto empty = dtdFor(QStringLiteral("EMPTY"));
    QCOMPARE(render(empty->findElementDecl(u"e")->getContent().getTree(e).get()), QStringLiteral("9 e\n  0 EMPTY\n"));
    auto any = dtdFor(QStringLiteral("ANY"));
    QCOMPARE(render(any->findElementDecl(u"e")->getContent().getTree(e).get()), QStringLiteral("9 e\n  0 ANY\n"));
}

void TestContentModel::templateSkeleton_data()
{
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QString>("expected");
    // Only required particles are written: b? and c* are left out, and d+ is written once with its
    // own required a expanded inside it.
    QTest::newRow("required children, optional ones left out")
        << "<!ELEMENT e (a, b?, c*, d+)><!ELEMENT a (#PCDATA)><!ELEMENT b EMPTY><!ELEMENT c EMPTY>"
           "<!ELEMENT d (a)>"
        << "\n  <a></a>\n  <d>\n    <a></a>\n  </d>";
    QTest::newRow("choice takes the first alternative")
        << "<!ELEMENT e (b | a)><!ELEMENT a (#PCDATA)><!ELEMENT b EMPTY>" << "\n  <b/>";
    QTest::newRow("recursion ends")
        << "<!ELEMENT e (s)><!ELEMENT s (t, s?)><!ELEMENT t (#PCDATA)>" << "\n  <s>\n    <t></t>\n  </s>";
    // s could contain s without end. The written skeleton takes t at the second level, so
    // expansion stops.
    QTest::newRow("required recursion ends")
        << "<!ELEMENT e (s)><!ELEMENT s (s | t)><!ELEMENT t EMPTY>" << "\n  <s>\n    <t/>\n  </s>";
    // Required attributes get values: the ID gets "id1" and the enumeration its first token "x".
    // The #IMPLIED attribute is left out.
    QTest::newRow("required attributes")
        << "<!ELEMENT e (a)><!ELEMENT a EMPTY><!ATTLIST a id ID #REQUIRED k (x|y) #REQUIRED o CDATA #IMPLIED>"
        << "\n  <a id=\"id1\" k=\"x\"/>";
    // r needs a required IDREF, s needs two children and u needs e again, so t and v are the
    // smallest valid choices.
    QTest::newRow("choice takes the smallest valid alternative")
        << "<!ELEMENT e ((r | s | t), (u | v))><!ELEMENT r EMPTY><!ATTLIST r to IDREF #REQUIRED>"
           "<!ELEMENT s (t, t)><!ELEMENT t EMPTY><!ELEMENT u (e)><!ELEMENT v (#PCDATA)>"
        << "\n  <t/>\n  <v></v>";
    // When s can only contain s, it is written once more inside and then left empty, so writing
    // ends.
    QTest::newRow("recursion only way out")
        << "<!ELEMENT e (s)><!ELEMENT s (s)>" << "\n  <s>\n    <s></s>\n  </s>";
    // b needs four c's while a reaches a single c through a chain of three elements, so a is
    // chosen even though b comes first.
    QTest::newRow("sizes through chains: the shorter alternative")
        << "<!ELEMENT e (b | a)><!ELEMENT b (c, c, c, c)><!ELEMENT a (a1)><!ELEMENT a1 (a2)><!ELEMENT a2 (x | c)>"
           "<!ELEMENT x (x)><!ELEMENT c EMPTY>"
        << "\n  <a>\n    <a1>\n      <a2>\n        <c/>\n      </a2>\n    </a1>\n  </a>";
    // Mixed content has no required child, so nothing is written.
    QTest::newRow("mixed content: nothing") << "<!ELEMENT e (#PCDATA | a)*><!ELEMENT a EMPTY>" << "";
}

void TestContentModel::templateSkeleton()
{
    QFETCH(QString, dtd);
    DocumentRef d = makeRef<Document>();
    StringInputStream in(QStringLiteral("<!DOCTYPE e [%1]><e/>").arg(dtd));
    try {
        d->parse(in, QUrl(), true);
    } catch (const XMLException &) {
    }
    const DTD &model = *d->getDTD();
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    XMLOutputStream out(&buf);
    // PRETTY style produces the newlines and two-space indents that the expected strings contain.
    out.setOutputStyle(XMLOutputStream::PRETTY);
    // The stack starts with the name being expanded. Its size is checked after writing, which
    // shows writeTemplate leaves it as it found it.
    QList<Name *> stack{Name::create(QStringLiteral("e"))};
    model.findElementDecl(u"e")->getContent().writeTemplate(model, stack, nullptr, out);
    // The stream is closed before the buffer is read, because the expected text is compared with
    // everything that was written.
    out.close();
    QTEST(QString::fromUtf8(buf.data()), "expected");
    QCOMPARE(stack.size(), 1);
}

QTEST_GUILESS_MAIN(TestContentModel)
#include "tst_contentmodel.moc"
