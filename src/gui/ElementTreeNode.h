#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "arbolex/om/Element.h"

class Orvex;

// One row of the structure tree: a node that carries one node of the parsed
// document. It decides which document nodes get rows, whether a row can be
// opened and the row's text. Its children are made the first time it is
// asked how many it has, so that a large document costs nothing until the
// user opens it.
//
// Nodes are reference-counted: a node holds its children and its element;
// whoever keeps a node (the expansion history, a command at work) holds a Ref
// to it, so a node taken out of the tree stays valid, merely detached. A
// child points back to its parent without owning it; a parent that goes away
// clears its children's links. Nodes are used on the GUI thread only.
class ElementTreeNode : public arbolex::RefCounted
{
public:
    // A node for element (none: a node without element, shown as nothing).
    ElementTreeNode(Orvex *orvex, arbolex::Element *element);
    ~ElementTreeNode() override;
    ElementTreeNode(const ElementTreeNode &) = delete;
    ElementTreeNode &operator=(const ElementTreeNode &) = delete;

    // The row's text by the node's kind, or a null string for none.
    QString toString() const;
    // The number of children; the first call makes them.
    int getChildCount();
    bool getAllowsChildren() const { return true; }
    // Whether the row has no expand handle. Answers without making children.
    bool isLeaf() const;
    // Whether the node never has rows below it, whatever its element comes
    // to hold: a node without element, a kind whose children are not shown,
    // an element its DTD declares EMPTY. Unlike isLeaf, this does not change
    // when children are added to the element or taken from it.
    bool isRowless() const;
    // Makes one node for each child of a shown kind, in document order, in
    // front of nodes that were there already.
    void loadChildren();

    arbolex::Element *getElement() const { return e.get(); }
    arbolex::Element *getUserObject() const { return e.get(); }

    // The tree links. getChildAt and getIndex do not make children.
    ElementTreeNode *getParent() const { return parent; }
    ElementTreeNode *getRoot();
    int childCount() const { return int(children.size()); }
    ElementTreeNode *getChildAt(int index) const;
    // The position of child among the children, or -1.
    int getIndex(const ElementTreeNode *child) const;
    // The position among the parent's children (0 without parent).
    int row() const { return m_row; }
    bool isLoaded() const { return hasLoaded; }
    // True when other is this node or one of its ancestors.
    bool isNodeAncestor(const ElementTreeNode *other) const;
    bool isNodeChild(const ElementTreeNode *other) const { return other && other->parent == this; }
    // A node whose element stands right below the document: the root element
    // and the comments and processing instructions beside it.
    bool isTopLevel() const;
    // The nodes from the root down to this one.
    QList<ElementTreeNode *> getPath();

    // Puts child at index (clamped), taking it from its old parent; refused
    // for this node or one of its ancestors.
    bool insert(ElementTreeNode *child, int index);
    // Takes the child at index out (it lives on while someone holds it).
    void remove(int index);
    void removeAllChildren();

    // Whether a child of this kind gets a row.
    static bool isShownKind(int type);
    // The label of an XML declaration.
    static QString declarationLabel(const arbolex::Element *pi);

    bool hasLoaded = false;
    int numElements = 0;
    Orvex *orvex;

private:
    void renumber(int from);

    arbolex::Ref<arbolex::Element> e;
    ElementTreeNode *parent = nullptr;
    int m_row = 0;
    std::vector<arbolex::Ref<ElementTreeNode>> children;
};

using ElementTreeNodeRef = arbolex::Ref<ElementTreeNode>;
