/*
 * Shows another table model's rows in sorted order by keeping indexes, one wrapped-model row
 * number per view row. Every reset from the base class rebuilds indexes as 0, 1, 2 and so on.
 * sortByColumn reorders it with shuttleSortIndexes, comparing rows through compare on the sorting
 * columns. A filter on a table's header turns single clicks into sortByColumn calls.
 */
#include "gui/TableSorter.h"
#include "gui/ShuttleSort.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QMetaType>
#include <QMouseEvent>
#include <QTableView>

#include <cstdio>

namespace {

// Kinds whose values are compared as doubles.
bool isNumber(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

template <typename T>
int sign(const T &a, const T &b)
{
    // Only operator< is needed; the result is -1, 0 or 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

qint64 millis(const QVariant &v)
{
    // A date counts from the start of its day in local time, so dates and date-times compare on
    // one scale.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay().toMSecsSinceEpoch();
    return v.toDateTime().toMSecsSinceEpoch();
}

// Sorts on single clicks on the header's sections.
class HeaderMouseListener : public QObject
{
public:
    HeaderMouseListener(TableSorter *sorter, QHeaderView *header) : QObject(header), sorter(sorter), header(header) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The second click of a double click does not sort again.
            doubled = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // Qt sends press, release, double click, release: the first release sorts, and this
            // branch makes the second release do nothing.
            if (doubled) {
                doubled = false;
            } else if (sorter) {
                // The result is -1 when the click lies past the last section.
                const int column = header->logicalIndexAt(me->position().toPoint().x());
                if (column != -1) {
                    std::puts("Sorting ...");
                    std::fflush(stdout);
                    sorter->sortByColumn(column, !(me->modifiers() & Qt::ShiftModifier));
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<TableSorter> sorter;
    QHeaderView *header;
    bool doubled = false;
};

} // namespace

TableSorter::TableSorter() = default;

TableSorter::TableSorter(QAbstractItemModel *m)
{
    setModel(m);
}

TableSorter::~TableSorter() = default;

void TableSorter::modelReplaced()
{
    reallocateIndexes();
}

void TableSorter::tableChanged()
{
    std::puts("Sorter: tableChanged");
    std::fflush(stdout);
    reallocateIndexes();
}

int TableSorter::modelRow(int row) const
{
    if (row < 0 || size_t(row) >= indexes.size())
        return -1;
    const int r = indexes[size_t(row)];
    // An entry left from a larger model shows nothing instead of reading past the model's rows.
    return r < getRowCount() ? r : -1;
}

void TableSorter::sortByColumn(int column, bool asc)
{
    // The reorder sits inside a reset so the views read every row again.
    beginResetModel();
    ascending = asc;
    sortingColumns = {column};
    sort();
    endResetModel();
}

void TableSorter::addMouseListenerToHeaderInTable(QTableView *table)
{
    if (!table)
        return;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = table->horizontalHeader();
    // The header no longer selects columns on click; the filter on its viewport does the sorting.
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The filter is a child of the header and is deleted with it; its QPointer notices a deleted
    // sorter.
    header->viewport()->installEventFilter(new HeaderMouseListener(this, header));
}

int TableSorter::compareRowsByColumn(int row1, int row2, int column) const
{
    if (!model)
        return 0;
    const int type = getColumnClass(column);
    const QVariant o1 = model->data(model->index(row1, column), Qt::DisplayRole);
    const QVariant o2 = model->data(model->index(row2, column), Qt::DisplayRole);
    // A null value sorts before any other, and two nulls are equal.
    const bool null1 = o1.isNull();
    const bool null2 = o2.isNull();
    if (null1 && null2)
        return 0;
    if (null1)
        return -1;
    if (null2)
        return 1;
    // The column's declared class, not each value's own type, picks the comparison.
    if (isNumber(type))
        return sign(o1.toDouble(), o2.toDouble());
    if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return sign(millis(o1), millis(o2));
    if (type == QMetaType::QString) {
        const int c = o1.toString().compare(o2.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (type == QMetaType::Bool) {
        const bool b1 = o1.toBool();
        const bool b2 = o2.toBool();
        // false sorts before true.
        return b1 == b2 ? 0 : (!b1 ? -1 : 1);
    }
    // Columns of any other class, 0 included, compare by their text.
    const int c = o1.toString().compare(o2.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TableSorter::compare(int row1, int row2)
{
    ++compares;
    for (int column : sortingColumns) {
        const int r = compareRowsByColumn(row1, row2, column);
        // The first column that tells the rows apart decides. Descending only flips its sign, so
        // equal rows still compare as 0.
        if (r != 0)
            return ascending ? r : -r;
    }
    return 0;
}

void TableSorter::reallocateIndexes()
{
    // Identity order: view row i shows model row i.
    const int n = getRowCount();
    indexes.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        indexes[size_t(i)] = i;
}

void TableSorter::checkModel() const
{
    // A size mismatch means a change went by without tableChanged; it is only reported.
    if (indexes.size() != size_t(getRowCount())) {
        std::fputs("Sorter not informed of a change in model.\n", stderr);
        std::fflush(stderr);
    }
}

void TableSorter::sort()
{
    checkModel();
    compares = 0;
    // Rows the model no longer has are not sorted (they show nothing).
    const int n = getRowCount();
    std::vector<int> kept;
    kept.reserve(indexes.size());
    for (int r : indexes)
        if (r < n)
            kept.push_back(r);
    indexes.swap(kept);
    // from is the source the sort reads, and indexes is the target it writes.
    std::vector<int> from = indexes;
    shuttlesort(from, indexes, 0, int(indexes.size()));
    std::printf("Compares: %d\n", compares);
    std::fflush(stdout);
}

void TableSorter::shuttlesort(std::vector<int> &from, std::vector<int> &to, int low, int high)
{
    // compare also counts its calls in compares.
    shuttleSortIndexes(from, to, low, high, [this](int a, int b) { return compare(a, b); });
}
