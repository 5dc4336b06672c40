#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

// Draws the cells of the result, attribute and DTD tables: black text in
// the small font on white, or on light yellow when selected; the cell with
// the keyboard focus gets a focus border and, when it is editable, the
// focus colours.
class TableCellRenderer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static inline const QColor selectedBackground{255, 241, 151};

    // How a cell is drawn.
    struct Look
    {
        QColor background;
        QColor foreground;
        bool focusBorder = false;
    };
    // The look of a cell by its state; focusBackground/focusForeground are
    // the desktop's focus-cell colours.
    static Look look(bool selected, bool hasFocus, bool editable, const QColor &focusBackground,
                     const QColor &focusForeground);

    explicit TableCellRenderer(QObject *parent = nullptr);
    ~TableCellRenderer() override;

    // The font of every cell.
    void setFont(const QFont &font) { smallFont = font; }
    const QFont &font() const { return smallFont; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont smallFont;
};
