#include "gui/TOCTree.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Debug.h"
#include "app/Orvex.h"
#include "app/Util.h"
#include "base/Action.h"
#include "base/GuiThread.h"
#include "base/OrvexBorder.h"
#include "gui/AttributeTable.h"
#include "gui/ElementDialog.h"
#include "gui/TOCPopupMenu.h"
#include "gui/TOCTreeCellRenderer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using arbolex::Element;
using arbolex::ElementRef;

namespace {

// Runs fn on the GUI thread while the pane exists.
void onGui(TOCTree *pane, std::function<void()> fn)
{
    GuiThread::run(pane, std::move(fn));
}

// The tree view: single clicks go to the pane's mouse listener (a right
// click does not move the selection), and the laid-out height is readable.
class StructureView : public QTreeView
{
public:
    explicit StructureView(TOCTree *pane) : pane(pane) {}

    int contentHeight() const
    {
        if (!model() || model()->rowCount(rootIndex()) == 0)
            return 0;
        return viewportSizeHint().height() + verticalOffset();
    }

    // Whether the rows laid out are together taller than limit: rows are
    // added up from the top only until they are, so that the question costs
    // the same however many rows a large tree shows.
    bool tallerThan(int limit) const
    {
        if (!model())
            return false;
        int height = 0;
        for (QModelIndex row = model()->index(0, 0, rootIndex()); row.isValid(); row = indexBelow(row)) {
            height += rowHeight(row);
            if (height > limit)
                return true;
        }
        return false;
    }

    // Scrolls to index once the work in hand is done: a run of expansions
    // past the height bound then scrolls once, to the last node it asked for.
    void scrollToLater(const QModelIndex &index)
    {
        pendingScroll = index;
        if (!scrollPosted) {
            scrollPosted = true;
            QMetaObject::invokeMethod(this, [this] { scrollToPending(); }, Qt::QueuedConnection);
        }
    }

    void scrollToPending()
    {
        scrollPosted = false;
        const QPersistentModelIndex target = pendingScroll;
        pendingScroll = QPersistentModelIndex();
        if (target.isValid() && target.model() == model()) {
            scrollTo(target);
            // Other rows are in view now.
            columnStale = true;
            fitColumnNow();
        }
    }

    // The column's width follows the rows in view, as a header sized to its
    // contents would; it is worked out once the work in hand is done (or
    // before a paint or a scroll), not on every expansion, which would
    // measure the rows in view again and copy the view's row list each time.
    void fitColumnNow()
    {
        columnPosted = false;
        if (!columnStale)
            return;
        columnStale = false;
        QHeaderView *h = header();
        if (!model() || h->count() == 0)
            return;
        const int w = std::max(sizeHintForColumn(0), h->sectionSizeHint(0));
        h->resizeSection(0, std::clamp(w, h->minimumSectionSize(), h->maximumSectionSize()));
    }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        // Fitting the column measures rows, which may move the view's list
        // of rows: a reference into that list (the index the view hands to
        // its collapsed signal) would then point at freed memory.
        const QModelIndex target = index;
        fitColumnNow();
        QTreeView::scrollTo(target, hint);
    }

    // The rows are laid out once the work in hand is done (or when asked
    // about): until then expanding and collapsing a row only records it,
    // so a walk over many rows costs one layout, not one per row.
    void deferLayout() { scheduleDelayedItemsLayout(); }

protected:
    void updateGeometries() override
    {
        QTreeView::updateGeometries();
        columnStale = true;
        if (!columnPosted) {
            columnPosted = true;
            QMetaObject::invokeMethod(this, [this] { fitColumnNow(); }, Qt::QueuedConnection);
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        fitColumnNow();
        QTreeView::paintEvent(event);
    }

    // "*" (on the keypad or typed) is Element > Expand All: it runs that
    // command, which opens the selected row and four levels below it, with
    // the tree's height looked at once, at the end, and says so when no row
    // is selected. The view's own "*" would open every level below the row,
    // a whole large document, checking the height at each row it opens.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Asterisk || !pane || !model() || !itemsExpandable()) {
            QTreeView::keyPressEvent(event);
            return;
        }
        event->accept();
        Action *expand = pane->orvex ? pane->orvex->getAction(ElementDialog::expandTreeAction) : nullptr;
        if (expand && expand->isEnabled())
            expand->trigger();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        pressButton = event->button();
        pressPos = event->position().toPoint();
        clickCount = 1;
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        pressButton = event->button();
        pressPos = event->position().toPoint();
        clickCount = 2;
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTreeView::mouseDoubleClickEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::RightButton)
            QTreeView::mouseReleaseEvent(event);
        const QPoint pos = event->position().toPoint();
        if (event->button() != pressButton ||
            (pos - pressPos).manhattanLength() > QApplication::startDragDistance())
            return;
        pressButton = Qt::NoButton;
        if (pane && pane->toctreeMouseListener)
            pane->toctreeMouseListener->mouseClicked(pos, event->button(), event->modifiers(), clickCount,
                                                     event->globalPosition().toPoint());
    }

private:
    QPointer<TOCTree> pane;
    QPersistentModelIndex pendingScroll;
    bool scrollPosted = false;
    bool columnStale = false;
    bool columnPosted = false;
    Qt::MouseButton pressButton = Qt::NoButton;
    QPoint pressPos;
    int clickCount = 1;
};

// The outer panel asks for a small size, so that the tab can shrink.
class SmallPanel : public QWidget
{
public:
    QSize sizeHint() const override { return {10, 10}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

// --- Listeners ---

void TOCTree::TOCTreeSelectionListener::valueChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!owner->isListenerAttached() || !owner->tree->model() || owner->tree->model() != owner->treeModel)
        return;
    const QModelIndex index = !selected.isEmpty() ? selected.indexes().value(0) : deselected.indexes().value(0);
    if (!index.isValid() || index.model() != owner->treeModel)
        return;
    Element *e = owner->treeModel->nodeFromIndex(index)->getElement();
    if (!e)
        return;
    const ElementRef keep(e);
    Orvex *orvex = owner->orvex;
    if (orvex && orvex->tocPopupMenu)
        orvex->tocPopupMenu->updateMenu(e);
    if (orvex && orvex->getElementDialog())
        orvex->getElementDialog()->updateButton(e);
    if (orvex)
        orvex->updateElementMenu(e);
    owner->elementSelection(e);
}

void TOCTree::TOCTreeMouseListener::mouseClicked(const QPoint &pos, Qt::MouseButton button,
                                                 Qt::KeyboardModifiers modifiers, int clickCount,
                                                 const QPoint &globalPos)
{
    if (!owner->isListenerAttached() || clickCount != 1 || !owner->tree->indexAt(pos).isValid())
        return;
    const QModelIndex row = owner->getSelectedIndex();
    if (!row.isValid())
        return;
    const ElementTreeNodeRef node(owner->treeModel->nodeFromIndex(row));
    const ElementRef e(node ? node->getElement() : nullptr);
    if (!e)
        return;
    Orvex *orvex = owner->orvex;
    if (modifiers & Qt::ShiftModifier) {
        owner->elementSelection(e);
        if (orvex && orvex->getElementDialog())
            orvex->getElementDialog()->editAttribute(e.get());
    } else if (button == Qt::LeftButton) {
        owner->elementSelection(e);
        switch (e->getType()) {
        case Element::PCDATA:
        case Element::COMMENT:
        case Element::PI:
        case Element::CDATA:
            if (orvex && orvex->pcdataContent)
                orvex->pcdataContent->setFocus();
            break;
        default:
            break;
        }
    } else if (button == Qt::RightButton) {
        if (orvex && orvex->tocPopupMenu) {
            orvex->tocPopupMenu->correctSelectedIndex();
            orvex->tocPopupMenu->popup(globalPos);
            std::puts("Show PopupMenu");
            std::fflush(stdout);
        }
    }
}

void TOCTree::TOCTreeExpansionListener::treeExpanded(const QModelIndex &expandedIndex)
{
    // The view may hand over a reference into its list of rows, which
    // measuring or laying out rows can move.
    const QModelIndex index = expandedIndex;
    if (!owner->isListenerAttached() || owner->stopExpanding || index.model() != owner->treeModel)
        return;
    const ElementTreeNodeRef n(owner->treeModel->nodeFromIndex(index));
    // During a bulk expansion the height is looked at once, at its end.
    if (!owner->expanding) {
        if (Debug::TOCTree()) {
            std::printf("TOCTree height = %d\n", owner->getViewHeight());
            std::fflush(stdout);
        }
        if (owner->isTallerThan(MAX_HEIGHT)) {
            owner->stopExpanding = true;
            owner->collapseInExpandedHistory(n.get());
            owner->stopExpanding = false;
        }
    }
    if (n->isTopLevel())
        return;
    if (owner->expanding)
        owner->bulkExpanded.append(n); // enters the history when the bulk expansion ends
    else
        owner->historyAdded(n);
}

void TOCTree::TOCTreeExpansionListener::treeCollapsed(const QModelIndex &collapsedIndex)
{
    // The view hands over a reference into its list of rows, which
    // measuring rows (fitting the column before a scroll) can move: keep a copy.
    const QModelIndex index = collapsedIndex;
    if (!owner->isListenerAttached() || owner->stopExpanding || index.model() != owner->treeModel)
        return;
    const ElementTreeNodeRef n(owner->treeModel->nodeFromIndex(index));
    if (n->isTopLevel()) {
        // What a bulk collapse closed before leaves the history first, as
        // it would have one node at a time.
        owner->dropBulkCollapsed();
        owner->tree->expand(index);
        return;
    }
    if (owner->collapsing) {
        // A bulk collapse takes its nodes out of the history together and
        // scrolls once, when it ends.
        owner->bulkCollapsed.append(n);
        return;
    }
    owner->expandedHistory.removeOne(n);
    owner->tree->scrollTo(index);
}

// --- The pane ---

TOCTree::TOCTree(Orvex *o) : QWidget(nullptr), orvex(o)
{
    Util::toMetalLookAndFeel();
    root = ElementTreeNodeRef(new ElementTreeNode(orvex, nullptr));
    auto *view = new StructureView(this);
    tree = view;
    OrvexBorder::emptyBorder.install(tree);

    treePanel = new QWidget;
    treePanel->setBackgroundRole(QPalette::Button);
    auto *treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(tree);

    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(false);
    // Scrolling by rows: the view then never adds up the heights of all the
    // rows of a large tree when a node opens or is scrolled to.
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setAnimated(false);
    tree->header()->setStretchLastSection(false);
    // The column is as wide as the rows in view (the view sets its width):
    // measuring rows out of view would make opening large trees slow.
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    tree->header()->setResizeContentsPrecision(0);
    // The renderer draws the selection itself; the view's own highlight
    // (over the indentation, in some styles) stays invisible.
    QPalette pal = tree->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, pal.color(group, QPalette::Base));
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    tree->setPalette(pal);
    renderer = new TOCTreeCellRenderer(this);
    tree->setItemDelegate(renderer);
    treeModel = new TOCTreeModel(this, root.get());

    toctreeSelectionListener = new TOCTreeSelectionListener(this);
    toctreeMouseListener = new TOCTreeMouseListener(this);
    toctreeExpansionListener = new TOCTreeExpansionListener(this);
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex &i) { toctreeExpansionListener->treeExpanded(i); });
    connect(tree, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        forgetHeight();
        toctreeExpansionListener->treeCollapsed(i);
    });
    connectSelection();
    addAllListeners();

    outterTreePanel = new SmallPanel;
    auto *outerLayout = new QVBoxLayout(outterTreePanel);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->addWidget(treePanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outterTreePanel);
    setFocusProxy(tree);
    Util::toDefaultLookAndFeel();
}

TOCTree::~TOCTree()
{
    // What the view, its selection and the model emit while they go reaches
    // neither this half-destroyed pane nor the listeners deleted below.
    for (QObject *part : findChildren<QObject *>())
        part->disconnect(this);
    // The view lets go of the model before the model goes.
    if (tree)
        tree->setModel(nullptr);
    delete toctreeSelectionListener;
    delete toctreeMouseListener;
    delete toctreeExpansionListener;
}

void TOCTree::connectSelection()
{
    if (QItemSelectionModel *s = tree->selectionModel()) {
        connect(s, &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection &selected, const QItemSelection &deselected) {
                    toctreeSelectionListener->valueChanged(selected, deselected);
                });
    }
}

void TOCTree::setTreeModel(TOCTreeModel *model, bool install)
{
    TOCTreeModel *old = treeModel;
    QItemSelectionModel *oldSelection = tree->selectionModel();
    treeModel = model;
    forgetHeight();
    // Rows that go or change may make the tree shorter.
    if (model) {
        const auto forget = [this] { forgetHeight(); };
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }
    tree->setModel(install ? model : nullptr);
    if (oldSelection && oldSelection != tree->selectionModel()) {
        oldSelection->disconnect(this);
        oldSelection->deleteLater();
    }
    connectSelection();
    if (old && old != model)
        delete old;
}

ElementTreeNodeRef TOCTree::createNewNode(arbolex::Document *d)
{
    return ElementTreeNodeRef(new ElementTreeNode(orvex, d));
}

void TOCTree::setNewTree(const arbolex::DocumentRef &d)
{
    onGui(this, [this, d] {
        expandedHistory.clear();
        indexHistory = 0;
        selElement = nullptr;
        root = createNewNode(d.get());
        setTreeModel(new TOCTreeModel(this, root.get()), true);
        tree->viewport()->update();
        Element *rootElement = d ? d->getRoot() : nullptr;
        const QModelIndex path = parseTreePathToJTreePath(rootElement);
        if (!path.isValid()) {
            clearTree();
            return;
        }
        if (!tree->isExpanded(path))
            tree->expand(path);
        tree->setCurrentIndex(path);
        elementSelection(rootElement, false);
        if (orvex)
            orvex->setEnableTab(Editor::TREE_MODE, true);
    });
}

void TOCTree::clearTree()
{
    onGui(this, [this] {
        selElement = nullptr;
        // Nothing is shown any more: no node is kept either.
        expandedHistory.clear();
        indexHistory = 0;
        root = ElementTreeNodeRef(new ElementTreeNode(orvex, nullptr));
        setTreeModel(new TOCTreeModel(this, root.get()), false);
    });
}

void TOCTree::addAllListeners()
{
    QMutexLocker guard(&m_lock);
    addListener = true;
}

void TOCTree::removeAllListeners()
{
    QMutexLocker guard(&m_lock);
    addListener = false;
}

bool TOCTree::isListenerAttached() const
{
    QMutexLocker guard(&m_lock);
    return addListener;
}

QModelIndex TOCTree::getSelectedIndex() const
{
    QItemSelectionModel *s = tree->selectionModel();
    if (!s || !treeModel || !s->hasSelection())
        return {};
    const QModelIndex i = s->selectedIndexes().value(0);
    if (!i.isValid() || i.model() != treeModel)
        return {};
    return i;
}

Element *TOCTree::getSelectedElement() const
{
    const QModelIndex i = getSelectedIndex();
    return i.isValid() ? treeModel->nodeFromIndex(i)->getElement() : nullptr;
}

ElementTreeNode *TOCTree::getSelectedNode()
{
    const QModelIndex i = getSelectedIndex();
    if (!i.isValid()) {
        if (orvex)
            orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return nullptr;
    }
    return treeModel->nodeFromIndex(i);
}

QModelIndex TOCTree::parseTreePathToJTreePath(const Element *e)
{
    if (!e || !treeModel)
        return {};
    QList<const Element *> chain;
    for (const Element *x = e; x; x = x->getParent())
        chain.prepend(x);
    ElementTreeNode *current = treeModel->getRoot();
    if (!current || current->getElement() != chain.first())
        return {};
    for (qsizetype k = 1; k < chain.size(); ++k) {
        if (current->isLeaf())
            return {};
        const Element *entry = chain.at(k);
        const int count = current->getChildCount();
        // The row stands at the element's own index or a little before it.
        const int guess = std::min(entry->getParent()->getIndex(entry), count - 1);
        ElementTreeNode *found = nullptr;
        for (int i = guess; i >= 0 && !found; --i) {
            if (current->getChildAt(i)->getElement() == entry)
                found = current->getChildAt(i);
        }
        for (int i = guess + 1; i < count && !found; ++i) {
            if (current->getChildAt(i)->getElement() == entry)
                found = current->getChildAt(i);
        }
        if (!found)
            return {};
        current = found;
    }
    return treeModel->indexOf(current);
}

void TOCTree::elementSelection(Element *e, bool force)
{
    if (!e || e == selElement.get())
        return;
    const ElementRef keep(e);
    const bool showAttr = force || (orvex && orvex->isTreeMode());
    QPlainTextEdit *content = orvex ? orvex->pcdataContent : nullptr;
    // A value typed into the attribute table goes into the element shown before.
    if (orvex && orvex->getAttrTable())
        orvex->getAttrTable()->stopCellEditing();
    switch (e->getType()) {
    case Element::ELEMENT:
        if (orvex)
            orvex->showAttributeTable(e, showAttr && !isFromFind());
        break;
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::PI:
    case Element::CDATA:
        if (orvex)
            orvex->showContent(e, !isFromFind());
        if (content) {
            content->setReadOnly(false);
            content->window()->activateWindow();
            content->setFocus();
        }
        break;
    case Element::ENTITY:
        if (orvex)
            orvex->showContent(e, !isFromFind());
        if (content)
            content->setReadOnly(true);
        break;
    default:
        break;
    }
    if (orvex && orvex->getElementDialog())
        orvex->getElementDialog()->showValidElement(e);
    selElement = e;
}

void TOCTree::selectRootElement()
{
    const Element *doc = root ? root->getElement() : nullptr;
    if (!doc || doc->getType() != Element::DOCUMENT)
        return;
    Element *rootElement = static_cast<const arbolex::Document *>(doc)->getRoot();
    const QModelIndex path = parseTreePathToJTreePath(rootElement);
    if (!path.isValid())
        return;
    tree->setCurrentIndex(path);
    elementSelection(rootElement, true);
}

int TOCTree::getViewHeight() const
{
    return static_cast<StructureView *>(tree)->contentHeight();
}

bool TOCTree::isTallerThan(int limit) const
{
    // Rows only get taller while nothing closes, goes or changes: a tree
    // known to be taller needs no new count.
    if (limit <= tallerThanKnown)
        return true;
    const bool taller = static_cast<StructureView *>(tree)->tallerThan(limit);
    if (taller)
        tallerThanKnown = limit;
    return taller;
}

void TOCTree::forgetHeight()
{
    tallerThanKnown = -1;
    // Rows that went or moved may have taken entries to other parents.
    historyParent = nullptr;
}

void TOCTree::historyAdded(const ElementTreeNodeRef &n)
{
    if (expandedHistory.isEmpty())
        historyParent = n->getParent();
    else if (n->getParent() != historyParent)
        historyParent = nullptr;
    expandedHistory.append(n);
}

void TOCTree::expandDescendents(ElementTreeNode *node)
{
    onGui(this, [this, n = ElementTreeNodeRef(node)] {
        stopExpanding = false;
        insertIndex = int(expandedHistory.size());
        expanding = true;
        bulkExpanded.clear();
        if (n && n->getRoot() == treeModel->getRoot()) {
            static_cast<StructureView *>(tree)->deferLayout();
            expandChild(n.get(), 3);
        }
        expanding = false;
        // The nodes expanded stand where the history ended, the latest first.
        std::reverse(bulkExpanded.begin(), bulkExpanded.end());
        const qsizetype at = std::clamp<qsizetype>(insertIndex, 0, expandedHistory.size());
        if (expandedHistory.isEmpty() && !bulkExpanded.isEmpty())
            historyParent = bulkExpanded.first()->getParent();
        for (const ElementTreeNodeRef &n : std::as_const(bulkExpanded)) {
            if (n->getParent() != historyParent)
                historyParent = nullptr;
        }
        expandedHistory = expandedHistory.mid(0, at) + bulkExpanded + expandedHistory.mid(at);
        bulkExpanded.clear();
        ElementTreeNode *selected = getSelectedNode();
        if (isTallerThan(MAX_HEIGHT)) {
            stopExpanding = true;
            collapseInExpandedHistory(selected);
            stopExpanding = false;
        }
    });
}

void TOCTree::collapseDescendents(ElementTreeNode *node)
{
    onGui(this, [this, n = ElementTreeNodeRef(node)] {
        if (!n || n->getRoot() != treeModel->getRoot())
            return;
        static_cast<StructureView *>(tree)->deferLayout();
        bulkCollapsed.clear();
        collapsing = true;
        const bool collapsedAny = collapseChild(n.get());
        collapsing = false;
        dropBulkCollapsed();
        // Each node closed would have been scrolled into view in turn; the
        // last of them is n, or, when n stays open as a top-level node, the
        // view comes back up to it.
        const QModelIndex at = treeModel->indexOf(n.get());
        if (collapsedAny && at.isValid())
            tree->scrollTo(at);
    });
}

void TOCTree::dropBulkCollapsed()
{
    if (bulkCollapsed.isEmpty())
        return;
    // Each collapse takes one entry of its node out of the history, the
    // first one, as removeOne would, in one pass over the history.
    QHash<const ElementTreeNode *, int> closed;
    for (const ElementTreeNodeRef &c : std::as_const(bulkCollapsed))
        ++closed[c.get()];
    bulkCollapsed.clear();
    expandedHistory.removeIf([&](const ElementTreeNodeRef &h) {
        const auto it = closed.find(h.get());
        if (it == closed.end() || it.value() == 0)
            return false;
        --it.value();
        return true;
    });
    forgetHeight();
}

void TOCTree::expandChild(ElementTreeNode *node, int depth)
{
    if (stopExpanding || !node)
        return;
    if (node->isLeaf())
        return;
    const QModelIndex path = treeModel->indexOf(node);
    if (path.isValid() && !tree->isExpanded(path))
        tree->expand(path);
    if (depth < 0)
        return;
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        const ElementTreeNodeRef child(node->getChildAt(i));
        expandChild(child.get(), depth - 1);
    }
}

bool TOCTree::collapseChild(ElementTreeNode *node)
{
    // Children before their parent; a node shown collapsed is not entered.
    // Walked with a stack of its own, however deep the document. Says
    // whether a node that stays closed was closed (a top-level node opens
    // again at once).
    struct Step
    {
        ElementTreeNodeRef node;
        int next = 0;
    };
    const auto opened = [this](ElementTreeNode *n) {
        if (!n)
            return false;
        if (n == treeModel->getRoot())
            return true;
        const QModelIndex path = treeModel->indexOf(n);
        return path.isValid() && !n->isLeaf() && tree->isExpanded(path);
    };
    if (!opened(node))
        return false;
    bool closed = false;
    std::vector<Step> stack;
    stack.push_back({ElementTreeNodeRef(node), 0});
    while (!stack.empty()) {
        Step &top = stack.back();
        if (top.next < top.node->getChildCount()) {
            ElementTreeNode *child = top.node->getChildAt(top.next++);
            if (opened(child))
                stack.push_back({ElementTreeNodeRef(child), 0});
            continue;
        }
        const ElementTreeNodeRef done = top.node;
        stack.pop_back();
        if (done.get() != treeModel->getRoot()) {
            closed = closed || !done->isTopLevel();
            tree->collapse(treeModel->indexOf(done.get()));
        }
    }
    return closed;
}

void TOCTree::collapseInExpandedHistory(ElementTreeNode *n)
{
    if (expanding || !n || expandedHistory.isEmpty())
        return;
    const ElementTreeNodeRef keepN(n);
    ElementTreeNode *p = n->getParent();
    // Collapsing here must not change the history behind the walk's back.
    const bool wasStopped = stopExpanding.exchange(true);
    if (p && p == historyParent) {
        // Siblings of n only: the walk would keep every entry, going once
        // round the history back to where it began.
        if (indexHistory < 0 || indexHistory >= expandedHistory.size())
            indexHistory = 0;
    } else {
        static_cast<StructureView *>(tree)->deferLayout();
        indexHistory = collapseWalk(
            int(expandedHistory.size()), indexHistory, COLLAPSE_NODES,
            [&](int i) {
                ElementTreeNode *h = expandedHistory.at(i).get();
                return (p && p->isNodeChild(h)) || h->isNodeAncestor(n);
            },
            [&](int i) {
                const ElementTreeNodeRef h = expandedHistory.at(i);
                const QModelIndex path = treeModel->indexOf(h.get());
                if (path.isValid() && tree->isExpanded(path))
                    tree->collapse(path);
                expandedHistory.removeAt(i);
            });
        // What the walk left may again share a parent.
        historyParent = expandedHistory.isEmpty() ? nullptr : expandedHistory.first()->getParent();
        for (const ElementTreeNodeRef &h : std::as_const(expandedHistory)) {
            if (h->getParent() != historyParent) {
                historyParent = nullptr;
                break;
            }
        }
    }
    tree->viewport()->update();
    if (p)
        showNode(n);
    stopExpanding = wasStopped;
}

void TOCTree::showNode(ElementTreeNode *n)
{
    const QModelIndex path = treeModel->indexOf(n);
    if (!path.isValid())
        return;
    QList<QModelIndex> above;
    for (QModelIndex a = path.parent(); a.isValid(); a = a.parent())
        above.prepend(a);
    for (const QModelIndex &a : above) {
        if (!tree->isExpanded(a))
            tree->expand(a);
    }
    static_cast<StructureView *>(tree)->scrollToLater(path);
}
