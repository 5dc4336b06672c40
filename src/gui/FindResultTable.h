#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "arbolex/om/Element.h"

class Editor;
class QItemSelection;
class QTableView;
class TableSorter;

// The search results in the Interaction Manager: one row per node the last
// search found, its number in the order found and its text (or, for an
// attribute search, its attributes). A header click sorts the rows;
// selecting a row selects that node in the structure tree. The results are
// held, so a node deleted since stays readable here.
class FindResultTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ATTRIBUTE_SEARCH = 2;
    static constexpr int MAX_TEXT = 100;

    // The two columns over the panel's results.
    class FindResultTableModel : public QAbstractTableModel
    {
    public:
        explicit FindResultTableModel(FindResultTable *panel);

        int rowCount(const QModelIndex &parent = QModelIndex()) const override;
        int columnCount(const QModelIndex &parent = QModelIndex()) const override;
        QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex &index) const override;
        // The rows were replaced.
        void reset();

    private:
        FindResultTable *panel;
    };

    // What the second column shows for a node: its text, or for an
    // attribute search its attributes as name="value" joined by " , ";
    // cut to MAX_TEXT characters.
    static QString cellText(const arbolex::Element *e, int kind);

    FindResultTable();
    explicit FindResultTable(Editor *editor);
    FindResultTable(Editor *editor, const QList<arbolex::ElementRef> &list);
    ~FindResultTable() override;

    QSize minimumSizeHint() const override { return getMinimumSize(); }
    QSize getMinimumSize() const { return {0, 0}; }

    void clear();
    void setData(const QList<arbolex::ElementRef> &list) { setData(list, 0); }
    // Shows list, found by a search of that kind, in the order found.
    void setData(const QList<arbolex::ElementRef> &list, int kind);
    const QList<arbolex::ElementRef> &getFindResult() const { return findresults; }

    QTableView *getTable() const { return findResultTable; }
    TableSorter *getSorter() const { return sorterFind; }
    FindResultTableModel *getModel() const { return model; }

    QFont smallFont;
    QStringList headerNames;
    Editor *orvex = nullptr;
    int findType = 0;

private:
    void build();
    // The table's selection changed: the node of the selected row is
    // selected in the structure tree.
    void valueChanged(const QItemSelection &selected);

    QTableView *findResultTable = nullptr;
    TableSorter *sorterFind = nullptr;
    FindResultTableModel *model = nullptr;
    QList<arbolex::ElementRef> findresults;
};
