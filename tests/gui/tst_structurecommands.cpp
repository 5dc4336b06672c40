// The Component Manager's structure commands on a loaded main panel: delete,
// move up and move down with their refusals, locks and next selections;
// editing attributes (also with Shift-click); declaring element names; the
// entities and notations tabs and inserting entities into the tree and into
// text, refusing those whose text does not read as content.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "app/ComponentManagerWindow.h"
#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/LoadedOrvex.h"
#include "app/OrvexResource.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/EntityContent.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "editor/TextCanvas.h"
#include "gui/AttributeTable.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/InsertElementDialog.h"
#include "gui/ListSorter.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/StructureEdit.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"
#include "support/Screenshot.h"
#include "validate/SourceText.h"
#include "validate/ValMenu.h"

using namespace arbolex;

namespace {

// Joins a name under the test data directory; the fixture paths in these tests are relative to it.
QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/") + name;
}

// The tree as a save writes it, read back: empty when it is well-formed.
QString reparsed(const DocumentRef &d)
{
    // Writes the tree as serialise gives it, then parses that text into a fresh document that uses
    // the same view factory, with full parsing off.
    const QString text = serialise(d);
    const DocumentRef again = makeRef<Document>(std::make_shared<ElementViewFactory>());
    again->setFullParse(false);
    StringInputStream in(text);
    // A parse failure may throw. The catch lets the error list decide, so an exception on its own
    // never fails a test.
    try {
        again->parse(in, QUrl(), true);
    } catch (const XMLException &) {
    }
    // On error, returns the first message followed by the whole text, so a failing check prints
    // what was written.
    return again->getErrorMsg().isEmpty() ? QString() : again->getErrorMsg().first().toString() + u'\n' + text;
}

} // namespace

// The helpers used below (doc, at, select, labels, status, record, pane, view, dialog, user) come
// from ComponentManagerWindow. The window is opened in init and closed in cleanup for every test.
class TestStructureCommands : public QObject, private ComponentManagerWindow
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deleteAndMove_data();
    void deleteAndMove();
    void locks();
    void editAttributes_data();
    void editAttributes();
    void editWellFormedAttributes();
    void shiftClick();
    void insertDialogKeepsEditCommands_data();
    void insertDialogKeepsEditCommands();
    void declare_data();
    void declare();
    void declareNeedsWellFormed();
    void entityAndNotationTabs();
    void entitiesIntoTree_data();
    void entitiesIntoTree();
    void entitiesIntoText();
    void unreadableEntities_data();
    void unreadableEntities();
    void docBookEntities();

private:
    // Both validate helpers pass their result through inTree, so true means the lists are shown
    // and the tree is unmarked.
    bool validate(const QString &path) { return inTree(w.validateFile(path)); }
    bool validateText(const QString &text) { return inTree(w.validateText(text, dir)); }
    bool inTree(bool shown);
    // Clears the tree-mode change flag so a test can tell whether a command marked the tree.
    void unmark() { record()->setUpdated(Editor::TREE_MODE, false); }
};

void TestStructureCommands::init()
{
    openWindow();
}

void TestStructureCommands::cleanup()
{
    closeWindow();
}

// Once a validated document is shown in the tree: its lists shown, its
// changes cleared.
bool TestStructureCommands::inTree(bool shown)
{
    // Only a document that was shown has lists to wait for and changes to clear; a false result
    // passes through untouched.
    if (shown) {
        waitForList();
        unmark();
    }
    return shown;
}

void TestStructureCommands::deleteAndMove_data()
{
    // The fixture: ?xml #comment !doctype sect #comment at the top; the
    // root sect holds title para sect #comment para; its first para holds
    // #text &co #text.
    QTest::addColumn<QString>("command");
    // Paths are dot-separated child indices from the document's top. "3" is the root sect, "3.2"
    // its inner sect and "3.1.1" the &co under the first para; "" names the top level.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("status");  // empty: done
    QTest::addColumn<QString>("parent");  // whose children are looked at
    QTest::addColumn<QString>("children"); // after the command
    QTest::addColumn<QString>("selection"); // after the command
    QTest::addColumn<int>("invalid");      // first child of parent marked invalid, -1 none

    const QString top = QStringLiteral("?xml #comment !doctype sect #comment");
    const QString root = QStringLiteral("title para sect #comment para");
    const QString del = ElementDialog::deleteElementAction;
    const QString up = ElementDialog::moveUpAction;
    const QString down = ElementDialog::moveDownAction;
    // Deleting or moving the root is refused with a status; nothing changes and the selection
    // stays on the root.
    QTest::newRow("root: delete") << del << "3" << StructureEdit::CANNOT_REMOVE_ROOT << "" << top << "3" << -1;
    QTest::newRow("root: up") << up << "3" << StructureEdit::CANNOT_MOVE_ROOT << "" << top << "3" << -1;
    QTest::newRow("XML declaration: delete") << del << "0" << StructureEdit::CANNOT_REMOVE_XML << "" << top << "0" << -1;
    QTest::newRow("XML declaration: down") << down << "0" << StructureEdit::CANNOT_MOVE_XML << "" << top << "0" << -1;
    // The comment at 1 has only the XML declaration above it, so moving it up is refused with the
    // declaration's message.
    QTest::newRow("nothing before the declaration")
        << up << "1" << StructureEdit::CANNOT_MOVE_XML << "" << top << "1" << -1;
    // Deleting the inner sect at 3.2 selects its previous sibling, 3.1.
    QTest::newRow("root-named section: delete")
        << del << "3.2" << "" << "3" << "title para #comment para" << "3.1" << -1;
    QTest::newRow("root-named section: up") << up << "3.2" << "" << "3" << "title sect para #comment para" << "3.1" << -1;
    // Moving down swaps the sect with the comment, and the selection follows it to 3.3.
    QTest::newRow("root-named section: down")
        << down << "3.2" << "" << "3" << "title para #comment sect para" << "3.3" << -1;
    // Deleting the title, the first child, selects the parent, and the para that is now first is
    // marked invalid.
    QTest::newRow("first child: delete selects the parent")
        << del << "3.0" << "" << "3" << "para sect #comment para" << "3" << 0;
    // The para moved above the title takes index 0 and is marked invalid.
    QTest::newRow("before the title: marked invalid")
        << up << "3.1" << "" << "3" << "para title sect #comment para" << "3.0" << 0;
    // Moving up a first child changes nothing, and the tree stays unmarked.
    QTest::newRow("first node: up") << up << "3.0" << "" << "3" << root << "3.0" << -1;
    QTest::newRow("last node: down") << down << "4" << "" << "" << top << "4" << -1;
    QTest::newRow("top-level comment: delete") << del << "4" << "" << "" << "?xml #comment !doctype sect" << "3" << -1;
    // One move down takes the comment past both the doctype and the root to index 3, and the
    // selection follows it.
    QTest::newRow("top-level comment past the root")
        << down << "1" << "" << "" << "?xml !doctype sect #comment #comment" << "3" << -1;
    // An entity node moves among the text nodes like any other child.
    QTest::newRow("entity node: up") << up << "3.1.1" << "" << "3.1" << "&co #text #text" << "3.1.0" << -1;
    QTest::newRow("entity node: delete") << del << "3.1.1" << "" << "3.1" << "#text #text" << "3.1.0" << -1;
}

void TestStructureCommands::deleteAndMove()
{
    QFETCH(QString, command);
    QFETCH(QString, selected);
    QFETCH(QString, status);
    QFETCH(QString, parent);
    QFETCH(QString, children);
    QFETCH(QString, selection);
    QFETCH(int, invalid);

    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    const DocumentRef d = doc();
    const QString before = labels(at(d, parent));
    select(at(d, selected));
    waitForList();
    // A placeholder status, so a command that sets no status can be told from one that does.
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    // The dialog's generation before the command. A change must ask for a new element list, which
    // shows as a higher generation.
    const quint64 asked = dialog->requestedGeneration();
    w.orvex->getAction(command)->trigger();

    // When no refusal is expected, any status is accepted except one that begins with "You
    // cannot".
    if (!status.isEmpty())
        QCOMPARE(this->status(), status);
    else
        QVERIFY2(!this->status().startsWith(QLatin1String("You cannot")), qPrintable(this->status()));
    // None of these commands asks the user anything.
    QVERIFY(user.asked.isEmpty());
    QCOMPARE(labels(at(d, parent)), children);
    const bool changed = children != before;
    // The tree is marked exactly when the parent's children changed.
    QCOMPARE(record()->isUpdated(Editor::TREE_MODE), changed);
    QCOMPARE(pathOf(pane()->getSelectedElement()), selection);
    // An empty result means the tree view's rows still agree with the tree.
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());
    if (changed) {
        // The list is worked out again for the selected node.
        QVERIFY(dialog->requestedGeneration() > asked);
        // Every change must still write out as a document that reads back without errors.
        const QString problems = reparsed(d);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    // Finds the first child of the parent that is an ElementView with valid set to false; the cast
    // passes over children of other types.
    int firstInvalid = -1;
    for (int i = 0; i < at(d, parent)->numElements() && firstInvalid < 0; ++i) {
        if (auto *v = dynamic_cast<ElementView *>(at(d, parent)->getChild(i)); v && !v->valid)
            firstInvalid = i;
    }
    QCOMPARE(firstInvalid, invalid);
}

void TestStructureCommands::locks()
{
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    const DocumentRef d = doc();
    Element *root = d->getRoot();
    Element *inner = at(d, "3.2");
    Element *para = at(d, "3.2.1");
    // The inner paragraph edited as a sub-document: it and its ancestors.
    dialog->lockingElement = {ElementRef(para), ElementRef(inner), ElementRef(root)};
    QVERIFY(dialog->isLock());
    // Deleting any element in the chain is refused with the pending sub-document message, and the
    // element keeps its parent.
    for (Element *locked : {para, inner}) {
        select(locked);
        w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
        w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
        QCOMPARE(locked->getParent() != nullptr, true);
        QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
        QVERIFY(user.asked.isEmpty());
    }
    // The refusals leave the tree unmarked.
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
    // Moving a locked ancestor still works, and marks the tree; the edited
    // element itself stays where it is.
    select(para);
    w.orvex->getAction(ElementDialog::moveUpAction)->trigger();
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    QCOMPARE(inner->getIndex(para), 1);
    // Moving inner, a locked ancestor, up swaps it with the para before it in root.
    select(inner);
    w.orvex->getAction(ElementDialog::moveUpAction)->trigger();
    QCOMPARE(labels(root), QStringLiteral("title sect para #comment para"));
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));
    // An element outside the chain is deleted.
    select(inner->getChild(0));
    w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
    QCOMPARE(labels(inner), QStringLiteral("para"));
    // Unlocked, the rest goes too.
    dialog->lockingElement.clear();
    select(para);
    w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
    QCOMPARE(inner->numElements(), 0);
    QCOMPARE(pane()->getSelectedElement(), inner);
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());

    // Without a selection: delete says so, moves are silent.
    pane()->getJTree()->selectionModel()->clearSelection();
    w.orvex->getAction(ElementDialog::moveDownAction)->trigger();
    QVERIFY(user.asked.isEmpty());
    w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
    QCOMPARE(user.boxes(), QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"))});
    // Outside the tree mode nothing happens.
    select(inner);
    // In text mode, both commands leave the tree as it was.
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    w.orvex->getAction(ElementDialog::moveUpAction)->trigger();
    w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
    QCOMPARE(labels(root), QStringLiteral("title sect para #comment para"));
}

void TestStructureCommands::editAttributes_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("edits"); // name=value, blank separated; "cancel"
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("marked");
    // Pressing OK with no edits does not mark the tree.
    QTest::newRow("OK without changes") << "3.2" << "" << "id=in role=x" << false;
    QTest::newRow("changed") << "3.2" << "role=y" << "id=in role=y" << true;
    // An empty value removes the attribute.
    QTest::newRow("removed") << "3.2" << "role=" << "id=in" << true;
    // Adds an attribute to the root, which had only id.
    QTest::newRow("added") << "3" << "role=r" << "id=top role=r" << true;
    QTest::newRow("cancelled") << "3.2" << "cancel" << "id=in role=x" << false;
}

void TestStructureCommands::editAttributes()
{
    QFETCH(QString, selected);
    QFETCH(QString, edits);
    QFETCH(QString, after);
    QFETCH(bool, marked);
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    Element *e = at(doc(), selected);
    select(e);
    const QString original = attributesOf(e);
    int shown = 0;
    // The runner takes the place of showing the dialog; it counts the showings and edits the table
    // as a user would.
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        QCOMPARE(d.windowTitle(), QStringLiteral("Edit Attibute"));
        QVERIFY(d.isEditing());
        // A copy: the element itself changes only after OK.
        QVERIFY(d.getElement() != e);
        AttributeTable::AttributeTableModel *m = d.getAttributeTable()->getModel();
        for (const QString &edit : edits.split(u' ', Qt::SkipEmptyParts)) {
            if (edit == QLatin1String("cancel")) {
                d.cancel();
                return;
            }
            const QString name = edit.section(u'=', 0, 0);
            for (int r = 0; r < m->rowCount(); ++r) {
                // Sets column 1, the value, on the row whose column 0 holds the name.
                if (m->getValueAt(r, 0) == name)
                    QVERIFY(m->setData(m->index(r, 1), edit.section(u'=', 1)));
            }
        }
        // Until OK is pressed, the element still has its old attributes.
        QCOMPARE(attributesOf(e), original);
        d.ok();
    });
    // Clicks the toolbar's edit button rather than triggering the action, so the button's path is
    // covered.
    QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->getToolBarButton(ElementDialog::EDIT)),
                      Qt::LeftButton);
    QCOMPARE(shown, 1);
    QCOMPARE(attributesOf(e), after);
    QCOMPARE(record()->isUpdated(Editor::TREE_MODE), marked);
    // The attribute table shows the element again.
    QCOMPARE(w.orvex->getAttrTable()->getModel()->rowCount() > 0, true);
    QCOMPARE(w.orvex->getAttrTable()->getElement(), e);
}

void TestStructureCommands::editWellFormedAttributes()
{
    QVERIFY(validateText(QStringLiteral("<memo a=\"1\" b=\"2\" c=\"3\"><to>x</to></memo>")));
    // WFC: the text has no DTD, so attributes can be renamed, removed and added freely.
    QCOMPARE(record()->getConstraint(), int(XMLDocument::WFC));
    Element *memo = doc()->getRoot();
    select(memo);
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        AttributeTable::AttributeTableModel *m = d.getAttributeTable()->getModel();
        // b renamed to d, a removed, e added.
        QVERIFY(m->setData(m->index(1, 0), QStringLiteral("d")));
        // Selects row 0, a, and deletes it; the name and value fields then add e with the value 5.
        d.getAttributeTable()->getJTable()->selectRow(0);
        d.deleteAttribute();
        d.getNameField()->setText(QStringLiteral("e"));
        d.getValueField()->setText(QStringLiteral("5"));
        d.addAttribute();
        d.ok();
    });
    w.orvex->getAction(ElementDialog::editAttributeAction)->trigger();
    // After these edits the element must have c, d and e, in that order.
    QCOMPARE(attributesOf(memo), QStringLiteral("c=3 d=2 e=5"));
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));
    // The written tree carries them.
    QVERIFY(reparsed(doc()).isEmpty());

    // A text node has no attributes to edit.
    user.asked.clear();
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    // "0.0.0" reaches the text node under to, which has no attributes.
    select(at(doc(), "0.0.0"));
    int shown = 0;
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        d.cancel();
    });
    w.orvex->getAction(ElementDialog::editAttributeAction)->trigger();
    QCOMPARE(shown, 0);
    // No dialog opens, and the status says there are no attributes.
    QCOMPARE(status(), StructureEdit::NO_ATTRIBUTES);
    // Nothing selected.
    pane()->getJTree()->selectionModel()->clearSelection();
    w.orvex->getAction(ElementDialog::editAttributeAction)->trigger();
    QCOMPARE(user.boxes(), QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"))});
    QCOMPARE(shown, 0);
}

void TestStructureCommands::shiftClick()
{
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    QTreeView *tree = pane()->getJTree();
    Element *inner = at(doc(), "3.2");
    const QModelIndex row = pane()->parseTreePathToJTreePath(inner);
    // Scrolls the row into view so that its visual rect can be clicked.
    tree->scrollTo(row);
    int shown = 0;
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        QCOMPARE(d.windowTitle(), QStringLiteral("Edit Attibute"));
        QVERIFY(saveScreenshot(d.grab(), QStringLiteral(ORVEX_BIN_DIR "/edit-attribute.png")));
        d.cancel();
    });
    // A Shift-click both selects the row and opens the edit dialog once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, tree->visualRect(row).center());
    QCOMPARE(pane()->getSelectedElement(), inner);
    QCOMPARE(shown, 1);
    // A plain click only selects.
    const QModelIndex title = pane()->parseTreePathToJTreePath(at(doc(), "3.2.0"));
    // With no modifier the click only selects, and the count stays at 1.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(title).center());
    QCOMPARE(shown, 1);
}

void TestStructureCommands::insertDialogKeepsEditCommands_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestStructureCommands::insertDialogKeepsEditCommands()
{
    // The insert dialog's table shows the new element (no attributes); the
    // edit-attributes commands still follow the element selected in the tree.
    QFETCH(bool, ok);
    // The DTD gives doc an id attribute and lets sep sit beside p, so inserting sep under the root
    // is allowed.
    QVERIFY(validateText(QStringLiteral("<!DOCTYPE doc [<!ELEMENT doc (sep|p)*><!ATTLIST doc id ID #IMPLIED>"
                                        "<!ELEMENT sep EMPTY><!ELEMENT p (#PCDATA)>]><doc><p>x</p></doc>")));
    Element *root = doc()->getRoot();
    select(root);
    waitForList();
    // Choosing sep makes the insert dialog show a new sep with no attributes.
    QVERIFY(selectListRow(dialog->getElementList(), QStringLiteral("sep")));
    QAction *button = dialog->getToolBarButton(ElementDialog::EDIT);
    QAction *item = w.orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::EDITATTRIBUTE);
    QAction *menu = w.orvex->getMenuItem(ElementDialog::editAttributeAction);
    // The toolbar button, the tree's popup item and the menu item must all be enabled before the
    // insert.
    QVERIFY(button->isEnabled() && item->isEnabled() && menu->isEnabled());
    int shown = 0;
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        ok ? d.ok() : d.cancel();
    });
    // The insert goes through the runner: OK appends sep after p, and Cancel leaves only p.
    QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->getToolBarButton(ElementDialog::INSERT)),
                      Qt::LeftButton);
    QCOMPARE(shown, 1);
    QCOMPARE(labels(root), ok ? QStringLiteral("p sep") : QStringLiteral("p"));
    // Whether the insert was confirmed or not, the root stays selected and all three commands stay
    // enabled.
    QCOMPARE(pane()->getSelectedElement(), root);
    QVERIFY(button->isEnabled());
    QVERIFY(item->isEnabled());
    QVERIFY(menu->isEnabled());

    // Editing the root's attributes opens the edit dialog.
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    ElementDialog::setDialogRunner([&](InsertElementDialog &d) {
        ++shown;
        QVERIFY(d.isEditing());
        d.cancel();
    });
    // The menu item edits the root, whose declared id gives it attributes, so the status is not
    // NO_ATTRIBUTES.
    menu->trigger();
    QCOMPARE(shown, 2);
    QVERIFY(status() != StructureEdit::NO_ATTRIBUTES);
}

void TestStructureCommands::declare_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box"); // the message shown, if any
    QTest::addColumn<QString>("added"); // the name imported, if any
    // The blanks around the name are trimmed before it is checked and imported.
    QTest::newRow("new name") << "  note  " << "" << "note";
    // A name the document already uses adds nothing and shows no second box.
    QTest::newRow("a name the document has") << "to" << "" << "";
    QTest::newRow("blank") << "   " << "" << "";
    // Two words are not a name, so a refusal box follows the question.
    QTest::newRow("not a name") << "two words" << "Not a valid element name." << "";
}

void TestStructureCommands::declare()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QString, added);
    QVERIFY(validateText(QStringLiteral("<memo><to>x</to></memo>")));
    // In AllElement mode the list size counts every offered name, so a new name shows up in it at
    // once.
    dialog->setValidMode(ElementDialog::AllElement);
    const int rowsBefore = dialog->getElementModel()->getSize();
    const QList<Name *> imported = record()->getImportedNames();
    user.input = typed;
    user.asked.clear();
    // The answer is set on user.input before the toolbar's create button is clicked.
    QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->create), Qt::LeftButton);
    // The question, then the refusal if there is one.
    QCOMPARE(user.boxes().value(0), OrvexResource::getMessage(QStringLiteral("orvex.text.el.insert.new.element")));
    // value(1) is empty when no second box was shown, which matches the rows whose box column is
    // empty.
    QCOMPARE(user.boxes().value(1), box);
    if (added.isEmpty()) {
        QCOMPARE(record()->getImportedNames(), imported);
        QCOMPARE(dialog->getElementModel()->getSize(), rowsBefore);
        return;
    }
    // Only the new name is appended to the imported names.
    QCOMPARE(record()->getImportedNames(), imported + QList<Name *>{Name::create(added)});
    // The list offers it at once.
    QCOMPARE(dialog->getElementModel()->getSize(), rowsBefore + 1);
    bool listed = false;
    // Scans the element list for the new name.
    for (int i = 0; i < dialog->getElementModel()->getSize(); ++i)
        listed |= dialog->getElementModel()->getElementAt(i)->value == Name::create(added);
    QVERIFY(listed);
}

void TestStructureCommands::declareNeedsWellFormed()
{
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    // VC: the document is checked against its DTD, and in that case create is disabled.
    QCOMPARE(record()->getConstraint(), int(XMLDocument::VC));
    QVERIFY(!dialog->create->isEnabled());
    user.input = QStringLiteral("note");
    const QList<Name *> imported = record()->getImportedNames();
    // Even triggered directly, the declare action asks nothing and imports nothing.
    w.orvex->getAction(ElementDialog::declareElementAction)->trigger();
    QVERIFY(user.asked.isEmpty());
    QCOMPARE(record()->getImportedNames(), imported);
}

void TestStructureCommands::entityAndNotationTabs()
{
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    // Unparsed and parameter entities are not offered.
    QListView *entities = dialog->getEntityList();
    // The list's model is a ListSorter, so the names are read through its sorted positions.
    const auto *m = static_cast<const ListSorter *>(entities->model());
    QStringList names;
    for (int i = 0; i < m->getSize(); ++i)
        names << m->getElementAt(i)->value->toString();
    // Only co and two are listed.
    QCOMPARE(names, (QStringList{"co", "two"}));
    // The first row is selected and its text shown.
    QCOMPARE(entities->currentIndex().row(), 0);
    // The text field shows the entity's declared text as written, with its reference still in it.
    QCOMPARE(dialog->entityTextField->text(), QStringLiteral("Tide &#38; Co"));
    QVERIFY(selectListRow(entities, QStringLiteral("two")));
    QCOMPARE(dialog->entityTextField->text(), QStringLiteral("one  two"));

    QListView *notations = dialog->getNotationList();
    QCOMPARE(notations->model()->rowCount(), 2);
    QVERIFY(selectListRow(notations, QStringLiteral("png")));
    // This notation has a public identifier and no system one; gif is the opposite.
    QCOMPARE(dialog->publicText->text(), QStringLiteral("-//Orvex//NOTATION PNG//EN"));
    QCOMPARE(dialog->systemText->text(), QString());
    QVERIFY(selectListRow(notations, QStringLiteral("gif")));
    QCOMPARE(dialog->systemText->text(), QStringLiteral("image/gif"));
    QCOMPARE(dialog->publicText->text(), QString());

    // The notations tab inserts nothing.
    dialog->getTabs()->setCurrentIndex(ElementDialog::NotationPane);
    QVERIFY(!dialog->getToolBarButton(ElementDialog::INSERT)->isEnabled());
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    QVERIFY(dialog->getToolBarButton(ElementDialog::INSERT)->isEnabled());
    QVERIFY(saveScreenshot(dialog->grab(), QStringLiteral(ORVEX_BIN_DIR "/component-manager-entities.png")));

    // A DTD without entities or notations empties the lists: nothing the
    // document does not declare is offered, and a double click inserts
    // nothing.
    QVERIFY(validate(fixture(QStringLiteral("validate/memo.xml"))));
    QCOMPARE(dialog->getEntityList()->model()->rowCount(), 0);
    QCOMPARE(dialog->getNotationList()->model()->rowCount(), 0);
    QCOMPARE(dialog->entityTextField->text(), QString());
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    QCOMPARE(dialog->getEntityList()->model()->rowCount(), 2);
    QCOMPARE(dialog->getNotationList()->model()->rowCount(), 2);
    // A new document empties them too.
    dialog->initContent();
    QCOMPARE(dialog->getEntityList()->model()->rowCount(), 0);
    QCOMPARE(dialog->getNotationList()->model()->rowCount(), 0);
    QCOMPARE(dialog->entityTextField->text(), QString());
}

void TestStructureCommands::entitiesIntoTree_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("children"); // empty: refused
    // Inserted into a mixed element that is itself selected, &two goes at the end.
    QTest::newRow("last child of a mixed element") << "3.1" << "3.1" << "#text &co #text &two";
    // With a child selected, the entity goes right after that child.
    QTest::newRow("after a text node") << "3.1.0" << "3.1" << "#text &two &co #text";
    QTest::newRow("after an entity node") << "3.1.1" << "3.1" << "#text &co &two #text";
    // The root sect is given only elements as children here, so an entity is refused there, after
    // its comment, and beside the root at the top level.
    QTest::newRow("element content") << "3" << "3" << "";
    QTest::newRow("after a comment in element content") << "3.3" << "3" << "";
    QTest::newRow("beside the root") << "1" << "" << "";
}

void TestStructureCommands::entitiesIntoTree()
{
    QFETCH(QString, selected);
    QFETCH(QString, parent);
    QFETCH(QString, children);
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    const DocumentRef d = doc();
    const QString before = labels(at(d, parent));
    // With the entities tab current, the insert action inserts the selected entity rather than an
    // element.
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    QVERIFY(selectListRow(dialog->getEntityList(), QStringLiteral("two")));
    select(at(d, selected));
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    w.orvex->getAction(ElementDialog::insertElementAction)->trigger();
    QVERIFY(user.asked.isEmpty());
    if (children.isEmpty()) {
        QCOMPARE(status(), StructureEdit::CANNOT_INSERT_ENTITY);
        QCOMPARE(labels(at(d, parent)), before);
        QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
        return;
    }
    QCOMPARE(labels(at(d, parent)), children);
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));
    QCOMPARE(rowsMismatch(pane()->getModel()), QString());
    // The node carries the entity's text, as a parsed one does.
    Element *added = at(d, parent)->getChild(children.split(u' ').indexOf(QStringLiteral("&two")));
    // The node holds the entity's text with its line break as \r\n, and the parent's text contains
    // that text exactly once.
    QCOMPARE(added->getText(), QStringLiteral("one\r\ntwo"));
    QCOMPARE(at(d, parent)->getText().count(QStringLiteral("one\r\ntwo")), 1);
    const QString problems = reparsed(d);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestStructureCommands::entitiesIntoText()
{
    QVERIFY(validate(fixture(QStringLiteral("tree/sections.xml"))));
    // Text mode, where the entity goes into the source text at the caret.
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    QVERIFY(selectListRow(dialog->getEntityList(), QStringLiteral("co")));
    // The text view needs no node of the tree.
    pane()->getJTree()->selectionModel()->clearSelection();

    // The insert button: a reference at the caret, the caret after it.
    view()->setText(QStringLiteral("ab"));
    view()->setCaretPosition(1, 2);
    QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->getToolBarButton(ElementDialog::INSERT)),
                      Qt::LeftButton);
    QCOMPARE(SourceText::text(view()), QStringLiteral("a&co;b"));
    QCOMPARE(view()->getCaretPosition(), QPoint(5, 0));
    QVERIFY(record()->isUpdated(Editor::DOC_MODE));

    // The text view's insert key, with another entity.
    QVERIFY(selectListRow(dialog->getEntityList(), QStringLiteral("two")));
    // The text view's own action inserts the list's current entity at the caret, after "&co;".
    view()->getAction(QStringLiteral("element-list-insert"))->trigger();
    QCOMPARE(SourceText::text(view()), QStringLiteral("a&co;&two;b"));
    // fromDocument stays false after an insert made from the text view.
    QVERIFY(!dialog->fromDocument);

    // A selection is wrapped whatever the entity.
    view()->setText(QStringLiteral("xyz"));
    view()->setCaretPosition(1, 2);
    // Selects the "y" in "xyz".
    view()->getAction(QStringLiteral("cursor-select-forward"))->trigger();
    QVERIFY(view()->isSelectedText());
    QListView *list = dialog->getEntityList();
    const QModelIndex row = list->currentIndex();
    const QPoint centre = list->visualRect(row).center();
    // A click and a double click on the entity list's current row. The expected "x&y;z" takes its
    // name from the selected text, not from the row's entity.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(SourceText::text(view()), QStringLiteral("x&y;z"));
    QVERIFY(user.asked.isEmpty());
}

void TestStructureCommands::unreadableEntities_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entity");
    const int tree = Editor::TREE_MODE;
    const int text = Editor::DOC_MODE;
    QTest::newRow("tree: ]]>") << tree << "cdata";
    QTest::newRow("tree: a start tag left open") << tree << "open";
    QTest::newRow("tree: an undeclared entity") << tree << "nope";
    QTest::newRow("tree: through another entity") << tree << "chain";
    QTest::newRow("text: ]]>") << text << "cdata";
    QTest::newRow("text: a start tag left open") << text << "open";
}

void TestStructureCommands::unreadableEntities()
{
    // A DTD may declare an entity whose text does not read as content, as
    // long as nothing refers to it: the entities tab offers it, refuses to
    // insert it with a message, and then inserts one that reads.
    QFETCH(int, mode);
    QFETCH(QString, entity);
    // The text of good reads as content. cdata holds ]]>, open an unclosed p start tag, nope a
    // reference to an undeclared entity, and chain refers to cdata. The document itself refers to
    // none of them.
    QVERIFY(validateText(QStringLiteral("<?xml version=\"1.0\"?>\n"
                                        "<!DOCTYPE doc [\n"
                                        "<!ELEMENT doc (#PCDATA|p)*>\n"
                                        "<!ELEMENT p (#PCDATA)>\n"
                                        "<!ENTITY good \"Acme &#38;#38; &#38;#60;Co> a]]&#38;#62;b\">\n"
                                        "<!ENTITY cdata \"a]]&#62;b\">\n"
                                        "<!ENTITY open \"&#60;p>x\">\n"
                                        "<!ENTITY nope \"a&#38;nope;b\">\n"
                                        "<!ENTITY chain \"x &cdata; y\">\n"
                                        "]>\n"
                                        "<doc>words</doc>\n")));
    const DocumentRef d = doc();
    Element *root = d->getRoot();
    w.orvex->changeEditingMode(mode);
    dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    select(root);
    // In text mode the source gets its own text, and the caret goes after "<doc>ab", where a
    // reference will land.
    if (mode == Editor::DOC_MODE) {
        view()->setText(QStringLiteral("<doc>ab</doc>"));
        view()->setCaretPosition(1, 8);
    }
    const QString textBefore = SourceText::text(view());
    // Both change flags are cleared so the test can show that the refusal marks neither.
    record()->setUpdated(Editor::DOC_MODE, false);
    unmark();
    auto insert = [this](const QString &name) {
        QVERIFY(selectListRow(dialog->getEntityList(), name));
        QTest::mouseClick(dialog->getToolBar()->widgetForAction(dialog->getToolBarButton(ElementDialog::INSERT)),
                          Qt::LeftButton);
    };

    insert(entity);
    // The box must carry exactly the problem entityContentProblem finds for this entity, and that
    // problem must not be empty.
    const QString problem = entityContentProblem(*d->getDTD(), *d->getDTD()->findEntity(entity));
    QVERIFY(!problem.isEmpty());
    QCOMPARE(user.boxes(),
             QStringList{OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.msg.el.entity.not.content"),
                                                   entity, problem, QVariant(), QVariant())});
    // A refused insert leaves both the tree and the source text as they were.
    QCOMPARE(labels(root), QStringLiteral("#text"));
    QCOMPARE(SourceText::text(view()), textBefore);
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
    QVERIFY(!record()->isUpdated(Editor::DOC_MODE));

    user.asked.clear();
    // The readable entity goes in without any box.
    insert(QStringLiteral("good"));
    QVERIFY(user.asked.isEmpty());
    if (mode == Editor::DOC_MODE) {
        QCOMPARE(SourceText::text(view()), QStringLiteral("<doc>ab&good;</doc>"));
        return;
    }
    // In the tree it becomes an entity node after the text, and the written tree still reads back
    // without errors.
    QCOMPARE(labels(root), QStringLiteral("#text &good"));
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));
    const QString problems = reparsed(d);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestStructureCommands::docBookEntities()
{
    // DocBook declares its character entities through the catalog's sets.
    QVERIFY(validate(fixture(QStringLiteral("validate/article.xml"))));
    const auto *m = static_cast<const ListSorter *>(dialog->getEntityList()->model());
    // More than 500 entities must be listed; the failure message gives the count.
    QVERIFY2(m->getSize() > 500, qPrintable(QString::number(m->getSize())));
    QVERIFY(selectListRow(dialog->getEntityList(), QStringLiteral("nbsp")));
    QCOMPARE(dialog->entityTextField->text(), QStringLiteral(" "));
    QVERIFY(selectListRow(dialog->getEntityList(), QStringLiteral("eacute")));
    // The text of eacute is the single character U+00E9.
    QCOMPARE(dialog->entityTextField->text(), QString(QChar(0xE9)));
}

QTEST_MAIN(TestStructureCommands)
#include "tst_structurecommands.moc"
