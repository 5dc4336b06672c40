/*
 * Checks that ElementViewFactory builds valid ElementView nodes. Each node keeps the type, tag,
 * line and column it was given, and is appended as the last child of any parent. Text keeps the
 * difference between null and empty. Attributes arrive through parsedAttribute. createElement2
 * goes through createElement, even when a subclass overrides it.
 */
#include <QTest>

#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "arbolex/util/Name.h"

using namespace arbolex;

namespace {
// A factory that replaces createElement: createElement2 must follow it.
class CountingFactory : public ElementViewFactory
{
public:
    // Counts every createElement call, including each one reached through createElement2.
    int made = 0;
    Ref<Element> createElement(Element *parent, int type, Name *tag, const QString &text, int a, int b) override
    {
        ++made;
        // Delegating to the base keeps the result a real ElementView, which the last test checks
        // through dynamic_cast.
        return ElementViewFactory::createElement(parent, type, tag, text, a, b);
    }
};
} // namespace

class TestElementView : public QObject
{
    Q_OBJECT
private slots:
    void createsProgramNodes_data();
    void createsProgramNodes();
    void textGivenOrNot();
    void attributesThroughTheFactory();
    void createElement2FollowsCreateElement();
};

void TestElementView::createsProgramNodes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("withParent");
    QTest::newRow("free element") << int(Element::ELEMENT) << "para" << false;
    QTest::newRow("element under parent") << int(Element::ELEMENT) << "para" << true;
    QTest::newRow("text under parent") << int(Element::PCDATA) << QString() << true;
    QTest::newRow("comment") << int(Element::COMMENT) << QString() << true;
}

void TestElementView::createsProgramNodes()
{
    QFETCH(int, type);
    QFETCH(QString, tag);
    QFETCH(bool, withParent);
    ElementViewFactory f;
    Ref<Element> parent = f.createElement(nullptr, Element::ELEMENT, Name::create(QStringLiteral("p")), QString(), 0, 0);
    // Giving the parent a first child makes the test prove that a new node is appended, not
    // prepended: its index must be 1 of 2.
    f.createElement(parent.get(), Element::PCDATA, nullptr, QStringLiteral("first"), 0, 0);
    Name *name = Name::create(tag);
    Ref<Element> e = f.createElement(withParent ? parent.get() : nullptr, type, name, QString(), 12, 34);
    auto *view = dynamic_cast<ElementView *>(e.get());
    QVERIFY(view);
    QVERIFY(view->valid);
    QCOMPARE(e->getType(), type);
    QCOMPARE(e->getTagName(), name);
    QCOMPARE(e->getLine(), 12);
    QCOMPARE(e->getColumn(), 34);
    if (withParent) {
        QCOMPARE(e->getParent(), parent.get());
        QCOMPARE(parent->getIndex(e.get()), parent->numElements() - 1);
    } else {
        QCOMPARE(e->getParent(), nullptr);
        // A node made without a parent is not attached anywhere, so the parent still holds only
        // its "first" text child.
        QCOMPARE(parent->numElements(), 1);
    }
}

void TestElementView::textGivenOrNot()
{
    ElementViewFactory f;
    Ref<Element> none = f.createElement(nullptr, Element::PCDATA, nullptr, QString(), 0, 0);
    QVERIFY(none->getText().isNull()); // the library's default
    // An empty literal, unlike QString(), reaches the node as non-null.
    Ref<Element> empty = f.createElement(nullptr, Element::PCDATA, nullptr, QStringLiteral(""), 0, 0);
    QVERIFY(!empty->getText().isNull());
    QVERIFY(empty->getText().isEmpty());
    Ref<Element> cdata = f.createElement(nullptr, Element::CDATA, nullptr, QStringLiteral(" a "), 0, 0);
    QCOMPARE(cdata->getText(), QStringLiteral(" a "));
}

void TestElementView::attributesThroughTheFactory()
{
    ElementViewFactory f;
    Ref<Element> e = f.createElement(nullptr, Element::ELEMENT, Name::create(QStringLiteral("e")), QString(), 0, 0);
    f.parsedAttribute(nullptr, Name::create(QStringLiteral("id")), QStringLiteral("x")); // nothing happens
    f.parsedAttribute(e.get(), Name::create(QStringLiteral("id")), QStringLiteral("x"));
    QCOMPARE(e->getAttribute(Name::create(QStringLiteral("id"))), QStringLiteral("x"));
    f.parsed(e.get());
    // parsed() after one attribute leaves exactly that one entry, with nothing added or doubled.
    QCOMPARE(e->getAttributeList()->size(), 1);
}

void TestElementView::createElement2FollowsCreateElement()
{
    CountingFactory f;
    Ref<Element> parent = f.createElement2(nullptr, Element::ELEMENT, Name::create(QStringLiteral("p")), QString(), 0, 0);
    Ref<Element> child = f.createElement2(parent.get(), Element::COMMENT, nullptr, QString(), 0, 0);
    f.createElement2(child.get(), Element::CDATA, nullptr, QStringLiteral("note"), 0, 0);
    // Three nodes through createElement2 means three createElement calls, one per node.
    QCOMPARE(f.made, 3);
    QCOMPARE(parent->getChild(0), child.get());
    // The CDATA node made under the comment shows up as the comment's text, and also as its first
    // child.
    QCOMPARE(child->getText(), QStringLiteral("note"));
    QVERIFY(dynamic_cast<ElementView *>(child->getChild(0))->valid);
}

QTEST_GUILESS_MAIN(TestElementView)
#include "tst_elementview.moc"
