/*
 * Presents a tree of ElementTreeNodes as a one-column Qt item model. Every index carries its node
 * as the internal pointer, the invalid index stands for the root, and a rowless node reports no
 * rows below it. Views read through index, parent, rowCount and data. The edit methods change the
 * nodes' child lists and wrap each change in Qt's begin/end calls only when showsRowsOf says views
 * may have seen the parent's rows; otherwise the lists change without signals. The listener made
 * in the constructor turns every change signal into the owner's tree-mode update mark.
 */
#include "gui/TOCTreeModel.h"

#include "app/Orvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "gui/TOCTreeCellRenderer.h"

#include <algorithm>

using arbolex::Element;

TOCTree::TOCTreeModel::TOCTreeModel(TOCTree *o, ElementTreeNode *root)
    : QAbstractItemModel(o), owner(o), m_root(root)
{
    // The listener connects to this model's own signals, so every later insert, removal, move,
    // data or layout change reaches treeChanged.
    listener = std::make_unique<TOCTreeModelListener>(o, this);
}

TOCTree::TOCTreeModel::~TOCTreeModel() = default;

ElementTreeNode *TOCTree::TOCTreeModel::nodeFromIndex(const QModelIndex &index) const
{
    // The root itself never gets an index: the views' invalid parent index stands for it, so
    // top-level rows are the root's children.
    if (!index.isValid())
        return m_root.get();
    return static_cast<ElementTreeNode *>(index.internalPointer());
}

bool TOCTree::TOCTreeModel::isShown(ElementTreeNode *node) const
{
    // A node has a row when every node above it, up to this model's root,
    // shows its children.
    if (!node)
        return false;
    // Walks up from the parent. For root R over A over B, isShown(B) checks A (not rowless), then
    // reaches R and answers true; a node of another tree runs out of parents and gets false.
    for (ElementTreeNode *p = node->getParent(); p; p = p->getParent()) {
        if (p->isRowless())
            return false;
        if (p == m_root.get())
            return true;
    }
    return false;
}

bool TOCTree::TOCTreeModel::showsRowsOf(ElementTreeNode *node) const
{
    return node && !node->isRowless() && (node == m_root.get() || isShown(node));
}

QModelIndex TOCTree::TOCTreeModel::indexOf(ElementTreeNode *node) const
{
    // For the root, the invalid index is what the begin calls in the edit methods need as the
    // parent of top-level rows.
    if (!node || node == m_root.get() || !isShown(node))
        return {};
    return createIndex(node->row(), 0, node);
}

QModelIndex TOCTree::TOCTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0 || parent.column() > 0)
        return {};
    ElementTreeNode *p = nodeFromIndex(parent);
    if (!p || p->isRowless() || row >= p->getChildCount())
        return {};
    return createIndex(row, 0, p->getChildAt(row));
}

QModelIndex TOCTree::TOCTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // A top-level row's parent is the root, which Qt expects as the invalid index.
    ElementTreeNode *p = nodeFromIndex(child)->getParent();
    if (!p || p == m_root.get())
        return {};
    return createIndex(p->row(), 0, p);
}

int TOCTree::TOCTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    ElementTreeNode *p = nodeFromIndex(parent);
    if (!p || p->isRowless())
        return 0;
    return p->getChildCount();
}

int TOCTree::TOCTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TOCTree::TOCTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    ElementTreeNode *p = nodeFromIndex(parent);
    if (!p || p->isRowless())
        return false;
    // Rows the node holds are always there to open; without any, the leaf
    // rule decides (a node not loaded yet answers without loading).
    return p->childCount() > 0 || !p->isLeaf();
}

QVariant TOCTree::TOCTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ElementTreeNode *node = nodeFromIndex(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->toString();
    case Qt::ToolTipRole: {
        const QString tip = TOCTreeCellRenderer::getToolTipText(node->getElement());
        // A null tooltip becomes an empty QVariant, so the view shows none.
        return tip.isNull() ? QVariant() : QVariant(tip);
    }
    default:
        return {};
    }
}

bool TOCTree::TOCTreeModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!index.isValid())
        return false;
    valueForPathChanged(index, value);
    return true;
}

Qt::ItemFlags TOCTree::TOCTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Element *e = nodeFromIndex(index)->getElement();
    // Element nodes never get ItemNeverHasChildren, so hasChildren alone decides their expander;
    // nodes of other kinds that are leaves are marked as never having children.
    if (!e || e->getType() != Element::ELEMENT)
        f |= nodeFromIndex(index)->isLeaf() ? Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    return f;
}

void TOCTree::TOCTreeModel::valueForPathChanged(const QModelIndex &path, const QVariant &)
{
    if (path.isValid())
        emit dataChanged(path, path);
}

QModelIndex TOCTree::TOCTreeModel::insertNodeInto(ElementTreeNode *child, ElementTreeNode *parent, int index)
{
    // Refused when child is an ancestor of parent, since that would make a cycle, or when parent
    // lies in another tree than this model's.
    if (!child || !parent || parent->getRoot() != m_root.get() || parent->isNodeAncestor(child))
        return {};
    // The reference keeps child alive between leaving its old parent and joining the new one.
    const ElementTreeNodeRef keep(child);
    if (child->getParent())
        removeNodeFromParent(child);
    if (!parent->isLoaded()) {
        // Nobody has seen this node's rows yet: make them now, without the
        // one for child's element, which arrives below.
        parent->loadChildren();
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->getChildAt(i)->getElement() == child->getElement()) {
                parent->remove(i);
                break;
            }
        }
    }
    // After loading, the clamp sees the real child count: index 10 among 3 children becomes 3, an
    // append.
    index = std::clamp(index, 0, parent->childCount());
    // A parent whose rows no view may have seen changes silently and gives no index back.
    if (!showsRowsOf(parent)) {
        parent->insert(child, index);
        return {};
    }
    beginInsertRows(indexOf(parent), index, index);
    parent->insert(child, index);
    endInsertRows();
    return indexOf(child);
}

void TOCTree::TOCTreeModel::removeNodeFromParent(ElementTreeNode *node)
{
    ElementTreeNode *p = node ? node->getParent() : nullptr;
    if (!p)
        return;
    // The node lives until the views have let go of its row.
    const ElementTreeNodeRef keep(node);
    // The row is read before the removal changes the list. For a parent outside this tree or not
    // shown, the node leaves without any signal.
    const int row = node->row();
    if (p->getRoot() != m_root.get() || !showsRowsOf(p)) {
        p->remove(row);
        return;
    }
    beginRemoveRows(indexOf(p), row, row);
    p->remove(row);
    endRemoveRows();
}

void TOCTree::TOCTreeModel::moveNode(ElementTreeNode *node, int index)
{
    ElementTreeNode *p = node ? node->getParent() : nullptr;
    if (!p)
        return;
    const ElementTreeNodeRef keep(node);
    const int from = node->row();
    // The node still counts among the children, hence childCount - 1: with 4 children, index 9
    // becomes 3.
    index = std::clamp(index, 0, p->childCount() - 1);
    if (index == from)
        return;
    if (p->getRoot() != m_root.get() || !showsRowsOf(p)) {
        p->insert(node, index);
        return;
    }
    const QModelIndex at = indexOf(p);
    // The row goes before the row that stands at the destination first.
    beginMoveRows(at, from, from, at, index > from ? index + 1 : index);
    // Qt counts the destination before the row leaves: moving from 1 to 3 announces destination 4,
    // which is 3 once row 1 is gone.
    p->insert(node, index);
    endMoveRows();
}

void TOCTree::TOCTreeModel::nodeChanged(ElementTreeNode *node)
{
    // The root has no index of its own, so a change to it is announced as a layout change of the
    // whole tree.
    if (node == m_root.get()) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return;
    }
    const QModelIndex i = indexOf(node);
    if (i.isValid())
        emit dataChanged(i, i);
}

void TOCTree::TOCTreeModel::nodeStructureChanged(ElementTreeNode *node)
{
    if (!node || node->getRoot() != m_root.get())
        return;
    // No view saw a hidden node's rows, so they are dropped and the node is marked unloaded; they
    // are made again on next access.
    if (node != m_root.get() && !isShown(node)) {
        node->removeAllChildren();
        node->hasLoaded = false;
        return;
    }
    const QModelIndex at = indexOf(node);
    // What the views have seen of the node's rows goes; then its rows are
    // made again from its element.
    const int seen = node->isLoaded() && !node->isRowless() ? node->childCount() : 0;
    if (seen > 0) {
        beginRemoveRows(at, 0, seen - 1);
        node->removeAllChildren();
        endRemoveRows();
    } else {
        node->removeAllChildren();
    }
    node->hasLoaded = true;
    node->numElements = 0;
    const Element *e = node->getElement();
    int shown = 0;
    // The insert announcement is sized by counting the element's children of a shown kind: 5
    // children of which 3 are shown announce rows 0 to 2.
    if (e && !node->isRowless()) {
        for (int i = 0, n = e->numElements(); i < n; ++i) {
            const Element *c = e->getChild(i);
            if (c && ElementTreeNode::isShownKind(c->getType()))
                ++shown;
        }
    }
    if (shown > 0) {
        beginInsertRows(at, 0, shown - 1);
        node->loadChildren();
        endInsertRows();
    }
}

TOCTree::TOCTreeModelListener::TOCTreeModelListener(TOCTree *o, TOCTreeModel *model) : owner(o)
{
    // One handler serves all six signals; the model is also the context object, so the connections
    // end with it.
    const auto changed = [this] { treeChanged(); };
    QObject::connect(model, &QAbstractItemModel::dataChanged, model, changed);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, changed);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, model, changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, model, changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, model, changed);
}

void TOCTree::TOCTreeModelListener::treeChanged()
{
    if (owner && owner->orvex && owner->orvex->xman)
        owner->orvex->xman->getTop()->setUpdated(Editor::TREE_MODE, true);
}
