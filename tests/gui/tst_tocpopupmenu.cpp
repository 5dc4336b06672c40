// The structure tree's context menu: enabling by the selected node's kind,
// the insert-element sub-menu and inserting from it, where its selection
// starts, and its own frame.

#include <QDir>
#include <QImage>
#include <QTest>

#include <thread>

#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/LoadedOrvex.h"
#include "arbolex/util/Name.h"
#include "gui/MetalPopupMenuBorder.h"
#include "gui/MetalPopupMenuUI.h"
#include "gui/TOCPopupMenu.h"
#include "support/Screenshot.h"

using namespace arbolex;

namespace {

// Keeps what the sub-menu hands on for insertion.
class RecordingMenu : public TOCPopupMenu
{
public:
    using TOCPopupMenu::TOCPopupMenu;
    // Records the element the sub-menu hands over instead of putting it into the tree, so
    // insertFromSubMenu can inspect what a triggered action built; inserted keeps the calls in
    // order.
    void insertElementAtTree(const ElementRef &element) override { inserted << element; }
    QList<ElementRef> inserted;
};

// Builds sub-menu entries from a space-separated word list, skipping empty parts. A leading '-' is
// stripped from the name and marks the entry inactive. For example, "para -section" gives {para,
// active} and {section, inactive}.
QList<TOCPopupMenu::ElementEntry> entries(const QString &words)
{
    // "name" is active, "-name" is not.
    QList<TOCPopupMenu::ElementEntry> list;
    for (const QString &w : words.split(u' ', Qt::SkipEmptyParts))
        list << TOCPopupMenu::ElementEntry{Name::create(w.startsWith(u'-') ? w.mid(1) : w), !w.startsWith(u'-')};
    return list;
}

// Reads a menu back in the format that entries() takes: each action's text, prefixed with "-" when
// the action is disabled, joined by single spaces. A sub-menu built from "para -section note"
// reads back as the same string only if order, text and the active flag all survive.
QString items(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isEnabled() ? QString() : QStringLiteral("-")) + a->text();
    return out.join(u' ');
}

} // namespace

class TestTOCPopupMenu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enablingByKind_data();
    void enablingByKind();
    void elementList();
    void elementListFromWorker();
    void insertFromSubMenu();
    void selectionStartsAtFour();
    void look();

private:
    // Each test opens a new window in init() and drops it in cleanup(), so no menu state carries
    // over between tests.
    LoadedOrvex::Window w;
};

void TestTOCPopupMenu::init()
{
    // The Component Manager's commands, stood in for, enable the items.
    w = LoadedOrvex::open(LoadedOrvex::standInCommands());
}

void TestTOCPopupMenu::cleanup()
{
    // Resetting the frame destroys the window and with it the menu that the next init() replaces.
    w.frame.reset();
}

void TestTOCPopupMenu::enablingByKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("enabled"); // positions 0 2 3 7 8 10 11 13, "=" unchanged
    // Type 0 is the only kind that enables all eight items; text, CDATA and entity nodes enable
    // only the first four positions.
    QTest::newRow("element") << 0 << "11111111";
    QTest::newRow("text") << 1 << "11110000";
    QTest::newRow("CDATA") << 6 << "11110000";
    QTest::newRow("entity") << 11 << "11110000";
    // Comments and processing instructions leave only position 3 (DELETEELEMENT) enabled.
    QTest::newRow("comment") << 2 << "00010000";
    QTest::newRow("processing instruction") << 5 << "00010000";
    // For these kinds, updateMenu must leave every item exactly as the test set it beforehand.
    QTest::newRow("document: unchanged") << 3 << "========";
    QTest::newRow("entity reference: unchanged") << 7 << "========";
}

void TestTOCPopupMenu::enablingByKind()
{
    QFETCH(int, type);
    QFETCH(QString, enabled);
    TOCPopupMenu *menu = w.orvex->tocPopupMenu;
    // The order of this list is the order of the characters in the enabled column, so "11110000"
    // means the first four entries are on and the last four off.
    const QList<int> positions{TOCPopupMenu::INSERTELEMENT, TOCPopupMenu::INSERTPCDATA, TOCPopupMenu::INSERTCDATA,
                               TOCPopupMenu::DELETEELEMENT, TOCPopupMenu::EDITATTRIBUTE, TOCPopupMenu::EXPANDTREE,
                               TOCPopupMenu::COLLAPSETREE,  TOCPopupMenu::EDITSUBDOC};
    // A pattern that every row changes, so that "unchanged" shows.
    const QString before = QStringLiteral("01010101");
    // The pattern "01010101" differs from every expected row in at least one position. That way a
    // row marked "unchanged" can only pass if updateMenu really left the items alone.
    for (int i = 0; i < positions.size(); ++i)
        menu->getComponentAtIndex(positions.at(i))->setEnabled(before.at(i) == u'1');
    // Comment on and PI off are set to opposite states, so the checks after updateMenu can detect
    // any write to either item.
    menu->getComponentAtIndex(TOCPopupMenu::INSERTCOMMENT)->setEnabled(true);
    menu->getComponentAtIndex(TOCPopupMenu::INSERTPI)->setEnabled(false);
    // The ElementRef is a temporary that holds the ElementView only until the end of this
    // statement, so updateMenu must not keep the raw pointer.
    menu->updateMenu(ElementRef(new ElementView(Name::create(QStringLiteral("n")), type, 0, 0)).get());
    QString got;
    for (int p : positions)
        got += menu->getComponentAtIndex(p)->isEnabled() ? u'1' : u'0';
    // Rows marked "========" are compared against the pattern set before the call; every other row
    // is compared against its own column.
    QCOMPARE(got, enabled == QLatin1String("========") ? before : enabled);
    // Insert comment and insert processing instruction are never touched here.
    QVERIFY(menu->getComponentAtIndex(TOCPopupMenu::INSERTCOMMENT)->isEnabled());
    QVERIFY(!menu->getComponentAtIndex(TOCPopupMenu::INSERTPI)->isEnabled());
    // Besides being enabled or not, the insert-element item must also carry the element sub-menu
    // as its own menu.
    QCOMPARE(menu->getComponentAtIndex(TOCPopupMenu::INSERTELEMENT)->menu(), menu->elementSubMenu);
}

void TestTOCPopupMenu::elementList()
{
    TOCPopupMenu *menu = w.orvex->tocPopupMenu;
    // Three entries with the middle one inactive: the read-back proves that order, names and the
    // disabled state map one to one onto actions.
    menu->makeElementList(entries(QStringLiteral("para -section note")));
    QCOMPARE(items(menu->elementSubMenu), QStringLiteral("para -section note"));
    QVERIFY(menu->elementSubMenu->isEnabled());
    // The second call replaces the list instead of appending to it. One action after the earlier
    // three shows the sub-menu is rebuilt, and the '&' in the name still yields a single entry.
    menu->makeElementList(entries(QStringLiteral("a&b")), false);
    QCOMPARE(menu->elementSubMenu->actions().size(), 1);
    // An empty list leaves the sub-menu with no actions and disables the sub-menu itself.
    menu->makeElementList({});
    QVERIFY(menu->elementSubMenu->actions().isEmpty());
    QVERIFY(!menu->elementSubMenu->isEnabled());
}

void TestTOCPopupMenu::elementListFromWorker()
{
    TOCPopupMenu *menu = w.orvex->tocPopupMenu;
    // Both calls run on a non-GUI thread that is joined before checking. QTRY_COMPARE then spins
    // the event loop until the sub-menu matches, and the final state must be the second call's
    // list alone, not the first, a mixture or a sum.
    std::thread([menu] {
        menu->makeElementList(entries(QStringLiteral("one")));
        menu->makeElementList(entries(QStringLiteral("two -three")));
    }).join();
    QTRY_COMPARE(items(menu->elementSubMenu), QStringLiteral("two -three"));
}

void TestTOCPopupMenu::insertFromSubMenu()
{
    // A fresh RecordingMenu on the same window, so its inserted list starts empty and holds only
    // what this test triggers.
    RecordingMenu menu(w.orvex);
    // The insert-element item is added before the list is made, matching the order the window's
    // own menu uses.
    menu.addInsertElement(QStringLiteral("Insert Element"));
    menu.makeElementList(entries(QStringLiteral("para")));
    QAction *para = menu.elementSubMenu->actions().value(0);
    QVERIFY(para);
    // Without a parsed document there is no factory: nothing is made.
    w.orvex->setDocument(nullptr);
    para->trigger();
    QVERIFY(menu.inserted.isEmpty());

    // A document built with an ElementViewFactory gives the action a factory. One trigger then
    // must produce exactly one new element.
    w.orvex->setDocument(makeRef<Document>(std::make_shared<ElementViewFactory>()));
    para->trigger();
    QCOMPARE(menu.inserted.size(), 1);
    const ElementRef e = menu.inserted.first();
    QVERIFY(dynamic_cast<ElementView *>(e.get()));
    QCOMPARE(e->getType(), int(Element::ELEMENT));
    QCOMPARE(e->getTagName(), Name::create(QStringLiteral("para")));
    // The new element is detached, with no parent and no children; placing it is left to
    // insertElementAtTree.
    QVERIFY(!e->getParent());
    QCOMPARE(e->numElements(), 0);
}

void TestTOCPopupMenu::selectionStartsAtFour()
{
    TOCPopupMenu *menu = w.orvex->tocPopupMenu;
    // The menu is really shown, so setting the active action below moves the selection the way a
    // user would.
    menu->popup(QPoint(10, 10));
    menu->setActiveAction(menu->getComponentAtIndex(TOCPopupMenu::DELETEELEMENT));
    menu->hide();
    // After hiding, correctSelectedIndex must put the selected index back to the open-time value
    // and clear the active action, so the next popup does not start on the delete item.
    menu->correctSelectedIndex();
    QCOMPARE(menu->getSelectedIndex(), TOCPopupMenu::SELECTED_ON_OPEN);
    QVERIFY(!menu->activeAction());
}

void TestTOCPopupMenu::look()
{
    // Each createUI call returns a separate UI object, even with a null widget.
    auto a = MetalPopupMenuUI::createUI(nullptr);
    auto b = MetalPopupMenuUI::createUI(nullptr);
    QVERIFY(a && b && a.get() != b.get());
    // The border is one pixel on the sides, three at the top and two at the bottom.
    QCOMPARE(MetalPopupMenuBorder().getBorderInsets(nullptr), QMargins(1, 3, 1, 2));

    TOCPopupMenu *menu = w.orvex->tocPopupMenu;
    // The UI the menu uses points back at this menu.
    QCOMPARE(menu->getUI()->popupMenu, menu);
    QVERIFY(menu->autoFillBackground());
    // Updating for a text node first fixes which items are enabled, so the screenshot shows a
    // known state.
    menu->updateMenu(ElementRef(new ElementView(Name::create(QStringLiteral("n")), Element::PCDATA, 0, 0)).get());
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    // The test fails if the screenshot cannot be written under the build directory.
    QVERIFY(saveScreenshot(image, QStringLiteral(ORVEX_BIN_DIR "/screenshots/context-menu.png")));
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const QColor frame(102, 102, 153);
    // The four corners and the middle of the bottom edge must all carry the frame colour.
    for (const QPoint &p : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
                            QPoint(right / 2, bottom)})
        QCOMPARE(image.pixelColor(p), frame);
    // One pixel in from the frame the menu is white at the top corners and down the left side,
    // including row 2 inside the three-pixel top inset. This shows the drawn frame line is only
    // one pixel wide.
    for (const QPoint &p : {QPoint(1, 1), QPoint(right - 1, 1), QPoint(1, 2), QPoint(1, bottom - 1)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::white));
}

QTEST_MAIN(TestTOCPopupMenu)
#include "tst_tocpopupmenu.moc"
