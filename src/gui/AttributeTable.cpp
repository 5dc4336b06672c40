/*
 * Shows the attributes of one element in a four-column table (name, value, default, type) and
 * writes edits back to the element. Under WFC the rows are the attributes the element carries,
 * names and values are editable, and columns 2 and 3 are hidden. Under VC the rows are the DTD's
 * definitions, only values are editable, and enumerated types get drop-downs built by setUpEditor.
 * setAttribute swaps in a new element and definitions and re-evaluates the edit commands. Every
 * stored edit calls changed, which repaints the structure tree.
 */
#include "gui/AttributeTable.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/Editor.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XmlChars.h"
#include "base/OrvexFont.h"
#include "gui/ComponentEnabling.h"
#include "gui/ElementDialog.h"
#include "gui/ElementPlacement.h"
#include "gui/HeaderCellRenderer.h"
#include "gui/StatusBar.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTree.h"

#include <QTreeView>

#include <cstdio>

namespace {

// The narrowest a column gets with four columns and with two (the columns
// share the table's width).
const int WIDE_MIN_WIDTH = 15;
const int NARROW_MIN_WIDTH = 3;

// A missing name gives a null string, which data() turns into a cell with no data at all.
QString qualified(const arbolex::Name *name)
{
    return name ? name->toString() : QString();
}

// A value as one line: every carriage return and line feed a blank.
QString oneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

// --- The model ---

AttributeTable::AttributeTableModel::AttributeTableModel(AttributeTable *o) : QAbstractTableModel(o), outer(o) {}

int AttributeTable::AttributeTableModel::rowCount(const QModelIndex &parent) const
{
    // Under VC without definitions the carried attributes are counted instead, and getValueAt then
    // reads them as under WFC; any other constraint value shows no rows.
    if (parent.isValid() || !outer->element)
        return 0;
    const arbolex::Attributes *list = outer->getAttributeList();
    const int carried = list ? list->size() : 0;
    switch (outer->constraint) {
    case WFC:
        return carried;
    case VC:
        return outer->attdefs ? int(outer->attdefs->size()) : carried;
    default:
        return 0;
    }
}

int AttributeTable::AttributeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant AttributeTable::AttributeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return {};
    // The titles come from the messages orvex.text.attr.h0 to h3, loaded in the constructor.
    return outer->headerNames[section];
}

QString AttributeTable::AttributeTableModel::getValueAt(int row, int column) const
{
    if (!outer->element || row < 0 || row >= rowCount())
        return QString();
    if (outer->constraint == VC) {
        if (const arbolex::AttDef *d = outer->getAttDef(row)) {
            switch (column) {
            case 0:
                return qualified(d->getName());
            case 1: {
                const QString value = outer->element->getAttribute(d->getName());
                // A defined attribute the element does not carry gives an empty but non-null
                // string, so its value cell is blank rather than without data.
                return value.isNull() ? QStringLiteral("") : oneLine(value);
            }
            case 2:
                return d->getDefaultValue();
            case 3:
                return d->getTypeText();
            default:
                return QString();
            }
        }
    }
    const arbolex::Attributes *list = outer->getAttributeList();
    // Reached under WFC, or under VC when the row has no definition; only columns 0 and 1 have
    // text here.
    if (!list || row >= list->size())
        return QString();
    const arbolex::Attribute &a = list->get(row);
    switch (column) {
    case 0:
        return qualified(a.getName());
    case 1:
        return a.getValue();
    default:
        return QString();
    }
}

QVariant AttributeTable::AttributeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString text = getValueAt(index.row(), index.column());
    // A null string becomes an invalid QVariant, which the view draws as an empty cell.
    return text.isNull() ? QVariant() : QVariant(text);
}

bool AttributeTable::AttributeTableModel::isCellEditable(int row, int column) const
{
    if (!outer->element || row < 0 || row >= rowCount())
        return false;
    // Under WFC every column of a row counts as editable, but only the two shown ones are stored
    // by setValueAt.
    if (outer->constraint == WFC)
        return true;
    return outer->constraint == VC && column == 1;
}

Qt::ItemFlags AttributeTable::AttributeTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isCellEditable(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool AttributeTable::AttributeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // A null variant arrives as a null string, which the later checks treat as empty.
    return setValueAt(value.isNull() ? QString() : value.toString(), index.row(), index.column());
}

bool AttributeTable::AttributeTableModel::setValueAt(const QString &typed, int row, int column)
{
    arbolex::Element *e = outer->element.get();
    if (!isCellEditable(row, column))
        return false;
    // The drop-down's blank item clears the value, as an empty value does:
    // no enumerated value is a blank.
    QString v = typed;
    if (outer->constraint == VC && column == 1 && v == BLANK_ITEM) {
        const arbolex::AttDef *d = outer->getAttDef(row);
        if (d && outer->comboEditor.contains(qualified(d->getName())))
            v = QString();
    }
    // Leaving a cell as it shows stores nothing: a shown value may be
    // flattened to one line, a shown name qualified.
    if (v == getValueAt(row, column))
        return false;
    // The element open in the sub-document editor, and what it holds, are
    // that editor's to change.
    if (ElementDialog *components = outer->orvex ? outer->orvex->getElementDialog() : nullptr;
        components && components->refuseLocked(e))
        return false;
    // No value takes a character that XML does not allow; the cell shows the
    // value the attribute keeps. (A name that holds one is no XML name.)
    if (column == 1) {
        // The test fails when every character is allowed; otherwise the offending character's code
        // goes into the message and the cell keeps the old value.
        if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(v)) {
            outer->status(OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"),
                                                    arbolex::characterCode(bad.code)));
            return false;
        }
    }
    const arbolex::Attributes *list = outer->getAttributeList();
    if (outer->constraint == WFC) {
        // Only rows of the carried list and the name and value columns can be stored under WFC.
        if (!list || row >= list->size() || (column != 0 && column != 1))
            return false;
        arbolex::Name *name = list->get(row).getName();
        if (column == 0) {
            // A rename is trimmed and must be a non-empty XML name. For example, typing " id "
            // stores "id".
            const QString newName = v.trimmed();
            if (newName.isEmpty())
                return false;
            if (!ElementPlacement::isXmlName(newName)) {
                outer->status(OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.not.name")));
                return false;
            }
            // indexOf finds the row already holding the name. Renaming row 2 to a name at row 0 is
            // refused, while renaming to its own name stores nothing.
            const int other = list->indexOf(QStringView(newName));
            if (other >= 0 && other != row) {
                outer->status(OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.name.taken")));
                return false;
            }
            if (other == row)
                return false;
            // The attribute is removed and set again under the new name with its old value. The
            // model is reset rather than one row signalled, because the list itself has changed.
            const QString old = list->get(row).getValue();
            beginResetModel();
            e->removeAttribute(name);
            e->setAttribute(newName, old);
            endResetModel();
        } else {
            // Under WFC an empty value is refused; it never removes the attribute.
            if (v.isEmpty())
                return false;
            e->setAttribute(name, v);
            // The signal covers all four columns of the row, including the hidden ones.
            emit dataChanged(index(row, 0), index(row, 3));
        }
        outer->changed();
        return true;
    }
    // Under VC the row's definition names the attribute: an empty value removes it, a FIXED
    // definition takes only its default value, and anything else is set.
    const arbolex::AttDef *d = outer->getAttDef(row);
    if (!d)
        return false;
    if (v.isEmpty()) {
        std::puts("Remove Attribute");
        std::fflush(stdout);
        e->removeAttribute(d->getName());
    } else if (d->getDefault() == arbolex::AttDef::FIXED && (d->getDefaultValue().isNull() || v != d->getDefaultValue())) {
        outer->status(FIXED_DIFFERS);
        return false;
    } else {
        e->setAttribute(d->getName(), v);
    }
    emit dataChanged(index(row, 0), index(row, 3));
    outer->changed();
    return true;
}

void AttributeTable::AttributeTableModel::refresh()
{
    // An empty reset makes the view drop its cached rows and ask the model again after the
    // element, definitions or constraint change.
    beginResetModel();
    endResetModel();
}

// --- The view ---

AttributeTable::MultiCellTable::MultiCellTable(AttributeTable *o) : QTableView(o), outer(o) {}

QWidget *AttributeTable::MultiCellTable::currentEditor() const
{
    // indexWidget also returns an editor the delegate has opened at that index, so this finds the
    // open cell editor.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return indexWidget(currentIndex());
}

void AttributeTable::MultiCellTable::stopCellEditing()
{
    if (QWidget *editor = currentEditor()) {
        // The value is committed before the editor closes, so stopping keeps what was typed.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool AttributeTable::MultiCellTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        std::puts("Combobox in table is Focus gained()");
        std::fflush(stdout);
    } else if (event->type() == QEvent::FocusOut && watched == currentEditor()) {
        std::puts("Combobox in table  is Focus lost()");
        std::fflush(stdout);
    }
    // The event always passes on; the filter only watches focus moving in and out of the editors.
    return QTableView::eventFilter(watched, event);
}

// --- The cell editors ---

AttributeTable::CellEditor::CellEditor(AttributeTable *o) : TableCellRenderer(o), outer(o) {}

QWidget *AttributeTable::CellEditor::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    if (outer->constraint == VC && index.column() == 1) {
        const arbolex::AttDef *d = outer->getAttDef(index.row());
        const QString key = d ? qualified(d->getName()) : QString();
        if (d && outer->comboEditor.contains(key)) {
            auto *combo = new QComboBox(parent);
            combo->setMaxVisibleItems(5);
            combo->addItems(outer->comboEditor.value(key));
            // Choosing an item stores it, as the list closes.
            connect(combo, &QComboBox::activated, outer, [table = outer->attributeTable, combo] {
                // The check skips an activation arriving after this combo has been closed or
                // replaced by another editor.
                if (table->currentEditor() == combo)
                    table->stopCellEditing();
            });
            editor = combo;
        }
    }
    if (!editor)
        editor = TableCellRenderer::createEditor(parent, option, index);
    // Every editor, combo or not, has its focus events watched by the table.
    if (editor)
        editor->installEventFilter(outer->attributeTable);
    return editor;
}

void AttributeTable::CellEditor::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // findText gives -1 for a value that is not among the items, which leaves the combo with
        // nothing chosen.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    TableCellRenderer::setEditorData(editor, index);
}

void AttributeTable::CellEditor::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Nothing chosen leaves the value as it was.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    TableCellRenderer::setModelData(editor, model, index);
}

// --- The panel ---

AttributeTable::AttributeTable(Editor *editor, QWidget *parent) : QWidget(parent), orvex(editor)
{
    // One title per column, fetched once; headerData returns them by section.
    for (int i = 0; i < 4; ++i)
        headerNames[i] = OrvexResource::getMessage(QStringLiteral("orvex.text.attr.h%1").arg(i));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    model = new AttributeTableModel(this);
    attributeTable = new MultiCellTable(this);
    attributeTable->setModel(model);
    HeaderCellRenderer::install(attributeTable);
    attributeTable->setItemDelegate(new CellEditor(this));
    attributeTable->setGridStyle(Qt::SolidLine);
    attributeTable->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: black; border: 1px solid darkgray; background: white; }"));
    attributeTable->verticalHeader()->hide();
    // Rows as tall as the cell font needs; the columns share the width.
    attributeTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the small font's height plus 6; for example, a font 13 pixels high gives
    // rows of 19.
    attributeTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(OrvexFont::smallFont).height() + 6);
    attributeTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    attributeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    attributeTable->setSelectionMode(QAbstractItemView::SingleSelection);
    attributeTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    attributeTable->horizontalHeader()->setMinimumSectionSize(WIDE_MIN_WIDTH);

    Util::toMetalLookAndFeel();
    auto *inner = new QWidget(this);
    Util::toDefaultLookAndFeel();
    inner->setBackgroundRole(QPalette::Button);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(attributeTable);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
}

AttributeTable::~AttributeTable()
{
    // The view lets go of the model while the titles it reads are still there.
    attributeTable->setModel(nullptr);
}

const arbolex::Attributes *AttributeTable::getAttributeList() const
{
    return element ? element->getAttributeList() : nullptr;
}

void AttributeTable::clear()
{
    setAttribute(nullptr, nullptr);
}

void AttributeTable::setAttribute(arbolex::Element *e, const QList<arbolex::AttDef> *defs)
{
    // An edit of the element shown before is not carried over to this one.
    if (QWidget *editor = attributeTable->currentEditor())
        attributeTable->closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The editor is closed and the view reset before element is replaced, so nothing reads the old
    // element while the definitions change.
    model->refresh();
    element = e;
    // attdefs keeps its own list copied from the caller, and getAttDef points into it until the
    // next setAttribute.
    attdefs.reset();
    if (defs)
        attdefs = *defs;
    comboEditor.clear();
    if (e)
        setUpEditor(e);
    // The second reset counts rows for the new element and definitions, and enableEditCommands
    // below relies on that count.
    model->refresh();
    attributeTable->viewport()->update();
    enableEditCommands();
}

void AttributeTable::setUpEditor(arbolex::Element *)
{
    // Only VC with definitions offers drop-downs; the element argument is not read.
    if (constraint != VC || !attdefs)
        return;
    for (const arbolex::AttDef &d : *attdefs) {
        if (d.getType() != arbolex::AttDef::ENUMERATION)
            continue;
        QStringList items;
        for (const arbolex::Name *value : d.getValues())
            items << (value ? value->getName() : QString());
        // The blank item comes last in every list and lets a value be cleared. For example, values
        // (yes|no) give yes, no and then the blank item.
        items << BLANK_ITEM;
        // Lists are keyed by the qualified attribute name, the same key createEditor and
        // setValueAt look up.
        comboEditor.insert(qualified(d.getName()), items);
    }
}

bool AttributeTable::isMainTable() const
{
    return orvex && orvex->getAttrTable() == this;
}

void AttributeTable::enableEditCommands()
{
    // The commands edit the element selected in the structure tree: only
    // the table that shows it switches them; with no element shown there
    // is nothing to edit.
    if (!isMainTable())
        return;
    // With no element the commands go off; otherwise ComponentEnabling decides from the constraint
    // and row count, and UNCHANGED leaves every command as it stands.
    const ComponentEnabling::State state = element
                                               ? ComponentEnabling::editAttributeCommands(constraint, model->rowCount())
                                               : ComponentEnabling::OFF;
    if (state == ComponentEnabling::UNCHANGED)
        return;
    const bool on = state == ComponentEnabling::ON;
    if (ElementDialog *dialog = orvex->getElementDialog())
        dialog->setToolBarButtonEnabled(ElementDialog::EDIT, on);
    // The popup item and menu item are switched on only when the edit action exists as well.
    const bool built = orvex->getAction(ElementDialog::editAttributeAction) != nullptr;
    if (orvex->tocPopupMenu) {
        if (QAction *item = orvex->tocPopupMenu->getComponentAtIndex(TOCPopupMenu::EDITATTRIBUTE))
            item->setEnabled(on && built);
    }
    if (QAction *item = orvex->getMenuItem(ElementDialog::editAttributeAction))
        item->setEnabled(on && built);
}

void AttributeTable::stopCellEditing()
{
    attributeTable->stopCellEditing();
}

const arbolex::AttDef *AttributeTable::getAttDef(int row) const
{
    // Rows past the definitions, or no definitions at all, give null; the model then falls back to
    // the carried attribute list.
    if (!attdefs || row < 0 || row >= attdefs->size())
        return nullptr;
    return &attdefs->at(row);
}

int AttributeTable::visibleColumns() const
{
    int n = 0;
    for (int i = 0; i < 4; ++i)
        n += attributeTable->isColumnHidden(i) ? 0 : 1;
    return n;
}

void AttributeTable::setConstraint(int c)
{
    constraint = c;
    QHeaderView *header = attributeTable->horizontalHeader();
    // Columns switch only on a real change, judged by the visible count: four under WFC hides
    // default and type, and two under VC shows them again.
    if (c == WFC && visibleColumns() == 4) {
        attributeTable->setColumnHidden(2, true);
        attributeTable->setColumnHidden(3, true);
        header->setMinimumSectionSize(NARROW_MIN_WIDTH);
    } else if (c == VC && visibleColumns() == 2) {
        attributeTable->setColumnHidden(2, false);
        attributeTable->setColumnHidden(3, false);
        header->setMinimumSectionSize(WIDE_MIN_WIDTH);
    }
    model->refresh();
    attributeTable->viewport()->update();
}

void AttributeTable::status(const QString &text) const
{
    // In a modal dialog the main window's status line cannot be seen: the
    // refusal is shown over the dialog, once the edit has ended (a box
    // opened while the cell editor stores its value would take its focus and
    // end the edit a second time).
    QWidget *dialog = window();
    if (dialog && dialog != this && dialog->isModal()) {
        QMetaObject::invokeMethod(
            qApp,
            [dialog = QPointer<QWidget>(dialog), main = QPointer<Editor>(orvex), text] {
                // If the dialog has closed before the queued call runs, the box appears over the
                // main window instead.
                QWidget *over = dialog && dialog->isVisible() ? dialog.data() : main.data();
                Util::showMessageBox(over, text);
            },
            Qt::QueuedConnection);
        return;
    }
    // Outside a modal dialog the refusal goes to the main window's status line, if there is one.
    if (orvex && orvex->getStatusBar())
        orvex->getStatusBar()->setMessage(text);
}

void AttributeTable::changed()
{
    if (!orvex)
        return;
    // The tree draws elements that carry attributes in their own way.
    if (orvex->tocTree && orvex->tocTree->getJTree())
        orvex->tocTree->getJTree()->viewport()->update();
    // The document is marked updated in tree mode only while updating is set.
    if (updating && orvex->xman)
        orvex->xman->getTop()->setUpdated(Editor::TREE_MODE, true);
}
