/*
 * Centres a table's header text and makes its sections unclickable; install parents a new header
 * to the table and sets it as the table's horizontal header.
 */
#include "app/file/HeaderCellRenderer.h"

#include <QTableView>

namespace file {

HeaderCellRenderer::HeaderCellRenderer(QWidget *parent) : ::HeaderCellRenderer(parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(false);
}

HeaderCellRenderer *HeaderCellRenderer::install(QTableView *table)
{
    auto *header = new HeaderCellRenderer(table);
    table->setHorizontalHeader(header);
    return header;
}

} // namespace file
