/*
 * Checks three parts of the editor's key handling with Qt Test: how KeyObject packs a modifier set
 * and a key code into one int, how KeyTranslator::translate turns a QKeyEvent into such a
 * KeyObject, and how KeyMapStd looks up actions by modifiers and code. The first two tests run
 * from data tables with one row per case, and the test slot with the same name stem fetches each
 * column by name.
 */
#include <QKeyEvent>
#include <QTest>

#include "editor/KeyMapStd.h"
#include "editor/KeyObject.h"
#include "editor/KeyTranslator.h"

using K = KeyTranslator;

class TestKeyMap : public QObject
{
    Q_OBJECT
private slots:
    void keyObjectPacksModifiersAndCode_data();
    void keyObjectPacksModifiersAndCode();
    void translation_data();
    void translation();
    void bindingsReplaceAndMiss();
};

// Each row gives the modifiers and code passed in and the packed key expected, with the modifiers
// shifted above the code; for ctrl+shift, 3 << 16 | 35 is 196643.
void TestKeyMap::keyObjectPacksModifiersAndCode_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("key");
    QTest::newRow("plain") << 0 << 38 << 38;
    QTest::newRow("ctrl+shift") << 3 << 35 << (3 << 16 | 35);
    // 0x18008 & 0x7FFF leaves 8, so modifiers keep only their low 15 bits and never reach bit 31.
    QTest::newRow("modifier bits above 15 are dropped") << 0x18008 << 65 << (8 << 16 | 65);
    // 0x1003F & 0xFFFF leaves 0x3F, so the code keeps its low 16 bits and cannot spill into the
    // modifiers.
    QTest::newRow("code bits above 15 are dropped") << 2 << 0x1003F << (2 << 16 | 0x3F);
}

void TestKeyMap::keyObjectPacksModifiersAndCode()
{
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QFETCH(int, key);
    const KeyObject k(modifiers, code);
    QCOMPARE(k.key, key);
    // hashCode is the packed key itself, and getMod and getCode undo the packing with the same
    // masks.
    QCOMPARE(k.hashCode(), key);
    QCOMPARE(k.getMod(), (key >> 16) & 0x7FFF);
    QCOMPARE(k.getCode(), key & 0xFFFF);
    QVERIFY(k.key >= 0); // bit 31 stays clear
    QCOMPARE(k, KeyObject(k.getMod(), k.getCode()));
}

void TestKeyMap::translation_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("qtModifiers");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    const int none = Qt::NoModifier;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << 0 << K::VK_ENTER;
    // The keypad flag is not carried into the modifiers, so keypad Enter and keypad Up translate
    // as the main keys.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << K::VK_ENTER;
    QTest::newRow("Backtab is Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << K::SHIFT_MASK
                                          << K::VK_TAB;
    // Backtab yields Shift+Tab whether or not Shift is reported as held.
    QTest::newRow("Backtab without Shift held") << int(Qt::Key_Backtab) << none << K::SHIFT_MASK << K::VK_TAB;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << K::CTRL_MASK << K::VK_TAB;
    QTest::newRow("keypad arrow") << int(Qt::Key_Up) << int(Qt::KeypadModifier) << 0 << K::VK_UP;
    QTest::newRow("F3 is not the digit 2") << int(Qt::Key_F3) << int(Qt::AltModifier) << K::ALT_MASK << K::VK_F3;
    QTest::newRow("digit 2") << int(Qt::Key_2) << none << 0 << 50;
    QTest::newRow("letter") << int(Qt::Key_D) << int(Qt::AltModifier) << K::ALT_MASK << K::VK_D;
    QTest::newRow("Ctrl+Shift+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << (K::CTRL_MASK | K::SHIFT_MASK) << K::VK_RIGHT;
    QTest::newRow("bracket") << int(Qt::Key_BracketLeft) << int(Qt::AltModifier) << K::ALT_MASK
                             << K::VK_OPEN_BRACKET;
    // The brace arrives as its own Qt key but maps to the bracket key's code, and Shift comes from
    // the held modifiers.
    QTest::newRow("brace is the bracket key shifted") << int(Qt::Key_BraceRight)
                                                      << int(Qt::AltModifier | Qt::ShiftModifier)
                                                      << (K::ALT_MASK | K::SHIFT_MASK) << K::VK_CLOSE_BRACKET;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << K::SHIFT_MASK << K::VK_INSERT;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 0 << K::VK_DELETE;
    QTest::newRow("Meta") << int(Qt::Key_Home) << int(Qt::MetaModifier) << K::META_MASK << K::VK_HOME;
    // A key with no mapping gives VK_UNDEFINED and no modifiers.
    QTest::newRow("unknown key") << int(Qt::Key_VolumeUp) << none << 0 << K::VK_UNDEFINED;
}

void TestKeyMap::translation()
{
    QFETCH(int, qtKey);
    QFETCH(int, qtModifiers);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    const QKeyEvent e(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(qtModifiers));
    const KeyObject k = KeyTranslator::translate(&e);
    QCOMPARE(k.getMod(), modifiers);
    QCOMPARE(k.getCode(), code);
}

void TestKeyMap::bindingsReplaceAndMiss()
{
    KeyMapStd map;
    QCOMPARE(map.getAction(K::CTRL_MASK, K::VK_C), QStringLiteral("copy"));
    QCOMPARE(map.getAction(K::CTRL_MASK, K::VK_INSERT), QStringLiteral("copy"));
    QCOMPARE(map.getAction(K::SHIFT_MASK, K::VK_TAB), QStringLiteral("selection-unindent"));
    QCOMPARE(map.getAction(K::CTRL_MASK, K::VK_G), QStringLiteral("goto-dialog"));
    // Tab alone types a tab; Ctrl+Y is left to the window.
    QVERIFY(map.getAction(0, K::VK_TAB).isNull());
    // A combination with no binding gives a null QString.
    QVERIFY(map.getAction(K::CTRL_MASK, 89).isNull());
    // Binding an action to a combination that is already bound replaces the old action.
    map.setKeyAction(QStringLiteral("mine"), K::CTRL_MASK, K::VK_C);
    QCOMPARE(map.getAction(K::CTRL_MASK, K::VK_C), QStringLiteral("mine"));
    // toString lists each binding as modifiers, code and action separated by spaces, so this
    // binding reads as CTRL_MASK and VK_C followed by the action name.
    QVERIFY(map.toString().contains(QStringLiteral("2 67 mine")));
}

QTEST_MAIN(TestKeyMap)
#include "tst_keymap.moc"
