/*
 * Wraps one element of a declaration tree as a row of the DTD window, and makes its child rows
 * only when the tree first asks about them. The constructor sets the bold-label flag once, from
 * the element's declaration in the builder's document. loadChildren decides which element's
 * children are listed. A named element without children that is not the root is a reference: it
 * looks up its declaration with makeDTDNode and lists that declaration's children. Without
 * children it lists its own. The count, leaf and child queries all load first, so whichever the
 * view calls first builds the level.
 */
#include "view/DTDElementTreeNode.h"

#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"
#include "gui/ElementTreeNode.h"
#include "view/GetDTDTree.h"

#include <cstdio>

using arbolex::Element;

DTDElementTreeNode::DTDElementTreeNode(Element *element, std::shared_ptr<GetDTDTree> builder,
                                       DTDElementTreeNode *parent)
    : e(element), dtree(std::move(builder)), m_parent(parent)
{
    // Without an element, a tag name or a builder, the flag stays false and the label is plain.
    if (!e || !e->getTagName() || !dtree)
        return;
    const arbolex::DocumentRef &d = dtree->getDocument();
    const arbolex::DTD *dtd = d ? d->getDTD().get() : nullptr;
    const arbolex::ElementDecl *decl = dtd ? dtd->findElementDecl(e->getTagName()) : nullptr;
    // Bold only when the declaration has at least one attribute definition; an undeclared name
    // stays plain.
    m_hasAttributes = decl && !decl->getAttDefs().isEmpty();
}

DTDElementTreeNode::~DTDElementTreeNode() = default;

QString DTDElementTreeNode::mark(int repeator)
{
    switch (repeator) {
    case Element::STAR:
        return QStringLiteral(" * ");
    case Element::PLUS:
        return QStringLiteral(" + ");
    case Element::QUESTION:
        return QStringLiteral(" ? ");
    default:
        return QString();
    }
}

QString DTDElementTreeNode::lookupName(const Element *element)
{
    // Only one trailing mark is dropped: "para*" gives "para", and "a*?" gives "a*".
    if (!element || !element->getTagName())
        return QString();
    QString name = element->getTagName()->toString();
    if (name.endsWith(u'?') || name.endsWith(u'+') || name.endsWith(u'*'))
        name.chop(1);
    return name;
}

QString DTDElementTreeNode::toString() const
{
    if (!e)
        return QString();
    const arbolex::Name *tag = e->getTagName();
    const QString local = tag ? tag->getName() : QString();
    switch (e->getType()) {
    case Element::ELEMENTDECL:
        std::puts("ElementDecl");
        std::fflush(stdout);
        // A declaration node takes the same label as an element node.
        [[fallthrough]];
    case Element::ELEMENT:
        // For name "p" and repeator PLUS the label is "p" + " + " + " ", that is "p +  "; with no
        // repeator it is "p ".
        return local.isEmpty() ? QString() : local + mark(e->getRepeator()) + u' ';
    case Element::DOCUMENT:
        return QStringLiteral("DOCUMENT");
    case Element::PCDATA:
    case Element::ENTITYREF:
    case Element::NOTATION:
    case Element::ENTITY:
        return local.isEmpty() ? QString() : local + u' ';
    case Element::COMMENT:
    case Element::CDATA:
        return e->getText() + u' ';
    case Element::PI:
        // The XML declaration takes the label the structure tree gives it; other processing
        // instructions show their text.
        if (local.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            return ElementTreeNode::declarationLabel(e.get());
        return e->getText() + u' ';
    default:
        return QString();
    }
}

bool DTDElementTreeNode::isRootElement() const
{
    return e && e->getTagName() && e->getTagName()->toString() == GetDTDTree::ROOT_NAME;
}

Element *DTDElementTreeNode::listed() const
{
    return m_adopted ? m_adopted.get() : e.get();
}

int DTDElementTreeNode::getComposite() const
{
    if (m_adopted)
        return m_adopted->getComposite();
    return e ? e->getComposite() : Element::NONE;
}

QString DTDElementTreeNode::getElementContent() const
{
    if (m_adopted)
        return m_adopted->getElementContent();
    return e ? e->getElementContent() : QString();
}

void DTDElementTreeNode::append(Element *child)
{
    auto node = std::make_unique<DTDElementTreeNode>(child, dtree, this);
    // m_row is the node's index in m_children, which the model uses as its row. Null children are
    // skipped, so this can be lower than the child's index in the element.
    node->m_row = numElements++;
    m_children.push_back(std::move(node));
}

void DTDElementTreeNode::loadChildren()
{
    if (hasLoaded)
        return;
    // Set before any lookup, so a reference whose declaration is missing is not looked up again on
    // each query.
    hasLoaded = true;
    numElements = 0;
    if (!e)
        return;
    if (e->getTagName() && !isRootElement()) {
        if (e->numElements() == 0) {
            // A reference: the children of its declaration, shared.
            Element *decl = dtree ? dtree->makeDTDNode(lookupName(e.get())) : nullptr;
            // No declaration by that name: the node keeps no children and shows as a leaf.
            if (!decl)
                return;
            m_adopted = decl;
        }
    }
    Element *from = listed();
    for (int i = 0, n = from->numElements(); i < n; ++i) {
        if (Element *c = from->getChild(i))
            append(c);
    }
}

int DTDElementTreeNode::getChildCount()
{
    loadChildren();
    return int(m_children.size());
}

bool DTDElementTreeNode::isLeaf()
{
    if (!e)
        return true;
    loadChildren();
    // Counts the listed element's children, including null ones that got no node.
    return listed()->numElements() == 0;
}

int DTDElementTreeNode::getCount()
{
    loadChildren();
    return e ? listed()->numElements() : 0;
}

DTDElementTreeNode *DTDElementTreeNode::getChildAt(int i)
{
    loadChildren();
    // An index outside the loaded rows gives nullptr, which the model turns into an invalid index.
    return i >= 0 && size_t(i) < m_children.size() ? m_children[size_t(i)].get() : nullptr;
}
