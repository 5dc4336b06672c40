/*
 * Window-free rules for the Component Manager: each function maps an editing mode, node kind,
 * constraint, visibility flag or frame rectangle to button states, an insertion target or a screen
 * position, and the caller applies the result. Any button a case does not set stays UNCHANGED, so
 * results from different rules can be layered.
 */
#include "gui/ComponentEnabling.h"

#include "arbolex/om/Element.h"

#include <algorithm>

using arbolex::Element;

namespace {

// Editing modes (the main panel's view tabs) and constraints.
constexpr int TREE_MODE = 0;
constexpr int DOC_MODE = 1;
constexpr int DTD_MODE = 2;
constexpr int WFC = 1;
constexpr int VC = 2;

} // namespace

ComponentEnabling::Buttons ComponentEnabling::byMode(int mode)
{
    Buttons b;
    switch (mode) {
    case TREE_MODE:
        b.editSubDoc = b.edit = b.insert = b.del = b.up = b.down = ON;
        break;
    case DOC_MODE:
        b.editSubDoc = b.edit = b.del = b.up = b.down = OFF;
        b.insert = ON;
        break;
    case DTD_MODE:
        b.editSubDoc = b.edit = b.insert = b.del = b.up = b.down = OFF;
        break;
    // Any other mode, including the sub-document mode, returns all six buttons UNCHANGED.
    default:
        break;
    }
    return b;
}

ComponentEnabling::Buttons ComponentEnabling::byKind(int kind)
{
    Buttons b;
    switch (kind) {
    case Element::ELEMENT:
        b.insert = b.del = b.edit = b.editSubDoc = ON;
        break;
    case Element::PCDATA:
    case Element::CDATA:
    case Element::ENTITY:
        b.insert = b.del = ON;
        b.edit = b.editSubDoc = OFF;
        break;
    case Element::COMMENT:
    case Element::PI:
        b.del = ON;
        b.insert = b.edit = b.editSubDoc = OFF;
        break;
    // Unlisted kinds leave every field UNCHANGED, and up and down stay UNCHANGED for every kind.
    default:
        break;
    }
    return b;
}

ComponentEnabling::State ComponentEnabling::editAttributeCommands(int constraint, int rows)
{
    if (constraint == WFC)
        return ON;
    if (constraint == VC)
        return rows > 0 ? ON : OFF;
    // Any other constraint, such as the 0 an AttributeTable starts with, leaves the commands as
    // they are.
    return UNCHANGED;
}

ComponentEnabling::Target ComponentEnabling::targetChoice(bool subDocumentShowing, int mode)
{
    if (subDocumentShowing)
        return TO_SUB_DOCUMENT;
    if (mode == TREE_MODE)
        return TO_TREE;
    if (mode == DOC_MODE)
        return TO_MAIN_VIEW;
    return KEEP;
}

QPoint ComponentEnabling::placement(const QRect &frame, int width)
{
    // Example: a frame at x 100 with width 300 gives max(0, -200) = 0, so the window is clamped to
    // the screen's left edge.
    return {std::max(0, frame.x() - width), std::max(0, frame.y())};
}
