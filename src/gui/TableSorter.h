#pragma once

#include <QList>

#include <vector>

#include "gui/TableMap.h"

class QTableView;

// A table model that shows the rows of another in sorted order. It shows
// model order after construction, after setModel and after every change of
// the model; sorted order only after sortByColumn, until the next change.
// The sort is a stable merge sort of an array of row numbers; the model's
// data never moves.
class TableSorter : public TableMap
{
    Q_OBJECT
public:
    TableSorter();
    explicit TableSorter(QAbstractItemModel *model);
    ~TableSorter() override;

    // Back to model order, then the change goes on to the views.
    void tableChanged() override;
    // The model row that view row row shows; -1 outside the index array.
    int modelRow(int row) const override;

    void sortByColumn(int column) { sortByColumn(column, true); }
    void sortByColumn(int column, bool ascending);
    // A single click on a column header of table sorts by that column:
    // ascending, or descending while Shift is held. Column selection is off.
    void addMouseListenerToHeaderInTable(QTableView *table);

    // The sort's steps.
    int compareRowsByColumn(int row1, int row2, int column) const;
    int compare(int row1, int row2);
    void reallocateIndexes();
    void checkModel() const;
    void sort();
    void shuttlesort(std::vector<int> &from, std::vector<int> &to, int low, int high);

    const std::vector<int> &getIndexes() const { return indexes; }
    int getCompares() const { return compares; }
    bool isAscending() const { return ascending; }

protected:
    void modelReplaced() override;

private:
    std::vector<int> indexes;
    QList<int> sortingColumns;
    bool ascending = true;
    int compares = 0;
};
