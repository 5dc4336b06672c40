// Items and their commands in the loaded window: whatever the editing mode,
// the selected node, a running validation and the document's constraint
// switch on, no item of the menu bar, the tool bar or the structure tree's
// pop-up menu is enabled without a registered command behind it; and a
// command registered through the command lists brings its items to life.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include "LoadedOrvex.h"
#include "app/ElementView.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/util/Name.h"
#include "gui/TOCPopupMenu.h"

using arbolex::Element;

namespace {

struct Item
{
    QString where; // "menu bar", "tool bar", "pop-up menu"
    QAction *action;
};

// Every item built from a command name, and every item that should have been.
void collect(const QMenu *menu, const QString &where, const QString &optionTitle, QList<Item> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (QMenu *sub = a->menu()) {
            if (!Editor::commandOf(a).isEmpty())
                out << Item{where, a}; // the insert-element sub-menu: its entries are the document's
            else if (sub->title() != optionTitle) // the options set the record, not a command
                collect(sub, where, optionTitle, out);
            continue;
        }
        out << Item{where, a};
    }
}

QList<Item> allItems(Orvex *orvex)
{
    QList<Item> items;
    QString optionTitle = Editor::getResourceString(QStringLiteral("optionLabel"));
    optionTitle.replace(u'&', QStringLiteral("&&"));
    for (QAction *a : orvex->menuBar()->actions())
        collect(a->menu(), QStringLiteral("menu bar"), optionTitle, items);
    for (QAction *a : orvex->toolBar()->actions()) {
        if (!qobject_cast<QWidgetAction *>(a)) // dividers
            items << Item{QStringLiteral("tool bar"), a};
    }
    collect(orvex->tocPopupMenu, QStringLiteral("pop-up menu"), optionTitle, items);
    return items;
}

arbolex::ElementRef node(int type)
{
    return arbolex::ElementRef(new ElementView(arbolex::Name::create(QStringLiteral("n")), type, 0, 0));
}

const QList<TOCPopupMenu::ElementEntry> SOME_ELEMENTS{{arbolex::Name::create(QStringLiteral("para")), true}};

} // namespace

class TestCommandEnabling : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void enabledItemsHaveCommands_data();
    void enabledItemsHaveCommands();
    void registeredCommandEnablesItsItems();

private:
    LoadedOrvex::Window w;
};

void TestCommandEnabling::cleanup()
{
    w.frame.reset();
}

void TestCommandEnabling::enabledItemsHaveCommands_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("structure") << int(Editor::TREE_MODE);
    QTest::newRow("text") << int(Editor::DOC_MODE);
    QTest::newRow("DTD") << int(Editor::DTD_MODE);
    QTest::newRow("sub-document") << int(Editor::SUBDOC_MODE);
}

void TestCommandEnabling::enabledItemsHaveCommands()
{
    QFETCH(int, mode);
    w = LoadedOrvex::open(); // the program's own commands only
    LoadedOrvex *orvex = w.orvex;
    const QList<Item> items = allItems(orvex);
    QVERIFY(items.size() > 40);

    QStringList problems;
    const auto check = [&](const QString &state) {
        for (const Item &item : items) {
            const QString command = Editor::commandOf(item.action);
            if (command.isEmpty())
                problems << item.where + u' ' + item.action->text() + QStringLiteral(": no command name");
            else if (item.action->isEnabled() && !orvex->getAction(command))
                problems << state + u':' + u' ' + item.where + u' ' + item.action->text() + u' ' + u'('
                                + command + u')';
        }
    };
    const QList<int> kinds{Element::ELEMENT, Element::PCDATA, Element::COMMENT, Element::DOCUMENT,
                           Element::PI,      Element::CDATA,  Element::ENTITYREF, Element::ENTITY};
    XMLDocument *record = orvex->xman->getTop();
    for (int constraint : {XMLDocument::WFC, XMLDocument::VC}) {
        record->setConstraint(constraint);
        for (bool validating : {true, false}) {
            orvex->setEditingMode(mode);
            orvex->setValidating(validating);
            check(QStringLiteral("constraint %1, validating %2").arg(constraint).arg(validating));
            for (int kind : kinds) {
                const arbolex::ElementRef selected = node(kind);
                orvex->updateElementMenu(selected.get());
                orvex->tocPopupMenu->updateMenu(selected.get());
                orvex->tocPopupMenu->makeElementList(SOME_ELEMENTS);
                // The Component Manager applies the mode again on each selection.
                check(QStringLiteral("constraint %1, validating %2, node kind %3")
                          .arg(constraint).arg(validating).arg(kind));
                orvex->setEditingMode(mode);
                check(QStringLiteral("constraint %1, validating %2, node kind %3, mode again")
                          .arg(constraint).arg(validating).arg(kind));
            }
        }
    }
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

void TestCommandEnabling::registeredCommandEnablesItsItems()
{
    // A feature registers its commands through its controller's list; the
    // items of those names follow the enabling rules from then on. The
    // stand-ins replace the real commands, so that choosing an item only
    // records that its command ran.
    w = LoadedOrvex::open({QStringLiteral("deleteElement"), QStringLiteral("insertElement")}, true);
    LoadedOrvex *orvex = w.orvex;
    TOCPopupMenu *popup = orvex->tocPopupMenu;
    orvex->setEditingMode(Editor::TREE_MODE);
    const arbolex::ElementRef selected = node(Element::ELEMENT);
    orvex->updateElementMenu(selected.get());
    popup->updateMenu(selected.get());
    popup->makeElementList(SOME_ELEMENTS);

    QAction *remove = orvex->getMenuItem(QStringLiteral("deleteElement"));
    QAction *insert = orvex->getMenuItem(QStringLiteral("insertElement"));
    QAction *removeHere = popup->getComponentAtIndex(TOCPopupMenu::DELETEELEMENT);
    QAction *insertHere = popup->getComponentAtIndex(TOCPopupMenu::INSERTELEMENT);
    for (QAction *a : {remove, insert, removeHere, insertHere})
        QVERIFY2(a && a->isEnabled(), a ? qPrintable(a->text()) : "missing");
    QVERIFY(popup->elementSubMenu->isEnabled());
    remove->trigger();
    removeHere->trigger();
    insert->trigger();
    QCOMPARE(orvex->ran, (QStringList{"deleteElement", "deleteElement", "insertElement"}));

    // The rules still switch them off.
    const arbolex::ElementRef comment = node(Element::COMMENT);
    orvex->updateElementMenu(comment.get());
    popup->updateMenu(comment.get());
    QVERIFY(!insert->isEnabled() && !insertHere->isEnabled());
    QVERIFY(remove->isEnabled() && removeHere->isEnabled());
    orvex->setEditingMode(Editor::DTD_MODE);
    QVERIFY(!remove->isEnabled());
}

QTEST_MAIN(TestCommandEnabling)
#include "tst_commandenabling.moc"
