/*
 * Implements the structure tree's edit rules as stateless static functions over element nodes,
 * returning decisions, target nodes or table rows. Only move and copyAttributes change the
 * document. stepOver finds the sibling that move then places s beside, and nextSelection picks the
 * node to select after a delete. A null input gives FREE, false, null or an empty result instead
 * of failing.
 */
#include "gui/StructureEdit.h"

#include <QHash>
#include <QSet>

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/util/Name.h"
#include "gui/ElementTreeNode.h"

using arbolex::Element;

namespace {

// A node without a name gives a null string key.
QString qualified(const arbolex::Name *n)
{
    return n ? n->toString() : QString();
}

} // namespace

bool StructureEdit::isXmlDeclaration(const Element *e)
{
    // The comparison ignores case, so a processing instruction written as XML also counts; a PI
    // without a tag name does not.
    return e && e->getType() == Element::PI && e->getTagName()
           && e->getTagName()->getName().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

StructureEdit::Protection StructureEdit::protection(const Element *s, const Element *root)
{
    if (!s)
        return FREE;
    // The test is by identity, not by name, so another element with the root's tag is FREE.
    if (root && s == root)
        return ROOT;
    return isXmlDeclaration(s) ? XML_DECLARATION : FREE;
}

bool StructureEdit::isWithin(const Element *e, const Element *top)
{
    if (!top)
        return false;
    // Walks up the parent links from e, so the cost is e's depth; e equal to top counts as within.
    for (; e; e = e->getParent()) {
        if (e == top)
            return true;
    }
    return false;
}

Element *StructureEdit::nextSelection(const Element *s)
{
    Element *parent = s ? s->getParent() : nullptr;
    if (!parent)
        return nullptr;
    // Searches the earlier siblings from the nearest one back, skipping node kinds the tree does
    // not show.
    for (int i = parent->getIndex(s) - 1; i >= 0; --i) {
        Element *c = parent->getChild(i);
        if (ElementTreeNode::isShownKind(c->getType()))
            return c;
    }
    // A parent other than the document has a visible row, so it is selected when s has no shown
    // earlier sibling.
    if (parent->getType() != Element::DOCUMENT)
        return parent;
    // Under the document, the first element child other than s is chosen. When no other element
    // child exists, nothing is selected.
    for (int i = 0, n = parent->numElements(); i < n; ++i) {
        Element *c = parent->getChild(i);
        if (c != s && c->getType() == Element::ELEMENT)
            return c;
    }
    return nullptr;
}

Element *StructureEdit::stepOver(const Element *s, bool up)
{
    const Element *parent = s ? s->getParent() : nullptr;
    if (!parent)
        return nullptr;
    const int n = parent->numElements();
    const int step = up ? -1 : 1;
    // The loop stops at either end of the child list. Kinds the tree hides are passed over, so a
    // move carries s past them together with over.
    for (int i = parent->getIndex(s) + step; i >= 0 && i < n; i += step) {
        Element *c = parent->getChild(i);
        if (ElementTreeNode::isShownKind(c->getType()))
            return c;
    }
    return nullptr;
}

void StructureEdit::move(Element *s, Element *over, bool up)
{
    Element *parent = s ? s->getParent() : nullptr;
    if (!parent || !over || over->getParent() != parent || over == s)
        return;
    // Counted without s, as addChild counts a child moved within its parent.
    int at = parent->getIndex(over);
    // Example: with children [a, s, b, c], moving s down over b gives at = 2 - 1 = 1, and s is
    // added at 2, which yields [a, b, s, c]. Moving s up over a adds it at 0, which yields [s, a,
    // b, c].
    if (parent->getIndex(s) < at)
        --at;
    parent->addChild(s, up ? at : at + 1, nullptr);
}

StructureEdit::EntityPlace StructureEdit::entityPlace(const Element *selected)
{
    EntityPlace p;
    if (!selected)
        return p;
    switch (selected->getType()) {
    case Element::ELEMENT:
        p.parent = const_cast<Element *>(selected);
        // The index equals the current child count, so the entity is appended after every existing
        // child.
        p.elementIndex = selected->numElements();
        p.lastChild = true;
        p.ok = true;
        break;
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::PI:
    case Element::CDATA:
    case Element::ENTITY:
        p.parent = selected->getParent();
        // The entity goes right after the selected node; a node without a parent gives a place
        // that is not ok.
        p.elementIndex = p.parent ? p.parent->getIndex(selected) + 1 : 0;
        p.ok = p.parent != nullptr;
        break;
    // The document and other kinds leave ok false.
    default:
        break;
    }
    return p;
}

bool StructureEdit::entityAllowed(const Element *parent, int constraint, const arbolex::DTD *dtd)
{
    // A reference beside the root element is not well-formed.
    if (!parent || parent->getType() != Element::ELEMENT)
        return false;
    switch (constraint) {
    case 1:
        return true;
    case 2: {
        // Under constraint 2, a missing DTD, tag name or declaration lets the reference through.
        const arbolex::ElementDecl *decl = dtd && parent->getTagName() ? dtd->findElementDecl(parent->getTagName()) : nullptr;
        return !decl || decl->getContent().isTextAllowed();
    }
    default:
        return false;
    }
}

QList<ListData> StructureEdit::entityRows(const QList<arbolex::Entity *> &first, const QList<arbolex::Entity *> &second)
{
    QList<ListData> rows;
    rows.reserve(first.size());
    // The first table's entities come before the second's, each in table order. Null and excluded
    // entities are skipped, and a name found in both tables gets two rows.
    for (const QList<arbolex::Entity *> *table : {&first, &second}) {
        for (arbolex::Entity *e : *table) {
            if (e && !e->isExcluded())
                rows.append(ListData(e->getName(), true));
        }
    }
    return rows;
}

QList<ListData> StructureEdit::notationRows(const QList<arbolex::Notation *> &table)
{
    QList<ListData> rows;
    rows.reserve(table.size());
    for (arbolex::Notation *n : table) {
        // Null notations are skipped.
        if (n)
            rows.append(ListData(n->getName(), true));
    }
    return rows;
}

QString StructureEdit::predefinedText(QStringView name)
{
    static const struct
    {
        const char *name;
        const char *text;
    } predefined[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}, {"nbsp", " "}};
    // Matching ignores case, so "LT" also yields "<".
    for (const auto &p : predefined) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.text);
    }
    // A default QString is null; entityFieldText uses that to tell an unknown name from a
    // predefined one.
    return {};
}

QString StructureEdit::entityFieldText(const arbolex::DTD *dtd, QStringView name)
{
    const QString fixed = predefinedText(name);
    // A predefined name wins over any DTD declaration of the same name.
    if (!fixed.isNull())
        return fixed;
    const arbolex::Entity *e = dtd ? dtd->findEntity(name) : nullptr;
    if (!e)
        return {};
    QString text = e->getValue();
    // A CRLF pair becomes two spaces.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    // Not null: an entity with an empty text still shows (as nothing).
    return text.isNull() ? QStringLiteral("") : text;
}

bool StructureEdit::copyAttributes(Element *e, const Element *result)
{
    if (!e || !result)
        return false;
    // Both lists are held by value, so removing and setting attributes on e does not disturb the
    // loops.
    const QList<arbolex::Attribute> now = e->getAttributes();
    const QList<arbolex::Attribute> wanted = result->getAttributes();
    // Maps each wanted qualified name to its position; when a name repeats, the last position
    // wins.
    QHash<QString, qsizetype> wantedAt;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        wantedAt.insert(qualified(wanted.at(i).getName()), i);
    QSet<QString> had;
    bool changed = false;
    // The first pass keeps e's order: attributes that result lacks are removed, and differing
    // values are overwritten in place.
    for (const arbolex::Attribute &a : now) {
        const QString key = qualified(a.getName());
        had.insert(key);
        const auto it = wantedAt.constFind(key);
        if (it == wantedAt.constEnd()) {
            e->removeAttribute(a.getName());
            changed = true;
            continue;
        }
        const QString &value = wanted.at(*it).getValue();
        if (value != a.getValue()) {
            e->setAttribute(a.getName(), value);
            changed = true;
        }
    }
    // The second pass adds the attributes only result has, in result's order. Example: e has a=1
    // and b=2, result has b=3 and c=4; a is removed, b becomes 3, c is added, and the result is
    // true.
    for (const arbolex::Attribute &a : wanted) {
        if (had.contains(qualified(a.getName())))
            continue;
        e->setAttribute(a.getName(), a.getValue());
        changed = true;
    }
    return changed;
}

QString StructureEdit::declaredName(const QString &typed)
{
    const QString name = typed.trimmed();
    // An empty, non-null string means nothing was typed, which keeps it apart from an invalid
    // name, which returns null.
    if (name.isEmpty())
        return QStringLiteral("");
    return arbolex::Name::isXMLName(name) ? name : QString();
}
