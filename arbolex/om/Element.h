#pragma once

#include "arbolex/om/Attribute.h"
#include "arbolex/util/Ref.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace arbolex {

class Attributes;
class ElementEnumeration;
class Name;
class XMLOutputStream;

// A node of a document tree, of a DTD's declaration tree or of a content
// model's tree form.
//
// Nodes are reference-counted (Ref<Element>). A parent owns its children; a
// child points back to its parent without owning it. The same child object
// is returned on every call, and node identity is object identity. A node
// that is removed from its parent lives on while anyone holds a Ref to it; a
// node whose parent is destroyed loses its parent link. A node has at most
// one parent: adding a node that has a parent moves it.
//
// A tree is not locked: one thread changes it at a time, and nobody reads it
// while it changes.
class Element : public RefCounted
{
public:
    // Node types (getType).
    enum Type {
        ELEMENT = 0,
        PCDATA = 1,
        COMMENT = 2,
        DOCUMENT = 3,
        DOCTYPE = 4, // the document type declaration of a document
        PI = 5,
        CDATA = 6,
        ENTITYREF = 7,
        NOTATION = 8,
        ELEMENTDECL = 9,
        NAMESPACE = 10,
        ENTITY = 11, // an entity in content: shares the entity's text, writes &name;
    };
    // Composite kinds of a content-model group (getComposite).
    enum Composite { NONE = 0, SEQUENCE = 1, CHOICE = 2 };
    // Repetition marks (getRepeator).
    enum Repeator { ONCE = 0, STAR = 1, PLUS = 2, QUESTION = 3 };

    // The parent, or nullptr. Above a document's root element stands the
    // Document.
    Element *getParent() const { return m_parent; }

    virtual Name *getTagName() const = 0;
    virtual int getType() const = 0;

    // Text (1), CDATA (6) and entity nodes (7, 11): their own text. Comments
    // and processing instructions: the text of their content child (child 0,
    // a CDATA node) when they have one, else their own. Elements and the
    // document: the text of every text, CDATA and entity node below them, in
    // document order (comments and processing instructions left out); setText
    // changes nothing there, since their content is their children.
    virtual QString getText() const = 0;
    virtual void setText(const QString &text) = 0;

    // The children in order (include ElementEnumeration.h to use it).
    ElementEnumeration getElements() const;
    virtual int numElements() const = 0;
    // Child i, or nullptr when i is out of range.
    virtual Element *getChild(int i) const = 0;
    // The position of child among the children, or -1 when it is not one.
    // Constant time.
    virtual int getIndex(const Element *child) const = 0;
    // Inserts child before sibling; with no sibling, or one that is not a
    // child of this node, appends it. A child that has a parent is moved.
    // Refused (false) when child is this node or one of its ancestors.
    virtual bool addChild(Element *child, Element *sibling = nullptr) = 0;
    // Inserts child so that it stands at index (clamped to the children; for
    // a child that is moved within this node, counted without it). A
    // negative index means addChild(child, sibling).
    virtual bool addChild(Element *child, int index, Element *sibling) = 0;
    // Removes child; false when it is not a child of this node.
    virtual bool removeChild(Element *child) = 0;
    // Appends the count nodes at children, in order, after the last child,
    // taking them out of the array. Nodes that have a parent are moved as
    // addChild moves them. A parse hands over the children of an element
    // so when the element ends: one step instead of one per child.
    virtual void appendChildren(Ref<Element> *children, std::size_t count);

    // The attribute list, or nullptr when the node has no attribute. Valid
    // while the node lives; it changes with the node.
    virtual const Attributes *getAttributeList() const = 0;
    // A copy of the attributes in order.
    QList<Attribute> getAttributes() const;
    // The value of the attribute, or a null string when it is absent.
    virtual QString getAttribute(const Name *name) const = 0;
    virtual QString getAttribute(QStringView qualifiedName) const = 0;
    // Sets the value of the attribute of that name (in its place when it
    // exists, else at the end). A text name matches the qualified name as
    // written; a new one is made with Name::create.
    virtual void setAttribute(Name *name, const QString &value) = 0;
    virtual void setAttribute(const QString &qualifiedName, const QString &value) = 0;
    virtual bool removeAttribute(const Name *name) = 0;
    virtual bool removeAttribute(QStringView qualifiedName) = 0;
    // Room for n attributes in all: a parse says how many it will set.
    virtual void reserveAttributes(int n) {}

    // The content kind mark that element insertion records (1 EMPTY, 2 ANY,
    // other small values for other models; -128 to 127); isANY is true for 2.
    virtual bool isANY() const = 0;
    virtual int getANY() const = 0;
    virtual void setANY(int kind) = 0;

    // Declaration-tree nodes: the composite kind of a group, the repetition
    // mark and the content text (the model's text).
    virtual int getComposite() const = 0;
    virtual void setComposite(int composite) = 0;
    virtual int getRepeator() const = 0;
    virtual void setRepeator(int repeator) = 0;
    virtual QString getElementContent() const = 0;
    virtual void setElementContent(const QString &text) = 0;

    // The two integers the node was made with: for a parsed node its line and
    // column (1-based); nodes made by the editor choose them (usually 0).
    virtual int getLine() const = 0;
    virtual int getColumn() const = 0;
    virtual void setPosition(int line, int column) = 0;

    // Writes the node and everything below it as XML.
    virtual void save(XMLOutputStream &out) const = 0;
    // With noLineEnds, the stream adds no line end and no indentation, and a
    // childless element is written as <n></n>.
    void save(XMLOutputStream &out, bool noLineEnds) const;

protected:
    Element() = default;
    ~Element() override = default;

    // Moves every child into out and clears their parent links (used while
    // a tree is torn down, so that deep trees need no deep recursion).
    virtual void takeChildren(std::vector<Ref<Element>> &out) = 0;

    // The link fields, kept by the node class that holds the children.
    static void setParentLink(Element *child, Element *parent, int index)
    {
        child->m_parent = parent;
        child->m_index = index;
    }
    static int indexHint(const Element *child) { return child->m_index; }
    static void takeChildrenOf(Element *e, std::vector<Ref<Element>> &out) { e->takeChildren(out); }

private:
    int m_index = 0; // position in the parent's children (fills the base's padding)
    Element *m_parent = nullptr;
};

using ElementRef = Ref<Element>;

} // namespace arbolex

// A Ref is one pointer and may be moved bytewise: a growing list of them is
// reallocated in place rather than moved element by element.
Q_DECLARE_TYPEINFO(arbolex::ElementRef, Q_RELOCATABLE_TYPE);
