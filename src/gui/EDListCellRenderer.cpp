/*
 * Paints each list row by hand instead of through the style. look() turns the row's selection
 * state and the model's ActiveRole into a background, a pen colour and a weight. paint() fills the
 * whole cell with that background and then draws rowText() left-aligned and centred vertically,
 * inside save()/restore() so the painter comes back unchanged. sizeHint() measures the same text
 * with the bold font, so a row is wide enough whichever of the two fonts it is drawn in.
 */
#include "gui/EDListCellRenderer.h"

#include <QPainter>

#include "base/OrvexFont.h"
#include "gui/ListSorter.h"

EDListCellRenderer::Look EDListCellRenderer::look(bool selected, bool active)
{
    if (!active)
        return {Qt::white, Qt::lightGray, false};
    if (selected)
        return {selectedBackground, selectedForeground, true};
    return {Qt::white, Qt::black, false};
}

EDListCellRenderer::EDListCellRenderer(Editor *o, int pane, QObject *parent)
    : QStyledItemDelegate(parent),
      elementFont(OrvexFont::makeFont(QStringLiteral("Dialog"), false, 11)),
      selectedFont(OrvexFont::makeFont(QStringLiteral("Dialog"), true, 11)),
      orvex(o),
      tpane(pane)
{
}

EDListCellRenderer::~EDListCellRenderer() = default;

void EDListCellRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant active = index.data(ListSorter::ActiveRole);
    // A row whose model gives no ActiveRole counts as active, so a model without that role draws
    // every entry as usable.
    const Look l = look(option.state & QStyle::State_Selected, !active.isValid() || active.toBool());
    painter->save();
    painter->fillRect(option.rect, l.background);
    painter->setFont(l.bold ? selectedFont : elementFont);
    painter->setPen(l.foreground);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, rowText(index.data(Qt::DisplayRole).toString()));
    painter->restore();
}

QSize EDListCellRenderer::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QFontMetrics fm(selectedFont);
    return {fm.horizontalAdvance(rowText(index.data(Qt::DisplayRole).toString())) + 4, fm.height() + 2};
}
