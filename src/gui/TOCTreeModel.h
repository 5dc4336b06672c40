#pragma once

#include <QAbstractItemModel>
#include <QVariant>

#include <memory>

#include "gui/ElementTreeNode.h"
#include "gui/TOCTree.h"

// The structure tree's model and its change listener, classes of TOCTree
// (the pane's view, listeners and expansion history stay in TOCTree.cpp).
// TOCTree.h includes this header at its end, so whoever includes the pane
// has its model too.

// The structure model: one column of ElementTreeNodes under a root node.
// Rows are made on first access; hasChildren follows the leaf rule
// without making rows. Edits go through insertNodeInto,
// removeNodeFromParent, moveNode, nodeChanged and nodeStructureChanged,
// which keep every loaded node's rows equal to its element's shown children
// whether the element tree was changed before or after.
//
// A loaded node's rows are its child nodes, and only the edits above change
// those, each announcing the change to the views while the nodes it takes
// away still live. What the element holds never decides how many rows the
// views were told of (it may have changed already when an edit comes), so
// no view keeps a row whose node is gone.
class TOCTree::TOCTreeModel : public QAbstractItemModel
{
public:
    TOCTreeModel(TOCTree *owner, ElementTreeNode *root);
    ~TOCTreeModel() override;

    ElementTreeNode *getRoot() const { return m_root.get(); }
    // The node of index; the root for the invalid index.
    ElementTreeNode *nodeFromIndex(const QModelIndex &index) const;
    // The row of node; invalid for the root and for a node that has no
    // row in this model.
    QModelIndex indexOf(ElementTreeNode *node) const;

    // Puts child at index among parent's rows (its element is expected
    // among the parent element's children already) and returns its row.
    QModelIndex insertNodeInto(ElementTreeNode *child, ElementTreeNode *parent, int index);
    // Takes node out of its parent.
    void removeNodeFromParent(ElementTreeNode *node);
    // Puts node at index among its parent's rows (counted without it);
    // its rows below and their expansion stay.
    void moveNode(ElementTreeNode *node, int index);
    // The node's element changed (its label, icon or size).
    void nodeChanged(ElementTreeNode *node);
    // The node's element's children changed: its rows are made again.
    void nodeStructureChanged(ElementTreeNode *node);
    void reload(ElementTreeNode *node) { nodeStructureChanged(node); }
    // An edited value of a row: the row is announced as changed, nothing
    // is stored.
    void valueForPathChanged(const QModelIndex &path, const QVariant &value);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool isShown(ElementTreeNode *node) const;
    // Whether the views may have seen node's rows: an edit below it must
    // tell them.
    bool showsRowsOf(ElementTreeNode *node) const;

    TOCTree *owner;
    ElementTreeNodeRef m_root;
    std::unique_ptr<TOCTreeModelListener> listener;
};

// Every change of the structure model marks the structure view changed.
class TOCTree::TOCTreeModelListener
{
public:
    TOCTreeModelListener(TOCTree *owner, TOCTreeModel *model);
    void treeChanged();
    TOCTree *owner;
};
