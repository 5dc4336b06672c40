#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "arbolex/om/Document.h"

class DTDElementTreeNode;
class GetDTDTree;
class Orvex;
class QTreeView;

// The tree panel of the DTD window: the declaration of the document type
// below a hidden root, opened level by level. Groups of a content model
// open with their parent and stay open, and so does the top declaration;
// selecting a node shows its attribute definitions in the window's table.
class DTDTOCTree : public QWidget
{
    Q_OBJECT
public:
    // The tree's model over DTDElementTreeNodes, which make their children
    // on the first question about them. Read-only.
    class DTDTOCTreeModel : public QAbstractItemModel
    {
    public:
        // Takes root over.
        DTDTOCTreeModel(DTDElementTreeNode *root, DTDTOCTree *owner);
        ~DTDTOCTreeModel() override;

        DTDElementTreeNode *getRoot() const { return m_root.get(); }
        DTDElementTreeNode *nodeFromIndex(const QModelIndex &index) const;
        QModelIndex indexOf(DTDElementTreeNode *node) const;
        // Nothing is stored: the tree is not editable.
        void valueForPathChanged(const QModelIndex &index, const QVariant &value);

        QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex &child) const override;
        int rowCount(const QModelIndex &parent = QModelIndex()) const override;
        int columnCount(const QModelIndex &parent = QModelIndex()) const override;
        bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
        QVariant data(const QModelIndex &index, int role) const override;
        Qt::ItemFlags flags(const QModelIndex &index) const override;

        DTDTOCTree *owner;

    private:
        std::unique_ptr<DTDElementTreeNode> m_root;
    };

    // Keeps groups and the top declaration open.
    class ExpandListener : public QObject
    {
    public:
        explicit ExpandListener(DTDTOCTree *owner);
        void treeExpanded(const QModelIndex &index);
        void treeCollapsed(const QModelIndex &index);
        DTDTOCTree *owner;
    };

    explicit DTDTOCTree(Orvex *orvex, QWidget *parent = nullptr);
    ~DTDTOCTree() override;

    void setDTDDecl(const arbolex::DocumentRef &d, const QString &rootCan, const QList<arbolex::ElementRef> &declVec,
                    std::shared_ptr<GetDTDTree> dtree);
    // Shows the tree of root: opens and selects its first child, the
    // document type's declaration; with no child the panel is emptied.
    void setNewTree(arbolex::Element *root);
    // No model: an empty panel.
    void clearTree();
    // A node of the builder for e.
    DTDElementTreeNode *createNewNode(arbolex::Element *e);
    // The selection changed to index: the window's table shows the
    // attribute definitions of that element's declaration.
    void valueChanged(const QModelIndex &index);

    // A group of a content model: a name in parentheses.
    static bool isGroupName(const QString &name);

    QTreeView *getJTree() const { return tree; }
    DTDTOCTreeModel *model() const { return m_model; }

    QTreeView *tree;
    Orvex *orvex;
    arbolex::DocumentRef d;
    QString rootCan;
    QList<arbolex::ElementRef> declVec;
    std::shared_ptr<GetDTDTree> dtree;

private:
    DTDTOCTreeModel *m_model = nullptr;
    ExpandListener *m_expandListener;
};
