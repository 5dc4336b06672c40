/*
 * Draws table cells itself. look picks colours from the cell's state, and paint fills the cell
 * with them, lets the style draw only the content, then adds a focus border; sizeHint measures
 * with the same small font.
 */
#include "gui/TableCellRenderer.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "base/OrvexFont.h"

TableCellRenderer::Look TableCellRenderer::look(bool selected, bool hasFocus, bool editable,
                                                const QColor &focusBackground, const QColor &focusForeground)
{
    Look l;
    l.background = selected ? selectedBackground : QColor(Qt::white);
    l.foreground = Qt::black;
    l.focusBorder = hasFocus;
    // Focus on an editable cell wins over selection: a selected, focused, editable cell takes the
    // focus colours, not light yellow.
    if (hasFocus && editable) {
        l.background = focusBackground;
        l.foreground = focusForeground;
    }
    return l;
}

TableCellRenderer::TableCellRenderer(QObject *parent) : QStyledItemDelegate(parent), smallFont(OrvexFont::smallFont)
{
}

TableCellRenderer::~TableCellRenderer() = default;

void TableCellRenderer::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    const bool focus = opt.state & QStyle::State_HasFocus;
    const bool editable = index.flags() & Qt::ItemIsEditable;
    const Look l = look(selected, focus, editable, opt.palette.color(QPalette::Base), opt.palette.color(QPalette::Text));

    painter->save();
    painter->fillRect(opt.rect, l.background);
    // Selection and focus are taken off so the style does not paint its own highlight over the
    // filled background.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.backgroundBrush = Qt::NoBrush;
    opt.font = smallFont;
    opt.palette.setColor(QPalette::Text, l.foreground);
    opt.palette.setColor(QPalette::WindowText, l.foreground);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (l.focusBorder) {
        painter->setPen(opt.palette.color(QPalette::Highlight));
        // The rectangle is shrunk by one pixel so its right and bottom edges fall inside the cell.
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize TableCellRenderer::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    opt.font = smallFont;
    // Measured with the small font so row heights match what paint draws.
    opt.fontMetrics = QFontMetrics(smallFont);
    return QStyledItemDelegate::sizeHint(opt, index);
}
