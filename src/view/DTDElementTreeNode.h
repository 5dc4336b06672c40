#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "arbolex/om/Element.h"

class GetDTDTree;

// A node of the DTD window's tree: it wraps one element of a declaration
// tree (or the root "DTD Tree") and makes its child nodes the first time
// the tree asks about them, one level at a time.
//
// A reference to another element (an element node without children of its
// own) lists the children of that element's declaration tree as its own
// and takes the declaration's composite kind and model text. The library
// trees are never changed: every place that refers to a declaration shows
// the same particle elements, and a recursive model (a section in a
// section) opens one level further each time without a node ever standing
// under itself.
class DTDElementTreeNode
{
public:
    // A node for e (may be nullptr: a leaf without label), made by the
    // builder dtree.
    DTDElementTreeNode(arbolex::Element *e, std::shared_ptr<GetDTDTree> dtree, DTDElementTreeNode *parent = nullptr);
    ~DTDElementTreeNode();
    DTDElementTreeNode(const DTDElementTreeNode &) = delete;
    DTDElementTreeNode &operator=(const DTDElementTreeNode &) = delete;

    // The label: the local name with the repetition mark and a blank, and
    // the other forms by node type; empty for none.
    QString toString() const;
    // The number of child nodes (loads them first).
    int getChildCount();
    // True without element, else when there are no children to show.
    bool isLeaf();
    bool hasAttributes() const { return m_hasAttributes; }
    // The number of children of the element listed (loads first).
    int getCount();
    // The element is the root "DTD Tree".
    bool isRootElement() const;
    // Makes the child nodes, once.
    void loadChildren();

    DTDElementTreeNode *getChildAt(int i);
    DTDElementTreeNode *getParent() const { return m_parent; }
    // This node's place among its parent's children.
    int row() const { return m_row; }
    arbolex::Element *getElement() const { return e.get(); }
    // The composite kind and the model text shown: the element's, or those
    // of the declaration a reference adopted.
    int getComposite() const;
    QString getElementContent() const;
    // The element whose children this node lists: the element itself, or
    // the declaration tree a reference adopted.
    arbolex::Element *listed() const;

    // The repetition mark of the label: " * ", " + ", " ? " or nothing.
    static QString mark(int repeator);
    // The name of an element to look up: its full name, with one trailing
    // repetition mark dropped.
    static QString lookupName(const arbolex::Element *e);

    bool hasLoaded = false;
    int numElements = 0;

private:
    void append(arbolex::Element *child);

    arbolex::ElementRef e;
    std::shared_ptr<GetDTDTree> dtree;
    DTDElementTreeNode *m_parent;
    int m_row = 0;
    bool m_hasAttributes = false;
    // The declaration a reference adopted.
    arbolex::ElementRef m_adopted;
    std::vector<std::unique_ptr<DTDElementTreeNode>> m_children;
};
