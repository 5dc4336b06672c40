#pragma once

#include "gui/HeaderCellRenderer.h"

namespace file {

// The column headers of the new-document wizard's entity table: black text
// on the control colour in a soft lowered bevel, as the program's other
// table headers.
class HeaderCellRenderer : public ::HeaderCellRenderer
{
public:
    explicit HeaderCellRenderer(QWidget *parent = nullptr);

    // Makes a new renderer the horizontal header of table.
    static HeaderCellRenderer *install(QTableView *table);
};

} // namespace file
