#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "gui/ListData.h"

// A list model over ListData entries that shows them sorted by name without
// regard to case (stable: equal names keep their order). The entries are
// kept, not copied: entries added to the list behind the sorter's back are
// seen at the next sortList(). The sort works on an array of positions and
// never moves the entries.
class ListSorter : public QAbstractListModel
{
    Q_OBJECT
public:
    // The entry's active flag, for the list's renderer.
    static constexpr int ActiveRole = Qt::UserRole + 1;

    ListSorter();
    explicit ListSorter(std::shared_ptr<QList<ListData>> list);
    ~ListSorter() override;

    // The number of entries; 0 without a list.
    int getSize() const;
    // The entry at sorted position i; none for a position the sort did not
    // place (outside the list, or an entry added since the last sort).
    const ListData *getElementAt(int i) const;
    // The entry at position i of the list itself.
    const ListData *getRealElementAt(int i) const;
    // The sort key of entry i: its local name in upper case.
    QString getUpperName(int i) const;

    using QAbstractListModel::setData;
    // Takes list (kept, may be none) and sorts it.
    void setData(std::shared_ptr<QList<ListData>> list);
    const std::shared_ptr<QList<ListData>> &getData() const { return data_; }
    // Appends an entry and sorts again.
    void addElement(const ListData &entry);
    void sortList() { sortList(true); }
    void sortList(bool ascending);

    // The sort's steps.
    int compare(int i, int j);
    void reallocateIndexes();
    void checkModel() const;
    void sort();
    void shuttlesort(std::vector<int> &from, std::vector<int> &to, int low, int high);

    int getCompares() const { return compares; }
    bool isAscending() const { return ascending; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<int> indexes;
    std::vector<QString> upperNames;
    bool ascending = true;
    int compares = 0;
    std::shared_ptr<QList<ListData>> data_;
};
