/*
 * Maps Qt key values and modifier flags onto the codes and masks KeyTranslator declares, and packs
 * the pair into a KeyObject for the key map. keyCode handles letters, digits and function keys by
 * range and every other key through a switch. modifiers sets one mask bit per Qt flag, and
 * translate combines both results.
 */
#include "editor/KeyTranslator.h"

#include <QKeyEvent>

int KeyTranslator::keyCode(int qtKey)
{
    // Letters and digits share their codes with the characters.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // F1 to F12 are consecutive in both numberings, so the offset carries over: Key_F3 gives VK_F1
    // + 2 = 114, which is VK_F3.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK_SPACE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_ENTER;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PAGE_UP;
    case Qt::Key_PageDown: return VK_PAGE_DOWN;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    // Each case pair folds two Qt keys to one code, for example Key_Comma and Key_Less both give
    // VK_COMMA, so only the modifier mask can tell such keys apart.
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_SLASH;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_SEMICOLON;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_EQUALS;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_BACK_SLASH;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_BACK_QUOTE;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OPEN_BRACKET;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_CLOSE_BRACKET;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_QUOTE;
    // A key outside the table gives 0, which no row of KeyMapStd uses, so it finds no binding
    // there.
    default: return VK_UNDEFINED;
    }
}

int KeyTranslator::modifiers(Qt::KeyboardModifiers m)
{
    int mask = 0;
    if (m & Qt::ShiftModifier)
        mask |= SHIFT_MASK;
    if (m & Qt::ControlModifier)
        mask |= CTRL_MASK;
    if (m & Qt::MetaModifier)
        mask |= META_MASK;
    if (m & Qt::AltModifier)
        mask |= ALT_MASK;
    // ALT_GRAPH_MASK is 32, within the 0x7FFF that KeyObject keeps, so it survives packing.
    if (m & Qt::GroupSwitchModifier)
        mask |= ALT_GRAPH_MASK;
    return mask;
}

KeyObject KeyTranslator::translate(int qtKey, Qt::KeyboardModifiers m)
{
    int mask = modifiers(m);
    // Backtab carries Shift whether or not Qt set the flag, so a Shift+Tab binding matches either
    // report; the OR leaves an already set bit unchanged.
    if (qtKey == Qt::Key_Backtab)
        mask |= SHIFT_MASK;
    return KeyObject(mask, keyCode(qtKey));
}

// Only the event's key and modifiers are used; its text plays no part.
KeyObject KeyTranslator::translate(const QKeyEvent *e)
{
    return translate(e->key(), e->modifiers());
}
