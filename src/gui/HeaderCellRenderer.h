#pragma once

#include <QHeaderView>

#include "base/OrvexBorder.h"

class QTableView;

// The column headers of the result, attribute and DTD tables: black text in
// the header font on the control colour, each section in a soft lowered
// bevel (light along the top and left, dark along the bottom and right).
class HeaderCellRenderer : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr Border sectionBorder =
        Border::bevel(true, QPalette::Dark, QPalette::Dark, Border::Shade(qRgb(255, 255, 255), 0), QPalette::Button);

    explicit HeaderCellRenderer(QWidget *parent = nullptr);
    ~HeaderCellRenderer() override;

    // Makes a new renderer the horizontal header of table.
    static HeaderCellRenderer *install(QTableView *table);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
