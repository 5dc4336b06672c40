/*
 * Replaces the standard horizontal header with one that draws each section itself: a fill in the
 * button colour, the bevel border, and the model's header text in the header font. It also sizes
 * each section to fit that text and border. install puts a new renderer on a table.
 */
#include "gui/HeaderCellRenderer.h"

#include <QPainter>
#include <QTableView>

#include "base/OrvexFont.h"

HeaderCellRenderer::HeaderCellRenderer(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFont(OrvexFont::attrTableHeaderFont);
    // Clicking a cell leaves the header's look unchanged, because paintSection draws every section
    // the same way.
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

HeaderCellRenderer::~HeaderCellRenderer() = default;

HeaderCellRenderer *HeaderCellRenderer::install(QTableView *table)
{
    auto *header = new HeaderCellRenderer(table);
    table->setHorizontalHeader(header);
    return header;
}

void HeaderCellRenderer::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    const QPalette &pal = palette();
    // The fill comes first and the border goes over it, so the bevel stays visible at the edges.
    painter->fillRect(rect, pal.color(QPalette::Button));
    sectionBorder.paint(*painter, rect, pal);
    painter->setFont(OrvexFont::attrTableHeaderFont);
    painter->setPen(Qt::black);
    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                 : QString();
    // The text box is the border insets plus 2 pixels on each side. This matches the 4 extra
    // pixels that sectionSizeFromContents adds to the width.
    const QRect inner = rect.marginsRemoved(sectionBorder.insets() + QMargins(2, 0, 2, 0));
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    painter->restore();
}

QSize HeaderCellRenderer::sectionSizeFromContents(int logicalIndex) const
{
    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                 : QString();
    const QFontMetrics fm(OrvexFont::attrTableHeaderFont);
    const QMargins m = sectionBorder.insets();
    // Example: with text 50 pixels wide and insets of 1 on every side, the width is 50+1+1+4 = 56.
    // The height is the font height plus 1+1+2.
    return {fm.horizontalAdvance(text) + m.left() + m.right() + 4, fm.height() + m.top() + m.bottom() + 2};
}
