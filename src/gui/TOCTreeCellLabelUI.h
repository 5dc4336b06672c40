#pragma once

#include <QString>

class QFontMetrics;
class QPainter;
class QPixmap;
class QRect;
class QWidget;
class TOCTreeCellRenderer;

// The painter of the structure tree's row labels, shared by every row. It
// lays a label out through the renderer's multi-line measuring and draws the
// text line by line, split at "\n", one font height apart; after the
// seventeenth line that ends with "\n" it draws a row of 34 dots in place of
// everything after it.
class TOCTreeCellLabelUI
{
public:
    // The one shared painter.
    static TOCTreeCellLabelUI *const tocTreeCellLabelUI;
    // The shared painter, whatever the component.
    static TOCTreeCellLabelUI *createUI(QWidget *component = nullptr);

    // Places icon and text of the label in viewR; returns the text to draw.
    QString layoutCL(const TOCTreeCellRenderer &label, const QFontMetrics &fm, const QString &text,
                     const QPixmap &icon, const QRect &viewR, QRect &iconR, QRect &textR) const;
    // Draws text from the first baseline at (textX, textY), in the label's
    // foreground and font.
    void paintEnabledText(const TOCTreeCellRenderer &label, QPainter *g, const QString &text, int textX,
                          int textY) const;
    // Paints the label in a w x h box: the icon, then the text.
    void paint(const TOCTreeCellRenderer &label, QPainter *g, int w, int h) const;
};
