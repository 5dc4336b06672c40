#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <optional>

#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"
#include "gui/TableCellRenderer.h"

class Editor;

namespace arbolex {
class Attributes;
}

// The attributes of one element, shown and edited in a table: in the
// Interaction Manager's attribute tab and in the insert-element and
// edit-attributes dialog. A well-formed document (WFC) shows two columns,
// name and value, one row per attribute the element carries, both cells
// editable. A valid document (VC) shows four columns, name, value, default
// and type, one row per attribute the DTD declares for the element; only
// the value is edited, an enumerated attribute with a drop-down list (whose
// blank item clears the value), and a fixed attribute keeps its declared
// value. Every accepted edit changes the element at once; an edit that
// leaves the shown text as it was stores nothing, and a value holding a
// character that XML does not allow is refused with a message naming it.
// Names are shown qualified, as written.
class AttributeTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WFC = 1;
    static constexpr int VC = 2;
    static inline const QString FIXED_DIFFERS =
        QStringLiteral("Specified attribute value is different from the default.");
    // The drop-down's extra item after an enumerated attribute's values.
    static inline const QString BLANK_ITEM = QStringLiteral(" ");

    // The table's answers, computed from the enclosing table's fields.
    class AttributeTableModel : public QAbstractTableModel
    {
    public:
        explicit AttributeTableModel(AttributeTable *outer);

        int rowCount(const QModelIndex &parent = QModelIndex()) const override;
        int columnCount(const QModelIndex &parent = QModelIndex()) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex &index) const override;
        bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

        // The text a cell shows; none (null) for a cell without content.
        QString getValueAt(int row, int column) const;
        bool isCellEditable(int row, int column) const;
        // Stores a typed value; true when the element changed.
        bool setValueAt(const QString &value, int row, int column);
        // The table's rows are to be read again.
        void refresh();

    private:
        AttributeTable *outer;
    };

    // The table view: it takes the drop-down editor of an enumerated
    // attribute's value and ends an edit when its editor loses the focus.
    class MultiCellTable : public QTableView
    {
    public:
        explicit MultiCellTable(AttributeTable *outer);
        // The cell being edited, if any, stores its value and ends its edit.
        void stopCellEditing();
        // The editor of the cell being edited, or none.
        QWidget *currentEditor() const;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        AttributeTable *outer;
        friend class AttributeTable;
    };

    // Draws the cells (as every table does) and makes their editors: the
    // drop-down list for an enumerated value under VC, a line otherwise.
    class CellEditor : public TableCellRenderer
    {
    public:
        explicit CellEditor(AttributeTable *outer);
        QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
        void setEditorData(QWidget *editor, const QModelIndex &index) const override;
        void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    private:
        AttributeTable *outer;
    };

    explicit AttributeTable(Editor *editor, QWidget *parent = nullptr);
    ~AttributeTable() override;

    QSize minimumSizeHint() const override { return {0, 0}; }

    // No element, no rows.
    void clear();
    // Whether an accepted edit marks the document's structure view changed.
    void setUpdating(bool b) { updating = b; }
    bool isUpdating() const { return updating; }
    // Shows e with the attribute definitions of its declaration (none under
    // WFC or when the DTD does not declare e); the main window's table
    // switches the edit-attribute commands by what it shows.
    void setAttribute(arbolex::Element *e, const QList<arbolex::AttDef> *defs);
    void stopCellEditing();
    MultiCellTable *getJTable() const { return attributeTable; }
    // The definition of a row, or none.
    const arbolex::AttDef *getAttDef(int row) const;
    // Two columns (WFC) or four (VC).
    void setConstraint(int c);
    int getConstraint() const { return constraint; }
    arbolex::Element *getElement() const { return element.get(); }
    const arbolex::Attributes *getAttributeList() const;
    // The drop-down list's items for an attribute (by qualified name); empty
    // when the attribute has none.
    QStringList comboItems(const QString &qualifiedName) const { return comboEditor.value(qualifiedName); }
    AttributeTableModel *getModel() const { return model; }
    // The columns the view shows.
    int visibleColumns() const;

    QString headerNames[4];

private:
    // The drop-down lists of the enumerated attributes (VC only).
    void setUpEditor(arbolex::Element *e);
    // The Interaction Manager's table, which shows the element selected in
    // the structure tree (not a dialog's).
    bool isMainTable() const;
    // Switches the edit-attribute commands after an element is shown.
    void enableEditCommands();
    // A refused edit: on the main window's status line, or over the modal
    // dialog the table is in.
    void status(const QString &text) const;
    void changed();

    Editor *orvex;
    int constraint = 0;
    bool updating = true;
    MultiCellTable *attributeTable = nullptr;
    AttributeTableModel *model = nullptr;
    arbolex::ElementRef element;
    std::optional<QList<arbolex::AttDef>> attdefs;
    QHash<QString, QStringList> comboEditor;

    friend class AttributeTableModel;
    friend class CellEditor;
};
