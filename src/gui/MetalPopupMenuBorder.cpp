/*
 * Paints the menu frame in coordinates translated to (x, y); save and restore leave the caller's
 * pen and origin as they were.
 */
#include "gui/MetalPopupMenuBorder.h"

#include <QPainter>

void MetalPopupMenuBorder::paintBorder(QWidget *, QPainter *g, int x, int y, int w, int h) const
{
    g->save();
    g->translate(x, y);
    g->setBrush(Qt::NoBrush);
    g->setPen(primaryControlDarkShadow);
    // w - 1 and h - 1 keep the one-pixel outline inside the w x h box.
    g->drawRect(QRect(0, 0, w - 1, h - 1));
    g->setPen(primaryControlHighlight);
    g->drawLine(1, 1, w - 2, 1);
    g->drawPoint(1, 2);
    g->drawPoint(1, h - 2);
    g->restore();
}

QMargins MetalPopupMenuBorder::getBorderInsets(QWidget *) const
{
    return borderInsets;
}
