/*
 * Gives a QMenu the MetalPopupMenuBorder look: installUI keeps the menu, makes it opaque and sets
 * its margins from the border's insets, and paint draws the border over the menu's whole
 * rectangle.
 */
#include "gui/MetalPopupMenuUI.h"

#include <QMenu>
#include <QStyle>

#include "gui/MetalPopupMenuBorder.h"

#include <algorithm>

MetalPopupMenuUI::MetalPopupMenuUI() = default;

MetalPopupMenuUI::~MetalPopupMenuUI() = default;

std::unique_ptr<MetalPopupMenuUI> MetalPopupMenuUI::createUI(QWidget *)
{
    return std::make_unique<MetalPopupMenuUI>();
}

void MetalPopupMenuUI::installUI(QMenu *menu)
{
    popupMenu = menu;
    // A null menu clears the kept menu, so paint draws nothing.
    if (!menu)
        return;
    menu->setAutoFillBackground(true);
    border = std::make_unique<MetalPopupMenuBorder>();
    // The style's own menu frame already takes some of the border's room.
    const int frame = menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu);
    const QMargins insets = border->getBorderInsets(menu);
    // Example: a top inset of 3 with a panel width of 1 gives a top margin of 2; a wider style
    // frame clamps to 0, never a negative margin.
    menu->setContentsMargins(std::max(0, insets.left() - frame), std::max(0, insets.top() - frame),
                             std::max(0, insets.right() - frame), std::max(0, insets.bottom() - frame));
}

void MetalPopupMenuUI::paint(QPainter *g) const
{
    if (popupMenu && border)
        border->paintBorder(popupMenu, g, 0, 0, popupMenu->width(), popupMenu->height());
}
