/*
 * Implements the tree node. A node keeps its tag, type, text and position inline, and puts its
 * children, attributes and content model in an Extra block made only when first needed. Children
 * are Refs in a vector; each insertion or removal rewrites, through renumber, the parent link and
 * index of every child after the change point, and getIndex relies on those indexes. Text,
 * attribute and child queries follow the node type, and save writes each type's markup through
 * XMLOutputStream, switching to exact output for content that must not be reindented.
 */
#include "arbolex/om/ElementImpl.h"

#include "arbolex/om/ElementEnumeration.h"
#include "arbolex/util/DeclarationBody.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XMLOutputStream.h"

#include <algorithm>

namespace arbolex {

// ---- Element: the parts that do not depend on the node class ----

ElementEnumeration Element::getElements() const
{
    return ElementEnumeration(this);
}

QList<Attribute> Element::getAttributes() const
{
    const Attributes *list = getAttributeList();
    return list ? list->list() : QList<Attribute>();
}

void Element::appendChildren(Ref<Element> *children, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Each slot is moved from, so afterwards the caller's array holds only empty Refs.
        Ref<Element> c = std::move(children[i]);
        addChild(c.get());
    }
}

void Element::save(XMLOutputStream &out, bool noLineEnds) const
{
    if (!noLineEnds) {
        save(out);
        return;
    }
    // The destructor puts both stream settings back even when save throws.
    struct Restore
    {
        XMLOutputStream &out;
        bool lineBreaks = out.getLineBreaks();
        bool expand = out.getExpandEmptyElements();
        ~Restore()
        {
            out.setLineBreaks(lineBreaks);
            out.setExpandEmptyElements(expand);
        }
    } restore{out};
    out.setLineBreaks(false);
    out.setExpandEmptyElements(true);
    save(out);
}

// ---- ElementImpl ----

namespace {
bool isTextLike(int type)
{
    return type == Element::PCDATA || type == Element::CDATA || type == Element::ENTITY
           || type == Element::ENTITYREF;
}

// Recurses into element children only; comments and processing instructions add nothing. Example:
// <a>x<!--c--><b>y</b></a> gives "xy".
void appendText(const Element *e, QString &out)
{
    const int n = e->numElements();
    for (int i = 0; i < n; ++i) {
        const Element *c = e->getChild(i);
        const int t = c->getType();
        if (isTextLike(t))
            out += c->getText();
        else if (t == Element::ELEMENT)
            appendText(c, out);
    }
}

} // namespace

ElementImpl::ElementImpl() = default;

ElementImpl::ElementImpl(Name *tag, int type) : m_tag(tag), m_type(qint8(type)) {}

ElementImpl::ElementImpl(Name *tag, int type, int line, int column)
    : m_tag(tag), m_line(line), m_column(column), m_type(qint8(type))
{
}

ElementImpl::~ElementImpl()
{
    if (!m_extra || m_extra->children.empty())
        return;
    // Tear the subtree down without recursion: a child that nobody else
    // holds hands its own children over before it goes.
    std::vector<Ref<Element>> pending;
    takeChildren(pending);
    while (!pending.empty()) {
        Ref<Element> c = std::move(pending.back());
        pending.pop_back();
        // When only pending holds c, its children are taken before c dies, so c is childless when
        // it goes. A child held elsewhere keeps its whole subtree.
        if (c->refCount() == 1)
            takeChildrenOf(c.get(), pending);
    }
}

void ElementImpl::takeChildren(std::vector<Ref<Element>> &out)
{
    if (!m_extra)
        return;
    for (Ref<Element> &c : m_extra->children) {
        // The links are cleared so that the taken children no longer point at this node.
        setParentLink(c.get(), nullptr, 0);
        out.push_back(std::move(c));
    }
    m_extra->children.clear();
}

ElementImpl::Extra &ElementImpl::extra()
{
    // Created on first need, so a node carries none until a child, an attribute or a content model
    // asks for it.
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

QString ElementImpl::getText() const
{
    switch (m_type) {
    case ELEMENT:
    case DOCUMENT: {
        QString t;
        appendText(this, t);
        return t;
    }
    case COMMENT:
    case PI:
        // All content children are joined, not only child 0.
        if (numElements() > 0) {
            QString t;
            for (const Ref<Element> &c : m_extra->children)
                t += c->getText();
            return t;
        }
        return m_text;
    default:
        return m_text;
    }
}

void ElementImpl::setText(const QString &text)
{
    switch (m_type) {
    case ELEMENT:
    case DOCUMENT:
        return;
    case COMMENT:
    case PI:
        // The first content child takes the text, and m_text stays as it was.
        if (Element *content = getChild(0)) {
            content->setText(text);
            return;
        }
        m_text = text;
        return;
    default:
        m_text = text;
    }
}

int ElementImpl::numElements() const
{
    return m_extra ? int(m_extra->children.size()) : 0;
}

Element *ElementImpl::getChild(int i) const
{
    if (!m_extra || i < 0 || size_t(i) >= m_extra->children.size())
        return nullptr;
    return m_extra->children[size_t(i)].get();
}

int ElementImpl::getIndex(const Element *child) const
{
    // Membership is decided by the parent link. The stored index is tried first, and the vector is
    // searched only when that index does not point back at the child.
    if (!child || child->getParent() != this || !m_extra)
        return -1;
    const auto &kids = m_extra->children;
    const int hint = indexHint(child);
    if (hint >= 0 && size_t(hint) < kids.size() && kids[size_t(hint)].get() == child)
        return hint;
    const auto it = std::find_if(kids.begin(), kids.end(), [child](const Ref<Element> &c) { return c.get() == child; });
    return it == kids.end() ? -1 : int(it - kids.begin());
}

void ElementImpl::renumber(size_t from)
{
    auto &kids = m_extra->children;
    // Rewrites the parent and index from position from onward, because an insertion or an erase
    // shifts every later child by one.
    for (size_t i = from; i < kids.size(); ++i)
        setParentLink(kids[i].get(), this, int(i));
}

bool ElementImpl::addChild(Element *child, Element *sibling)
{
    return addChild(child, -1, sibling);
}

bool ElementImpl::addChild(Element *child, int index, Element *sibling)
{
    if (!child || child == this)
        return false;
    // Only a node with children can be an ancestor of this one.
    if (child->numElements() > 0) {
        // Walks up this node's ancestors; meeting child there would make a cycle.
        for (const Element *a = getParent(); a; a = a->getParent()) {
            if (a == child)
                return false;
        }
    }
    // Holds the child so that removing it from its old parent cannot destroy it before it is
    // inserted here.
    Ref<Element> keep(child);
    if (Element *old = child->getParent())
        old->removeChild(child);
    auto &kids = extra().children;
    size_t pos = kids.size();
    // The position is taken after the removal, so a move within this node counts without the
    // child. Example: with children A, B, C, addChild(A, 2, nullptr) leaves B, C, keeps 2 as the
    // position and gives B, C, A.
    if (index >= 0) {
        pos = std::min(size_t(index), kids.size());
    } else if (sibling) {
        const int at = getIndex(sibling);
        // A sibling that is not a child leaves pos at the end.
        if (at >= 0)
            pos = size_t(at);
    }
    kids.insert(kids.begin() + std::ptrdiff_t(pos), std::move(keep));
    renumber(pos);
    return true;
}

void ElementImpl::appendChildren(Ref<Element> *children, std::size_t count)
{
    if (count == 0)
        return;
    auto &kids = extra().children;
    // One reservation covers the whole batch.
    kids.reserve(kids.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        Ref<Element> c = std::move(children[i]);
        // Null entries and this node are skipped, but their slots are still emptied.
        if (!c || c.get() == this)
            continue;
        if (c->getParent()) {
            // Already placed somewhere: moved as addChild moves it.
            addChild(c.get());
            continue;
        }
        if (c->numElements() > 0) {
            bool ancestor = false;
            for (const Element *a = getParent(); a && !ancestor; a = a->getParent())
                ancestor = a == c.get();
            // An ancestor is skipped, not added; its Ref is released at the end of this iteration.
            if (ancestor)
                continue;
        }
        // A parentless node goes straight to the end with its final index, so no renumbering is
        // needed.
        setParentLink(c.get(), this, int(kids.size()));
        kids.push_back(std::move(c));
    }
}

bool ElementImpl::removeChild(Element *child)
{
    const int i = getIndex(child);
    if (i < 0)
        return false;
    auto &kids = m_extra->children;
    // Held in gone until the call ends, so the node outlives its erase and its link can still be
    // cleared. It is released then unless someone else holds it.
    Ref<Element> gone = std::move(kids[size_t(i)]);
    kids.erase(kids.begin() + i);
    setParentLink(gone.get(), nullptr, 0);
    renumber(size_t(i));
    return true;
}

const Attributes *ElementImpl::getAttributeList() const
{
    // An empty list reads as no list, even when Extra exists.
    return m_extra && !m_extra->attributes.isEmpty() ? &m_extra->attributes : nullptr;
}

QString ElementImpl::getAttribute(const Name *name) const
{
    const Attribute *a = m_extra ? m_extra->attributes.find(name) : nullptr;
    return a ? a->getValue() : QString();
}

QString ElementImpl::getAttribute(QStringView qualifiedName) const
{
    const Attribute *a = m_extra ? m_extra->attributes.find(qualifiedName) : nullptr;
    return a ? a->getValue() : QString();
}

void ElementImpl::setAttribute(Name *name, const QString &value)
{
    if (name)
        extra().attributes.set(name, value);
}

void ElementImpl::setAttribute(const QString &qualifiedName, const QString &value)
{
    if (qualifiedName.isNull())
        return;
    Attributes &list = extra().attributes;
    const int i = list.indexOf(qualifiedName);
    // A matching attribute keeps its own Name object; only a new qualified name gets one from
    // Name::create.
    list.set(i >= 0 ? list.get(i).getName() : Name::create(qualifiedName), value);
}

void ElementImpl::reserveAttributes(int n)
{
    // A zero or negative count allocates nothing.
    if (n > 0)
        extra().attributes.reserve(n);
}

bool ElementImpl::removeAttribute(const Name *name)
{
    return m_extra && m_extra->attributes.remove(name);
}

bool ElementImpl::removeAttribute(QStringView qualifiedName)
{
    if (!m_extra)
        return false;
    const int i = m_extra->attributes.indexOf(qualifiedName);
    if (i < 0)
        return false;
    m_extra->attributes.removeAt(i);
    return true;
}

QString ElementImpl::getElementContent() const
{
    return m_extra && m_extra->content ? *m_extra->content : QString();
}

void ElementImpl::setElementContent(const QString &text)
{
    // Clearing a content model that was never set allocates nothing; otherwise the text, a null
    // one included, is stored.
    if (text.isNull() && (!m_extra || !m_extra->content))
        return;
    auto &content = extra().content;
    if (!content)
        content = std::make_unique<QString>();
    *content = text;
}

QList<Name *> ElementImpl::getElementNames() const
{
    QList<Name *> names;
    const int n = numElements();
    for (int i = 0; i < n; ++i) {
        const Element *c = getChild(i);
        if (c->getType() != ELEMENT || !c->getTagName())
            continue;
        Name *tag = c->getTagName();
        // Keeps distinct names by sameName, in the order they first appear; unnamed elements and
        // other node types are skipped.
        if (std::none_of(names.cbegin(), names.cend(), [tag](const Name *x) { return sameName(x, tag); }))
            names.append(tag);
    }
    return names;
}

Name *ElementImpl::nameXMLSPACE()
{
    // Made once on the first call and shared afterwards; C++ guarantees that this static
    // initialisation runs once even under concurrent first calls.
    static Name *const name = Name::create(QStringLiteral("space"), QStringLiteral("xml"));
    return name;
}

// ---- Serialisation ----

void ElementImpl::save(XMLOutputStream &out) const
{
    switch (m_type) {
    case ELEMENT:
        saveElement(out);
        return;
    case DOCUMENT: {
        // Each child of the document is followed by a line end.
        const int n = numElements();
        for (int i = 0; i < n; ++i) {
            getChild(i)->save(out);
            out.writeNewLine();
        }
        return;
    }
    case PCDATA:
        out.writeText(m_text);
        return;
    case CDATA: {
        out.writeChars(u"<![CDATA[");
        // Example: the text a]]>b is written as <![CDATA[a]]]]><![CDATA[>b]]>.
        QString t = m_text;
        // "]]>" cannot stand inside a section: it ends one and starts another.
        t.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out.writeChars(t);
        out.writeChars(u"]]>");
        return;
    }
    case COMMENT:
        // The text as it is: a comment takes no "--" and does not end with
        // "-"; one given them anyway is refused by the check of what a save
        // writes, not written as something else.
        out.writeChars(u"<!--");
        out.writeChars(getText());
        out.writeChars(u"-->");
        return;
    case PI: {
        if (DeclarationBody::isDeclaration(this)) {
            // Only a version, an encoding and standalone, in form, can
            // stand there, whatever the node was given.
            out.writeChars(u"<?xml ");
            out.writeChars(DeclarationBody::of(this).toString());
            out.writeChars(u"?>");
            return;
        }
        out.writeChars(u"<?");
        out.writeQualifiedName(m_tag);
        saveAttributes(out);
        // The data as it is (an instruction takes no "?>"), as a comment's.
        const QString t = getText();
        if (!t.isEmpty()) {
            // A space separates the target from the data only when there is a target.
            if (m_tag)
                out.write(' ');
            out.writeChars(t);
        }
        out.writeChars(u"?>");
        return;
    }
    case ENTITY:
    case ENTITYREF:
        // A named entity is written as a reference; an unnamed one writes its text as character
        // data.
        if (m_tag) {
            out.write('&');
            out.writeQualifiedName(m_tag);
            out.write(';');
        } else {
            out.writeText(m_text);
        }
        return;
    case DOCTYPE:
        // The declaration after its name (external id, internal subset) is
        // kept as written in the node's text.
        out.writeChars(u"<!DOCTYPE ");
        out.writeQualifiedName(m_tag);
        // The text is written right after the name with nothing between, so any blank must come
        // from the text itself.
        out.writeChars(m_text);
        out.write('>');
        return;
    case ELEMENTDECL: {
        // The content model is preferred and the node's text stands in when there is none; a
        // declaration without a name or a model writes nothing.
        const QString model = getElementContent().isEmpty() ? m_text : getElementContent();
        if (m_tag && !model.isEmpty()) {
            out.writeChars(u"<!ELEMENT ");
            out.writeQualifiedName(m_tag);
            out.write(' ');
            out.writeChars(model);
            out.write('>');
        }
        return;
    }
    // Notations, namespaces and any other type write nothing.
    default:
        return;
    }
}

void ElementImpl::saveAttributes(XMLOutputStream &out) const
{
    if (!m_extra)
        return;
    // Written in list order, each attribute after one space.
    for (const Attribute &a : m_extra->attributes) {
        out.write(' ');
        out.writeQualifiedName(a.getName());
        out.write('=');
        out.writeQuotedString(a.getValue());
    }
}

void ElementImpl::saveChildren(XMLOutputStream &out) const
{
    const int n = numElements();
    // Already inside kept content: the children follow one another with no new lines or indents
    // added here.
    if (out.getPreserveSpace()) {
        for (int i = 0; i < n; ++i)
            getChild(i)->save(out);
        return;
    }
    if (out.keepsContent(*this)) {
        // Text in the content, mixed content or preserved space: written
        // exactly, and nothing below it is indented either.
        struct Restore
        {
            XMLOutputStream &out;
            // Reached only while preserve is off, so resetting it to false restores the state that
            // was found, even when a save throws.
            ~Restore() { out.setPreserveSpace(false); }
        } restore{out};
        out.setPreserveSpace(true);
        for (int i = 0; i < n; ++i)
            getChild(i)->save(out);
        return;
    }
    // Each child starts on a new line one level deeper, and the end tag goes on its own line at
    // this element's level.
    out.addIndent();
    for (int i = 0; i < n; ++i) {
        out.writeNewLine();
        out.writeIndent();
        getChild(i)->save(out);
    }
    out.removeIndent();
    out.writeNewLine();
    out.writeIndent();
}

void ElementImpl::saveElement(XMLOutputStream &out) const
{
    if (!m_tag) {
        // A node without a name has no markup of its own.
        saveChildren(out);
        return;
    }
    out.write('<');
    out.writeQualifiedName(m_tag);
    saveAttributes(out);
    // A childless element is written as <n/>, or as <n></n> when empty elements are expanded.
    if (numElements() == 0) {
        if (out.getExpandEmptyElements()) {
            out.writeChars(u"></");
            out.writeQualifiedName(m_tag);
            out.write('>');
        } else {
            out.writeChars(u"/>");
        }
        return;
    }
    out.write('>');
    saveChildren(out);
    out.writeChars(u"</");
    out.writeQualifiedName(m_tag);
    out.write('>');
}

} // namespace arbolex
