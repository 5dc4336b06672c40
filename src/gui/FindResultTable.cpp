/*
 * Shows found elements in a sortable two-column table, the first column numbering the results and
 * the second showing their text or attributes. The inner model reads the panel's findresults and
 * findType directly, so setData replaces both and then resets the model and the sorter. Selecting
 * a row maps the sorted row back to the list and selects that element's node in the document's
 * structure tree. The fromFind flag is set only for the duration of that change.
 */
#include "gui/FindResultTable.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMetaType>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Editor.h"
#include "app/OrvexResource.h"
#include "arbolex/om/Attribute.h"
#include "arbolex/util/Name.h"
#include "base/OrvexFont.h"
#include "gui/HeaderCellRenderer.h"
#include "gui/TableCellRenderer.h"
#include "gui/TableSorter.h"

#include "gui/TOCTree.h"

// --- The model ---

FindResultTable::FindResultTableModel::FindResultTableModel(FindResultTable *p) : panel(p) {}

int FindResultTable::FindResultTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has rows, one for each result.
    return parent.isValid() ? 0 : int(panel->findresults.size());
}

int FindResultTable::FindResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(panel->headerNames.size());
}

QVariant FindResultTable::FindResultTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= panel->findresults.size())
        return {};
    if (index.column() == 0)
        return index.row() + 1;
    return cellText(panel->findresults.at(index.row()).get(), panel->findType);
}

QVariant FindResultTable::FindResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= panel->headerNames.size())
        return {};
    if (role == Qt::DisplayRole)
        return panel->headerNames.at(section);
    // Column 0 is declared an integer column so the sorter compares numbers, putting 10 after 9
    // rather than before 2.
    if (role == TableSorter::ColumnClassRole)
        return section == 0 ? int(QMetaType::Int) : int(QMetaType::QString);
    return {};
}

Qt::ItemFlags FindResultTable::FindResultTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void FindResultTable::FindResultTableModel::reset()
{
    // The panel's data has already changed by this point; the empty reset makes the views reread
    // everything.
    beginResetModel();
    endResetModel();
}

QString FindResultTable::cellText(const arbolex::Element *e, int kind)
{
    if (!e)
        return QString();
    QString text;
    if (kind == ATTRIBUTE_SEARCH) {
        QStringList parts;
        // Attributes are joined as name="value" pairs with " , " between them, for example a="1" ,
        // b="2"; attributes without a name are skipped.
        for (const arbolex::Attribute &a : e->getAttributes()) {
            if (a.getName())
                parts << a.getName()->toString() + QStringLiteral("=\"") + a.getValue() + u'"';
        }
        text = parts.join(QStringLiteral(" , "));
    } else {
        text = e->getText();
    }
    // Both kinds of text are cut to at most MAX_TEXT characters.
    return text.left(MAX_TEXT);
}

// --- The panel ---

FindResultTable::FindResultTable() : FindResultTable(nullptr) {}

FindResultTable::FindResultTable(Editor *editor) : FindResultTable(editor, {}) {}

FindResultTable::FindResultTable(Editor *editor, const QList<arbolex::ElementRef> &list)
    : smallFont(OrvexFont::smallFont), orvex(editor), findresults(list)
{
    headerNames = QStringList{OrvexResource::getMessage(QStringLiteral("orvex.text.findres.h0")),
                              OrvexResource::getMessage(QStringLiteral("orvex.text.findres.h1"))};
    build();
}

FindResultTable::~FindResultTable()
{
    // The table goes first: no selection change reaches a half-destroyed panel.
    delete findResultTable;
    findResultTable = nullptr;
}

void FindResultTable::build()
{
    model = new FindResultTableModel(this);
    // The model and the sorter are parented to the panel so they are destroyed with it.
    model->setParent(this);
    sorterFind = new TableSorter(model);
    sorterFind->setParent(this);
    findResultTable = new QTableView;
    findResultTable->setModel(sorterFind);
    // A view creates its selection model in setModel, so this connection can only be made after
    // that call.
    connect(findResultTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) { valueChanged(selected); });

    findResultTable->setGridStyle(Qt::SolidLine);
    findResultTable->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: black; border: 1px solid darkgray; background: white; }"));
    findResultTable->setSelectionMode(QAbstractItemView::SingleSelection);
    findResultTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    findResultTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findResultTable->verticalHeader()->hide();

    HeaderCellRenderer::install(findResultTable);
    findResultTable->setItemDelegate(new TableCellRenderer(findResultTable));
    QHeaderView *header = findResultTable->horizontalHeader();
    header->setMinimumSectionSize(15);
    header->resizeSection(0, 40);
    header->setStretchLastSection(true);
    // Rows are the small font's height plus 4 pixels.
    findResultTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(smallFont).height() + 4);

    sorterFind->addMouseListenerToHeaderInTable(findResultTable);

    auto *inner = new QWidget(this);
    inner->setBackgroundRole(QPalette::Button);
    inner->setAutoFillBackground(true);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(findResultTable);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
}

void FindResultTable::clear()
{
    setData({}, 0);
}

void FindResultTable::setData(const QList<arbolex::ElementRef> &list, int kind)
{
    findresults = list;
    findType = kind;
    model->reset();
    // The sorter's indexes are rebuilt only after the model reset, so they cover the new list.
    sorterFind->reallocateIndexes();
    findResultTable->updateGeometry();
    findResultTable->viewport()->update();
}

void FindResultTable::valueChanged(const QItemSelection &selected)
{
    if (selected.isEmpty())
        return;
    const int row = selected.indexes().first().row();
    // The view's row is in sorted order; modelRow turns it into a position in findresults, and an
    // out-of-range answer is ignored.
    const int modelRow = sorterFind->modelRow(row);
    if (modelRow < 0 || modelRow >= findresults.size())
        return;
    const arbolex::ElementRef e = findresults.at(modelRow);
    TOCTree *toc = orvex ? orvex->tocTree : nullptr;
    if (!toc || !toc->getJTree())
        return;
    QTreeView *tree = toc->getJTree();
    const QModelIndex path = toc->parseTreePathToJTreePath(e.get());
    toc->setFromFind(true);
    if (path.isValid()) {
        tree->setCurrentIndex(path);
        tree->scrollTo(path);
    } else {
        // The node is no longer in the tree.
        tree->clearSelection();
        // Clearing the current index as well as the selection leaves no stale node marked in the
        // tree.
        tree->setCurrentIndex(QModelIndex());
    }
    toc->setFromFind(false);
}
