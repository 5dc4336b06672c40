/*
 * Builds the rows of the structure tree from a parsed document: each node wraps one element and
 * decides from the element's kind and its DTD declaration whether it gets a row, whether it can
 * open, and what its label is. Children are made lazily by loadChildren, which getChildCount calls
 * once. After that, insert, remove and removeAllChildren keep the parent links and each child's
 * cached row number in step, so that getIndex and row answer without searching. Parents hold their
 * children through Refs, while children point back to their parent without owning it.
 */
#include "gui/ElementTreeNode.h"

#include <algorithm>

#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"

using arbolex::Element;
using arbolex::Name;

namespace {

// The document a node belongs to, or none for a node outside any document.
const arbolex::Document *documentOf(const Element *e)
{
    // Walks up the parent links, the node itself included, and stops at the first node of DOCUMENT
    // kind.
    for (; e; e = e->getParent()) {
        if (e->getType() == Element::DOCUMENT)
            return static_cast<const arbolex::Document *>(e);
    }
    return nullptr;
}

// The element's declaration says its content is EMPTY. Without a document, a
// DTD, a declaration or a content model it says nothing.
bool declaredEmpty(const Element *e)
{
    const arbolex::Document *doc = documentOf(e);
    if (!doc || !doc->getDTD())
        return false;
    const arbolex::ElementDecl *decl = doc->getDTD()->findElementDecl(e->getTagName());
    // An UNDEFINED content model counts as no declaration, so such an element is not treated as
    // EMPTY.
    if (!decl || decl->getContent().getContentKind() == arbolex::ContentModel::UNDEFINED)
        return false;
    return decl->getContent().isEmpty();
}

QString localName(const Name *n)
{
    return n ? n->getName() : QString();
}

} // namespace

ElementTreeNode::ElementTreeNode(Orvex *o, Element *element) : orvex(o), e(element) {}

// Children that someone else still holds outlive this node, so their back links are cleared here
// rather than left pointing at freed memory.
ElementTreeNode::~ElementTreeNode()
{
    for (const auto &c : children)
        c->parent = nullptr;
}

bool ElementTreeNode::isShownKind(int type)
{
    switch (type) {
    case Element::ELEMENT:
    case Element::PCDATA:
    case Element::ELEMENTDECL:
    case Element::PI:
    case Element::COMMENT:
    case Element::CDATA:
    case Element::ENTITY:
        return true;
    default:
        return false;
    }
}

QString ElementTreeNode::declarationLabel(const Element *pi)
{
    // The version is always written as 1.0; a null attribute value leaves that pseudo-attribute
    // out. For example, encoding "UTF-8" and no standalone gives <?xml version="1.0"
    // encoding="UTF-8"?>.
    QString label = QStringLiteral("<?xml version=\"1.0\"");
    const QString encoding = pi->getAttribute(Name::create(QStringLiteral("encoding")));
    if (!encoding.isNull())
        label += QStringLiteral(" encoding=\"") + encoding + u'"';
    const QString standalone = pi->getAttribute(Name::create(QStringLiteral("standalone")));
    if (!standalone.isNull())
        label += QStringLiteral(" standalone=\"") + standalone + u'"';
    return label + QStringLiteral("?>");
}

QString ElementTreeNode::toString() const
{
    if (!e)
        return QString();
    switch (e->getType()) {
    case Element::ELEMENT:
    case Element::ELEMENTDECL:
    case Element::ENTITY: {
        const Name *tag = e->getTagName();
        return tag ? tag->getName() + u' ' : QString();
    }
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::CDATA:
    case Element::NOTATION:
        return e->getText() + u' ';
    case Element::DOCUMENT:
        return QStringLiteral("DOCUMENT");
    case Element::PI: {
        const QString target = localName(e->getTagName());
        // A target of "xml" in any letter case is the XML declaration. Other processing
        // instructions show their target, or their text when they have no target.
        if (target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            return declarationLabel(e.get()) + u' ';
        if (!target.isEmpty())
            return target + u' ';
        return e->getText() + u' ';
    }
    default:
        return QString();
    }
}

int ElementTreeNode::getChildCount()
{
    if (!hasLoaded)
        loadChildren();
    return childCount();
}

bool ElementTreeNode::isLeaf() const
{
    // This counts every child of the element, whatever its kind, and does so without making child
    // nodes.
    if (e && e->getType() == Element::ELEMENT && e->numElements() < 1)
        return true;
    return isRowless();
}

bool ElementTreeNode::isRowless() const
{
    if (!e)
        return true;
    switch (e->getType()) {
    case Element::ELEMENT:
        return declaredEmpty(e.get());
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::PI:
    case Element::CDATA:
    case Element::ENTITY:
        return true;
    default:
        return false;
    }
}

// hasLoaded is set even for a node without element, so getChildCount does not try again.
// numElements ends as the number of nodes made here.
void ElementTreeNode::loadChildren()
{
    numElements = 0;
    if (e) {
        std::vector<arbolex::Ref<ElementTreeNode>> loaded;
        for (int i = 0, n = e->numElements(); i < n; ++i) {
            Element *child = e->getChild(i);
            if (!child || !isShownKind(child->getType()))
                continue;
            arbolex::Ref<ElementTreeNode> node(new ElementTreeNode(orvex, child));
            node->parent = this;
            loaded.push_back(std::move(node));
            ++numElements;
        }
        // Nodes put in before the load stay, behind the loaded ones.
        if (children.empty()) {
            children = std::move(loaded);
        } else {
            loaded.insert(loaded.end(), std::make_move_iterator(children.begin()),
                          std::make_move_iterator(children.end()));
            children = std::move(loaded);
        }
        // Every position shifts when loaded nodes go in front, so all rows are renumbered. For
        // example, with 2 nodes inserted earlier and 3 shown children, the loaded nodes take rows
        // 0 to 2 and the older ones rows 3 and 4.
        renumber(0);
    }
    hasLoaded = true;
}

ElementTreeNode *ElementTreeNode::getRoot()
{
    ElementTreeNode *n = this;
    while (n->parent)
        n = n->parent;
    return n;
}

ElementTreeNode *ElementTreeNode::getChildAt(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return children[size_t(index)].get();
}

int ElementTreeNode::getIndex(const ElementTreeNode *child) const
{
    if (!child || child->parent != this)
        return -1;
    // This relies on renumber keeping m_row current, so the answer needs no search.
    return child->m_row;
}

bool ElementTreeNode::isNodeAncestor(const ElementTreeNode *other) const
{
    if (!other)
        return false;
    for (const ElementTreeNode *n = this; n; n = n->parent) {
        if (n == other)
            return true;
    }
    return false;
}

bool ElementTreeNode::isTopLevel() const
{
    const Element *p = e ? e->getParent() : nullptr;
    return p && p->getType() == Element::DOCUMENT;
}

QList<ElementTreeNode *> ElementTreeNode::getPath()
{
    QList<ElementTreeNode *> path;
    for (ElementTreeNode *n = this; n; n = n->parent)
        path.prepend(n);
    return path;
}

bool ElementTreeNode::insert(ElementTreeNode *child, int index)
{
    // Refusing this node and its ancestors keeps the tree free of cycles.
    if (!child || isNodeAncestor(child))
        return false;
    // The old parent's vector may hold the only reference, so this Ref keeps the child alive
    // across its removal there.
    const arbolex::Ref<ElementTreeNode> keep(child);
    if (ElementTreeNode *old = child->parent)
        old->remove(child->m_row);
    // Clamping happens after the removal, so a move within the same parent counts positions
    // without the child. For example, moving row 0 of 3 children to index 2 lands it last, at row
    // 2.
    index = std::clamp(index, 0, childCount());
    children.insert(children.begin() + index, keep);
    child->parent = this;
    renumber(index);
    return true;
}

void ElementTreeNode::remove(int index)
{
    if (index < 0 || index >= childCount())
        return;
    // The links are cleared before erase, because erase may drop the last Ref and destroy the
    // child.
    children[size_t(index)]->parent = nullptr;
    children[size_t(index)]->m_row = 0;
    children.erase(children.begin() + index);
    renumber(index);
}

// Neither hasLoaded nor numElements is reset here.
void ElementTreeNode::removeAllChildren()
{
    for (const auto &c : children) {
        c->parent = nullptr;
        c->m_row = 0;
    }
    children.clear();
}

void ElementTreeNode::renumber(int from)
{
    for (size_t i = size_t(from); i < children.size(); ++i)
        children[i]->m_row = int(i);
}
