/*
 * Forwards a Qt table model through a row mapping. Every cell question goes through modelRow to
 * the wrapped model, and every change of the wrapped model reaches this map's views as one reset.
 * The about-to signals start the reset and the done signals end it. tableChanged runs in between,
 * so subclasses can rebuild their mapping while views hold no rows.
 */
#include "gui/TableMap.h"

TableMap::TableMap() = default;

TableMap::~TableMap() = default;

void TableMap::setModel(QAbstractItemModel *m)
{
    // The whole swap sits inside one reset, and modelReplaced runs within it before views ask
    // again.
    beginResetModel();
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = m;
    if (m) {
        using M = QAbstractItemModel;
        connect(m, &M::modelAboutToBeReset, this, &TableMap::aboutToChange);
        connect(m, &M::layoutAboutToBeChanged, this, &TableMap::aboutToChange);
        connect(m, &M::rowsAboutToBeInserted, this, &TableMap::aboutToChange);
        connect(m, &M::rowsAboutToBeRemoved, this, &TableMap::aboutToChange);
        connect(m, &M::rowsAboutToBeMoved, this, &TableMap::aboutToChange);
        connect(m, &M::columnsAboutToBeInserted, this, &TableMap::aboutToChange);
        connect(m, &M::columnsAboutToBeRemoved, this, &TableMap::aboutToChange);
        connect(m, &M::modelReset, this, &TableMap::changed);
        connect(m, &M::layoutChanged, this, &TableMap::changed);
        connect(m, &M::rowsInserted, this, &TableMap::changed);
        connect(m, &M::rowsRemoved, this, &TableMap::changed);
        connect(m, &M::rowsMoved, this, &TableMap::changed);
        connect(m, &M::columnsInserted, this, &TableMap::changed);
        connect(m, &M::columnsRemoved, this, &TableMap::changed);
        connect(m, &M::dataChanged, this, &TableMap::changed);
        connect(m, &M::headerDataChanged, this, &TableMap::changed);
        // When the wrapped model is destroyed, the map drops it and shows no rows.
        connect(m, &QObject::destroyed, this, [this] { setModel(nullptr); });
    }
    modelReplaced();
    endResetModel();
}

void TableMap::aboutToChange()
{
    // m_pending keeps to one beginResetModel per change, even when more about-to signals come
    // before it ends.
    if (m_pending)
        return;
    m_pending = true;
    beginResetModel();
}

void TableMap::changed()
{
    // dataChanged and headerDataChanged have no about-to signal, so changed begins the reset
    // itself.
    if (!m_pending)
        beginResetModel();
    m_pending = false;
    tableChanged();
    endResetModel();
}

void TableMap::tableChanged() {}

void TableMap::modelReplaced() {}

int TableMap::modelRow(int row) const
{
    return row;
}

QString TableMap::getColumnName(int column) const
{
    return headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TableMap::getColumnClass(int column) const
{
    // Asked of the wrapped model directly; toInt of a missing answer gives 0, meaning any kind.
    return model ? model->headerData(column, Qt::Horizontal, ColumnClassRole).toInt() : 0;
}

bool TableMap::isCellEditable(int row, int column) const
{
    // Goes through this map's own flags, so the row mapping applies.
    return flags(index(row, column)) & Qt::ItemIsEditable;
}

QVariant TableMap::getValueAt(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole);
}

void TableMap::setValueAt(const QVariant &value, int row, int column)
{
    setData(index(row, column), value, Qt::EditRole);
}

int TableMap::getRowCount() const
{
    // Counts the wrapped model's rows, not mapped ones.
    return model ? model->rowCount() : 0;
}

int TableMap::getColumnCount() const
{
    return model ? model->columnCount() : 0;
}

int TableMap::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no rows below it.
    return parent.isValid() ? 0 : getRowCount();
}

int TableMap::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : getColumnCount();
}

QVariant TableMap::data(const QModelIndex &index, int role) const
{
    if (!model || !index.isValid())
        return {};
    // A row the mapping cannot place (-1) reads as empty.
    const int row = modelRow(index.row());
    if (row < 0)
        return {};
    return model->data(model->index(row, index.column()), role);
}

bool TableMap::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!model || !index.isValid())
        return false;
    const int row = modelRow(index.row());
    if (row < 0)
        return false;
    return model->setData(model->index(row, index.column()), value, role);
}

Qt::ItemFlags TableMap::flags(const QModelIndex &index) const
{
    if (!model || !index.isValid())
        return Qt::NoItemFlags;
    const int row = modelRow(index.row());
    if (row < 0)
        return Qt::NoItemFlags;
    return model->flags(model->index(row, index.column()));
}

QVariant TableMap::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!model)
        return {};
    return model->headerData(section, orientation, role);
}
