/*
 * Decides, without widgets, where a new node goes in the structure tree and whether it may go
 * there, and checks processing instruction targets. where maps the selected node's kind and the
 * list filter to BEFORE, AFTER or LAST_CHILD. compute turns that into a parent and an index in
 * both the element tree and the tree model, and topLevelAccepts guards the Document's own
 * children.
 */
#include "gui/ElementPlacement.h"

#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "gui/ElementTreeNode.h"

using arbolex::Element;

namespace {

// The list filter's values (the Component Manager's constants).
constexpr int ABOVE = 1;
constexpr int BELOW = 2;

bool isNameStartChar(char32_t c)
{
    // Tests whole code points, so characters outside the basic plane are checked as one value.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A processing instruction named "xml" in any letter case.
bool isXmlDeclaration(const Element *e)
{
    if (!e || e->getType() != Element::PI || !e->getTagName())
        return false;
    return e->getTagName()->getName().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

} // namespace

ElementPlacement::Where ElementPlacement::where(int selectedKind, int validMode)
{
    switch (selectedKind) {
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::PI:
    case Element::CDATA:
        // With ABOVE a selected text node gets a sibling before it; any other filter value, BELOW
        // included, puts the sibling after it.
        return validMode == ABOVE ? BEFORE : AFTER;
    case Element::ENTITY:
        // The tree shows an entity node as a leaf and it is written as its
        // reference only: a node put inside it would never be seen or saved.
        return AFTER;
    default:
        if (validMode == ABOVE)
            return BEFORE;
        if (validMode == BELOW)
            return AFTER;
        // A filter value other than ABOVE or BELOW makes the new node the element's last child.
        return LAST_CHILD;
    }
}

ElementPlacement::Place ElementPlacement::compute(ElementTreeNode *selected, int validMode, int newKind)
{
    Place place;
    Element *s = selected ? selected->getElement() : nullptr;
    if (!s)
        return place;
    const Where w = where(s->getType(), validMode);
    if (w == LAST_CHILD) {
        place.parentNode = selected;
        place.parent = s;
        place.treeIndex = selected->getChildCount();
        // Appending: an element with 3 children gives elementIndex 3.
        place.elementIndex = s->numElements();
    } else {
        ElementTreeNode *parentNode = selected->getParent();
        Element *parent = s->getParent();
        // The selected row's parent must show the element's parent; otherwise the place is
        // refused.
        if (!parentNode || !parent || parentNode->getElement() != parent)
            return place;
        parentNode->getChildCount();
        const int row = parentNode->getIndex(selected);
        // The row and the element index can differ and are stepped separately: row 2 at index 4
        // with AFTER gives treeIndex 3 and elementIndex 5.
        const int index = parent->getIndex(s);
        if (row < 0 || index < 0)
            return place;
        const int step = w == AFTER ? 1 : 0;
        place.parentNode = parentNode;
        place.parent = parent;
        place.treeIndex = row + step;
        place.elementIndex = index + step;
    }
    if (place.parent->getType() == Element::DOCUMENT
        && !topLevelAccepts(place.parent, place.elementIndex, newKind))
        return place;
    place.ok = true;
    return place;
}

bool ElementPlacement::topLevelAccepts(const Element *document, int index, int newKind)
{
    // Only comments and processing instructions are accepted at the top level.
    if (newKind != Element::COMMENT && newKind != Element::PI)
        return false;
    for (int i = 0, n = document ? document->numElements() : 0; i < n; ++i) {
        // The first XML declaration decides: with it at child 0, index 0 is refused and index 1 is
        // accepted; with no declaration any index is accepted.
        if (isXmlDeclaration(document->getChild(i)))
            return index > i;
    }
    return true;
}

bool ElementPlacement::isXmlName(const QString &text)
{
    if (text.isEmpty())
        return false;
    bool first = true;
    // toUcs4 makes a surrogate pair one character for the name rules.
    for (char32_t c : text.toUcs4()) {
        if (first ? !isNameStartChar(c) : !isNameChar(c))
            return false;
        first = false;
    }
    return true;
}

QString ElementPlacement::piTarget(const QString &typed)
{
    return piTargetProblem(typed).isNull() ? typed.trimmed() : QString();
}

QString ElementPlacement::piTargetProblem(const QString &typed)
{
    const QString target = typed.trimmed();
    if (!isXmlName(target))
        return QStringLiteral("orvex.msg.el.pi.target.name");
    // "XML" and other case forms of "xml" are refused as well.
    if (target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("orvex.msg.el.pi.target.reserved");
    return QString();
}
