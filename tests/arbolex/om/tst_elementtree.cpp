/*
 * Checks that the element tree keeps its parent links, child indexes and node identity through
 * inserts, moves and removals, and that it refuses edits that would break the tree. It also checks
 * that nodes outlive the tree they were taken from, and that a very deep chain is freed while its
 * deepest node is still held. Further tests cover batch appends, how each node kind gives its
 * text, attributes, child enumeration, the document node and the formatting of error messages. The
 * helpers at the top build nodes and check shape, and the data-driven rows describe each edit as a
 * few words.
 */
#include <QTest>

#include <algorithm>
#include <vector>

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementEnumeration.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/util/Name.h"

using namespace arbolex;

namespace {
// Later tests compare Name pointers directly (attribute names, getElementNames), so they rely on
// equal texts giving the same Name pointer.
Name *nm(const char *s)
{
    return Name::create(QString::fromLatin1(s));
}

// A node of type ELEMENT with the given tag, held by a Ref.
Ref<ElementImpl> el(const char *tag)
{
    return makeRef<ElementImpl>(nm(tag), Element::ELEMENT);
}

// A nameless node holding text; PCDATA unless a type such as CDATA is passed.
Ref<ElementImpl> text(const QString &t, int type = Element::PCDATA)
{
    auto e = makeRef<ElementImpl>(nullptr, type);
    e->setText(t);
    return e;
}

// The tag names (or "#" for nameless nodes) of the children, joined.
QString childNames(const Element *e)
{
    QStringList names;
    for (int i = 0; i < e->numElements(); ++i) {
        const Element *c = e->getChild(i);
        // Nameless nodes such as text show as "#", so p with a, a text child and b gives "a,#,b".
        names << (c->getTagName() ? c->getTagName()->toString() : QStringLiteral("#"));
    }
    return names.join(QLatin1Char(','));
}

// Every child points back to e and stands where getIndex says.
bool linksHold(const Element *e)
{
    for (int i = 0; i < e->numElements(); ++i) {
        const Element *c = e->getChild(i);
        // Recurses, so one call checks every level below e: each child's parent pointer, its index
        // as reported by e, and its own subtree.
        if (c->getParent() != e || e->getIndex(c) != i || !linksHold(c))
            return false;
    }
    return true;
}
} // namespace

class TestElementTree : public QObject
{
    Q_OBJECT
private slots:
    void editsKeepLinksAndIdentity_data();
    void editsKeepLinksAndIdentity();
    void refusedEdits();
    void removedSubtreeOutlivesItsTree();
    void childOutlivesDroppedParent();
    void deepTreeIsTornDownWithoutRecursion();
    void appendChildrenInOneStep();
    void textOfEachKind();
    void attributes();
    void enumeration();
    void elementNamesAndMarks();
    void documentNode();
    void errorLineInUtf8_data();
    void errorLineInUtf8();
    // Uses the same rows as errorLineInUtf8, so the single-message and list forms run over the
    // same messages.
    void errorLinesInUtf8_data() { errorLineInUtf8_data(); }
    void errorLinesInUtf8();
};

// Each edit is space-separated words: "<node> append", "<node> before <sibling>", "<node> at
// <index>" or "remove <node>"; after is the expected child list of p.
void TestElementTree::editsKeepLinksAndIdentity_data()
{
    // The parent starts with children a, b, c, d (held by the test as well).
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("after");
    QTest::newRow("append") << "e append" << "a,b,c,d,e";
    QTest::newRow("before sibling") << "e before c" << "a,b,e,c,d";
    // x stands under other, not under p, so it is no sibling of e here and the insert falls back
    // to appending.
    QTest::newRow("sibling elsewhere appends") << "e before x" << "a,b,c,d,e";
    QTest::newRow("index 0") << "e at 0" << "e,a,b,c,d";
    // An index past the end of the four children appends.
    QTest::newRow("index beyond end") << "e at 99" << "a,b,c,d,e";
    QTest::newRow("remove first") << "remove a" << "b,c,d";
    QTest::newRow("remove middle") << "remove c" << "a,b,d";
    QTest::newRow("move up") << "d at 1" << "a,d,b,c";
    // The index counts in the list with a taken out: a,b,c,d without a is b,c,d, and inserting at
    // 2 gives b,c,a,d.
    QTest::newRow("move down") << "a at 2" << "b,c,a,d";
    QTest::newRow("move to end") << "b at 99" << "a,c,d,b";
    QTest::newRow("move before sibling") << "d before b" << "a,d,b,c";
    // Moving x from other puts it at index 2 of p and leaves other empty, which is checked further
    // down.
    QTest::newRow("move in from another parent") << "x at 2" << "a,b,x,c,d";
}

void TestElementTree::editsKeepLinksAndIdentity()
{
    QFETCH(QString, edit);
    QFETCH(QString, after);
    auto parent = el("p");
    auto other = el("other");
    // The map holds a Ref to every node, so moved or removed nodes stay alive and can be compared
    // by pointer afterwards.
    QHash<QString, Ref<ElementImpl>> node;
    for (const char *n : {"a", "b", "c", "d"}) {
        node[QString::fromLatin1(n)] = el(n);
        QVERIFY(parent->addChild(node[QString::fromLatin1(n)]));
    }
    node[QStringLiteral("e")] = el("e");
    node[QStringLiteral("x")] = el("x");
    other->addChild(node[QStringLiteral("x")]);

    // w[0] is the node to place, or "remove"; for a removal subject is null and w[1] names the
    // node.
    const QStringList w = edit.split(QLatin1Char(' '));
    Element *subject = node.value(w[0]).get();
    if (w[0] == QLatin1String("remove"))
        QVERIFY(parent->removeChild(node.value(w[1]).get()));
    else if (w[1] == QLatin1String("append"))
        QVERIFY(parent->addChild(subject));
    else if (w[1] == QLatin1String("before"))
        QVERIFY(parent->addChild(subject, node.value(w[2]).get()));
    else
        QVERIFY(parent->addChild(subject, w[2].toInt(), nullptr));

    QCOMPARE(childNames(parent.get()), after);
    QVERIFY(linksHold(parent.get()));
    QVERIFY(linksHold(other.get()));
    // The same objects, and each stands under exactly one parent.
    for (auto it = node.cbegin(); it != node.cend(); ++it) {
        const int i = parent->getIndex(it.value().get());
        if (i >= 0)
            QCOMPARE(parent->getChild(i), it.value().get());
        else
            QVERIFY(it.value()->getParent() != parent.get());
    }
    if (w[0] == QLatin1String("x"))
        QCOMPARE(other->numElements(), 0);
    if (w[0] == QLatin1String("remove")) {
        QCOMPARE(node.value(w[1])->getParent(), nullptr);
        QCOMPARE(parent->getIndex(node.value(w[1]).get()), -1);
    }
}

// Each refused call returns false and leaves the tree as it was: c stays under b, and the links
// still hold.
void TestElementTree::refusedEdits()
{
    auto a = el("a");
    auto b = el("b");
    auto c = el("c");
    a->addChild(b);
    b->addChild(c);
    QVERIFY(!c->addChild(a));          // an ancestor
    QVERIFY(!b->addChild(b.get()));    // itself
    QVERIFY(!c->addChild(nullptr));
    QVERIFY(!a->removeChild(c.get())); // not a child of a
    QVERIFY(!a->removeChild(nullptr));
    QCOMPARE(a->getIndex(c.get()), -1);
    // a has a single child (b), so both -1 and 1 are out of range and give nullptr.
    QCOMPARE(a->getChild(-1), nullptr);
    QCOMPARE(a->getChild(1), nullptr);
    QCOMPARE(c->getParent(), b.get());
    QVERIFY(linksHold(a.get()));
}

void TestElementTree::removedSubtreeOutlivesItsTree()
{
    // kept owns the removed subtree after the block ends; grandChild is a plain pointer that stays
    // valid only while kept holds its parent.
    Ref<Element> kept;
    Element *grandChild = nullptr;
    {
        auto doc = makeRef<Document>();
        auto root = el("root");
        doc->addChild(root);
        auto sub = el("sub");
        root->addChild(sub);
        // The text goes in first, so leaf becomes child 1.
        sub->addChild(text(QStringLiteral("inside")));
        auto leaf = el("leaf");
        sub->addChild(leaf);
        grandChild = leaf.get();
        kept = sub;
        QVERIFY(root->removeChild(sub.get()));
    } // the document and everything still in it is gone
    QCOMPARE(kept->getParent(), nullptr);
    QCOMPARE(kept->numElements(), 2);
    QCOMPARE(kept->getChild(1), grandChild);
    QCOMPARE(grandChild->getParent(), kept.get());
    // An element's text is the text of its children joined; the empty leaf adds nothing.
    QCOMPARE(kept->getText(), QStringLiteral("inside"));
    // It can go into another tree.
    auto other = el("other");
    QVERIFY(other->addChild(kept));
    QCOMPARE(other->getIndex(kept.get()), 0);
}

// Dropping a parent clears the parent pointer of any child that is still held elsewhere.
void TestElementTree::childOutlivesDroppedParent()
{
    Ref<Element> child;
    {
        auto parent = el("parent");
        child = el("child");
        parent->addChild(child);
        QCOMPARE(child->getParent(), parent.get());
    }
    // The parent is gone: the child's link is cleared, not left dangling.
    QCOMPARE(child->getParent(), nullptr);
}

// A chain of 200000 nested nodes: freeing the top would go as deep if each node freed its children
// recursively, so this shows teardown works level by level.
void TestElementTree::deepTreeIsTornDownWithoutRecursion()
{
    auto top = el("deep");
    Element *at = top.get();
    for (int i = 0; i < 200000; ++i) {
        auto next = el("deep");
        at->addChild(next);
        at = next.get();
    }
    // Only the deepest node is still held, so it survives the teardown and ends with no parent.
    Ref<Element> held = at; // the deepest node lives on
    top.reset();
    QCOMPARE(held->getParent(), nullptr);
}

// appendChildren takes an array of Refs and a count: new nodes go at the end, a node with another
// parent is moved, an ancestor and null are skipped, and every slot is emptied.
void TestElementTree::appendChildrenInOneStep()
{
    auto parent = el("p");
    parent->addChild(el("a"));
    auto other = el("other");
    auto moved = el("m");
    other->addChild(moved);
    auto grand = el("g");
    parent->addChild(grand);
    // new nodes, a node that has a parent elsewhere (moved), an ancestor
    // (refused) and nothing
    std::vector<Ref<Element>> kids{el("b"), moved, parent, nullptr, el("c")};
    grand->appendChildren(kids.data(), kids.size());
    QCOMPARE(childNames(grand.get()), QStringLiteral("b,m,c"));
    QCOMPARE(other->numElements(), 0);
    // The refused ancestor was not put under grand, so it still has no parent.
    QCOMPARE(parent->getParent(), nullptr);
    QVERIFY(linksHold(parent.get()));
    // Every slot is null afterwards, whether its node was appended or refused.
    QVERIFY(std::all_of(kids.begin(), kids.end(), [](const Ref<Element> &k) { return !k; }));
    // onto children already there
    std::vector<Ref<Element>> more{el("d"), el("e")};
    grand->appendChildren(more.data(), more.size());
    QCOMPARE(childNames(grand.get()), QStringLiteral("b,m,c,d,e"));
    QVERIFY(linksHold(parent.get()));
}

// A parent's text joins its PCDATA, nested elements, CDATA and entity texts; the comment's
// "remark" is not part of it.
void TestElementTree::textOfEachKind()
{
    auto p = el("p");
    p->addChild(text(QStringLiteral("one ")));
    auto b = el("b");
    b->addChild(text(QStringLiteral("two")));
    p->addChild(b);
    p->addChild(text(QStringLiteral(" <three>"), Element::CDATA));
    auto ent = makeRef<ElementImpl>(nm("co"), Element::ENTITY);
    ent->setText(QStringLiteral(" Company"));
    p->addChild(ent);
    // A comment keeps its text in a CDATA child, not on itself.
    auto comment = makeRef<ElementImpl>(nullptr, Element::COMMENT);
    comment->addChild(text(QStringLiteral("remark"), Element::CDATA));
    p->addChild(comment);
    QCOMPARE(p->getText(), QStringLiteral("one two <three> Company"));

    // A comment's text is its content child's, both ways.
    QCOMPARE(comment->getText(), QStringLiteral("remark"));
    comment->setText(QStringLiteral("changed"));
    QCOMPARE(comment->getChild(0)->getText(), QStringLiteral("changed"));
    // A processing instruction with no child keeps text set on it directly.
    auto bare = makeRef<ElementImpl>(nm("target"), Element::PI);
    bare->setText(QStringLiteral("data"));
    QCOMPARE(bare->getText(), QStringLiteral("data"));

    // An element's text is its content: setText leaves it alone.
    p->setText(QStringLiteral("ignored"));
    QCOMPARE(p->numElements(), 5);
    QCOMPARE(p->getText(), QStringLiteral("one two <three> Company"));

    // Entity nodes share the entity's text rather than copying it.
    const QString shared = QString(1000, QLatin1Char('x'));
    auto e1 = makeRef<ElementImpl>(nm("big"), Element::ENTITY);
    auto e2 = makeRef<ElementImpl>(nm("big"), Element::ENTITY);
    e1->setText(shared);
    e2->setText(shared);
    QCOMPARE(e1->getText().constData(), shared.constData());
    QCOMPARE(e2->getText().constData(), shared.constData());
}

// Covers the attribute list being created on first set and dropped on last removal, null versus
// empty values, and lookup by a text name.
void TestElementTree::attributes()
{
    auto e = el("e");
    QCOMPARE(e->getAttributeList(), nullptr);
    QVERIFY(e->getAttributes().isEmpty());
    QVERIFY(e->getAttribute(nm("id")).isNull());

    // A Name with prefix xlink and local part href, written as "xlink:href".
    Name *xlink = Name::create(QStringLiteral("href"), QStringLiteral("xlink"));
    e->setAttribute(nm("id"), QStringLiteral("x1"));
    e->setAttribute(xlink, QStringLiteral("#a"));
    // A null QString is stored as a present, empty value: read back it is "" and not null.
    e->setAttribute(QStringLiteral("role"), QString());
    QCOMPARE(e->getAttributeList()->size(), 3);
    QCOMPARE(e->getAttribute(nm("role")), QStringLiteral(""));
    QVERIFY(!e->getAttribute(nm("role")).isNull()); // present, empty
    // A text name finds the qualified name as written.
    QCOMPARE(e->getAttribute(u"xlink:href"), QStringLiteral("#a"));
    // The text name reaches the entry set through the xlink Name, and replaces its value.
    e->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#b"));
    QCOMPARE(e->getAttribute(xlink), QStringLiteral("#b"));
    // Replacing keeps the place; order is the element's.
    e->setAttribute(nm("id"), QStringLiteral("x2"));
    const QList<Attribute> list = e->getAttributes();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].getName(), nm("id"));
    QCOMPARE(list[0].getValue(), QStringLiteral("x2"));
    QCOMPARE(list[1].getName(), xlink);
    QCOMPARE(list[1].toString(), QStringLiteral("xlink:href=\"#b\""));

    QVERIFY(e->removeAttribute(nm("id")));
    // The second removal finds nothing and returns false.
    QVERIFY(!e->removeAttribute(nm("id")));
    QVERIFY(e->removeAttribute(u"xlink:href"));
    QVERIFY(e->removeAttribute(u"role"));
    // Once the last attribute is gone, the list pointer is null again, as before the first set.
    QCOMPARE(e->getAttributeList(), nullptr);
}

// Covers enumeration of every child, of children filtered by tag name, and of children filtered by
// type; nextElement gives nullptr once it runs out.
void TestElementTree::enumeration()
{
    auto p = el("p");
    p->addChild(el("a"));
    p->addChild(text(QStringLiteral("t")));
    p->addChild(el("b"));
    p->addChild(el("a"));
    QList<Element *> seen;
    for (ElementEnumeration e = p->getElements(); e.hasMoreElements();)
        seen << e.nextElement();
    QCOMPARE(seen.size(), 4);
    // Text children are enumerated too, so the second item is the text node.
    QCOMPARE(seen[1], p->getChild(1));

    QList<Element *> onlyA;
    for (ElementEnumeration e(p.get(), nm("a")); e.hasMoreElements();)
        onlyA << e.nextElement();
    QCOMPARE(onlyA, (QList<Element *>{p->getChild(0), p->getChild(3)}));

    ElementEnumeration texts(p.get(), nullptr, Element::PCDATA);
    QCOMPARE(texts.nextElement(), p->getChild(1));
    QCOMPARE(texts.nextElement(), nullptr);
    QVERIFY(!texts.hasMoreElements());
}

// getElementNames gives each element tag once, in the order first seen, and skips text children:
// a, t, b, a gives a, b.
void TestElementTree::elementNamesAndMarks()
{
    auto p = el("p");
    p->addChild(el("a"));
    p->addChild(text(QStringLiteral("t")));
    p->addChild(el("b"));
    p->addChild(el("a"));
    QCOMPARE(p->getElementNames(), (QList<Name *>{nm("a"), nm("b")}));

    QVERIFY(!p->isANY());
    // isANY is true after setANY(2) and false after setANY(1), while getANY still returns the
    // stored 1.
    p->setANY(2);
    QVERIFY(p->isANY());
    p->setANY(1);
    QVERIFY(!p->isANY());
    QCOMPARE(p->getANY(), 1);

    // The last two constructor arguments are the line and column, read back below.
    auto group = makeRef<ElementImpl>(nm("(a|b)"), Element::ELEMENT, 3, 7);
    group->setComposite(Element::CHOICE);
    group->setRepeator(Element::STAR);
    group->setElementContent(QStringLiteral("(a | b)*"));
    QCOMPARE(group->getComposite(), 2);
    QCOMPARE(group->getRepeator(), 1);
    QCOMPARE(group->getElementContent(), QStringLiteral("(a | b)*"));
    QCOMPARE(group->getLine(), 3);
    QCOMPARE(group->getColumn(), 7);
    QCOMPARE(ElementImpl::nameXMLSPACE()->toString(), QStringLiteral("xml:space"));
}

// A new document has no root, no factory and no errors; getRoot passes over the declaration and
// the DOCTYPE and returns the ELEMENT child.
void TestElementTree::documentNode()
{
    auto doc = makeRef<Document>();
    QCOMPARE(doc->getType(), int(Element::DOCUMENT));
    QCOMPARE(doc->getRoot(), nullptr);
    QCOMPARE(doc->getFactory(), nullptr);
    QVERIFY(doc->getErrorMsg().isEmpty());
    auto decl = makeRef<ElementImpl>(nm("xml"), Element::PI);
    doc->addChild(decl);
    doc->addChild(makeRef<ElementImpl>(nm("root"), Element::DOCTYPE));
    auto root = el("root");
    doc->addChild(root);
    QCOMPARE(doc->getRoot(), root.get());
    QCOMPARE(root->getParent(), doc.get());
    // The line and column go in front of the text; a column of 0 leaves the column out, a line of
    // 0 as well leaves just the text, and the largest int line is printed in full.
    doc->addErrorMsg(ErrorMsg(3, 5, QStringLiteral("bad")));
    QCOMPARE(doc->getErrorMsg().first().toString(), QStringLiteral("Line 3, Column 5: bad"));
    QCOMPARE(ErrorMsg(0, 0, QStringLiteral("x")).toString(), QStringLiteral("x"));
    QCOMPARE(ErrorMsg(12340, 0, QStringLiteral("t")).toString(), QStringLiteral("Line 12340: t"));
    QCOMPARE(ErrorMsg(2147483647, 10, QString()).toString(), QStringLiteral("Line 2147483647, Column 10: "));
    QCOMPARE(ErrorMsg(7, 1, QStringLiteral(u"é")).toString(), QStringLiteral(u"Line 7, Column 1: é"));
}

// The rows run over ASCII, Latin-1, Hangul, an astral pair, a lone surrogate and ASCII after a
// wide character, each with a line and column.
void TestElementTree::errorLineInUtf8_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("no place") << 0 << 0 << QStringLiteral("x");
    QTest::newRow("line only") << 12340 << 0 << QStringLiteral("t");
    QTest::newRow("empty text") << 2147483647 << 10 << QString();
    QTest::newRow("ascii") << 3 << 5 << QStringLiteral("Element entry does not carry attribute n");
    QTest::newRow("latin-1") << 7 << 1 << QStringLiteral(u"caf\u00e9 \u00ff");
    QTest::newRow("korean") << 2 << 9 << QStringLiteral(u"\uc5d0\ub7ec");
    QTest::newRow("pair") << 1 << 1 << QStringLiteral(u"a \U0001F600 b");
    // A lone high surrogate then z: the expected bytes come from toUtf8, so the appended output
    // must agree with Qt's conversion here too.
    QTest::newRow("lone surrogate") << 1 << 2 << QString(QChar(0xd800)) + QStringLiteral("z");
    QTest::newRow("ascii after wide") << 4 << 4 << QStringLiteral(u"\u00e9abc");
}

void TestElementTree::errorLineInUtf8()
{
    // Appended to what is already there, as the string's UTF-8 with a line
    // feed.
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, text);
    const ErrorMsg error(line, column, text);
    QByteArray out("before\n");
    // The message is added after the bytes already present; "before\n" must stay in front.
    error.appendUtf8Line(out);
    QCOMPARE(out, QByteArray("before\n") + error.toString().toUtf8() + '\n');
}

void TestElementTree::errorLinesInUtf8()
{
    // A list in one pass gives what each message gives in turn, also when
    // texts wider than ASCII come between ASCII ones and at the end.
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, text);
    const ErrorMsg error(line, column, text);
    // The message is placed between and around a plain ASCII one with a six-digit line, and it
    // comes last as well.
    const QList<ErrorMsg> errors{error, ErrorMsg(100000, 44, QStringLiteral("plain")), error, error};
    QByteArray expected("before\n");
    for (const ErrorMsg &e : errors)
        expected += e.toString().toUtf8() + '\n';
    QByteArray out("before\n");
    ErrorMsg::appendUtf8Lines(errors, out);
    QCOMPARE(out, expected);
    QByteArray none("kept");
    // An empty list adds nothing, not even a line feed.
    ErrorMsg::appendUtf8Lines({}, none);
    QCOMPARE(none, QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestElementTree)
#include "tst_elementtree.moc"
