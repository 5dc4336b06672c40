#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "arbolex/om/Document.h"
#include "gui/ElementTreeNode.h"

class Orvex;
class QItemSelection;
class QTreeView;
class TOCTreeCellRenderer;

// The structure tab's pane: a tree view of the parsed document's nodes, one
// ElementTreeNode per node, the document itself the hidden root. Selecting a
// node shows it in the Interaction Manager and sets the enabling of the
// commands; expanded nodes are remembered in an expansion history, and once
// the tree grows taller than MAX_HEIGHT pixels, older expanded branches are
// collapsed again.
//
// The view, its model and the history are used on the GUI thread. The
// operations that other threads call (setNewTree, clearTree,
// expandDescendents, collapseDescendents, addAllListeners,
// removeAllListeners, setFromFind) hand their work to the GUI thread when
// called elsewhere; the nodes they carry are held until the work has run.
class TOCTree : public QWidget
{
    Q_OBJECT
public:
    // The tree's laid-out height above which older expansions are undone.
    static constexpr int MAX_HEIGHT = 30000;
    // The most history entries one collapse step removes.
    static constexpr int COLLAPSE_NODES = 300;

    // The structure model and its change listener, in TOCTreeModel.h.
    class TOCTreeModel;
    class TOCTreeModelListener;

    // A new selection (or the one just cleared) is shown and sets the
    // enabling of the commands.
    class TOCTreeSelectionListener
    {
    public:
        explicit TOCTreeSelectionListener(TOCTree *owner) : owner(owner) {}
        void valueChanged(const QItemSelection &selected, const QItemSelection &deselected);
        TOCTree *owner;
    };

    // Single clicks on a row act on the selected node: shift opens its
    // attributes, the left button shows it, the right button the context menu.
    class TOCTreeMouseListener
    {
    public:
        explicit TOCTreeMouseListener(TOCTree *owner) : owner(owner) {}
        void mouseClicked(const QPoint &pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          int clickCount, const QPoint &globalPos);
        TOCTree *owner;
    };

    // Keeps the expansion history and the tree's height in bounds; top-level
    // nodes never stay collapsed.
    class TOCTreeExpansionListener
    {
    public:
        explicit TOCTreeExpansionListener(TOCTree *owner) : owner(owner) {}
        void treeExpanded(const QModelIndex &index);
        void treeCollapsed(const QModelIndex &index);
        TOCTree *owner;
    };

    explicit TOCTree(Orvex *orvex);
    ~TOCTree() override;

    QSize minimumSizeHint() const override { return {0, 0}; }

    // The selected row of the tree's model; invalid without a selection.
    QModelIndex getSelectedIndex() const;
    // The element of the selected row; none without a selection.
    arbolex::Element *getSelectedElement() const;
    // The row of a document node, found through its ancestors from the
    // document down (making rows on the way); invalid when some link has no
    // row (and for the document itself, which has none).
    QModelIndex parseTreePathToJTreePath(const arbolex::Element *e);
    // Expands node and four levels below it, then keeps the height in bounds.
    void expandDescendents(ElementTreeNode *node);
    // Collapses every expanded node of node's subtree, children first.
    void collapseDescendents(ElementTreeNode *node);
    // The selected node; without a selection says so in a message box and
    // returns none.
    ElementTreeNode *getSelectedNode();
    // Shows the tree of d, its root element expanded and selected.
    void setNewTree(const arbolex::DocumentRef &d);
    void setFromFind(bool on) { fromFind = on; }
    bool isFromFind() const { return fromFind; }
    // Shows nothing, and lets go of every node.
    void clearTree();
    QTreeView *getJTree() const { return tree; }
    ElementTreeNodeRef createNewNode(arbolex::Document *d);
    // Attaching and detaching the selection, mouse and expansion listeners;
    // while detached, nothing is watched.
    void addAllListeners();
    void removeAllListeners();
    bool isListenerAttached() const;

    // Shows e in the Interaction Manager (nothing when it is the element
    // shown last) and recomputes what may be inserted there.
    void elementSelection(arbolex::Element *e, bool force = false);
    // Selects the root element and shows it with its attributes in front.
    void selectRootElement();
    // Expands node and, while depth is not negative, its children's
    // subtrees with depth - 1.
    void expandChild(ElementTreeNode *node, int depth);
    // Collapses node's expanded subtree, children before their parent.
    bool collapseChild(ElementTreeNode *node);
    // Collapses history entries away from n (not in its subtree, not its
    // siblings), at most COLLAPSE_NODES, then shows n.
    void collapseInExpandedHistory(ElementTreeNode *n);
    // One collapse walk over a history of size entries, from start (a start
    // outside the history counts as 0): keep(i) tells whether the entry now
    // at position i stays; remove(i) takes it out. The position moves on by
    // one after every entry, removed or not, and wraps around. The walk ends
    // back at its start, after maxRemovals removals, with one entry left, or
    // after one pass (as many steps as the history had entries). Returns
    // the position where it stopped.
    template <class Keep, class Remove>
    static int collapseWalk(int size, int start, int maxRemovals, Keep &&keep, Remove &&remove)
    {
        if (size <= 0)
            return 0;
        int i = start >= 0 && start < size ? start : 0;
        const int begin = i;
        const int pass = size;
        int removed = 0;
        for (int steps = 0; removed < maxRemovals && size > 1 && steps < pass; ++steps) {
            const int at = i++;
            if (!keep(at)) {
                remove(at);
                --size;
                ++removed;
            }
            if (i >= size)
                i = 0;
            if (i == begin)
                break;
        }
        return i;
    }
    // The tree's laid-out height in pixels.
    int getViewHeight() const;
    // getViewHeight() > limit, without adding up more rows than it takes.
    bool isTallerThan(int limit) const;
    // Rows closed, removed or changed: the height must be counted again.
    void forgetHeight();

    TOCTreeModel *getModel() const { return treeModel; }
    ElementTreeNode *getRootNode() const { return root.get(); }

    QWidget *treePanel = nullptr;
    QWidget *outterTreePanel = nullptr;
    QTreeView *tree = nullptr;
    TOCTreeModel *treeModel = nullptr;
    Orvex *orvex;
    ElementTreeNodeRef root;
    arbolex::ElementRef selElement;
    std::atomic<bool> fromFind{false};
    TOCTreeCellRenderer *renderer = nullptr;
    TOCTreeSelectionListener *toctreeSelectionListener = nullptr;
    TOCTreeMouseListener *toctreeMouseListener = nullptr;
    TOCTreeExpansionListener *toctreeExpansionListener = nullptr;
    QList<ElementTreeNodeRef> expandedHistory;
    std::atomic<bool> stopExpanding{false};
    std::atomic<bool> expanding{false};
    int indexHistory = 0;
    int insertIndex = 0;
    // The nodes a bulk expansion has expanded so far, in order.
    QList<ElementTreeNodeRef> bulkExpanded;
    // Set while a bulk collapse runs; the nodes it has collapsed so far,
    // which leave the history together.
    bool collapsing = false;
    QList<ElementTreeNodeRef> bulkCollapsed;
    // Takes the nodes of bulkCollapsed out of the history.
    void dropBulkCollapsed();

private:
    void setTreeModel(TOCTreeModel *model, bool install);
    void connectSelection();
    void showNode(ElementTreeNode *n);

    mutable QMutex m_lock;
    bool addListener = false;
    // A limit the tree is known to be taller than; -1: none.
    mutable int tallerThanKnown = -1;
    // A node every entry of expandedHistory is a child of (a collapse walk
    // then keeps them all and need not look), or none when not known.
    ElementTreeNode *historyParent = nullptr;
    void historyAdded(const ElementTreeNodeRef &n);
};

// Every user of the pane reaches its model through getModel().
#include "gui/TOCTreeModel.h"
