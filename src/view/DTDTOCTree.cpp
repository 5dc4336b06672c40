/*
 * Shows a DTD as a tree in a QTreeView through a model whose indexes carry DTDElementTreeNode
 * pointers in their internal pointer. The invisible root node stands for the invalid index.
 * setDTDDecl stores the document and builder first; setNewTree then builds a new model on a root
 * element, replaces and deletes the old model, and selects the first row. A change of current row
 * sends the element and its declaration's attribute definitions to the enclosing ViewDTDDialog.
 * ExpandListener keeps parenthesised group rows, and declarations right below the root, open when
 * they are collapsed.
 */
#include "view/DTDTOCTree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"
#include "view/DTDElementTreeNode.h"
#include "view/DTDTOCTreeCellRenderer.h"
#include "view/GetDTDTree.h"
#include "view/ViewDTDDialog.h"

using arbolex::Element;

namespace {

// The tree view of the panel. Content models refer to each other, often in
// circles (a section holds sections), and rows are made as they are opened,
// so opening everything below a row never ends: "*" opens the current row
// and the rows right below it.
class DTDTreeView : public QTreeView
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QModelIndex current = currentIndex();
        // Any other key, or no current row, model or expandable items, gets the view's usual
        // handling.
        if (event->key() != Qt::Key_Asterisk || !current.isValid() || !model() || !itemsExpandable()) {
            QTreeView::keyPressEvent(event);
            return;
        }
        expand(current);
        // Expanding loads child rows through rowCount, so a persistent index keeps pointing at the
        // row while the model changes around it.
        const QPersistentModelIndex at(current);
        // For a current row with three children, this expands the row and those three rows;
        // nothing below them is opened.
        for (int row = 0; at.isValid() && row < model()->rowCount(at); ++row)
            expand(model()->index(row, 0, at));
        event->accept();
    }
};

} // namespace

// --- The model ---

DTDTOCTree::DTDTOCTreeModel::DTDTOCTreeModel(DTDElementTreeNode *root, DTDTOCTree *o)
    : QAbstractItemModel(o), owner(o), m_root(root)
{
}

DTDTOCTree::DTDTOCTreeModel::~DTDTOCTreeModel() = default;

DTDElementTreeNode *DTDTOCTree::DTDTOCTreeModel::nodeFromIndex(const QModelIndex &index) const
{
    // An invalid index means the hidden root node; every other index carries its node.
    return index.isValid() ? static_cast<DTDElementTreeNode *>(index.internalPointer()) : m_root.get();
}

QModelIndex DTDTOCTree::DTDTOCTreeModel::indexOf(DTDElementTreeNode *node) const
{
    // Null and the root both map to the invalid index, so parent() ends at the top level.
    if (!node || node == m_root.get())
        return QModelIndex();
    // The row stored by the parent when the node was appended.
    return createIndex(node->row(), 0, node);
}

void DTDTOCTree::DTDTOCTreeModel::valueForPathChanged(const QModelIndex &index, const QVariant &)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex DTDTOCTree::DTDTOCTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists; a column-0 parent is required as well.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    DTDElementTreeNode *p = nodeFromIndex(parent);
    DTDElementTreeNode *child = p ? p->getChildAt(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex DTDTOCTree::DTDTOCTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    DTDElementTreeNode *node = nodeFromIndex(child);
    return indexOf(node ? node->getParent() : nullptr);
}

int DTDTOCTree::DTDTOCTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    DTDElementTreeNode *p = nodeFromIndex(parent);
    return p ? p->getChildCount() : 0;
}

int DTDTOCTree::DTDTOCTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool DTDTOCTree::DTDTOCTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    DTDElementTreeNode *p = nodeFromIndex(parent);
    // isLeaf loads the children and checks the listed element; the count check also catches a
    // listed element whose children are all null.
    return p && !p->isLeaf() && p->getChildCount() > 0;
}

QVariant DTDTOCTree::DTDTOCTreeModel::data(const QModelIndex &index, int role) const
{
    DTDElementTreeNode *node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node || !node->getElement())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->toString();
    case Qt::ToolTipRole: {
        const QString tip = DTDTOCTreeCellRenderer::getToolTipText(node);
        // An empty tip gives no tooltip at all, rather than an empty one.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole:
        return DTDTOCTreeCellRenderer::setDTDElementIcon(node);
    case Qt::FontRole:
        // Bold for an element whose declaration defines attributes.
        return QFont(node->hasAttributes() ? OrvexFont::dtdBoldFont : OrvexFont::dtdTreeFont);
    default:
        return QVariant();
    }
}

Qt::ItemFlags DTDTOCTree::DTDTOCTreeModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but never edited or dragged.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- Keeping groups open ---

DTDTOCTree::ExpandListener::ExpandListener(DTDTOCTree *o) : QObject(o), owner(o) {}

bool DTDTOCTree::isGroupName(const QString &name)
{
    // "(a|b)" and "(title, para*)" are groups; "para" and "(a" are not.
    return name.startsWith(u'(') && name.endsWith(u')');
}

void DTDTOCTree::ExpandListener::treeExpanded(const QModelIndex &index)
{
    DTDTOCTreeModel *m = owner->model();
    DTDElementTreeNode *node = m ? m->nodeFromIndex(index) : nullptr;
    // Runs after the view opened the row; the children load here.
    if (!node || !index.isValid() || node->isLeaf())
        return;
    for (int i = 0, n = node->getChildCount(); i < n; ++i) {
        DTDElementTreeNode *child = node->getChildAt(i);
        const Element *e = child ? child->getElement() : nullptr;
        if (e && e->getTagName() && isGroupName(e->getTagName()->toString()))
            owner->tree->expand(m->index(i, 0, index));
    }
}

void DTDTOCTree::ExpandListener::treeCollapsed(const QModelIndex &index)
{
    DTDTOCTreeModel *m = owner->model();
    DTDElementTreeNode *node = m ? m->nodeFromIndex(index) : nullptr;
    const Element *e = node && index.isValid() ? node->getElement() : nullptr;
    if (!e)
        return;
    bool reopen = e->getTagName() && isGroupName(e->getTagName()->toString());
    // The declaration directly below the root stays open too.
    const DTDElementTreeNode *parent = node->getParent();
    // Element and declaration rows whose parent is the root node reopen too, so the top
    // declarations cannot stay closed.
    if ((e->getType() == Element::ELEMENT || e->getType() == Element::ELEMENTDECL) && parent &&
        parent->isRootElement())
        reopen = true;
    if (!reopen)
        return;
    // The view finishes collapsing first.
    const QPersistentModelIndex keep(index);
    // Deferred until after the view finishes collapsing. The index is persistent and the model is
    // compared, so a model replaced in between is left alone.
    QTimer::singleShot(0, owner, [o = owner, keep, m] {
        if (keep.isValid() && o->model() == m)
            o->tree->expand(keep);
    });
}

// --- The panel ---

DTDTOCTree::DTDTOCTree(Orvex *o, QWidget *parent) : QWidget(parent), orvex(o)
{
    tree = new DTDTreeView;
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    // Every row has the icon's height and one font size.
    tree->setUniformRowHeights(true);
    // The renderer paints the rows; the model's data gives the label, icon, font and tooltip.
    tree->setItemDelegate(new DTDTOCTreeCellRenderer(tree));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setMinimumSize(0, 0);
    m_expandListener = new ExpandListener(this);
    connect(tree, &QTreeView::expanded, m_expandListener, &ExpandListener::treeExpanded);
    connect(tree, &QTreeView::collapsed, m_expandListener, &ExpandListener::treeCollapsed);
    // A placeholder that shows nothing until a DTD is set.
    auto *placeholder = new DTDTOCTreeModel(new DTDElementTreeNode(nullptr, nullptr), this);
    m_model = placeholder;
    tree->setModel(placeholder);

    auto *inner = new QWidget(this);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(tree);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
}

DTDTOCTree::~DTDTOCTree() = default;

void DTDTOCTree::setDTDDecl(const arbolex::DocumentRef &doc, const QString &name,
                            const QList<arbolex::ElementRef> &decls, std::shared_ptr<GetDTDTree> builder)
{
    // The document supplies the DTD that valueChanged looks declarations up in, and the builder
    // goes to every node createNewNode makes. Both must be set before setNewTree.
    d = doc;
    rootCan = name;
    declVec = decls;
    dtree = std::move(builder);
}

DTDElementTreeNode *DTDTOCTree::createNewNode(Element *e)
{
    // Made without a parent: the caller hands it to a model as that model's root.
    return new DTDElementTreeNode(e, dtree);
}

void DTDTOCTree::clearTree()
{
    // Setting a new model does not delete the view's selection model, so it is deleted here by
    // hand.
    QItemSelectionModel *selection = tree->selectionModel();
    tree->setModel(nullptr);
    delete selection;
    delete m_model;
    // With no model, valueChanged returns at once.
    m_model = nullptr;
}

void DTDTOCTree::setNewTree(Element *root)
{
    DTDElementTreeNode *rootNode = createNewNode(root);
    auto *m = new DTDTOCTreeModel(rootNode, this);
    QAbstractItemModel *old = m_model;
    QItemSelectionModel *oldSelection = tree->selectionModel();
    // The new model is installed before the old one and its selection model are deleted, so the
    // view never points at a freed model.
    tree->setModel(m);
    m_model = m;
    delete oldSelection;
    delete old;
    // The new selection model needs its own connection; the old one went with the deleted
    // selection model.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { valueChanged(current); });
    // A root with no rows leaves the view with no model at all rather than an empty one.
    if (rootNode->getChildCount() == 0) {
        clearTree();
        return;
    }
    // Makes the first row current, which reports it through valueChanged and fills the attribute
    // display.
    const QModelIndex first = m->index(0, 0);
    if (!tree->isExpanded(first))
        tree->expand(first);
    tree->setCurrentIndex(first);
}

void DTDTOCTree::valueChanged(const QModelIndex &index)
{
    if (!m_model || !index.isValid())
        return;
    DTDElementTreeNode *node = m_model->nodeFromIndex(index);
    const Element *e = node ? node->getElement() : nullptr;
    // Stays empty when there is no element, name, DTD or declaration, and is still passed on so
    // the dialog shows no attributes.
    QList<arbolex::AttDef> attdefs;
    // The definitions of the DTD shown, whose declarations also decide the
    // bold labels.
    const arbolex::DTD *dtd = d ? d->getDTD().get() : nullptr;
    if (e && e->getTagName() && dtd) {
        if (const arbolex::ElementDecl *decl = dtd->findElementDecl(e->getTagName()))
            attdefs = decl->getAttDefs();
    }
    // Only a ViewDTDDialog top window receives the selection; elsewhere the change goes nowhere.
    if (auto *dialog = qobject_cast<ViewDTDDialog *>(window()))
        dialog->setAttribute(e, attdefs);
}
