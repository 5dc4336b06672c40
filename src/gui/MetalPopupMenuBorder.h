#pragma once

#include <QColor>
#include <QMargins>

class QPainter;
class QWidget;

// The context menu's frame: one pixel in a dark blue-grey around the menu,
// with white highlight lines just inside its top and left edges.
class MetalPopupMenuBorder
{
public:
    // Top 3, left 1, bottom 2, right 1.
    static inline const QMargins borderInsets{1, 3, 1, 2};
    static inline const QColor primaryControlDarkShadow{102, 102, 153};
    static inline const QColor primaryControlHighlight{255, 255, 255};

    MetalPopupMenuBorder() = default;

    // Paints the frame of a w x h box at (x, y).
    void paintBorder(QWidget *component, QPainter *g, int x, int y, int w, int h) const;
    QMargins getBorderInsets(QWidget *component) const;
    QColor getPrimaryControlDarkShadow() const { return primaryControlDarkShadow; }
    QColor getPrimaryControlHighlight() const { return primaryControlHighlight; }
};
