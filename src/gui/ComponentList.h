#pragma once

#include <QList>

#include <functional>

#include "gui/ListData.h"

class Editor;
class ListSorter;
class QItemSelection;
class QListView;
class QObject;

// The list views of the Component Manager's three tabs: how one is made,
// how it takes a new set of rows and which row it has selected. A list
// shows its rows through a ListSorter; a new set of rows is a new sorter,
// and the old one (with its selection model) goes once the events in hand
// are done.
class ComponentList
{
public:
    // Hears a list's selection changes; runs as long as context lives.
    using SelectionWatch = std::function<void(const QItemSelection &selected)>;

    // A single-selection, read-only list for tab (the tab's renderer draws
    // its rows), without a frame, with an empty sorter.
    static QListView *make(Editor *orvex, int tab);
    // Connects watch to the list's current selection model.
    static void watchSelection(QListView *list, QObject *context, const SelectionWatch &watch);
    // Gives list a new sorter over rows and watches its selection; then
    // the first row in sorted order is selected (which watch hears) and
    // the list is laid out and repainted. Returns the new sorter.
    static ListSorter *fill(QListView *list, const QList<ListData> &rows, QObject *context,
                            const SelectionWatch &watch);
    // The selected row of list, or -1 when none (or no list).
    static int selectedRow(const QListView *list);

    // The row a step up or down goes to from row (-1: none selected) in a
    // list of count rows: up from none is the last row, down from none the
    // first; a step never leaves the list. -1 for an empty list.
    static int stepRow(int row, int count, bool up);
    // Selects the row a step up or down goes to and scrolls it into view;
    // nothing for an empty list (or no list).
    static void step(QListView *list, bool up);
};
