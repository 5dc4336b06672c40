#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QVariant>

// A table model that forwards every question to another table model. It
// listens to that model and passes its changes on to its own views as a
// reset. A sorting model derives from it and maps the rows.
//
// Column classes: the wrapped model answers headerData(column, Horizontal,
// ColumnClassRole) with the QMetaType id of the column's values; a column
// without an answer holds values of any kind.
class TableMap : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnClassRole = Qt::UserRole + 100;

    TableMap();
    ~TableMap() override;

    QAbstractItemModel *getModel() const { return model; }
    // Wraps m (none: no rows) and listens to it.
    void setModel(QAbstractItemModel *m);

    QString getColumnName(int column) const;
    // The QMetaType id of the column's values; 0 for any kind.
    int getColumnClass(int column) const;
    bool isCellEditable(int row, int column) const;
    QVariant getValueAt(int row, int column) const;
    void setValueAt(const QVariant &value, int row, int column);
    // 0 while no model is set.
    int getRowCount() const;
    int getColumnCount() const;
    // The wrapped model changed.
    virtual void tableChanged();

    // The wrapped model's row that row of this map shows; -1 for none.
    virtual int modelRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // A new model was set (inside the reset that announces it).
    virtual void modelReplaced();

    QPointer<QAbstractItemModel> model;

private:
    void aboutToChange();
    void changed();
    bool m_pending = false;
};
