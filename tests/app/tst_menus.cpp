// Menus, tool bar and pop-up menu built from an editor table: mnemonics,
// accelerators, check items, items without a command, commands that rename
// or disable themselves, the option menu and the tool bar's special cases.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/Editor.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "base/Action.h"
#include "base/Properties.h"
#include "gui/TOCPopupMenu.h"

namespace {

// Returns the first top-level menu whose text, '&' included, equals title, or nullptr.
QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Separators read as "-", so a whole menu compares as one string list.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mnemonics_data();
    void mnemonics();
    void hotkeys_data();
    void hotkeys();
    void menuBar();
    void itemsFollowTheirCommand();
    void itemsRunTheirCommand();
    void optionMenu();
    void toolBar();
    void toolBarButtonsKeepTheirState();
    void borderFollowsTheMouse();
    void popupMenu();

private:
    Properties table;
    Editor *editor = nullptr;
    // Filled by every command's callback in the order the commands run.
    QList<QPair<QString, QString>> ran; // (command name, action command)
};

void TestMenus::initTestCase()
{
    // The table is loaded once and kept as a member, so every test builds from the same file.
    QVERIFY(table.loadFile(QStringLiteral(ORVEX_TEST_DATA "/app/menus.properties")));
    OrvexResource::loadOrvexResources();
}

void TestMenus::init()
{
    ran.clear();
    // A parentless editor per test, deleted in cleanup; its commands are parented to it.
    editor = new Editor(nullptr);
    // Set before init, which builds from Editor::resources.
    Editor::resources = &table;
    // Only these six commands exist, so table entries naming any other command get none.
    for (const char *name : {"new", "open", "saveas", "exit", "elementlist", "stopValidate"}) {
        const QString n = QString::fromLatin1(name);
        // Each callback records the command's name and the action command it was given.
        editor->commands.insert(n, new FunctionAction(
                                       n, [this, n](const QString &command) { ran.append({n, command}); }, editor));
    }
    editor->init();
}

void TestMenus::cleanup()
{
    delete editor;
    editor = nullptr;
    Editor::resources = nullptr;
}

void TestMenus::mnemonics_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("mnemonic");
    // shown is the text handed to Qt, where a literal '&' must be doubled.
    QTest::addColumn<QString>("shown"); // what a Qt menu is given
    QTest::newRow("first letter") << "&File" << "File" << QChar(u'F') << "&File";
    QTest::newRow("inside") << "Save &As" << "Save As" << QChar(u'A') << "Save &As";
    // A trailing '&' marks nothing, stays in the text and is doubled for Qt.
    QTest::newRow("trailing mark") << "Tom&" << "Tom&" << QChar() << "Tom&&";
    // "&&" becomes one '&' and counts as the mnemonic '&'.
    QTest::newRow("doubled mark") << "A&&B" << "A&B" << QChar(u'&') << "A&&B";
    QTest::newRow("none") << "Plain" << "Plain" << QChar() << "Plain";
    // Only the first single '&' is removed; menuText puts it back at its position and doubles the
    // rest, giving "a&b&&c".
    QTest::newRow("only the first") << "a&b&c" << "ab&c" << QChar(u'b') << "a&b&&c";
    QTest::newRow("keeps case") << "x&Yz" << "xYz" << QChar(u'Y') << "x&Yz";
}

void TestMenus::mnemonics()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QChar, mnemonic);
    QFETCH(QString, shown);
    // at receives the mnemonic's position in the stripped text, which menuText needs to put the
    // mark back.
    qsizetype at = -1;
    QCOMPARE(Editor::getMnemonic(label, &at), mnemonic);
    QCOMPARE(label, text);
    QCOMPARE(Editor::menuText(label, mnemonic, at), shown);
}

void TestMenus::hotkeys_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QKeySequence>("key");
    // Builds a one-key sequence from a modifier set and a key.
    const auto k = [](Qt::KeyboardModifiers m, Qt::Key key) { return QKeySequence(QKeyCombination(m, key)); };
    // '^' is Ctrl, '@' Alt and '$' Shift; F with digits is a function key in either case.
    QTest::newRow("^S") << "^S" << k(Qt::ControlModifier, Qt::Key_S);
    QTest::newRow("@X") << "@X" << k(Qt::AltModifier, Qt::Key_X);
    QTest::newRow("F5") << "F5" << k(Qt::NoModifier, Qt::Key_F5);
    QTest::newRow("f1") << "f1" << k(Qt::NoModifier, Qt::Key_F1);
    QTest::newRow("^F5") << "^F5" << k(Qt::ControlModifier, Qt::Key_F5);
    // After '$', 'D' and 'u' name the down and up arrows.
    QTest::newRow("$D") << "$D" << k(Qt::ShiftModifier, Qt::Key_Down);
    QTest::newRow("$u") << "$u" << k(Qt::ShiftModifier, Qt::Key_Up);
    // After '^', '^' names the up arrow, 'v' the down arrow and '/' the backslash.
    QTest::newRow("^^") << "^^" << k(Qt::ControlModifier, Qt::Key_Up);
    QTest::newRow("^v") << "^v" << k(Qt::ControlModifier, Qt::Key_Down);
    QTest::newRow("^/") << "^/" << k(Qt::ControlModifier, Qt::Key_Backslash);
    QTest::newRow("^7") << "^7" << k(Qt::ControlModifier, Qt::Key_7);
    // "F0" is the keypad's divide key, and "FF" the plain letter F.
    QTest::newRow("F0 keypad divide") << "F0" << k(Qt::KeypadModifier, Qt::Key_Slash);
    QTest::newRow("FF letter F") << "FF" << k(Qt::NoModifier, Qt::Key_F);
    QTest::newRow("^F letter F") << "^F" << k(Qt::ControlModifier, Qt::Key_F);
    // Shift works only with the arrow letters; with a function key or other letters the result is
    // no key.
    QTest::newRow("$F5 no key") << "$F5" << QKeySequence();
    QTest::newRow("$X no key") << "$X" << QKeySequence();
    // A lower-case letter gives no key unless it names an arrow, as 'v' does; "^V" is Ctrl+V.
    QTest::newRow("^s lower case") << "^s" << QKeySequence();
    QTest::newRow("^V capital v") << "^V" << k(Qt::ControlModifier, Qt::Key_V);
    QTest::newRow("too short") << "^" << QKeySequence();
}

void TestMenus::hotkeys()
{
    QFETCH(QString, notation);
    QFETCH(QKeySequence, key);
    QCOMPARE(Editor::buildMenuHotkey(notation), key);
}

void TestMenus::menuBar()
{
    QMenuBar *bar = editor->buildMenuBar();
    // The table yields three menus.
    QCOMPARE(bar->actions().size(), 3);
    QMenu *file = menuTitled(bar, QStringLiteral("&File"));
    QVERIFY(file);
    // Separators sit between groups, and literal '&' signs are shown doubled.
    QCOMPARE(texts(file), (QStringList{"&New", "&Open...", "-", "Save &As", "-", "Tom&&", "-", "A&&B"}));

    // Items without a command are shown, disabled; an item runs the command
    // its "Action" key names.
    QAction *gone = editor->getMenuItem(QStringLiteral("gone"));
    // A menu item with no command is kept but disabled and gets no shortcut.
    QVERIFY(gone && !gone->isEnabled());
    QVERIFY(editor->getMenuItem(QStringLiteral("save"))->isEnabled());
    QCOMPARE(editor->getMenuItem(QStringLiteral("save"))->shortcut(),
             QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_F5)));
    QCOMPARE(editor->getMenuItem(QStringLiteral("exit"))->shortcut(),
             QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_X)));
    QVERIFY(editor->getMenuItem(QStringLiteral("gone"))->shortcut().isEmpty());

    // Check items are filed twice; a later item of the same key replaces the
    // earlier one in the table and both stay in their menus.
    QMenu *view = menuTitled(bar, QStringLiteral("&View"));
    QVERIFY(view);
    // A check item is found through both getCheckMenuItem and getMenuItem.
    QAction *list = editor->getCheckMenuItem(QStringLiteral("elementlist"));
    QVERIFY(list && list->isCheckable());
    QCOMPARE(list->text(), QStringLiteral("Element &List"));
    QCOMPARE(editor->getMenuItem(QStringLiteral("elementlist")), list);
    QVERIFY(!editor->getMenuItem(QStringLiteral("resultWindow"))->isEnabled());
    QVERIFY(!editor->getCheckMenuItem(QStringLiteral("new")));
    // The later "new" entry in the View menu replaces the File one in the table, and each stays in
    // its own menu.
    QAction *laterNew = editor->getMenuItem(QStringLiteral("new"));
    QVERIFY(view->actions().contains(laterNew));
    QVERIFY(!file->actions().contains(laterNew));
    QCOMPARE(texts(view).at(3), QStringLiteral(" ")); // no label: one blank

    // initMenuBar ticks both check items.
    editor->initMenuBar();
    QVERIFY(list->isChecked());
    QVERIFY(editor->getCheckMenuItem(QStringLiteral("resultWindow"))->isChecked());

    QVERIFY(!editor->getMenuItem(QStringLiteral("nothing")));
    // Item keys are case-sensitive.
    QVERIFY(!editor->getMenuItem(QStringLiteral("NEW")));
}

void TestMenus::itemsFollowTheirCommand()
{
    // The command is turned off before building, so the menu and pop-up items start disabled.
    editor->commands.value(QStringLiteral("open"))->setEnabled(false);
    editor->buildMenuBar();
    QToolBar *tools = editor->buildToolBar();
    TOCPopupMenu *popup = editor->buildPopupMenu(QStringLiteral("tocPopup"));
    QAction *item = editor->getMenuItem(QStringLiteral("open"));
    // The fourth pop-up entry is the "open" item.
    QAction *popupItem = popup->actions().at(3);
    QAction *button = editor->getToolbarButton(QStringLiteral("open"));
    QVERIFY(!item->isEnabled());
    QVERIFY(!popupItem->isEnabled());
    QVERIFY(button->isEnabled()); // buttons start enabled whatever the command says

    Action *open = editor->getAction(QStringLiteral("open"));
    open->setEnabled(true);
    QVERIFY(item->isEnabled() && popupItem->isEnabled());
    // Renaming the command relabels both items and marks the mnemonic again.
    open->setName(QStringLiteral("Open Recent"));
    QCOMPARE(item->text(), QStringLiteral("&Open Recent"));
    QCOMPARE(popupItem->text(), QStringLiteral("&Open Recent"));
    open->setName(QStringLiteral("Load"));
    QCOMPARE(item->text(), QStringLiteral("L&oad")); // the mnemonic marks its first place, either case
    open->setName(QStringLiteral("Print"));
    // The text has no 'o' in either case, so no mark is added.
    QCOMPARE(item->text(), QStringLiteral("Print")); // no "o" left to mark
    open->setEnabled(false);
    QVERIFY(!item->isEnabled());
    // The tool-bar button keeps its picture, tool tip and state.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Open a document"));
    // The border is not painted until the mouse enters the button.
    QVERIFY(!tools->widgetForAction(button)->property("borderPainted").toBool());
}

void TestMenus::itemsRunTheirCommand()
{
    editor->buildMenuBar();
    editor->buildToolBar();
    editor->getMenuItem(QStringLiteral("save"))->trigger();
    editor->getToolbarButton(QStringLiteral("save"))->trigger();
    editor->getMenuItem(QStringLiteral("gone"))->trigger(); // disabled, no command
    // The save item and its button both run the "saveas" command with "saveas" as action command;
    // the disabled "gone" item adds nothing.
    QCOMPARE(ran, (QList<QPair<QString, QString>>{{"saveas", "saveas"}, {"saveas", "saveas"}}));
}

void TestMenus::optionMenu()
{
    QMenuBar *bar = editor->buildMenuBar();
    QMenu *tools = menuTitled(bar, QStringLiteral("&Tools"));
    QVERIFY(tools);
    // The option menu is the first entry of the Tools menu.
    QMenu *options = tools->actions().at(0)->menu();
    QVERIFY(options);
    QCOMPARE(options->title(), QStringLiteral("Opt&&ions")); // shown as written, no mnemonic
    QCOMPARE(texts(options), (QStringList{"Case Sensitive", "Case Insensitive", "-", "Check all errors",
                                          "Stop on first error", "-", "Disable Validation CheckBox"}));
    const QList<QAction *> items = options->actions();
    // Case Sensitive and Check all errors start ticked, and the validation box starts unticked.
    QVERIFY(items[0]->isChecked() && !items[1]->isChecked());
    QVERIFY(items[3]->isChecked() && !items[4]->isChecked());
    QVERIFY(!items[6]->isChecked());
    QVERIFY(!editor->getMenuItem(QStringLiteral("Case Sensitive")));

    XMLDocument *record = editor->xman->getTop();
    // Each pair acts as a choice: triggering one unticks its partner and sets the record's flag.
    items[1]->trigger();
    QVERIFY(!record->isCaseSensitive());
    QVERIFY(items[1]->isChecked() && !items[0]->isChecked());
    items[0]->trigger();
    QVERIFY(record->isCaseSensitive());
    items[4]->trigger();
    QVERIFY(record->isStopOnError());
    items[3]->trigger();
    QVERIFY(!record->isStopOnError());
    // The validation item toggles, so two triggers bring the flag back.
    items[6]->trigger();
    QVERIFY(!record->isCheckValidation());
    items[6]->trigger();
    QVERIFY(record->isCheckValidation());
}

void TestMenus::toolBar()
{
    QToolBar *bar = editor->buildToolBar();
    // new, open, divider, save, (ghost has no image), divider, stopValidate
    QCOMPARE(bar->actions().size(), 6);
    QVERIFY(!editor->getToolbarButton(QStringLiteral("ghost")));
    QAction *stop = editor->getToolbarButton(QStringLiteral("stopValidate"));
    QVERIFY(stop && !stop->isEnabled());
    // The stop button is kept in stopButton and starts disabled until a validation runs.
    QCOMPARE(editor->stopButton, stop);
    QAction *save = editor->getToolbarButton(QStringLiteral("save"));
    QVERIFY(save->isEnabled());
    QCOMPARE(save->property("actionCommand").toString(), QStringLiteral("saveas"));
    QVERIFY(save->toolTip().isEmpty());
    QVERIFY(!save->icon().isNull());
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(save));
    QVERIFY(button);
    // Buttons never take keyboard focus.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!bar->isMovable());

    // A command that does not exist leaves its button disabled.
    editor->commands.remove(QStringLiteral("new"));
    // The button table is emptied before the second build, so lookup finds the rebuilt button.
    editor->toolbarItems.clear();
    editor->buildToolBar();
    QVERIFY(!editor->getToolbarButton(QStringLiteral("new"))->isEnabled());
}

void TestMenus::toolBarButtonsKeepTheirState()
{
    editor->buildToolBar();
    QAction *button = editor->getToolbarButton(QStringLiteral("new"));
    editor->getAction(QStringLiteral("new"))->setEnabled(false);
    QVERIFY(button->isEnabled());
    button->setEnabled(false); // switched explicitly by the editing modes
    editor->getAction(QStringLiteral("new"))->setEnabled(true);
    QVERIFY(!button->isEnabled());
}

void TestMenus::borderFollowsTheMouse()
{
    QToolBar *bar = editor->buildToolBar();
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(editor->getToolbarButton(QStringLiteral("save"))));
    QVERIFY(button->autoRaise());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    // Entering paints the border and turns auto-raise off; leaving reverses both.
    QVERIFY(Editor::PaintBorderMouseListener::isBorderPainted(button));
    QVERIFY(!button->autoRaise());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!Editor::PaintBorderMouseListener::isBorderPainted(button));
    QVERIFY(button->autoRaise());
}

void TestMenus::popupMenu()
{
    TOCPopupMenu *popup = editor->buildPopupMenu(QStringLiteral("tocPopup"));
    const QList<QAction *> items = popup->actions();
    // Six entries: the Insert Element submenu, a separator, then the command items.
    QCOMPARE(items.size(), 6);
    QVERIFY(popup->elementSubMenu);
    QCOMPARE(items.at(0)->menu(), popup->elementSubMenu);
    QCOMPARE(popup->elementSubMenu->title(), QStringLiteral("Insert Element"));
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.at(2)->text(), QStringLiteral("&New"));
    // Pop-up items are not filed in the panel's tables.
    QVERIFY(!editor->getMenuItem(QStringLiteral("new")));
    // The last entry runs "saveas" once, the same command the save item runs.
    items.at(5)->trigger();
    QCOMPARE(ran, (QList<QPair<QString, QString>>{{"saveas", "saveas"}}));
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
