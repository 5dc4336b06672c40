#pragma once

#include "editor/KeyObject.h"

#include <Qt>

class QKeyEvent;

// Turns Qt's key events into the modifier masks and key codes that the
// source view's key map is written in (the classic desktop toolkit's
// virtual key codes). One table holds every key the editor knows.
class KeyTranslator
{
public:
    // Modifier masks.
    static constexpr int SHIFT_MASK = 1;
    static constexpr int CTRL_MASK = 2;
    static constexpr int META_MASK = 4;
    static constexpr int ALT_MASK = 8;
    static constexpr int ALT_GRAPH_MASK = 32;

    // Key codes.
    static constexpr int VK_UNDEFINED = 0;
    static constexpr int VK_BACK_SPACE = 8;
    static constexpr int VK_TAB = 9;
    static constexpr int VK_ENTER = 10;
    static constexpr int VK_CLEAR = 12;
    static constexpr int VK_PAUSE = 19;
    static constexpr int VK_ESCAPE = 27;
    static constexpr int VK_SPACE = 32;
    static constexpr int VK_PAGE_UP = 33;
    static constexpr int VK_PAGE_DOWN = 34;
    static constexpr int VK_END = 35;
    static constexpr int VK_HOME = 36;
    static constexpr int VK_LEFT = 37;
    static constexpr int VK_UP = 38;
    static constexpr int VK_RIGHT = 39;
    static constexpr int VK_DOWN = 40;
    static constexpr int VK_COMMA = 44;
    static constexpr int VK_MINUS = 45;
    static constexpr int VK_PERIOD = 46;
    static constexpr int VK_SLASH = 47;
    static constexpr int VK_0 = 48;
    static constexpr int VK_SEMICOLON = 59;
    static constexpr int VK_EQUALS = 61;
    static constexpr int VK_A = 65;
    static constexpr int VK_C = 67;
    static constexpr int VK_D = 68;
    static constexpr int VK_G = 71;
    static constexpr int VK_J = 74;
    static constexpr int VK_R = 82;
    static constexpr int VK_S = 83;
    static constexpr int VK_V = 86;
    static constexpr int VK_X = 88;
    static constexpr int VK_Z = 90;
    static constexpr int VK_BACK_SLASH = 92;
    static constexpr int VK_F1 = 112;
    static constexpr int VK_F3 = 114;
    static constexpr int VK_F12 = 123;
    static constexpr int VK_DELETE = 127;
    static constexpr int VK_INSERT = 155;
    static constexpr int VK_BACK_QUOTE = 192;
    static constexpr int VK_OPEN_BRACKET = 219;
    static constexpr int VK_CLOSE_BRACKET = 221;
    static constexpr int VK_QUOTE = 222;

    // The key code of a Qt key (Qt::Key); VK_UNDEFINED for keys the table
    // does not hold.
    static int keyCode(int qtKey);
    // The modifier mask of Qt's modifiers; the keypad flag is left out.
    static int modifiers(Qt::KeyboardModifiers m);
    // The binding key of an event: Backtab is Shift+Tab, Enter is Return.
    static KeyObject translate(int qtKey, Qt::KeyboardModifiers m);
    static KeyObject translate(const QKeyEvent *e);
};
