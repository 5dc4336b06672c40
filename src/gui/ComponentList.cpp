/*
 * Builds and drives the Component Manager's list views. make gives a list an empty ListSorter, and
 * fill swaps in a new sorter over fresh rows. fill then reconnects the selection watch, because
 * the new model comes with a new selection model that the old connection does not reach.
 * selectedRow, stepRow and step move the selection one row at a time, clamped to the list.
 */
#include "gui/ComponentList.h"

#include <QItemSelectionModel>
#include <QListView>

#include "base/OrvexBorder.h"
#include "gui/EDListCellRenderer.h"
#include "gui/ListSorter.h"

#include <algorithm>
#include <memory>

QListView *ComponentList::make(Editor *orvex, int tab)
{
    auto *list = new QListView;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new EDListCellRenderer(orvex, tab, list));
    list->setUniformItemSizes(true);
    OrvexBorder::emptyBorder.install(list);
    list->setFrameShape(QFrame::NoFrame);
    // The sorter is parented to the list, so it is deleted with the view.
    list->setModel(new ListSorter);
    list->model()->setParent(list);
    return list;
}

void ComponentList::watchSelection(QListView *list, QObject *context, const SelectionWatch &watch)
{
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                     [watch](const QItemSelection &selected) { watch(selected); });
}

ListSorter *ComponentList::fill(QListView *list, const QList<ListData> &rows, QObject *context,
                                const SelectionWatch &watch)
{
    auto *model = new ListSorter(std::make_shared<QList<ListData>>(rows));
    // The list's model is replaced; the old one goes.
    QAbstractItemModel *old = list->model();
    QItemSelectionModel *oldSelection = list->selectionModel();
    model->setParent(list);
    list->setModel(model);
    // The old selection model is freed only if setModel actually replaced it.
    if (oldSelection && oldSelection != list->selectionModel())
        oldSelection->deleteLater();
    if (old && old != model)
        old->deleteLater();
    // This has to follow setModel so the watch reaches the new selection model; setCurrentIndex
    // below then reports the first row to it.
    watchSelection(list, context, watch);
    if (!rows.isEmpty())
        list->setCurrentIndex(model->index(0, 0));
    list->doItemsLayout();
    list->viewport()->update();
    return model;
}

int ComponentList::selectedRow(const QListView *list)
{
    const QItemSelectionModel *s = list ? list->selectionModel() : nullptr;
    const QModelIndexList rows = s ? s->selectedIndexes() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int ComponentList::stepRow(int row, int count, bool up)
{
    if (count <= 0)
        return -1;
    // With nothing selected in 5 rows, up gives 4 and down gives 0.
    if (row < 0)
        return up ? count - 1 : 0;
    // Example: in 5 rows, down from 4 gives min(5, 4) = 4 and up from 0 gives max(-1, 0) = 0.
    return up ? std::max(row - 1, 0) : std::min(row + 1, count - 1);
}

void ComponentList::step(QListView *list, bool up)
{
    const int n = list && list->model() ? list->model()->rowCount() : 0;
    if (n == 0)
        return;
    const QModelIndex to = list->model()->index(stepRow(selectedRow(list), n, up), 0);
    list->setCurrentIndex(to);
    list->scrollTo(to);
}
