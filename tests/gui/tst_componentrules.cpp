// The Component Manager's rules that need no window: where a new node goes
// in the tree and which places are refused, processing-instruction targets,
// the tool-bar enabling tables, the target choice, the window's place, the
// element list for a selected node, and the tag text and caret for a text
// view.

#include <QTest>

#include "app/ElementViewFactory.h"
#include "app/TreeFixtures.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/ComponentEnabling.h"
#include "gui/ElementDialog.h"
#include "gui/ElementPlacement.h"
#include "gui/ElementTreeNode.h"
#include "gui/TagText.h"
#include "gui/ValidElementList.h"

using namespace arbolex;

namespace {

// These are the constraint values the rules under test take. The expected results differ between
// them: under VC a DTD's declarations decide (br as EMPTY writes <br/>), while under WFC every
// filter lists every name.
constexpr int WFC = 1;
constexpr int VC = 2;

// The tree node of a document node, its rows made on the way down.
ElementTreeNode *nodeOf(ElementTreeNode *root, const Element *e)
{
    // The chain is built by prepending parents, so chain[0] is the topmost node and lines up with
    // the tree's root node.
    QList<const Element *> chain;
    for (const Element *x = e; x; x = x->getParent())
        chain.prepend(x);
    ElementTreeNode *current = root;
    // The walk starts at k = 1 because chain[0] is the root itself. A step that finds no matching
    // child sets current to null, which ends the loop.
    for (qsizetype k = 1; k < chain.size() && current; ++k) {
        ElementTreeNode *found = nullptr;
        for (int i = 0; i < current->getChildCount() && !found; ++i) {
            if (current->getChildAt(i)->getElement() == chain.at(k))
                found = current->getChildAt(i);
        }
        current = found;
    }
    // The result is null when any step of the path has no row, so the caller's QVERIFY fails
    // rather than dereferencing null.
    return current;
}

// Rows as "name" or "-name" (inactive), in list order.
QString rowsText(const QList<ListData> &rows)
{
    // For example, an active para followed by an inactive list gives "para -list"; no rows gives
    // "".
    QStringList out;
    for (const ListData &r : rows)
        out << (r.active ? QString() : QStringLiteral("-")) + r.value->toString();
    return out.join(u' ');
}

// Splitting skips empty parts, so doubled blanks make no empty name. Repeats are kept: "para extra
// extra" gives three names.
QList<Name *> names(const QString &words)
{
    QList<Name *> list;
    for (const QString &w : words.split(u' ', Qt::SkipEmptyParts))
        list << Name::create(w);
    return list;
}

// Children of the placement fixture's root: a, text, comment, PI, CDATA, b,
// and an entity node added by the test.
const QString PLACES = QStringLiteral("<?xml version=\"1.0\"?>\n"
                                      "<!DOCTYPE root [<!ELEMENT root ANY><!ENTITY ent \"E\">]>\n"
                                      "<!-- top -->\n"
                                      "<root><a/>text<!--c--><?p x?><![CDATA[d]]><b><c/></b></root>");

// In this fixture undecl has no declaration, and br is a child of doc although doc's model does
// not allow it. The comment after doc is the document's third child, so its path is "2".
const QString LISTS = QStringLiteral("<!DOCTYPE doc [\n"
                                     "<!ELEMENT doc (head, (para|note)*, foot?)>\n"
                                     "<!ELEMENT head (#PCDATA)>\n"
                                     "<!ELEMENT para (#PCDATA|em)*>\n"
                                     "<!ELEMENT em (#PCDATA)>\n"
                                     "<!ELEMENT note ANY>\n"
                                     "<!ELEMENT br EMPTY>\n"
                                     "<!ELEMENT foot (#PCDATA)>\n"
                                     "<!ENTITY ent \"e\">\n"
                                     "]>\n"
                                     "<doc><head>h</head><para>p<em>e</em><!--c-->&ent;</para><note><undecl/></note>"
                                     "<foot/><br/><!--c--><?app x?></doc><!--end-->");

} // namespace

// The fixtures come from app/TreeFixtures.h: parsed builds a document from text, at finds a node
// by a slash path of child indexes from the document, and pathOf writes such a path back.
class TestComponentRules : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void piTarget_data();
    void piTarget();

    void buttonsByMode_data();
    void buttonsByMode();
    void buttonsByKind_data();
    void buttonsByKind();
    void editAttributeCommands();
    void targetChoice_data();
    void targetChoice();
    void windowPlace_data();
    void windowPlace();

    void lists_data();
    void lists();
    void commandNames();

    void markers_data();
    void markers();
    void attributeNames();
    void qualifiedAttributes_data();
    void qualifiedAttributes();
    void caret_data();
    void caret();
};

// Paths count children from the document. Each row names the parent the new node gets and its
// index both among the element's children and among the tree's rows.
void TestComponentRules::placement_data()
{
    QTest::addColumn<QString>("selected"); // path of the selected node
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("newKind");
    QTest::addColumn<QString>("parent"); // path of the parent; "!" refused
    QTest::addColumn<int>("elementIndex");
    QTest::addColumn<int>("treeIndex");

    const int E = Element::ELEMENT, T = Element::PCDATA, C = Element::COMMENT, P = Element::PI,
              D = Element::CDATA;
    const int all = ElementDialog::AllElement, above = ElementDialog::AboveElement,
              below = ElementDialog::BelowElement, valid = ElementDialog::ValidElement;
    // Document children: 0 XML declaration, 1 DOCTYPE (no row), 2 comment, 3 root.
    // Root children: 0 a, 1 text, 2 comment, 3 PI, 4 CDATA, 5 b, 6 entity node.
    QTest::newRow("element, all: last child") << "3/0" << all << E << "3/0" << 0 << 0;
    // b holds one child, c, so a new element placed inside it with the valid filter goes last, at
    // index 1. In the row above, a is empty and takes it at index 0.
    QTest::newRow("element, valid: last child") << "3/5" << valid << E << "3/5" << 1 << 1;
    // Above b puts the new node in root at b's own index 5. Below b puts it at 6, ahead of the
    // entity node, which then moves to 7.
    QTest::newRow("element, before") << "3/5" << above << E << "3" << 5 << 5;
    QTest::newRow("element, after") << "3/5" << below << T << "3" << 6 << 6;
    // Leaves take no children. Above inserts before the leaf at its own index, and every other
    // filter inserts after it. The index comes from the path: "3/2" gives 2 and 3, for example.
    for (const auto &[name, path, kind] : {std::tuple{"text", "3/1", T}, std::tuple{"comment", "3/2", C},
                                           std::tuple{"PI", "3/3", P}, std::tuple{"CDATA", "3/4", D}}) {
        const int index = QString::fromLatin1(path).section(u'/', 1).toInt();
        QTest::addRow("%s, before", name) << path << above << E << "3" << index << index;
        for (int f : {all, below, valid})
            QTest::addRow("%s, filter %d: after", name, f) << path << f << kind << "3" << index + 1 << index + 1;
    }
    // Nothing ever goes inside an entity node: it is a leaf written as &name;.
    for (int f : {all, above, below, valid})
        QTest::addRow("entity node, filter %d: after", f) << "3/6" << f << E << "3" << 7 << 7;
    // The top level: comments and processing instructions only, never
    // before the XML declaration; the tree shows no row for the DOCTYPE.
    QTest::newRow("second root refused") << "3" << below << E << "!" << 0 << 0;
    QTest::newRow("element before root refused") << "3" << above << E << "!" << 0 << 0;
    QTest::newRow("text beside root refused") << "3" << below << T << "!" << 0 << 0;
    QTest::newRow("CDATA beside root refused") << "3" << above << D << "!" << 0 << 0;
    // Among the document's children the root is at 3, but the tree has no DOCTYPE row, so its tree
    // index is one less. A comment before the root is therefore element index 3 and tree index 2,
    // and a PI after it is 4 and 3.
    QTest::newRow("comment before root") << "3" << above << C << "" << 3 << 2;
    QTest::newRow("PI after root") << "3" << below << P << "" << 4 << 3;
    QTest::newRow("after a top comment") << "2" << all << C << "" << 3 << 2;
    // The "valid" filter asks for an element, and no element may sit beside the root.
    QTest::newRow("element after a top comment") << "2" << valid << E << "!" << 0 << 0;
    QTest::newRow("before the XML declaration") << "0" << above << C << "!" << 0 << 0;
    // The XML declaration comes before the DOCTYPE, so a node just after it has index 1 in both
    // counts.
    QTest::newRow("after the XML declaration") << "0" << below << P << "" << 1 << 1;
}

void TestComponentRules::placement()
{
    QFETCH(QString, selected);
    QFETCH(int, filter);
    QFETCH(int, newKind);
    QFETCH(QString, parent);
    QFETCH(int, elementIndex);
    QFETCH(int, treeIndex);

    const DocumentRef doc = parsed(PLACES);
    ElementViewFactory factory;
    // The entity node is created as root's child; the next line checks it ends up as the seventh.
    factory.createElement(doc->getRoot(), Element::ENTITY, Name::create(QStringLiteral("ent")), QStringLiteral("E"), 0,
                          0);
    QCOMPARE(doc->getRoot()->numElements(), 7);
    // The tree node wraps the whole document, so nodeOf resolves paths exactly as at does.
    const ElementTreeNodeRef root(new ElementTreeNode(nullptr, doc.get()));
    ElementTreeNode *node = nodeOf(root.get(), at(doc.get(), selected));
    QVERIFY(node);

    const ElementPlacement::Place place = ElementPlacement::compute(node, filter, newKind);
    // A refused row only checks place.ok; its index columns are not read.
    if (parent == QLatin1String("!")) {
        QVERIFY(!place.ok);
        return;
    }
    QVERIFY(place.ok);
    // For the top-level rows the parent is the document itself, whose path is "".
    QCOMPARE(pathOf(place.parent, u'/'), parent);
    // The tree node handed back must wrap the same element as the place's parent.
    QCOMPARE(place.parentNode->getElement(), place.parent);
    QCOMPARE(place.elementIndex, elementIndex);
    QCOMPARE(place.treeIndex, treeIndex);
}

void TestComponentRules::piTarget_data()
{
    // A typed target is trimmed and then checked. "xml" in any case is reserved, and the rest must
    // form a name. A null target comes with a message key, and an accepted one with a null key.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target"); // null: refused
    QTest::addColumn<QString>("problem"); // the refusal's message key
    const QString reserved = QStringLiteral("orvex.msg.el.pi.target.reserved");
    const QString notAName = QStringLiteral("orvex.msg.el.pi.target.name");
    QTest::newRow("name") << "xml-stylesheet" << "xml-stylesheet" << QString();
    QTest::newRow("blanks around") << "  app  " << "app" << QString();
    QTest::newRow("qualified") << "ns:app" << "ns:app" << QString();
    QTest::newRow("non-ASCII") << "étape" << "étape" << QString();
    QTest::newRow("xml") << "xml" << QString() << reserved;
    QTest::newRow("XmL") << " XmL " << QString() << reserved;
    QTest::newRow("digit first") << "1app" << QString() << notAName;
    QTest::newRow("blank inside") << "a b" << QString() << notAName;
    QTest::newRow("question mark") << "a?" << QString() << notAName;
    QTest::newRow("blank") << "   " << QString() << notAName;
}

void TestComponentRules::piTarget()
{
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(QString, problem);
    QCOMPARE(ElementPlacement::piTarget(typed), target);
    // QCOMPARE treats a null and an empty QString as equal, so nullness is compared on its own to
    // tell a refusal from an accepted value.
    QCOMPARE(ElementPlacement::piTarget(typed).isNull(), target.isNull());
    QCOMPARE(ElementPlacement::piTargetProblem(typed), problem);
    QCOMPARE(ElementPlacement::piTargetProblem(typed).isNull(), problem.isNull());
}

void TestComponentRules::buttonsByMode_data()
{
    using B = ComponentEnabling::Buttons;
    const auto on = ComponentEnabling::ON, off = ComponentEnabling::OFF, same = ComponentEnabling::UNCHANGED;
    QTest::addColumn<int>("mode");
    QTest::addColumn<B>("buttons");
    // The six states are listed in the same order as the byKind table's buttons. Tree mode turns
    // all six on, text mode only the third (insert), and DTD mode turns all of them off.
    QTest::newRow("tree") << 0 << B{on, on, on, on, on, on};
    QTest::newRow("text") << 1 << B{off, off, on, off, off, off};
    QTest::newRow("DTD") << 2 << B{off, off, off, off, off, off};
    QTest::newRow("sub-document") << 3 << B{same, same, same, same, same, same};
    // A mode outside the known ones leaves every button as it is, the same as sub-document mode 3.
    QTest::newRow("other") << 7 << B{same, same, same, same, same, same};
}

void TestComponentRules::buttonsByMode()
{
    QFETCH(int, mode);
    QFETCH(ComponentEnabling::Buttons, buttons);
    QVERIFY(ComponentEnabling::byMode(mode) == buttons);
}

void TestComponentRules::buttonsByKind_data()
{
    using B = ComponentEnabling::Buttons;
    const auto on = ComponentEnabling::ON, off = ComponentEnabling::OFF, same = ComponentEnabling::UNCHANGED;
    QTest::addColumn<int>("kind");
    QTest::addColumn<B>("buttons"); // editSubDoc, edit, insert, del, up, down
    // In every row, up and down are left unchanged, so byKind never sets the move buttons.
    QTest::newRow("element") << 0 << B{on, on, on, on, same, same};
    for (int k : {1, 6, 11})
        QTest::addRow("kind %d", k) << k << B{off, off, on, on, same, same};
    for (int k : {2, 5})
        QTest::addRow("kind %d", k) << k << B{off, off, off, on, same, same};
    for (int k : {3, 7, 9})
        QTest::addRow("kind %d", k) << k << B{same, same, same, same, same, same};
}

void TestComponentRules::buttonsByKind()
{
    QFETCH(int, kind);
    QFETCH(ComponentEnabling::Buttons, buttons);
    QVERIFY(ComponentEnabling::byKind(kind) == buttons);
}

void TestComponentRules::editAttributeCommands()
{
    // The expected results are: WFC turns the attribute commands on even with a 0 second argument,
    // VC turns them on with 2 and off with 0, and a constraint of 0 leaves them unchanged.
    QCOMPARE(ComponentEnabling::editAttributeCommands(WFC, 0), ComponentEnabling::ON);
    QCOMPARE(ComponentEnabling::editAttributeCommands(VC, 2), ComponentEnabling::ON);
    QCOMPARE(ComponentEnabling::editAttributeCommands(VC, 0), ComponentEnabling::OFF);
    QCOMPARE(ComponentEnabling::editAttributeCommands(0, 3), ComponentEnabling::UNCHANGED);
}

void TestComponentRules::targetChoice_data()
{
    QTest::addColumn<bool>("subDocument");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    // A sub-document takes precedence over the mode: mode 0 would otherwise go to the tree.
    QTest::newRow("sub-document first") << true << 0 << int(ComponentEnabling::TO_SUB_DOCUMENT);
    QTest::newRow("tree") << false << 0 << int(ComponentEnabling::TO_TREE);
    QTest::newRow("text") << false << 1 << int(ComponentEnabling::TO_MAIN_VIEW);
    // Mode 2 and mode 3 both keep the current target.
    QTest::newRow("DTD keeps") << false << 2 << int(ComponentEnabling::KEEP);
    QTest::newRow("sub-document mode keeps") << false << 3 << int(ComponentEnabling::KEEP);
}

void TestComponentRules::targetChoice()
{
    QFETCH(bool, subDocument);
    QFETCH(int, mode);
    QFETCH(int, target);
    QCOMPARE(int(ComponentEnabling::targetChoice(subDocument, mode)), target);
}

void TestComponentRules::windowPlace_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("place");
    // Here x is the frame's left less the same offset in each row (500 → 288, 400 → 188). It is
    // clamped at 0 when there is too little room (100 → 0). The y is the frame's top, clamped at 0
    // (-20 → 0).
    QTest::newRow("room on the left") << QRect(500, 160, 600, 540) << QPoint(288, 160);
    QTest::newRow("little room") << QRect(100, 40, 600, 540) << QPoint(0, 40);
    QTest::newRow("above the screen") << QRect(400, -20, 600, 540) << QPoint(188, 0);
}

void TestComponentRules::windowPlace()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, place);
    QCOMPARE(ComponentEnabling::placement(frame, ElementDialog::ELEMENT_DIALOG_WIDTH), place);
}

void TestComponentRules::lists_data()
{
    QTest::addColumn<QString>("selected"); // path from the document; "" no node
    QTest::addColumn<int>("constraint");
    QTest::addColumn<int>("filter");
    // anyMark gives how many leading path parts name the node to mark, so with selected "1/2/0", a
    // value of 2 marks "1/2".
    QTest::addColumn<int>("anyMark"); // path index of a node given the ANY mark: -1 none
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("text"); // on, off, same; "!" when the choices are also unselected

    const int all = ElementDialog::AllElement, above = ElementDialog::AboveElement,
              below = ElementDialog::BelowElement, valid = ElementDialog::ValidElement;
    // doc (1): 0 head, 1 para (0 text, 1 em, 2 comment, 3 entity node), 2 note (0 undecl), 3 foot,
    // 4 br, 5 comment, 6 processing instruction; after doc (2) a comment.
    const QString everything = QStringLiteral("doc head para extra");
    // doc already holds head and foot, so those rows are inactive. para and note may repeat and
    // stay active. The text choices go off and are also cleared.
    QTest::newRow("repeats and present children") << "1" << VC << valid << -1 << "-head para note -foot" << "off!";
    QTest::newRow("mixed content") << "1/1" << VC << valid << -1 << "em" << "on!";
    QTest::newRow("text only") << "1/0" << VC << valid << -1 << "" << "on!";
    // br is EMPTY, so it offers no element and no text.
    QTest::newRow("EMPTY") << "1/4" << VC << valid << -1 << "" << "off!";
    QTest::newRow("ANY content") << "1/2" << VC << valid << -1 << everything << "on!";
    // With note given the ANY mark, undecl takes the whole list. Without the mark (next row) it
    // gets no rows. Text stays on in both, and the choices are not cleared.
    QTest::newRow("undeclared in marked ANY") << "1/2/0" << VC << valid << 2 << everything << "on";
    QTest::newRow("undeclared") << "1/2/0" << VC << valid << -1 << "" << "on";
    // Marking doc ANY makes head, though declared #PCDATA, offer every name.
    QTest::newRow("declared below an ANY mark") << "1/0" << VC << valid << 1 << everything << "on!";
    QTest::newRow("text node") << "1/1/0" << VC << valid << -1 << "" << "on";
    // A new node goes beside a comment, processing instruction or entity
    // node: the list is its parent's.
    QTest::newRow("comment in mixed content") << "1/1/2" << VC << valid << -1 << "em" << "on!";
    QTest::newRow("entity node") << "1/1/3" << VC << valid << -1 << "em" << "on!";
    QTest::newRow("comment in element content") << "1/5" << VC << valid << -1 << "-head para note -foot"
                                                << "off!";
    QTest::newRow("PI in element content") << "1/6" << VC << valid << -1 << "-head para note -foot" << "off!";
    // A node beside the root has no element parent to offer rows, and text is off.
    QTest::newRow("comment beside the root") << "2" << VC << valid << -1 << "" << "off!";
    // Above head, the new node joins head's parent, so doc's list applies.
    QTest::newRow("before: the parent's children") << "1/0" << VC << above << -1 << "-head para note -foot"
                                                  << "off!";
    // After a text node in para, the node joins para and gets em.
    QTest::newRow("after a text node") << "1/1/0" << VC << below << -1 << "em" << "on!";
    // Beside the root nothing may go, but the text choices are left unchanged.
    QTest::newRow("root, before") << "1" << VC << above << -1 << "" << "same";
    QTest::newRow("root, after") << "1" << VC << below << -1 << "" << "same";
    QTest::newRow("all elements") << "1/1" << VC << all << -1 << everything << "same";
    for (int f : {all, above, below, valid})
        QTest::addRow("well-formed, filter %d", f) << "1/4" << WFC << f << -1 << everything << "same";
    QTest::newRow("no node") << "" << WFC << valid << -1 << everything << "same";
}

void TestComponentRules::lists()
{
    QFETCH(QString, selected);
    QFETCH(int, constraint);
    QFETCH(int, filter);
    QFETCH(int, anyMark);
    QFETCH(QString, rows);
    QFETCH(QString, text);

    const DocumentRef doc = parsed(LISTS);
    QVERIFY(doc->getRoot());
    if (anyMark >= 0)
        at(doc.get(), selected.section(u'/', 0, anyMark - 1))->setANY(ContentModel::ANY);
    const Element *e = selected.isEmpty() ? nullptr : at(doc.get(), selected);
    QVERIFY(selected.isEmpty() || e);
    // The imported names repeat a known name and one of their own: one row each.
    const ValidElementList::Snapshot s =
        ValidElementList::take(e, constraint, filter, doc->getDTD(), names(QStringLiteral("doc head para")),
                               names(QStringLiteral("para extra extra")));
    const ValidElementList::Result r = ValidElementList::compute(s);
    QCOMPARE(rowsText(r.rows), rows);
    // An unset textEnabled maps to "same", true to "on" and false to "off". A "!" is appended when
    // clearText is set.
    const QString choices = !r.textEnabled ? QStringLiteral("same") : *r.textEnabled ? QStringLiteral("on")
                                                                                      : QStringLiteral("off");
    QCOMPARE(choices + (r.clearText ? QStringLiteral("!") : QString()), text);
}

// The snapshot is filled by hand here, without take, with only the fields this check needs.
void TestComponentRules::commandNames()
{
    // The text name of content models makes no row: it enables the choices.
    ValidElementList::Snapshot s;
    s.constraint = WFC;
    // namePCDATA is a name object, distinct from one made from the text "PCDATA". The second check
    // below shows that the latter is an ordinary row.
    s.allTagNames = {Name::create(QStringLiteral("a")), ElementDialog::namePCDATA()};
    const ValidElementList::Result r = ValidElementList::compute(s);
    QCOMPARE(rowsText(r.rows), QStringLiteral("a"));
    QVERIFY(r.textEnabled && *r.textEnabled && r.clearText);
    // A tag literally named PCDATA is an element like any other.
    s.allTagNames = {Name::create(QStringLiteral("PCDATA"))};
    QCOMPARE(rowsText(ValidElementList::compute(s).rows), QStringLiteral("PCDATA"));

    // Each slot from 0 to SLOTS - 1 must have a non-empty action name.
    for (int slot = 0; slot < ElementDialog::SLOTS; ++slot)
        QVERIFY(!ElementDialog::slotName(slot).isEmpty());
    QCOMPARE(ElementDialog::slotName(ElementDialog::EDIT_SUBDOC), ElementDialog::editSubDocAction);
    QCOMPARE(ElementDialog::slotName(ElementDialog::DECLARE_ELEMENT), ElementDialog::declareElementAction);
}

void TestComponentRules::markers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("attributes"); // name=value pairs, blank separated
    QTest::addColumn<int>("constraint");
    QTest::addColumn<QString>("start"); // "none" for no marker
    QTest::addColumn<QString>("end");

    QTest::newRow("element") << 0 << "para" << "" << WFC << "<para>" << "</para>";
    // Attribute values are double-quoted with & escaped: "a&b" is written a&amp;b.
    QTest::newRow("with attributes") << 0 << "para" << "id=p1 role=a&b" << WFC << "<para id=\"p1\" role=\"a&amp;b\">"
                                     << "</para>";
    QTest::newRow("qualified") << 0 << "x:item" << "" << WFC << "<x:item>" << "</x:item>";
    // Under VC, br's EMPTY declaration gives a self-closing start and no end marker. Under WFC the
    // same tag gets an ordinary pair.
    QTest::newRow("EMPTY under VC") << 0 << "br" << "" << VC << "<br/>" << "none";
    QTest::newRow("EMPTY under WFC") << 0 << "br" << "" << WFC << "<br>" << "</br>";
    QTest::newRow("declared content under VC") << 0 << "para" << "" << VC << "<para>" << "</para>";
    // A name the DTD does not declare still gets a start and end pair under VC.
    QTest::newRow("undeclared under VC") << 0 << "odd" << "" << VC << "<odd>" << "</odd>";
    QTest::newRow("comment") << 2 << "" << "" << VC << "<!--" << "-->";
    QTest::newRow("PI") << 5 << "" << "" << WFC << "<?" << "?>";
    QTest::newRow("CDATA") << 6 << "" << "" << WFC << "<![CDATA[" << "]]>";
    QTest::newRow("entity reference") << 7 << "" << "" << WFC << "&" << ";";
    // Text takes no markers at all; both come back null.
    QTest::newRow("text") << 1 << "" << "" << WFC << "none" << "none";
}

void TestComponentRules::markers()
{
    QFETCH(int, kind);
    QFETCH(QString, tag);
    QFETCH(QString, attributes);
    QFETCH(int, constraint);
    QFETCH(QString, start);
    QFETCH(QString, end);

    const DocumentRef doc = parsed(LISTS);
    ElementViewFactory factory;
    // A null parent makes a detached node. Kinds without a tag get a null name, not an empty one.
    const ElementRef e = factory.createElement2(nullptr, kind, tag.isEmpty() ? nullptr : Name::create(tag), QString(), 0, 0);
    // section(1) takes everything after the first '=', so a value may itself hold '='.
    for (const QString &pair : attributes.split(u' ', Qt::SkipEmptyParts))
        e->setAttribute(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    // The LISTS DTD supplies br as EMPTY and para's declaration.
    const TagText::Markers m = TagText::markers(e.get(), constraint, doc->getDTD().get());
    QCOMPARE(m.start.isNull() ? QStringLiteral("none") : m.start, start);
    QCOMPARE(m.end.isNull() ? QStringLiteral("none") : m.end, end);
}

// The name from nameXMLSPACE prints as "xml:xml-space" but is written by its local name. A
// double-quoted value is written in single quotes rather than escaped.
void TestComponentRules::attributeNames()
{
    ElementViewFactory factory;
    const ElementRef e = factory.createElement2(nullptr, 0, Name::create(QStringLiteral("a")), QString(), 0, 0);
    // The reserved name is written by its local name, the library's
    // xml:space qualified: dropping the prefix would change the document.
    e->setAttribute(ElementDialog::nameXMLSPACE(), QStringLiteral("x"));
    e->setAttribute(Name::create(QStringLiteral("space"), QStringLiteral("xml")), QStringLiteral("preserve"));
    e->setAttribute(QStringLiteral("q"), QStringLiteral("say \"hi\""));
    QCOMPARE(TagText::attributesText(e.get()),
             QStringLiteral(" xml-space=\"x\" xml:space=\"preserve\" q='say \"hi\"'"));
    QCOMPARE(ElementDialog::nameXMLSPACE()->toString(), QStringLiteral("xml:xml-space"));
}

void TestComponentRules::qualifiedAttributes_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<bool>("qualified");
    // Attributes whose declared type is ENTITY, ENTITIES or NOTATION count as qualified. CDATA,
    // IDREF and undeclared ones do not.
    QTest::newRow("ENTITY") << "pic" << true;
    QTest::newRow("ENTITIES") << "pics" << true;
    QTest::newRow("NOTATION") << "fmt" << true;
    QTest::newRow("CDATA") << "title" << false;
    QTest::newRow("IDREF") << "ref" << false;
    QTest::newRow("undeclared") << "other" << false;
}

void TestComponentRules::qualifiedAttributes()
{
    QFETCH(QString, attribute);
    QFETCH(bool, qualified);
    const DocumentRef doc = parsed(QStringLiteral(
        "<!DOCTYPE d [<!ELEMENT d EMPTY><!NOTATION gif SYSTEM \"gif\"><!ENTITY p SYSTEM \"p.gif\" NDATA gif>"
        "<!ATTLIST d pic ENTITY #IMPLIED pics ENTITIES #IMPLIED fmt NOTATION (gif) #IMPLIED title CDATA #IMPLIED "
        "ref IDREF #IMPLIED>]><d/>"));
    const Element *d = doc->getRoot();
    QVERIFY(d);
    QCOMPARE(TagText::isAttributeQualified(d, Name::create(attribute), doc->getDTD().get()), qualified);
    // Without a DTD, no attribute counts as qualified.
    QVERIFY(!TagText::isAttributeQualified(d, Name::create(attribute), nullptr));
}

void TestComponentRules::caret_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::newRow("element") << 0 << "para" << "" << "<para></para>" << 2 << 11;
    QTest::newRow("qualified element") << 0 << "x:item" << "" << "<x:item></x:item>" << 2 << 13;
    // When content spans lines, the caret goes to the line of its last part, one down from 2. The
    // column then counts only that part ("two", so 3), not the 5 of the insertion column.
    QTest::newRow("multi-line content") << 0 << "para" << "one\ntwo" << "<para>one\ntwo</para>" << 3 << 3;
    // The caret goes after the opening marker: 5 + 4 = 9 after <!--, 5 + 9 = 14 after <![CDATA[,
    // and 5 + 2 = 7 after <?.
    QTest::newRow("comment") << 2 << "" << "" << "<!---->" << 2 << 9;
    QTest::newRow("CDATA") << 6 << "" << "" << "<![CDATA[]]>" << 2 << 14;
    // The literal is split in two so that the source never holds the trigraph sequence formed by
    // two question marks and ">".
    QTest::newRow("PI") << 5 << "" << "" << "<?" "?>" << 2 << 7;
    // Text writes nothing, so the caret stays at the insertion point.
    QTest::newRow("text") << 1 << "" << "" << "" << 2 << 5;
}

void TestComponentRules::caret()
{
    QFETCH(int, kind);
    QFETCH(QString, tag);
    QFETCH(QString, content);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);

    ElementViewFactory factory;
    const ElementRef e = factory.createElement2(nullptr, kind, tag.isEmpty() ? nullptr : Name::create(tag), QString(), 0, 0);
    // Content, if any, becomes one PCDATA child of the new node.
    if (!content.isEmpty())
        factory.createElement2(e.get(), Element::PCDATA, nullptr, content, 0, 0);
    // Serialising with a null DTD means no declaration is consulted.
    const QString written = TagText::serialise(e.get(), nullptr);
    QCOMPARE(written, text);
    // Inserted at line 2, column 5 (both from 0).
    const TagText::Position p = TagText::caretAfter(e.get(), written, {2, 5});
    QCOMPARE(p.line, line);
    QCOMPARE(p.column, column);
}

QTEST_MAIN(TestComponentRules)
#include "tst_componentrules.moc"
