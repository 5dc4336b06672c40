// The element search engine and its tree walker over one small document:
// which nodes find() hands out, in order, for each kind of condition, case,
// direction and start; the walker's steps at the edges of the root element;
// and that a walk that pauses gives the same hits.

#include <QTest>

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "find/FindElement.h"
#include "find/TreeEnumeration.h"
#include "validate/ValMenu.h"

using arbolex::Element;
using arbolex::ElementRef;

namespace {

// A prolog comment; a root with id, uid and idref; item and items; text,
// CDATA, an entity, a processing instruction, a comment; a text split
// across elements; a trailing comment outside the root.
const char *const FIXTURE = "<?xml version=\"1.0\"?>"
                            "<!DOCTYPE doc [<!ENTITY co \"Orvex Co\">]>"
                            "<!--prolog note-->"
                            "<doc id=\"d1\" uid=\"u1\" idref=\"x1\">"
                            "<title>First Title</title>"
                            "<item n=\"1\">this apple</item>"
                            "<items kind=\"x1\"><item name=\"n2\">Beta &co; end</item></items>"
                            "<![CDATA[raw <data> here]]>"
                            "<?tool run this?>"
                            "<!--inline this remark-->"
                            "<para>th<b>is</b> split</para>"
                            "<TITLE>Upper \xC3\x89t\xC3\xA9</TITLE>"
                            "</doc>"
                            "<!--after-->";

arbolex::DocumentRef parse(const QString &xml)
{
    arbolex::DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(xml);
    d->parse(in, QUrl(), true);
    return d;
}

// A short, readable name of a node: the tag of an element, "#kind:text"
// for the rest.
QString label(const Element *e)
{
    switch (e->getType()) {
    case Element::ELEMENT:
        return e->getTagName()->getName();
    case Element::PCDATA:
        return QStringLiteral("#text:") + e->getText();
    case Element::CDATA:
        return QStringLiteral("#cdata:") + e->getText();
    case Element::COMMENT:
        return QStringLiteral("#comment:") + e->getText();
    case Element::PI:
        return QStringLiteral("#pi:") + e->getText();
    case Element::ENTITY:
        return QStringLiteral("#entity:") + e->getText();
    default:
        return QStringLiteral("#%1").arg(e->getType());
    }
}

// Nodes named by a path of child positions from the document, e.g. "3/1".
Element *at(const arbolex::DocumentRef &d, const QString &path)
{
    Element *e = d.get();
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts))
        e = e ? e->getChild(step.toInt()) : nullptr;
    return e;
}

} // namespace

class TestFindElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_data();
    void search();
    void walkerEdges();
    void enumerationLookAhead();
    void pausingWalkGivesTheSameHits();
    void textAcrossManyWindows();
    void halvesOfAPairAreNoText_data();
    void halvesOfAPairAreNoText();

private:
    arbolex::DocumentRef doc;
    // Positions of the nodes the table names (children of the document).
    QString rootPath;
};

void TestFindElement::initTestCase()
{
    doc = parse(QString::fromUtf8(FIXTURE));
    QVERIFY(doc->getErrorMsg().isEmpty());
    QVERIFY(doc->getRoot());
    rootPath = QString::number(doc->getIndex(doc->getRoot()));
    // The nodes the table relies on stand where it expects them.
    QCOMPARE(label(at(doc, rootPath + "/0")), QStringLiteral("title"));
    QCOMPARE(label(at(doc, rootPath + "/7")), QStringLiteral("TITLE"));
    QCOMPARE(label(at(doc, rootPath + "/2/0/1")), QStringLiteral("#entity:Orvex Co"));
    QCOMPARE(label(at(doc, rootPath + "/5")), QStringLiteral("#comment:inline this remark"));
}

void TestFindElement::search_data()
{
    // kind: 0 name/text, 1 kinds/text, 2 name/attribute name/value.
    // start: a path of child positions below the root element ("" is the
    // root; "prolog" and "after" the comments outside it).
    // beginning: the walk tests its start (a search from the beginning).
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("beginning");
    QTest::addColumn<QStringList>("hits");

    const QList<int> none;
    const QList<int> allKinds{FindElement::iPCDATA, FindElement::iCDATA, FindElement::iENTITY, FindElement::iCOMMENT,
                              FindElement::iPI};

    // Kind 0.
    QTest::newRow("start is never a hit") << 0 << QStringList{"doc", ""} << none << false << true << "" << false
                                          << QStringList{};
    QTest::newRow("from the beginning down tests the root")
        << 0 << QStringList{"doc", ""} << none << false << true << "" << true << QStringList{"doc"};
    QTest::newRow("from the beginning up tests the root last")
        << 0 << QStringList{"", "this"} << none << false << false << "" << true << QStringList{"para", "item", "doc"};
    QTest::newRow("from the beginning up: titles backwards")
        << 0 << QStringList{"title", ""} << none << false << false << "" << true << QStringList{"TITLE", "title"};
    QTest::newRow("whole names only: item is not items")
        << 0 << QStringList{"item", ""} << none << true << true << "" << false << QStringList{"item", "item"};
    QTest::newRow("case off: TITLE finds title")
        << 0 << QStringList{"TITLE", ""} << none << false << true << "" << false << QStringList{"title", "TITLE"};
    QTest::newRow("case on: TITLE finds only TITLE")
        << 0 << QStringList{"TITLE", ""} << none << true << true << "" << false << QStringList{"TITLE"};
    QTest::newRow("text contained, also across elements")
        << 0 << QStringList{"", "this"} << none << false << true << "" << false << QStringList{"item", "para"};
    QTest::newRow("text from an entity") << 0 << QStringList{"item", "orvex co"} << none << false << true << ""
                                         << false << QStringList{"item"};
    QTest::newRow("text, case on") << 0 << QStringList{"", "Beta"} << none << true << true << "" << false
                                   << QStringList{"items", "item"};
    QTest::newRow("text, case on, other case") << 0 << QStringList{"", "beta"} << none << true << true << "" << false
                                               << QStringList{};
    QTest::newRow("element text, case off beyond ASCII")
        << 0 << QStringList{"", "UPPER \xC3\xA9T\xC3\x89"} << none << false << true << "" << true
        << QStringList{"doc", "TITLE"};
    QTest::newRow("comment and PI text are not element text")
        << 0 << QStringList{"", "remark"} << none << false << true << "" << true << QStringList{};
    QTest::newRow("CDATA text is element text")
        << 0 << QStringList{"doc", "<data>"} << none << false << true << "" << true << QStringList{"doc"};
    QTest::newRow("blank name and text: every element")
        << 0 << QStringList{"  ", " "} << none << false << true << "2" << false
        << QStringList{"item", "para", "b", "TITLE"};
    QTest::newRow("trimmed condition") << 0 << QStringList{" title ", ""} << none << true << true << "" << false
                                       << QStringList{"title"};
    QTest::newRow("end of the walk: from the last node")
        << 0 << QStringList{"", ""} << none << false << true << "7/0" << false << QStringList{};
    QTest::newRow("up from inside ends with the root")
        << 0 << QStringList{"", ""} << none << false << false << "1" << false << QStringList{"title", "doc"};
    QTest::newRow("up from the root finds nothing")
        << 0 << QStringList{"", ""} << none << false << false << "" << false << QStringList{};
    QTest::newRow("a prolog start yields nothing down")
        << 0 << QStringList{"", ""} << none << false << true << "prolog" << false << QStringList{};
    QTest::newRow("a prolog start yields nothing up")
        << 0 << QStringList{"", ""} << none << false << false << "prolog" << false << QStringList{};
    QTest::newRow("a start after the root yields nothing")
        << 0 << QStringList{"", ""} << none << false << true << "after" << false << QStringList{};

    // Kind 1.
    QTest::newRow("kinds without text: every node of them")
        << 1 << QStringList{""} << QList<int>{FindElement::iCOMMENT, FindElement::iPI} << false << true << "" << false
        << QStringList{"#pi:run this", "#comment:inline this remark"};
    QTest::newRow("CDATA under a comment or PI never matches")
        << 1 << QStringList{"this"} << QList<int>{FindElement::iCDATA} << false << true << "" << true
        << QStringList{};
    QTest::newRow("CDATA section") << 1 << QStringList{"DATA"} << QList<int>{FindElement::iCDATA} << false << true
                                   << "" << false << QStringList{"#cdata:raw <data> here"};
    QTest::newRow("every kind with text") << 1 << QStringList{"this"} << allKinds << false << true << "" << false
                                          << QStringList{"#text:this apple", "#pi:run this",
                                                         "#comment:inline this remark"};
    QTest::newRow("entity by text") << 1 << QStringList{"CO"} << QList<int>{FindElement::iENTITY} << false << true
                                    << "" << false << QStringList{"#entity:Orvex Co"};
    QTest::newRow("blank text: every node of the kind, upwards")
        << 1 << QStringList{"   "} << QList<int>{FindElement::iPCDATA} << false << false << "7" << false
        << QStringList{"#text: split", "#text:is", "#text:th", "#text: end", "#text:Beta ", "#text:this apple",
                       "#text:First Title"};
    QTest::newRow("from the beginning up starts with the last node")
        << 1 << QStringList{"upper"} << QList<int>{FindElement::iPCDATA} << false << false << "" << true
        << QStringList{"#text:Upper \xC3\x89t\xC3\xA9"};
    QTest::newRow("case off beyond ASCII") << 1 << QStringList{"\xC3\xA9T\xC3\x89"} << allKinds << false << true
                                           << "" << false << QStringList{"#text:Upper \xC3\x89t\xC3\xA9"};
    QTest::newRow("case on beyond ASCII") << 1 << QStringList{"\xC3\xA9T\xC3\x89"} << allKinds << true << true
                                          << "" << false << QStringList{};
    QTest::newRow("an empty kind list finds nothing")
        << 1 << QStringList{""} << none << false << true << "" << true << QStringList{};

    // Kind 2.
    QTest::newRow("attribute name is a substring of the name")
        << 2 << QStringList{"", "id", ""} << none << false << true << "" << true << QStringList{"doc"};
    QTest::newRow("attribute value alone") << 2 << QStringList{"", "", "x1"} << none << false << true << "" << true
                                           << QStringList{"doc", "items"};
    QTest::newRow("name and value on different attributes do not match")
        << 2 << QStringList{"", "kind", "n2"} << none << false << true << "" << true << QStringList{};
    QTest::newRow("name and value on one attribute")
        << 2 << QStringList{"item", "NAME", "N2"} << none << false << true << "" << true << QStringList{"item"};
    QTest::newRow("name and value, case on") << 2 << QStringList{"item", "NAME", "n2"} << none << true << true << ""
                                             << true << QStringList{};
    QTest::newRow("neither attribute condition: no element")
        << 2 << QStringList{"doc", " ", ""} << none << false << true << "" << true << QStringList{};
    QTest::newRow("element name with any attribute")
        << 2 << QStringList{"item", "n", ""} << none << false << true << "" << false << QStringList{"item", "item"};
}

void TestFindElement::search()
{
    QFETCH(int, kind);
    QFETCH(QStringList, condition);
    QFETCH(QList<int>, kinds);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, forward);
    QFETCH(QString, start);
    QFETCH(bool, beginning);
    QFETCH(QStringList, hits);

    Element *from = nullptr;
    if (start == QLatin1String("prolog"))
        from = doc->getChild(doc->getIndex(doc->getRoot()) - 1);
    else if (start == QLatin1String("after"))
        from = doc->getChild(doc->getIndex(doc->getRoot()) + 1);
    else
        from = at(doc, rootPath + u'/' + start);
    QVERIFY(from);

    FindElement engine;
    switch (kind) {
    case 0:
        engine.setCondition(from, condition.at(0), condition.at(1));
        break;
    case 1:
        engine.setCondition(from, kinds, condition.at(0));
        break;
    default:
        engine.setCondition(from, condition.at(0), condition.at(1), condition.at(2));
    }
    engine.setCaseSensitive(caseSensitive);
    engine.setForward(forward);
    engine.setStartIncluded(beginning);

    // One at a time until none, then none again.
    QStringList found;
    while (ElementRef hit = engine.find()) {
        found << label(hit.get());
        QVERIFY2(found.size() <= hits.size() + 1, "the walk does not end");
    }
    QCOMPARE(found, hits);
    QVERIFY(!engine.find());

    // All gives the same list from a fresh condition.
    switch (kind) {
    case 0:
        engine.setCondition(from, condition.at(0), condition.at(1));
        break;
    case 1:
        engine.setCondition(from, kinds, condition.at(0));
        break;
    default:
        engine.setCondition(from, condition.at(0), condition.at(1), condition.at(2));
    }
    engine.setCaseSensitive(caseSensitive);
    engine.setForward(forward);
    engine.setStartIncluded(beginning);
    QStringList all;
    for (const ElementRef &e : engine.findAll())
        all << label(e.get());
    QCOMPARE(all, hits);
    // All leaves the walk at its end, as the last find() does.
    QVERIFY(!engine.find());
}

void TestFindElement::walkerEdges()
{
    Element *root = doc->getRoot();
    Element *last = at(doc, rootPath + "/7/0");
    // Forwards from the last node inside the root: nothing.
    QVERIFY(!TreeEnumeration::stepForward(last));
    QCOMPARE(TreeEnumeration::lastWithin(root), last);
    // Backwards from the root: nothing; from its first child: the root.
    QVERIFY(!TreeEnumeration::stepBackward(root));
    QCOMPARE(TreeEnumeration::stepBackward(root->getChild(0)), root);
    // Backwards from a node after a subtree: the subtree's last node.
    QCOMPARE(label(TreeEnumeration::stepBackward(root->getChild(3))), QStringLiteral("#text: end"));

    // A step that gives none leaves the walker where it was.
    TreeEnumeration walk(last);
    QVERIFY(!walk.next());
    QCOMPARE(walk.curr.get(), last);
    walk.setForward(false);
    QCOMPARE(walk.previous(), at(doc, rootPath + "/7"));
    QCOMPARE(walk.curr.get(), at(doc, rootPath + "/7"));

    // A node taken out of the tree keeps the walker valid: its walk ends
    // inside it.
    arbolex::DocumentRef copy = parse(QString::fromUtf8(FIXTURE));
    ElementRef items = copy->getRoot()->getChild(2);
    FindElement engine;
    engine.setCondition(items.get(), QString(), QString());
    copy->getRoot()->removeChild(items.get());
    copy = nullptr;
    QStringList found;
    while (ElementRef hit = engine.find())
        found << label(hit.get());
    QCOMPARE(found, QStringList{"item"});
}

void TestFindElement::enumerationLookAhead()
{
    TreeEnumeration walk(at(doc, rootPath + "/6"));
    QVERIFY(walk.hasMoreElements());
    // Asking again does not step again.
    QVERIFY(walk.hasMoreElements());
    QCOMPARE(label(walk.nextElement().get()), QStringLiteral("#text:th"));
    QCOMPARE(label(walk.nextElement().get()), QStringLiteral("b"));

    // The search takes the look-ahead first.
    FindElement engine;
    engine.setCondition(at(doc, rootPath + "/6"), QList<int>{FindElement::iPCDATA}, QString());
    QVERIFY(engine.treeEnum->hasMoreElements());
    QCOMPARE(label(engine.find().get()), QStringLiteral("#text:th"));
    QCOMPARE(label(engine.find().get()), QStringLiteral("#text:is"));

    // An included start with an empty walker: the start itself, then none.
    TreeEnumeration single(at(doc, rootPath + "/7/0"));
    single.setStartIncluded(true);
    QVERIFY(single.hasMoreElements());
    QCOMPARE(single.nextElement().get(), at(doc, rootPath + "/7/0"));
    QVERIFY(!single.hasMoreElements());
}

void TestFindElement::pausingWalkGivesTheSameHits()
{
    // A document of many elements, searched with a pause on every check.
    QString xml = QStringLiteral("<r>");
    for (int i = 0; i < 3000; ++i)
        xml += QStringLiteral("<a><b>x%1</b></a>").arg(i);
    xml += QStringLiteral("</r>");
    arbolex::DocumentRef d = parse(xml);
    int pauses = 0;
    FindElement engine;
    engine.setPause([&pauses] { ++pauses; }, 0);
    engine.setCondition(d->getRoot(), QStringLiteral("b"), QStringLiteral("x29"));
    QList<ElementRef> all = engine.findAll();
    QCOMPARE(all.size(), 111); // x29, x290..x299, x2900..x2999
    QCOMPARE(all.first()->getText(), QStringLiteral("x29"));
    QVERIFY(pauses > 0);
    // Hits close together do not keep the walk from pausing.
    pauses = 0;
    engine.setCondition(d->getRoot(), QStringLiteral("b"), QString());
    all = engine.findAll();
    QCOMPARE(all.size(), 3000);
    QVERIFY(pauses >= 3000 * 3 / 1024);
    for (int i = 0; i < int(all.size()); ++i)
        QCOMPARE(all.at(i)->getText(), QStringLiteral("x%1").arg(i));
    QVERIFY(!engine.find());
    // One at a time, pausing as often: the same hits.
    engine.setCondition(d->getRoot(), QStringLiteral("b"), QString());
    QList<Element *> one;
    while (ElementRef hit = engine.find())
        one << hit.get();
    QCOMPARE(one.size(), all.size());
    for (int i = 0; i < int(one.size()); ++i)
        QCOMPARE(one.at(i), all.at(i).get());
}

void TestFindElement::textAcrossManyWindows()
{
    // The text is searched in windows of a million characters: an
    // occurrence across the edge of a window is found, and elements are
    // told apart on both sides of it.
    const int filler = (1 << 20) - 3;
    QString xml = QStringLiteral("<r><a>") + QString(filler, u'.') + QStringLiteral("nee</a><b>dle</b><c>")
                  + QString(filler, u'.') + QStringLiteral("needle</c></r>");
    arbolex::DocumentRef d = parse(xml);
    FindElement engine;
    engine.setCondition(d->getRoot(), QString(), QStringLiteral("needle"));
    QStringList found;
    for (const ElementRef &e : engine.findAll())
        found << label(e.get());
    QCOMPARE(found, QStringList({"c"}));
    engine.setCondition(d->getRoot(), QString(), QStringLiteral("NEEDLE"));
    engine.setStartIncluded(true);
    found.clear();
    for (const ElementRef &e : engine.findAll())
        found << label(e.get());
    QCOMPARE(found, QStringList({"r", "c"}));
}

void TestFindElement::halvesOfAPairAreNoText_data()
{
    // U+1F4A9 is held as U+D83D U+DCA9; U+DCA9 alone is a byte kept from a
    // file, which a search may be given. A match starts and ends between
    // characters. The long document puts the end of a window of the text
    // search right behind the pair.
    QTest::addColumn<bool>("longText");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("condition"); // the text, or the attribute value (kind 2)
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("hits");
    const QString pile = QStringLiteral("\U0001F4A9");
    const QString low = QString(QChar(0xDCA9));
    const QString high = QString(QChar(0xD83D));
    for (const bool cs : {true, false}) {
        const QString how = cs ? QStringLiteral(", case on") : QStringLiteral(", case off");
        QTest::newRow(qPrintable("element text, second half" + how)) << false << 0 << low << cs << QStringList{};
        QTest::newRow(qPrintable("element text, first half" + how)) << false << 0 << high << cs << QStringList{};
        QTest::newRow(qPrintable("element text, second half and more" + how))
            << false << 0 << low + "y" << cs << QStringList{};
        QTest::newRow(qPrintable("element text, the character" + how))
            << false << 0 << pile << cs << QStringList{"r", "a", "b"};
        QTest::newRow(qPrintable("text node, second half" + how)) << false << 1 << low << cs << QStringList{};
        QTest::newRow(qPrintable("text node, the character and more" + how))
            << false << 1 << pile + "y" << cs << QStringList{"#text:x" + pile + "y"};
        QTest::newRow(qPrintable("attribute value, first half" + how)) << false << 2 << high << cs << QStringList{};
        QTest::newRow(qPrintable("attribute value, the character" + how))
            << false << 2 << pile << cs << QStringList{"c"};
        QTest::newRow(qPrintable("across a window, second half" + how))
            << true << 0 << low + "x" << cs << QStringList{};
        QTest::newRow(qPrintable("across a window, the character" + how))
            << true << 0 << pile + "x" << cs << QStringList{"r"};
    }
}

void TestFindElement::halvesOfAPairAreNoText()
{
    QFETCH(bool, longText);
    QFETCH(int, kind);
    QFETCH(QString, condition);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, hits);
    const QString pile = QStringLiteral("\U0001F4A9");
    const QString xml = longText ? "<r><a>" + QString((1 << 20) - 2, u'.') + pile + "</a><b>x</b></r>"
                                 : "<r><a>x" + pile + "y</a><b>" + pile + "</b><c v=\"" + pile + "\">z</c></r>";
    const arbolex::DocumentRef d = parse(xml);
    QVERIFY(d->getRoot());
    FindElement engine;
    if (kind == 0)
        engine.setCondition(d->getRoot(), QString(), condition);
    else if (kind == 1)
        engine.setCondition(d->getRoot(), QList<int>{FindElement::iPCDATA}, condition);
    else
        engine.setCondition(d->getRoot(), QString(), QString(), condition);
    engine.setCaseSensitive(caseSensitive);
    engine.setStartIncluded(true);
    QStringList found;
    for (const ElementRef &e : engine.findAll())
        found << label(e.get());
    QCOMPARE(found, hits);
}

QTEST_GUILESS_MAIN(TestFindElement)
#include "tst_findelement.moc"
