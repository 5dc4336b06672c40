// The attribute table under WFC and VC (renames, unchanged commits, empty
// values, fixed defaults, characters XML does not allow, the drop-down lists
// of enumerated attributes, the two column sets) and the insert-element and
// edit-attributes dialog (sizes, the ways out, content, adding and removing
// attributes).

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/ElementViewFactory.h"
#include "app/LoadedOrvex.h"
#include "app/OrvexResource.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/AttributeTable.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCPopupMenu.h"

using namespace arbolex;

namespace {

// These are the constraint codes passed to both the table and the dialog; columnSets shows two
// visible columns under WFC and four under VC, and four before any constraint is set.
constexpr int WFC = 1;
constexpr int VC = 2;

// The root e carries id, note and req, while kind and ver are declared but absent, so under VC the
// table lists five rows in declaration order: id, kind, ver, note, req. The &#10; gives note a
// stored line feed. k is EMPTY and has no attribute list, so under VC it has nothing to show.
const QString DOC = QStringLiteral(
    "<!DOCTYPE e [\n"
    "<!ELEMENT e (#PCDATA)>\n"
    "<!ATTLIST e id ID #IMPLIED kind (a|b|c) \"a\" ver CDATA #FIXED \"1.0\" note CDATA #IMPLIED "
    "req CDATA #REQUIRED>\n"
    "<!ELEMENT k EMPTY>\n"
    "]>\n"
    "<e id=\"x\" note=\"one&#10;two\" req=\"r\">t</e>");

// An element's attributes as "name=value" blank separated (line feeds as \n).
QString attributesShown(const Element *e)
{
    // Line feeds are escaped so each expected string in the data rows stays on one line: a stored
    // "a\nb" is compared as "a\\nb".
    return attributesOf(e).replace(u'\n', QStringLiteral("\\n"));
}

// Builds a detached element with no parent, carrying id, then xml:lang (name "lang" with prefix
// "xml"), then note with a line feed. Under WFC these give three rows, and the untouched form is
// "id=x xml:lang=en note=a\\nb".
ElementRef wellFormedElement()
{
    ElementViewFactory factory;
    const ElementRef e = factory.createElement2(nullptr, 0, Name::create(QStringLiteral("e")), QString(), 0, 0);
    e->setAttribute(QStringLiteral("id"), QStringLiteral("x"));
    e->setAttribute(Name::create(QStringLiteral("lang"), QStringLiteral("xml")), QStringLiteral("en"));
    e->setAttribute(QStringLiteral("note"), QStringLiteral("a\nb"));
    return e;
}

} // namespace

class TestAttributeTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void wellFormedEdits_data();
    void wellFormedEdits();
    void validEdits_data();
    void validEdits();
    void cellsUnderValidity();
    void dropDownEditor();
    void undeclaredUnderValidity();
    void columnSets();
    void emptyTable();
    void editCommandsFollowTheRule();
    void dialogTablesLeaveTheEditCommands();
    void refusalsInADialog_data();
    void refusalsInADialog();

    void dialogSizes_data();
    void dialogSizes();
    void waysOut_data();
    void waysOut();
    void content_data();
    void content();
    void contentAreaSwitch();
    void withoutDocument();
    void addAndRemoveAttributes();
    void buttonPlaces();

private:
    // Tests read updated flag 0 of this top record to see whether an edit was stored.
    XMLDocument *record() const { return w.orvex->xman->getTop(); }
    LoadedOrvex::Window w;
    // Each message box request's text and owner are collected here by the responder, in the order
    // they arrive.
    QStringList boxes;
    QList<QPointer<QWidget>> owners;
    DocumentRef doc;
};

void TestAttributeTable::initTestCase()
{
    // The responder stands in for real message boxes: it records each request and returns an empty
    // answer, so no modal box blocks the run.
    MessageDialog::setResponder([this](const MessageDialog::Request &r) {
        boxes << r.message;
        owners << r.owner;
        return MessageDialog::Answer{};
    });
    w = LoadedOrvex::open();
}

void TestAttributeTable::cleanupTestCase()
{
    // The frame is reset while the recording responder is still installed, so the responder stays
    // in place during teardown.
    w.frame.reset();
    MessageDialog::setResponder(nullptr);
}

void TestAttributeTable::init()
{
    boxes.clear();
    owners.clear();
    // Each test starts from a fresh parse of DOC under VC, with the record unchanged and the
    // status line set to "-". A test that expects "-" therefore knows nothing was written there,
    // and isUpdated(0) reflects only that test's own edit.
    doc = parsed(DOC);
    QVERIFY(doc->getRoot());
    record()->setDocument(doc);
    record()->setConstraint(VC);
    record()->setUpdated(0, false);
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
}

void TestAttributeTable::wellFormedEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("status");

    // The baseline: a row that expects it is an edit that was refused or changed nothing.
    const QString same = QStringLiteral("id=x xml:lang=en note=a\\nb");
    // Renaming id to key removes id and appends key at the end, keeping its value: the result is
    // "xml:lang=en note=a\\nb key=x".
    QTest::newRow("rename") << 0 << 0 << "key" << "xml:lang=en note=a\\nb key=x" << "-";
    // The typed name is trimmed before use, so " key " acts as "key".
    QTest::newRow("rename trimmed") << 0 << 0 << " key " << "xml:lang=en note=a\\nb key=x" << "-";
    QTest::newRow("rename to a qualified name") << 2 << 0 << "x:n" << "id=x xml:lang=en x:n=a\\nb" << "-";
    // A blank name is dropped without any message; the status stays "-".
    QTest::newRow("blank name") << 0 << 0 << "  " << same << "-";
    // Renaming onto a name the element already carries (note) is refused with the name-taken
    // message.
    QTest::newRow("onto a carried name") << 0 << 0 << "note" << same << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.name.taken"));
    QTest::newRow("not a name") << 0 << 0 << "1x" << same << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.not.name"));
    // Typing the qualified name exactly as row 1 shows it is no change, so nothing is stored.
    QTest::newRow("qualified name left as shown") << 1 << 0 << "xml:lang" << same << "-";
    QTest::newRow("value") << 0 << 1 << "y" << "id=y xml:lang=en note=a\\nb" << "-";
    // Under WFC an empty value keeps id unchanged. Under VC the same empty value removes the
    // attribute (see validEdits).
    QTest::newRow("empty value") << 0 << 1 << "" << same << "-";
    // Typing the stored value, line feed included, stores nothing.
    QTest::newRow("value left as shown") << 2 << 1 << "a\nb" << same << "-";
    // No value takes a character XML does not allow; the message names it.
    const auto character = [](const char *code) {
        return OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"), QString::fromLatin1(code));
    };
    QTest::newRow("a vertical tab") << 0 << 1 << QStringLiteral("a\u000Bb") << same << character("U+000B");
    QTest::newRow("U+0001") << 0 << 1 << QStringLiteral("\u0001") << same << character("U+0001");
    QTest::newRow("U+FFFE") << 0 << 1 << QStringLiteral("a\uFFFE") << same << character("U+FFFE");
    // 0xDC00 alone is a low surrogate with no high surrogate before it.
    QTest::newRow("a lone surrogate") << 0 << 1 << QString(QChar(0xDC00)) << same << character("U+DC00");
    // In a name, a control character is reported as not a name, not by its code point.
    QTest::newRow("a control character in a name") << 0 << 0 << QStringLiteral("k\u0001") << same
                                                    << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.not.name"));
    // A tab and a supplementary character (a surrogate pair in QString) are both allowed and
    // stored as typed.
    QTest::newRow("tab and a character beyond U+FFFF") << 0 << 1 << QStringLiteral("a\tb\U0001F600")
                                                       << QStringLiteral("id=a\tb\U0001F600 xml:lang=en note=a\\nb")
                                                       << "-";
}

void TestAttributeTable::wellFormedEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(QString, status);

    // A fresh table per row, bound to the window, whose status bar receives refusals.
    AttributeTable table(w.orvex);
    table.setConstraint(WFC);
    const ElementRef e = wellFormedElement();
    table.setAttribute(e.get(), nullptr);
    QCOMPARE(table.getModel()->rowCount(), 3);
    // Row 1 shows the qualified name joined with its prefix.
    QCOMPARE(table.getModel()->getValueAt(1, 0), QStringLiteral("xml:lang"));

    const bool stored = table.getModel()->setData(table.getModel()->index(row, column), typed);
    QCOMPARE(attributesShown(e.get()), after);
    // setData must return true exactly when the attributes differ from the baseline, and the
    // record's updated flag must follow it. So a refused or no-op edit neither reports success nor
    // marks the document changed.
    QCOMPARE(stored, after != QStringLiteral("id=x xml:lang=en note=a\\nb"));
    QCOMPARE(record()->isUpdated(0), stored);
    QCOMPARE(w.orvex->getStatusBar()->messageCell()->text(), status);
}

void TestAttributeTable::validEdits_data()
{
    // Rows follow the ATTLIST order in DOC; only the value column is edited here.
    QTest::addColumn<int>("row"); // id, kind, ver, note, req
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("status");

    // This is the VC baseline; kind and ver are absent from it because only their defaults exist.
    const QString same = QStringLiteral("id=x note=one\\ntwo req=r");
    QTest::newRow("value") << 4 << "s" << "id=x note=one\\ntwo req=s" << "-";
    // note is shown with its line feed as a blank ("one two"). Typing back that shown form stores
    // nothing, so the stored "one\ntwo" survives.
    QTest::newRow("line breaks left as shown") << 3 << "one two" << same << "-";
    // Under VC an empty value removes the attribute: dropping note leaves "id=x req=r".
    QTest::newRow("empty removes") << 3 << "" << "id=x req=r" << "-";
    // kind is declared but absent, so emptying it has nothing to remove and is not stored.
    QTest::newRow("empty on an absent value") << 1 << "" << same << "-";
    // A single blank, the drop-down's blank item, also counts as empty here.
    QTest::newRow("blank item on an absent value") << 1 << " " << same << "-";
    // ver is #FIXED "1.0"; any other value is refused with FIXED_DIFFERS.
    QTest::newRow("fixed, other value") << 2 << "2.0" << same << AttributeTable::FIXED_DIFFERS;
    // Typing the fixed value itself stores ver explicitly, appended after the existing attributes.
    QTest::newRow("fixed, its value") << 2 << "1.0" << "id=x note=one\\ntwo req=r ver=1.0" << "-";
    QTest::newRow("a form feed") << 4 << QStringLiteral("r\u000C") << same
                                 << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"),
                                                              QStringLiteral("U+000C"));
    QTest::newRow("U+FFFF") << 3 << QStringLiteral("\uFFFF") << same
                            << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"),
                                                         QStringLiteral("U+FFFF"));
}

void TestAttributeTable::validEdits()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(QString, status);

    AttributeTable table(w.orvex);
    table.setConstraint(VC);
    Element *e = doc->getRoot();
    // The declared attribute list of the root's type is what gives the table its VC rows.
    const ElementDecl *decl = doc->getDTD()->findElementDecl(e->getTagName());
    table.setAttribute(e, &decl->getAttDefs());

    const bool stored = table.getModel()->setData(table.getModel()->index(row, 1), typed);
    QCOMPARE(attributesShown(e), after);
    QCOMPARE(stored, after != QStringLiteral("id=x note=one\\ntwo req=r"));
    QCOMPARE(record()->isUpdated(0), stored);
    QCOMPARE(w.orvex->getStatusBar()->messageCell()->text(), status);
}

void TestAttributeTable::cellsUnderValidity()
{
    AttributeTable table(w.orvex);
    table.setConstraint(VC);
    Element *e = doc->getRoot();
    table.setAttribute(e, &doc->getDTD()->findElementDecl(e->getTagName())->getAttDefs());
    AttributeTable::AttributeTableModel *m = table.getModel();
    // One row per declared attribute, including kind and ver, which the element does not carry.
    QCOMPARE(m->rowCount(), 5);
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << m->getValueAt(r, c);
        rows << cells.join(u'|');
    }
    // Cells read name|value|default|type. kind has no value, default "a" and its enumeration as
    // type. The fixed ver shows "1.0" as its default and CDATA as its type. note shows its line
    // feed as a blank.
    QCOMPARE(rows, (QStringList{"id|x||ID", "kind||a|(a|b|c)", "ver||1.0|CDATA", "note|one two||CDATA",
                                "req|r||CDATA"}));
    // Showing a value does not change it.
    QCOMPARE(e->getAttribute(QStringLiteral("note")), QStringLiteral("one\ntwo"));
    // Under VC only column 1, the value, is editable.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m->isCellEditable(0, c), c == 1);
    // Only the value cell takes an edit.
    QVERIFY(!m->setData(m->index(0, 0), QStringLiteral("other")));
    QCOMPARE(attributesShown(e), QStringLiteral("id=x note=one\\ntwo req=r"));
}

void TestAttributeTable::dropDownEditor()
{
    AttributeTable table(w.orvex);
    // The table is shown and exposed so that edit() opens an editor widget the test can fetch
    // through indexWidget.
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.setConstraint(VC);
    Element *e = doc->getRoot();
    table.setAttribute(e, &doc->getDTD()->findElementDecl(e->getTagName())->getAttDefs());
    // The enumerated kind gets its values in declared order plus a trailing blank item; the CDATA
    // note gets no list.
    QCOMPARE(table.comboItems(QStringLiteral("kind")), (QStringList{"a", "b", "c", " "}));
    QVERIFY(table.comboItems(QStringLiteral("note")).isEmpty());

    QTableView *view = table.getJTable();
    // Row 1, column 1 is kind's value cell.
    view->setCurrentIndex(table.getModel()->index(1, 1));
    view->edit(table.getModel()->index(1, 1));
    auto *combo = qobject_cast<QComboBox *>(view->indexWidget(table.getModel()->index(1, 1)));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->maxVisibleItems(), 5);
    combo->setCurrentIndex(2);
    // activated is emitted by hand, as a user's pick would emit it; after it kind holds "c".
    emit combo->activated(2);
    QCOMPARE(e->getAttribute(QStringLiteral("kind")), QStringLiteral("c"));
    // The blank item clears the value, as an empty value does: no
    // enumerated value is a blank.
    record()->setUpdated(0, false);
    view->edit(table.getModel()->index(1, 1));
    combo = qobject_cast<QComboBox *>(view->indexWidget(table.getModel()->index(1, 1)));
    QVERIFY(combo);
    // The reopened editor starts on the current value "c", index 2.
    QCOMPARE(combo->currentIndex(), 2);
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    QVERIFY(e->getAttribute(QStringLiteral("kind")).isNull());
    QCOMPARE(attributesShown(e), QStringLiteral("id=x note=one\\ntwo req=r"));
    QVERIFY(record()->isUpdated(0));

    // A typed value in a line editor goes in when the edit is ended.
    view->setCurrentIndex(table.getModel()->index(4, 1));
    view->edit(table.getModel()->index(4, 1));
    auto *line = qobject_cast<QLineEdit *>(view->indexWidget(table.getModel()->index(4, 1)));
    QVERIFY(line);
    line->setText(QStringLiteral("typed"));
    table.stopCellEditing();
    QCOMPARE(e->getAttribute(QStringLiteral("req")), QStringLiteral("typed"));

    // Under WFC no drop-down list is prepared.
    table.setConstraint(WFC);
    // Reloaded under WFC with no declarations, the table prepares no list even for kind.
    table.setAttribute(e, nullptr);
    QVERIFY(table.comboItems(QStringLiteral("kind")).isEmpty());
}

void TestAttributeTable::undeclaredUnderValidity()
{
    AttributeTable table(w.orvex);
    table.setConstraint(VC);
    const ElementRef e = wellFormedElement();
    // Under VC an element given no declarations still lists its three attributes.
    table.setAttribute(e.get(), nullptr);
    QCOMPARE(table.getModel()->rowCount(), 3);
    QCOMPARE(table.getModel()->getValueAt(1, 0), QStringLiteral("xml:lang"));
    // Value edits on it are refused: id keeps "x" and the record stays unchanged.
    QVERIFY(!table.getModel()->setData(table.getModel()->index(0, 1), QStringLiteral("changed")));
    QCOMPARE(e->getAttribute(QStringLiteral("id")), QStringLiteral("x"));
    QVERIFY(!record()->isUpdated(0));
}

void TestAttributeTable::columnSets()
{
    AttributeTable table(w.orvex);
    QCOMPARE(table.visibleColumns(), 4);
    table.setConstraint(WFC);
    QCOMPARE(table.visibleColumns(), 2);
    // Setting WFC a second time keeps the two-column set.
    table.setConstraint(WFC);
    QCOMPARE(table.visibleColumns(), 2);
    table.setConstraint(VC);
    QCOMPARE(table.visibleColumns(), 4);
    QHeaderView *header = table.getJTable()->horizontalHeader();
    QStringList order;
    // Visual positions are mapped to logical columns so the check covers the order on screen:
    // Name, Value, Default, Type.
    for (int v = 0; v < 4; ++v)
        order << table.getModel()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
    QCOMPARE(order, (QStringList{"Name", "Value", "Default", "Type"}));
}

void TestAttributeTable::emptyTable()
{
    AttributeTable table(w.orvex);
    const ElementRef e = wellFormedElement();
    // Before a constraint: no rows, nothing editable.
    table.setAttribute(e.get(), nullptr);
    QCOMPARE(table.getModel()->rowCount(), 0);
    QVERIFY(!table.getModel()->isCellEditable(0, 1));
    table.setConstraint(WFC);
    QCOMPARE(table.getModel()->rowCount(), 3);
    // clear drops the rows, the element and the attribute definitions.
    table.clear();
    QCOMPARE(table.getModel()->rowCount(), 0);
    QVERIFY(!table.getElement());
    QVERIFY(!table.getAttDef(0));
}

void TestAttributeTable::editCommandsFollowTheRule()
{
    // What reaches the edit-attributes command follows the table: on for a
    // well-formed element, off under VC for an element with no attribute to
    // show, on again for one with attributes.
    AttributeTable *table = w.orvex->getAttrTable();
    QVERIFY(table);
    // The same edit-attributes command is reached from three places: the element dialog's EDIT
    // toolbar button, the TOC popup item and the menu item. all(on) requires all three to agree.
    QAction *button = w.orvex->getElementDialog()->getToolBarButton(ElementDialog::EDIT);
    QAction *item = w.orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::EDITATTRIBUTE);
    QAction *menu = w.orvex->getMenuItem(ElementDialog::editAttributeAction);
    QVERIFY(button && item && menu);
    const auto all = [&](bool on) {
        return button->isEnabled() == on && item->isEnabled() == on && menu->isEnabled() == on;
    };
    table->setConstraint(WFC);
    const ElementRef e = wellFormedElement();
    table->setAttribute(e.get(), nullptr);
    QVERIFY(all(true));
    table->setConstraint(VC);
    ElementViewFactory factory;
    // k is declared EMPTY with no ATTLIST, so under VC its definition list is empty and the table
    // has no row.
    const ElementRef k = factory.createElement2(nullptr, 0, Name::create(QStringLiteral("k")), QString(), 0, 0);
    table->setAttribute(k.get(), &doc->getDTD()->findElementDecl(k->getTagName())->getAttDefs());
    QVERIFY(all(false));
    table->setAttribute(doc->getRoot(), &doc->getDTD()->findElementDecl(doc->getRoot()->getTagName())->getAttDefs());
    QVERIFY(all(true));
}

void TestAttributeTable::dialogTablesLeaveTheEditCommands()
{
    // The main window's table shows an element with attributes; a dialog's
    // table that shows one without (an EMPTY element under VC) does not
    // switch the main window's edit-attributes commands off.
    AttributeTable *table = w.orvex->getAttrTable();
    QAction *button = w.orvex->getElementDialog()->getToolBarButton(ElementDialog::EDIT);
    QAction *item = w.orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::EDITATTRIBUTE);
    QAction *menu = w.orvex->getMenuItem(ElementDialog::editAttributeAction);
    const auto all = [&](bool on) {
        return button->isEnabled() == on && item->isEnabled() == on && menu->isEnabled() == on;
    };
    table->setConstraint(VC);
    table->setAttribute(doc->getRoot(), &doc->getDTD()->findElementDecl(doc->getRoot()->getTagName())->getAttDefs());
    QVERIFY(all(true));
    // A dialog for k is closed once with ok and once with cancel; neither way changes the main
    // window's commands.
    for (bool ok : {true, false}) {
        // An insert dialog for k under VC, given no definitions, so its table has no rows.
        InsertElementDialog dialog(w.frame.get(), w.orvex, VC, Name::create(QStringLiteral("k")), QList<AttDef>());
        QCOMPARE(dialog.getAttributeTable()->getModel()->rowCount(), 0);
        QVERIFY(all(true));
        ok ? dialog.ok() : dialog.cancel();
        QVERIFY(all(true));
    }
    // The main table itself still switches them: nothing shown, nothing to edit.
    table->clear();
    QVERIFY(all(false));
}

void TestAttributeTable::refusalsInADialog_data()
{
    QTest::addColumn<int>("constraint");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("name taken") << WFC << 0 << 0 << "note" << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.name.taken"));
    QTest::newRow("not a name") << WFC << 0 << 0 << "1x" << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.not.name"));
    // Row 2 under VC is ver, the fixed attribute.
    QTest::newRow("fixed value") << VC << 2 << 1 << "2.0" << AttributeTable::FIXED_DIFFERS;
    QTest::newRow("a character XML does not allow")
        << VC << 4 << 1 << QStringLiteral("a\u0008")
        << OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"), QStringLiteral("U+0008"));
}

void TestAttributeTable::refusalsInADialog()
{
    QFETCH(int, constraint);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);

    // A refusal in the modal edit dialog is shown over the dialog (the main
    // window's status line is behind it), once the edit has ended; when the
    // dialog has gone by then, over the main window.
    for (bool closed : {false, true}) {
        boxes.clear();
        owners.clear();
        // Under WFC the dialog edits a fresh detached element; under VC it edits the document root
        // with e's definitions.
        const ElementRef copy = constraint == WFC ? wellFormedElement() : ElementRef(doc->getRoot());
        const ElementDecl *decl = doc->getDTD()->findElementDecl(QStringView(u"e"));
        // The true argument selects the edit form of the dialog, as in dialogSizes.
        InsertElementDialog dialog(w.frame.get(), w.orvex, constraint, true, copy.get(),
                                   constraint == VC ? &decl->getAttDefs() : nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        AttributeTable::AttributeTableModel *m = dialog.getAttributeTable()->getModel();
        // The refusal is not shown at once: the box waits until the edit has ended.
        QVERIFY(!m->setData(m->index(row, column), typed));
        QVERIFY(boxes.isEmpty());
        // ok closes the dialog before the deferred box appears, so the box then falls to the main
        // window.
        if (closed)
            dialog.ok();
        // QTRY_COMPARE spins the event loop until the deferred box arrives.
        QTRY_COMPARE(boxes, QStringList{refusal});
        QCOMPARE(owners.first().data(), closed ? static_cast<QWidget *>(w.orvex) : &dialog);
        // While a dialog is involved, the main status line keeps "-".
        QCOMPARE(w.orvex->getStatusBar()->messageCell()->text(), QStringLiteral("-"));
    }
    // The Interaction Manager's table keeps the main window's status line.
    AttributeTable *table = w.orvex->getAttrTable();
    table->setConstraint(constraint);
    const ElementRef e = constraint == WFC ? wellFormedElement() : ElementRef(doc->getRoot());
    table->setAttribute(e.get(), constraint == VC ? &doc->getDTD()->findElementDecl(QStringView(u"e"))->getAttDefs()
                                                  : nullptr);
    boxes.clear();
    QVERIFY(!table->getModel()->setData(table->getModel()->index(row, column), typed));
    // Events are processed so that any deferred box would arrive; none does, because this table
    // reports to the status line.
    QCoreApplication::processEvents();
    QVERIFY(boxes.isEmpty());
    QCOMPARE(w.orvex->getStatusBar()->messageCell()->text(), refusal);
}

void TestAttributeTable::dialogSizes_data()
{
    QTest::addColumn<int>("constraint");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QSize>("size");
    // In each pair the edit form is 100 pixels shorter than the insert form, and WFC adds 80
    // pixels over VC: 350 and 250 under VC, 430 and 330 under WFC.
    QTest::newRow("insert, VC") << VC << false << QSize(430, 350);
    QTest::newRow("edit, VC") << VC << true << QSize(430, 250);
    QTest::newRow("insert, WFC") << WFC << false << QSize(430, 430);
    QTest::newRow("edit, WFC") << WFC << true << QSize(430, 330);
}

void TestAttributeTable::dialogSizes()
{
    QFETCH(int, constraint);
    QFETCH(bool, editing);
    QFETCH(QSize, size);
    std::unique_ptr<InsertElementDialog> dialog;
    if (editing)
        dialog = std::make_unique<InsertElementDialog>(w.frame.get(), w.orvex, constraint, true,
                                                       wellFormedElement().get(), nullptr);
    else
        dialog = std::make_unique<InsertElementDialog>(w.frame.get(), w.orvex, constraint,
                                                       Name::create(QStringLiteral("e")), QList<AttDef>());
    // The dialog takes its preferred size at construction.
    QCOMPARE(dialog->getPreferredSize(), size);
    QCOMPARE(dialog->size(), size);
    QVERIFY(dialog->isModal());
    // The insert form cannot be resized.
    QCOMPARE(dialog->minimumSize() == dialog->maximumSize(), !editing);
}

void TestAttributeTable::waysOut_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("how");
    // Six rows, named like "insert, cancel" through "edit, close".
    for (bool editing : {false, true}) {
        for (const char *how : {"cancel", "escape", "close"})
            QTest::addRow("%s, %s", editing ? "edit" : "insert", how) << editing << QString::fromLatin1(how);
    }
}

void TestAttributeTable::waysOut()
{
    QFETCH(bool, editing);
    QFETCH(QString, how);
    const ElementRef e = wellFormedElement();
    std::unique_ptr<InsertElementDialog> dialog;
    if (editing)
        dialog = std::make_unique<InsertElementDialog>(w.frame.get(), w.orvex, WFC, true, e.get(), nullptr);
    else
        dialog = std::make_unique<InsertElementDialog>(w.frame.get(), w.orvex, WFC, Name::create(QStringLiteral("e")),
                                                       QList<AttDef>());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The dialog holds an element while open; every way out leaves getElement null.
    QVERIFY(dialog->getElement());
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->getCancelButton(), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
        dialog->close();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->getElement());
}

void TestAttributeTable::content_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("child"); // the text child, "none" for none
    QTest::addColumn<QString>("refused"); // the character the box names; empty: none
    // Ticked text is kept untrimmed, leading blanks and line feed included.
    QTest::newRow("text kept as typed") << true << "  lead\nnext " << "  lead\nnext " << "";
    // Whitespace-only text adds no child.
    QTest::newRow("blank text") << true << " \n " << "none" << "";
    // When the box is not ticked, the typed text is ignored.
    QTest::newRow("not ticked") << false << "words" << "none" << "";
    // The refused character is named; the test then retypes the text with a blank in its place.
    QTest::newRow("a vertical tab") << true << QStringLiteral("pasted\u000Btext") << "pasted text" << "U+000B";
    QTest::newRow("U+FFFE") << true << QStringLiteral("a\uFFFEb") << "a b" << "U+FFFE";
    // Unticked text is not checked for characters at all.
    QTest::newRow("not ticked, a control character") << false << QStringLiteral("a\u0001") << "none" << "";
}

void TestAttributeTable::content()
{
    QFETCH(bool, ticked);
    QFETCH(QString, typed);
    QFETCH(QString, child);
    QFETCH(QString, refused);
    // Under VC with e's definitions; e is (#PCDATA), so the content area starts enabled.
    InsertElementDialog dialog(w.frame.get(), w.orvex, VC, Name::create(QStringLiteral("e")),
                               doc->getDTD()->findElementDecl(QStringView(u"e"))->getAttDefs());
    QVERIFY(dialog.getContentArea()->isEnabled());
    dialog.getContentButton()->setChecked(ticked);
    dialog.getContentArea()->setPlainText(typed);
    dialog.ok();
    if (!refused.isEmpty()) {
        // Refused: the dialog stays, the text as typed; OK again after the
        // character is gone takes it.
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.insert.content.character"),
                                                              refused)});
        // After a refusal the result is still Rejected and the dialog stays open; no child has
        // been added.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.getElement()->numElements(), 0);
        QCOMPARE(dialog.getContentArea()->toPlainText(), typed);
        dialog.getContentArea()->setPlainText(child);
        dialog.ok();
    } else {
        QVERIFY(boxes.isEmpty());
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    Element *e = dialog.getElement();
    QVERIFY(e);
    QCOMPARE(e->getTagName()->toString(), QStringLiteral("e"));
    if (child == QLatin1String("none")) {
        QCOMPARE(e->numElements(), 0);
    } else {
        QCOMPARE(e->numElements(), 1);
        // One PCDATA child holds the accepted text exactly.
        QCOMPARE(e->getChild(0)->getType(), int(Element::PCDATA));
        QCOMPARE(e->getChild(0)->getText(), child);
    }
}

void TestAttributeTable::contentAreaSwitch()
{
    InsertElementDialog dialog(w.frame.get(), w.orvex, WFC, Name::create(QStringLiteral("e")), QList<AttDef>());
    QVERIFY(dialog.getContentArea()->isEnabled() && dialog.isTextEditable());
    // Once switched off, switching text editing back on reports true but leaves the area and its
    // check box disabled.
    dialog.setTextEditable(false);
    dialog.setTextEditable(true);
    QVERIFY(dialog.isTextEditable());
    QVERIFY(!dialog.getContentArea()->isEnabled());
    QVERIFY(!dialog.getContentButton()->isEnabled());

    // A valid document's element that holds no text: the area is off from the start.
    InsertElementDialog empty(w.frame.get(), w.orvex, VC, Name::create(QStringLiteral("k")), QList<AttDef>());
    QVERIFY(!empty.getContentArea()->isEnabled());
    QVERIFY(empty.getContentButton()->isEnabled());
}

void TestAttributeTable::withoutDocument()
{
    // After a memory reset the record holds no document: a new factory
    // makes the element, under either constraint.
    record()->setDocument(nullptr);
    for (int c : {WFC, VC}) {
        InsertElementDialog dialog(w.frame.get(), w.orvex, c, Name::create(QStringLiteral("e")), QList<AttDef>());
        QVERIFY(dialog.getElement());
        dialog.getContentButton()->setChecked(true);
        dialog.getContentArea()->setPlainText(QStringLiteral("t"));
        dialog.ok();
        QCOMPARE(dialog.getElement()->getText(), QStringLiteral("t"));
    }
}

void TestAttributeTable::addAndRemoveAttributes()
{
    InsertElementDialog dialog(w.frame.get(), w.orvex, WFC, Name::create(QStringLiteral("e")), QList<AttDef>());
    Element *e = dialog.getElement();
    // add fills the name and value fields and clicks the insert button.
    const auto add = [&](const QString &name, const QString &value) {
        dialog.getNameField()->setText(name);
        dialog.getValueField()->setText(value);
        QTest::mouseClick(dialog.getInsertButton(), Qt::LeftButton);
    };
    // A blank name, a blank value and "a b" are refused in that order, one box each, and nothing
    // is added.
    add(QStringLiteral(" "), QStringLiteral("v"));
    add(QStringLiteral("n"), QStringLiteral("  "));
    add(QStringLiteral("a b"), QStringLiteral("v"));
    QCOMPARE(boxes, (QStringList{OrvexResource::getMessage(QStringLiteral("orvex.text.edit.not.attribute.name")),
                                 OrvexResource::getMessage(QStringLiteral("orvex.text.edit.not.attribute.value")),
                                 OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.not.name"))}));
    QCOMPARE(attributesShown(e), QString());
    boxes.clear();
    // A value with a form feed is refused and names U+000C.
    add(QStringLiteral("id"), QStringLiteral("a\u000Cb"));
    QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"),
                                                          QStringLiteral("U+000C"))});
    QCOMPARE(attributesShown(e), QString());
    // The name is trimmed: " id " is the same attribute that the later "id" replaces in place.
    // That gives "id=2 xml:lang=en" and two rows.
    add(QStringLiteral(" id "), QStringLiteral(" 1 "));
    add(QStringLiteral("xml:lang"), QStringLiteral("en"));
    add(QStringLiteral("id"), QStringLiteral("2"));
    QCOMPARE(attributesShown(e), QStringLiteral("id=2 xml:lang=en"));
    QCOMPARE(dialog.getAttributeTable()->getModel()->rowCount(), 2);

    boxes.clear();
    // Delete with no row selected shows the not-attribute box.
    QTest::mouseClick(dialog.getDeleteButton(), Qt::LeftButton);
    QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.text.delete.not.attribute"))});
    // The row's own name goes, qualified as it is.
    dialog.getAttributeTable()->getJTable()->selectRow(1);
    QTest::mouseClick(dialog.getDeleteButton(), Qt::LeftButton);
    QCOMPARE(attributesShown(e), QStringLiteral("id=2"));
}

void TestAttributeTable::buttonPlaces()
{
    InsertElementDialog insert(w.frame.get(), w.orvex, WFC, Name::create(QStringLiteral("e")), QList<AttDef>());
    // In the insert form the insert button sits apart from OK; in the edit form they share a
    // parent.
    QVERIFY(insert.getInsertButton()->parentWidget() != insert.getOkButton()->parentWidget());
    InsertElementDialog edit(w.frame.get(), w.orvex, WFC, true, wellFormedElement().get(), nullptr);
    QCOMPARE(edit.getInsertButton()->parentWidget(), edit.getOkButton()->parentWidget());
    // The edit form has no content area, and its table is not left in an updating state.
    QVERIFY(!edit.getContentArea());
    QVERIFY(!edit.getAttributeTable()->isUpdating());
    InsertElementDialog valid(w.frame.get(), w.orvex, VC, Name::create(QStringLiteral("e")), QList<AttDef>());
    // The VC insert form has neither a name field nor an insert button.
    QVERIFY(!valid.getInsertButton() && !valid.getNameField());
}

// Creates the application and runs each private slot, with init before every test.
QTEST_MAIN(TestAttributeTable)
#include "tst_attributetable.moc"
