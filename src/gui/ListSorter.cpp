/*
 * Keeps a sorted view over a shared list of ListData without moving the entries. reallocateIndexes
 * fills indexes with 0..n-1 and upperNames with each entry's name in upper case, then sort
 * reorders indexes through shuttleSortIndexes, using compare on those keys. setData, addElement
 * and sortList all rebuild inside beginResetModel/endResetModel, so attached views reload once.
 * getElementAt maps a sorted row through indexes to the real entry, and data() serves display text
 * and ActiveRole from it.
 */
#include "gui/ListSorter.h"
#include "gui/ShuttleSort.h"

#include "arbolex/util/Name.h"

#include <cstdio>

ListSorter::ListSorter()
{
    // Even without a list, sortList runs, so indexes and keys start empty and getSize is 0.
    setData(nullptr);
}

ListSorter::ListSorter(std::shared_ptr<QList<ListData>> list)
{
    setData(std::move(list));
}

ListSorter::~ListSorter() = default;

int ListSorter::getSize() const
{
    return data_ ? int(data_->size()) : 0;
}

const ListData *ListSorter::getElementAt(int i) const
{
    // The bound is indexes, not the list, so an entry appended straight to the shared list returns
    // nullptr until the next sortList.
    if (i < 0 || size_t(i) >= indexes.size())
        return nullptr;
    return getRealElementAt(indexes[size_t(i)]);
}

const ListData *ListSorter::getRealElementAt(int i) const
{
    if (!data_ || i < 0 || i >= data_->size())
        return nullptr;
    return &data_->at(i);
}

QString ListSorter::getUpperName(int i) const
{
    if (i < 0 || size_t(i) >= upperNames.size())
        return QString();
    return upperNames[size_t(i)];
}

void ListSorter::setData(std::shared_ptr<QList<ListData>> list)
{
    data_ = std::move(list);
    sortList();
}

void ListSorter::addElement(const ListData &entry)
{
    // The list is created here, so addElement also works on a sorter built without one.
    if (!data_)
        data_ = std::make_shared<QList<ListData>>();
    data_->append(entry);
    sortList();
}

void ListSorter::sortList(bool asc)
{
    beginResetModel();
    ascending = asc;
    reallocateIndexes();
    sort();
    endResetModel();
}

int ListSorter::compare(int i, int j)
{
    ++compares;
    // i and j are positions in the list, not sorted rows, and QString::compare is case-sensitive,
    // so the upper-cased keys are what make "abc" and "ABC" tie; "ABC" against "ABD" gives -1, or
    // 1 when descending.
    const int c = upperNames[size_t(i)].compare(upperNames[size_t(j)]);
    const int r = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return ascending ? r : -r;
}

void ListSorter::reallocateIndexes()
{
    const int n = getSize();
    indexes.resize(size_t(n));
    upperNames.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        indexes[size_t(i)] = i;
        const arbolex::Name *name = data_->at(i).value;
        // An entry with no name gets an empty key, which sorts before every named entry when
        // ascending.
        upperNames[size_t(i)] = name ? name->getName().toUpper() : QString();
    }
}

void ListSorter::checkModel() const
{
    // Only reports the mismatch; sort then trims indexes rather than rebuilding them.
    if (indexes.size() != size_t(getSize())) {
        std::fputs("Sorter not informed of a change in model.\n", stderr);
        std::fflush(stderr);
    }
}

void ListSorter::sort()
{
    checkModel();
    compares = 0;
    // Keys exist for the entries the last reallocation saw; an entry added
    // behind the sorter's back waits for the next sortList.
    if (indexes.size() > upperNames.size())
        indexes.resize(upperNames.size());
    // The sort reads the current order from this copy and writes the result into indexes.
    std::vector<int> from = indexes;
    shuttlesort(from, indexes, 0, int(indexes.size()));
}

void ListSorter::shuttlesort(std::vector<int> &from, std::vector<int> &to, int low, int high)
{
    shuttleSortIndexes(from, to, low, high, [this](int a, int b) { return compare(a, b); });
}

int ListSorter::rowCount(const QModelIndex &parent) const
{
    // A flat list: no index has children.
    return parent.isValid() ? 0 : int(indexes.size());
}

QVariant ListSorter::data(const QModelIndex &index, int role) const
{
    const ListData *entry = index.isValid() ? getElementAt(index.row()) : nullptr;
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return entry->value ? entry->value->toString() : QString();
    case ActiveRole:
        return entry->active;
    default:
        return {};
    }
}
