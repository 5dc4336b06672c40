// The structure edits' rules without a window: protected nodes, the node
// selected after a delete, the sibling a move steps over (hidden kinds
// included), where an entity goes and where it is refused, the entities
// tab's rows and texts, copying an edited attribute set back and declared
// names.

#include <QTest>

#include "app/ElementViewFactory.h"
#include "app/TreeFixtures.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/StructureEdit.h"

using namespace arbolex;

namespace {

// A nested section named as the root, entity nodes, a comment, top-level
// comments and an XML declaration.
const QString DOC = QStringLiteral(
    "<?xml version=\"1.0\"?>\n"
    "<!-- first -->\n"
    "<!DOCTYPE sect [\n"
    "<!ELEMENT sect (title, (para|sect)*)>\n"
    "<!ELEMENT title (#PCDATA)>\n"
    "<!ELEMENT para (#PCDATA|em)*>\n"
    "<!ELEMENT em (#PCDATA)>\n"
    "<!ENTITY co \"Tide &#38;#38; Co\">\n"
    "<!ENTITY two \"one&#13;&#10;two\">\n"
    "<!ENTITY lt \"&#38;#60;\">\n"
    "<!ENTITY % pe \"x\">\n"
    "<!NOTATION gif SYSTEM \"image/gif\">\n"
    "<!ENTITY pic SYSTEM \"pic.gif\" NDATA gif>\n"
    "]>\n"
    "<sect><title>T</title><para>a &co; b</para><sect><title>In</title></sect><!-- c --><para/></sect>\n"
    "<!-- last -->");

ElementRef withAttributes(const QString &list)
{
    // The factory is a local and is dropped on return; the element outlives it through the
    // returned ElementRef. The element is named "e" and is never placed in a document.
    ElementViewFactory f;
    ElementRef e = f.createElement2(nullptr, Element::ELEMENT, Name::create(QStringLiteral("e")), QString(), 0, 0);
    // Each pair is split at its first '=', so "a=" gives attribute a with an empty value, and
    // "k=x=y" gives k with value "x=y".
    for (const QString &pair : list.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = pair.left(eq);
        const qsizetype colon = name.indexOf(u':');
        // A colon splits the name into local part and prefix. For example, "xml:lang" becomes
        // Name::create("lang", "xml"), which is how the qualified-name row round-trips.
        Name *n = colon < 0 ? Name::create(name) : Name::create(name.mid(colon + 1), name.left(colon));
        e->setAttribute(n, pair.mid(eq + 1));
    }
    return e;
}

} // namespace

class TestStructureEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fixture();
    void protection_data();
    void protection();
    void nextSelection_data();
    void nextSelection();
    void moves_data();
    void moves();
    void hiddenKindCountsNot();
    void entityPlaces_data();
    void entityPlaces();
    void entityRowsAndTexts();
    void copyAttributes_data();
    void copyAttributes();
    void declaredName_data();
    void declaredName();

private:
    // Parsed once and shared by the read-only tests. The tests that move or insert nodes parse
    // their own copy so that they cannot disturb the paths the other tables use.
    DocumentRef doc;
};

void TestStructureEdit::initTestCase()
{
    doc = parsed(DOC);
    // The message shows only the first error. It is read only when the list is not empty.
    QVERIFY2(doc->getErrorMsg().isEmpty(), qPrintable(doc->getErrorMsg().value(0).toString()));
}

void TestStructureEdit::fixture()
{
    // What the tables below rely on.
    QCOMPARE(labels(doc.get()), QStringLiteral("?xml #comment !doctype sect #comment"));
    QCOMPARE(labels(doc->getRoot()), QStringLiteral("title para sect #comment para"));
    QCOMPARE(labels(at(doc, "3.1")), QStringLiteral("#text &co #text"));
    QCOMPARE(at(doc, "3.1.1")->getType(), int(Element::ENTITY));
}

void TestStructureEdit::protection_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");
    QTest::newRow("root element") << "3" << int(StructureEdit::ROOT);
    // The nested sect has the root's name but is FREE, so protection does not go by name.
    QTest::newRow("nested element of the root's name") << "3.2" << int(StructureEdit::FREE);
    QTest::newRow("XML declaration") << "0" << int(StructureEdit::XML_DECLARATION);
    QTest::newRow("top-level comment") << "1" << int(StructureEdit::FREE);
    QTest::newRow("entity node") << "3.1.1" << int(StructureEdit::FREE);
}

void TestStructureEdit::protection()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    QCOMPARE(int(StructureEdit::protection(at(doc, path), doc->getRoot())), expected);
    // Without a document only the declaration is known.
    if (expected == StructureEdit::ROOT)
        QCOMPARE(int(StructureEdit::protection(at(doc, path), nullptr)), int(StructureEdit::FREE));
}

void TestStructureEdit::nextSelection_data()
{
    // "deleted" is the node about to be removed. "selected" is the node nextSelection should
    // return, read from the same unchanged document.
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selected");
    QTest::newRow("first child: its parent") << "3.0" << "3";
    QTest::newRow("later child: the sibling before") << "3.2" << "3.1";
    QTest::newRow("after a comment") << "3.4" << "3.3";
    QTest::newRow("entity node: the text before") << "3.1.1" << "3.1.0";
    QTest::newRow("top level past the hidden doctype") << "4" << "3";
    // The XML declaration has nothing shown before it, so the selection goes forward to the root
    // sect.
    QTest::newRow("first shown top-level node") << "0" << "3";
}

void TestStructureEdit::nextSelection()
{
    QFETCH(QString, deleted);
    QFETCH(QString, selected);
    QCOMPARE(StructureEdit::nextSelection(at(doc, deleted)), at(doc, selected));
}

void TestStructureEdit::moves_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("up");
    // "after" holds the parent's child labels once the move is done. An empty parent path means
    // the document's top level. In "up", sect at index 2 swaps with para at index 1.
    QTest::addColumn<QString>("after"); // empty: nothing to step over
    QTest::newRow("up") << "3" << 2 << true << "title sect para #comment para";
    QTest::newRow("down") << "3" << 2 << false << "title para #comment sect para";
    QTest::newRow("up from the first") << "3" << 0 << true << "";
    QTest::newRow("down from the last") << "3" << 4 << false << "";
    QTest::newRow("entity node up") << "3.1" << 1 << true << "&co #text #text";
    // The comment at index 1 skips the doctype and lands after sect. In the next row, the comment
    // at index 4 lands between the doctype and sect.
    QTest::newRow("top-level comment down past the root") << "" << 1 << false << "?xml !doctype sect #comment #comment";
    QTest::newRow("top-level comment up past the hidden doctype") << "" << 4 << true
                                                                   << "?xml #comment !doctype #comment sect";
}

void TestStructureEdit::moves()
{
    QFETCH(QString, parent);
    QFETCH(int, index);
    QFETCH(bool, up);
    QFETCH(QString, after);
    const DocumentRef d = parsed(DOC);
    Element *p = at(d, parent);
    Element *s = p->getChild(index);
    Element *over = StructureEdit::stepOver(s, up);
    // stepOver returns null exactly when the table expects no move, and such rows stop here
    // without changing anything.
    QCOMPARE(over == nullptr, after.isEmpty());
    if (!over)
        return;
    StructureEdit::move(s, over, up);
    QCOMPARE(labels(p), after);
    // After the move, s and over are adjacent. Moving up leaves over one index after s; moving
    // down leaves it one index before.
    QCOMPARE(p->getIndex(s) + (up ? 1 : -1), p->getIndex(over));
}

void TestStructureEdit::hiddenKindCountsNot()
{
    // A kind the tree does not show (an entity reference, kind 7) is not a
    // step: the node moves past it together with the shown sibling.
    const DocumentRef d = parsed(DOC);
    Element *para = at(d, "3.1");
    ElementViewFactory f;
    const ElementRef ref = f.createElement(nullptr, Element::ENTITYREF, Name::create(QStringLiteral("hidden")),
                                           QString(), 0, 0);
    // Inserting the reference at index 2 puts it between &co and the last text node, giving the
    // four labels checked next.
    para->addChild(ref.get(), 2, nullptr);
    QCOMPARE(labels(para), QStringLiteral("#text &co &hidden #text"));
    Element *last = para->getChild(3);
    // The last text node steps over &co, and the hidden &hidden before it in the path goes along.
    // Both end up after the text node, at indexes 2 and 3.
    StructureEdit::move(last, StructureEdit::stepOver(last, true), true);
    QCOMPARE(labels(para), QStringLiteral("#text #text &co &hidden"));
    Element *first = para->getChild(0);
    // Going down from index 0, the other text node at index 1 is the step.
    QCOMPARE(StructureEdit::stepOver(first, false), para->getChild(1));
    StructureEdit::move(first, para->getChild(1), false);
    QCOMPARE(para->getIndex(first), 1);
    // The XML declaration is a step like any shown node: the caller refuses it.
    QVERIFY(StructureEdit::isXmlDeclaration(StructureEdit::stepOver(at(d, "1"), true)));
}

void TestStructureEdit::entityPlaces_data()
{
    QTest::addColumn<QString>("selected");
    // Only constraint values 0, 1 and 2 appear. 2 refuses the element-only sect, 1 allows it, and
    // 0 refuses even the mixed para.
    QTest::addColumn<int>("constraint");
    QTest::addColumn<QString>("parent"); // empty: no place
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("allowed");
    // Selecting a container places the entity after its last child: sect has five children, so the
    // index is 5.
    QTest::newRow("element-only parent") << "3" << 2 << "3" << 5 << false;
    QTest::newRow("mixed parent") << "3.1" << 2 << "3.1" << 3 << true;
    // Selecting a child places the entity in that child's parent, just after it. Text at 3.1.0
    // gives index 1.
    QTest::newRow("after a text node") << "3.1.0" << 2 << "3.1" << 1 << true;
    QTest::newRow("after an entity node") << "3.1.1" << 2 << "3.1" << 2 << true;
    QTest::newRow("after a comment in element content") << "3.3" << 2 << "3" << 4 << false;
    QTest::newRow("element-only parent, well-formed") << "3" << 1 << "3" << 5 << true;
    QTest::newRow("top level") << "1" << 1 << "" << 2 << false;
    QTest::newRow("XML declaration") << "0" << 1 << "" << 1 << false;
    QTest::newRow("unknown constraint") << "3.1" << 0 << "3.1" << 3 << false;
}

void TestStructureEdit::entityPlaces()
{
    QFETCH(QString, selected);
    QFETCH(int, constraint);
    QFETCH(QString, parent);
    QFETCH(int, index);
    QFETCH(bool, allowed);
    const StructureEdit::EntityPlace p = StructureEdit::entityPlace(at(doc, selected));
    QVERIFY(p.ok);
    QCOMPARE(p.parent, at(doc, parent));
    QCOMPARE(p.elementIndex, index);
    // lastChild is set exactly when the selected node is itself the parent, that is, when the
    // entity is appended at the end.
    QCOMPARE(p.lastChild, p.parent == at(doc, selected));
    // Whether an entity is allowed depends on the parent and the DTD, not on the index within the
    // parent.
    QCOMPARE(StructureEdit::entityAllowed(p.parent, constraint, doc->getDTD().get()), allowed);
}

void TestStructureEdit::entityRowsAndTexts()
{
    const DTD *dtd = doc->getDTD().get();
    // Referable entities only: no unparsed one, no parameter entity.
    QStringList names;
    for (const ListData &row : StructureEdit::entityRows(dtd->getEntities(), dtd->getParameterEntities())) {
        QVERIFY(row.active);
        names << row.value->toString();
    }
    // The rows are sorted before comparing, so the test does not depend on the order the DTD
    // keeps.
    names.sort();
    // pic (unparsed, NDATA) and the parameter entity pe are left out.
    QCOMPARE(names, (QStringList{"co", "lt", "two"}));
    const QList<ListData> notations = StructureEdit::notationRows(dtd->getNotations());
    QCOMPARE(notations.size(), 1);
    QCOMPARE(notations.first().value->toString(), QStringLiteral("gif"));

    // Predefined names show their character whatever the DTD declares.
    const struct
    {
        const char *name;
        const char *text;
    } cases[] = {{"lt", "<"}, {"GT", ">"}, {"Amp", "&"}, {"apos", "'"}, {"quot", "\""}, {"nbsp", " "},
                 {"co", "Tide &#38; Co"}, {"two", "one  two"}};
    for (const auto &c : cases)
        QCOMPARE(StructureEdit::entityFieldText(dtd, QString::fromLatin1(c.name)), QString::fromLatin1(c.text));
    // One the DTD lacks: nothing to show.
    QVERIFY(StructureEdit::entityFieldText(dtd, u"missing").isNull());
    // Without a DTD even a declared name yields a null string.
    QVERIFY(StructureEdit::entityFieldText(nullptr, u"co").isNull());
}

void TestStructureEdit::copyAttributes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    // "after" is the element's attribute list in order once copyAttributes has run. "changed" is
    // its return value.
    QTest::newRow("same") << "a=1 b=2" << "a=1 b=2" << "a=1 b=2" << false;
    // A different order alone is not a change, and the existing order is kept.
    QTest::newRow("same in another order") << "a=1 b=2" << "b=2 a=1" << "a=1 b=2" << false;
    QTest::newRow("changed in place") << "a=1 b=2 c=3" << "a=1 b=9 c=3" << "a=1 b=9 c=3" << true;
    // Existing attributes keep their places, and new ones are appended in the dialog's order.
    QTest::newRow("added in the dialog's order") << "a=1" << "z=3 a=1 y=2" << "a=1 z=3 y=2" << true;
    QTest::newRow("removed") << "a=1 b=2 c=3" << "a=1 c=3" << "a=1 c=3" << true;
    // A rename counts as a removal plus an addition, so d goes to the end after c.
    QTest::newRow("renamed") << "a=1 b=2 c=3" << "a=1 d=2 c=3" << "a=1 c=3 d=2" << true;
    QTest::newRow("qualified name") << "xml:lang=en" << "xml:lang=ko" << "xml:lang=ko" << true;
    // An emptied value is kept as an attribute with an empty value, not removed.
    QTest::newRow("emptied value") << "a=1" << "a=" << "a=" << true;
}

void TestStructureEdit::copyAttributes()
{
    QFETCH(QString, before);
    QFETCH(QString, edited);
    QFETCH(QString, after);
    QFETCH(bool, changed);
    const ElementRef e = withAttributes(before);
    const ElementRef result = withAttributes(edited);
    QCOMPARE(StructureEdit::copyAttributes(e.get(), result.get()), changed);
    QCOMPARE(attributesOf(e.get()), after);
}

void TestStructureEdit::declaredName_data()
{
    QTest::addColumn<QString>("typed");
    // Trimmed valid names come back as they are. Blank or cancelled input gives an empty string,
    // and a refused name gives a null string.
    QTest::addColumn<QString>("name"); // "(null)": refused
    QTest::newRow("plain") << "memo" << "memo";
    QTest::newRow("blanks around") << "  memo\t" << "memo";
    QTest::newRow("blank") << "   " << "";
    // A null QString, as a cancelled dialog would return, is treated like blank input.
    QTest::newRow("cancelled") << QString() << "";
    QTest::newRow("two words") << "my memo" << "(null)";
    QTest::newRow("digit first") << "1memo" << "(null)";
    QTest::newRow("markup") << "a<b" << "(null)";
    QTest::newRow("prefixed") << "x:memo" << "x:memo";
}

void TestStructureEdit::declaredName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    const QString got = StructureEdit::declaredName(typed);
    // A null and an empty QString compare equal, so a null result is mapped to "(null)" to keep
    // refused input apart from blank input.
    QCOMPARE(got.isNull() ? QStringLiteral("(null)") : got, name);
}

// The tests run with a core application only; no window or GUI application is created.
QTEST_GUILESS_MAIN(TestStructureEdit)
#include "tst_structureedit.moc"
