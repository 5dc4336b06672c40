/*
 * Fills the inherited key map with the editor's default bindings from a static table of command
 * name, modifier mask and KeyTranslator key code. Some names appear on two rows, so one command
 * answers to two keys, but each modifier and key pair appears once. Since setKeyAction replaces an
 * existing binding of the same key, a repeated pair would keep only its later row.
 */
#include "editor/KeyMapStd.h"

#include "editor/KeyTranslator.h"

KeyMapStd::KeyMapStd()
{
    using K = KeyTranslator;
    // The masks come from KeyTranslator so the table matches what translate builds from a Qt
    // event; a combined mask is a bitwise OR, Ctrl+Shift being 2 | 1 = 3.
    constexpr int NONE = 0;
    constexpr int SHIFT = K::SHIFT_MASK;
    constexpr int CTRL = K::CTRL_MASK;
    constexpr int ALT = K::ALT_MASK;
    constexpr int CTRL_SHIFT = K::CTRL_MASK | K::SHIFT_MASK;
    // One row of the table. Shift+Tab reaches the selection-unindent row because translate turns
    // Qt's Backtab into VK_TAB with SHIFT_MASK set.
    struct Binding
    {
        const char *name;
        int modifiers;
        int code;
    };
    // Built once as a static array; the names are Latin-1 literals. The Ctrl+Shift+Right row packs
    // to the KeyObject (3 << 16) | 39 = 196647.
    static const Binding bindings[] = {
        {"cursor-up", NONE, K::VK_UP},
        {"cursor-down", NONE, K::VK_DOWN},
        {"cursor-forward", NONE, K::VK_RIGHT},
        {"cursor-backward", NONE, K::VK_LEFT},
        {"cursor-word-forward", CTRL, K::VK_RIGHT},
        {"cursor-word-backward", CTRL, K::VK_LEFT},
        {"cursor-line-begin", NONE, K::VK_HOME},
        {"cursor-line-end", NONE, K::VK_END},
        {"cursor-page-begin", CTRL, K::VK_HOME},
        {"cursor-page-end", CTRL, K::VK_END},
        {"cursor-document-begin", CTRL, K::VK_PAGE_UP},
        {"cursor-document-end", CTRL, K::VK_PAGE_DOWN},
        {"next-tag", CTRL, K::VK_DOWN},
        {"previous-tag", CTRL, K::VK_UP},
        {"page-up", NONE, K::VK_PAGE_UP},
        {"page-down", NONE, K::VK_PAGE_DOWN},
        {"cursor-select-forward", SHIFT, K::VK_RIGHT},
        {"cursor-select-backward", SHIFT, K::VK_LEFT},
        {"cursor-select-up", SHIFT, K::VK_UP},
        {"cursor-select-down", SHIFT, K::VK_DOWN},
        {"page-select-up", SHIFT, K::VK_PAGE_UP},
        {"page-select-down", SHIFT, K::VK_PAGE_DOWN},
        {"cursor-select-word-forward", CTRL_SHIFT, K::VK_RIGHT},
        {"cursor-select-word-backward", CTRL_SHIFT, K::VK_LEFT},
        {"cursor-select-line-begin", SHIFT, K::VK_HOME},
        {"cursor-select-line-end", SHIFT, K::VK_END},
        {"cursor-select-document-begin", CTRL_SHIFT, K::VK_HOME},
        {"cursor-select-document-end", CTRL_SHIFT, K::VK_END},
        {"character-delete-backward", NONE, K::VK_BACK_SPACE},
        {"character-delete-forward", NONE, K::VK_DELETE},
        {"line-break", NONE, K::VK_ENTER},
        {"line-delete", ALT, K::VK_D},
        {"line-swap", ALT, K::VK_S},
        {"selection-indent", CTRL, K::VK_TAB},
        {"selection-unindent", SHIFT, K::VK_TAB},
        {"copy", CTRL, K::VK_C},
        {"copy", CTRL, K::VK_INSERT},
        {"cut", CTRL, K::VK_X},
        {"cut", SHIFT, K::VK_DELETE},
        {"paste", CTRL, K::VK_V},
        {"paste", SHIFT, K::VK_INSERT},
        {"Undo", CTRL, K::VK_Z},
        {"Redo", CTRL, K::VK_R},
        {"mode-autoindent-toggle", ALT, K::VK_F3},
        {"anchor-drop", ALT, K::VK_A},
        {"brace-match-backward", ALT, K::VK_OPEN_BRACKET},
        {"brace-match-forward", ALT, K::VK_CLOSE_BRACKET},
        {"element-list-up", ALT, K::VK_UP},
        {"element-list-down", ALT, K::VK_DOWN},
        {"element-list-insert", ALT, K::VK_RIGHT},
        // Bound, but no command carries these names.
        {"anchor-goto-last", ALT, K::VK_J},
        {"goto-dialog", CTRL, K::VK_G},
    };
    // Each row goes through setKeyAction, which packs mask and code into a KeyObject; rows sharing
    // a name, such as copy, cut and paste, give that command two keys.
    for (const Binding &b : bindings)
        setKeyAction(QString::fromLatin1(b.name), b.modifiers, b.code);
}
