#include "arbolex/parser/ContentModel.h"

#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XMLOutputStream.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace arbolex {

namespace {

struct Glushkov
{
    bool nullable = false;
    std::vector<int> first;
    std::vector<int> last;
};

void addAll(std::vector<int> &to, const std::vector<int> &from)
{
    for (int p : from)
        if (std::find(to.begin(), to.end(), p) == to.end())
            to.push_back(p);
}

// The most times name can occur in p (INT_MAX: unbounded).
int maxOccurs(const ContentModel::Particle &p, const Name *name)
{
    int n = 0;
    switch (p.type) {
    case ContentModel::Particle::NAME:
        n = sameName(p.name, name) ? 1 : 0;
        break;
    case ContentModel::Particle::PCDATA:
        n = 0;
        break;
    case ContentModel::Particle::SEQUENCE:
        for (const auto &c : p.children) {
            const int m = maxOccurs(c, name);
            n = (m == INT_MAX || n == INT_MAX) ? INT_MAX : n + m;
        }
        break;
    case ContentModel::Particle::CHOICE:
        for (const auto &c : p.children)
            n = std::max(n, maxOccurs(c, name));
        break;
    }
    if (n > 0 && (p.repeat == Element::STAR || p.repeat == Element::PLUS))
        n = INT_MAX;
    return n;
}

void collectNames(const ContentModel::Particle &p, QList<Name *> &out)
{
    if (p.type == ContentModel::Particle::NAME || p.type == ContentModel::Particle::PCDATA) {
        Name *n = p.type == ContentModel::Particle::PCDATA ? Parser::namePCDATA() : p.name;
        for (Name *m : out)
            if (sameName(m, n))
                return;
        out.append(n);
        return;
    }
    for (const auto &c : p.children)
        collectNames(c, out);
}

const char *repeatMark(int r)
{
    switch (r) {
    case Element::STAR:
        return "*";
    case Element::PLUS:
        return "+";
    case Element::QUESTION:
        return "?";
    default:
        return "";
    }
}

bool isBlank(const QString &s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

Name *groupName()
{
    static Name *const n = Name::create(QStringLiteral("(\u2026)"));
    return n;
}

} // namespace

ContentModel::ContentModel(int kind, Particle root) : m_root(std::move(root)), m_kind(kind)
{
    build();
}

void ContentModel::build()
{
    if (m_kind == MIXED || m_kind == ELEMENTS)
        collectNames(m_root, m_names);
    for (Name *n : m_names)
        if (n != Parser::namePCDATA() && maxOccurs(m_root, n) > 1)
            m_repeatable.append(n);
    if (m_kind != ELEMENTS)
        return;
    // The position automaton of the element content.
    std::function<Glushkov(const Particle &)> make = [&](const Particle &p) -> Glushkov {
        Glushkov g;
        if (p.type == Particle::NAME || p.type == Particle::PCDATA) {
            const int pos = int(m_posName.size());
            m_posName.push_back(p.type == Particle::NAME ? p.name : Parser::namePCDATA());
            m_follow.emplace_back();
            g.first = {pos};
            g.last = {pos};
        } else if (p.type == Particle::SEQUENCE) {
            std::vector<Glushkov> parts;
            for (const auto &c : p.children)
                parts.push_back(make(c));
            g.nullable = true;
            for (const auto &c : parts) {
                if (g.nullable)
                    addAll(g.first, c.first);
                g.nullable = g.nullable && c.nullable;
            }
            for (size_t i = parts.size(); i-- > 0;) {
                addAll(g.last, parts[i].last);
                if (!parts[i].nullable)
                    break;
            }
            for (size_t i = 0; i + 1 < parts.size(); ++i) {
                for (size_t j = i + 1; j < parts.size(); ++j) {
                    for (int l : parts[i].last)
                        addAll(m_follow[size_t(l)], parts[j].first);
                    if (!parts[j].nullable)
                        break;
                }
            }
        } else {
            g.nullable = p.children.empty();
            for (const auto &c : p.children) {
                Glushkov h = make(c);
                g.nullable = g.nullable || h.nullable;
                addAll(g.first, h.first);
                addAll(g.last, h.last);
            }
        }
        if (p.repeat == Element::STAR || p.repeat == Element::PLUS)
            for (int l : g.last)
                addAll(m_follow[size_t(l)], g.first);
        if (p.repeat == Element::STAR || p.repeat == Element::QUESTION)
            g.nullable = true;
        return g;
    };
    Glushkov g = make(m_root);
    m_first = g.first;
    m_nullable = g.nullable;
    m_last.assign(m_posName.size(), 0);
    for (int l : g.last)
        m_last[size_t(l)] = 1;
}

QList<Name *> ContentModel::getNames() const
{
    return m_names;
}

QList<Name *> ContentModel::getElementNames() const
{
    QList<Name *> out;
    for (Name *n : m_names)
        if (n != Parser::namePCDATA())
            out.append(n);
    return out;
}

QList<Name *> ContentModel::getRepeatableNames() const
{
    return m_repeatable;
}

bool ContentModel::mayRepeat(const Name *name) const
{
    if (m_kind == ANY)
        return true;
    for (Name *n : m_repeatable)
        if (sameName(n, name))
            return true;
    return false;
}

// Moves state over one element named name; returns 0 when it does not fit.
int ContentModel::step(std::vector<int> &state, const Name *name) const
{
    std::vector<int> next;
    const std::vector<int> *allowed = &m_first;
    std::vector<int> follow;
    if (!state.empty()) {
        for (int p : state)
            addAll(follow, m_follow[size_t(p)]);
        allowed = &follow;
    }
    for (int p : *allowed)
        if (m_posName[size_t(p)] != Parser::namePCDATA() && sameName(m_posName[size_t(p)], name))
            next.push_back(p);
    if (next.empty())
        return 0;
    state.swap(next);
    return 1;
}

bool ContentModel::accepts(const std::vector<int> &state, bool started) const
{
    if (!started)
        return m_nullable;
    for (int p : state)
        if (m_last[size_t(p)])
            return true;
    return false;
}

int ContentModel::checkValidity(const Element *changed) const
{
    if (!changed || !changed->getParent())
        return -1;
    return checkChildren(changed->getParent());
}

int ContentModel::checkChildren(const Element *parent) const
{
    if (!parent || m_kind == ANY || m_kind == UNDEFINED)
        return -1;
    const int n = parent->numElements();
    std::vector<int> state;
    bool started = false;
    for (int i = 0; i < n; ++i) {
        const Element *c = parent->getChild(i);
        const int type = c->getType();
        if (m_kind == EMPTY)
            return i;
        switch (type) {
        case Element::ELEMENT:
            if (m_kind == MIXED) {
                bool known = false;
                for (Name *nm : m_names)
                    if (nm != Parser::namePCDATA() && sameName(nm, c->getTagName()))
                        known = true;
                if (!known)
                    return i;
            } else {
                if (!step(state, c->getTagName()))
                    return i;
                started = true;
            }
            break;
        case Element::PCDATA:
            if (m_kind == ELEMENTS && !isBlank(c->getText()))
                return i;
            break;
        case Element::CDATA:
            if (m_kind == ELEMENTS)
                return i;
            break;
        default: // comments, processing instructions, entity nodes
            break;
        }
    }
    if (m_kind == ELEMENTS && !accepts(state, started))
        return n;
    return -1;
}

QString ContentModel::particleText(const Particle &p, bool top)
{
    QString s;
    switch (p.type) {
    case Particle::NAME:
        s = p.name ? p.name->toString() : QString();
        if (top)
            s = QLatin1Char('(') + s + QLatin1Char(')');
        break;
    case Particle::PCDATA:
        s = QStringLiteral("#PCDATA");
        if (top)
            s = QLatin1Char('(') + s + QLatin1Char(')');
        break;
    default: {
        const QString sep = p.type == Particle::SEQUENCE ? QStringLiteral(", ") : QStringLiteral(" | ");
        s = QLatin1Char('(');
        for (size_t i = 0; i < p.children.size(); ++i) {
            if (i > 0)
                s += sep;
            s += particleText(p.children[i], false);
        }
        s += QLatin1Char(')');
    }
    }
    return s + QLatin1String(repeatMark(p.repeat));
}

QString ContentModel::toString() const
{
    switch (m_kind) {
    case EMPTY:
        return QStringLiteral("EMPTY");
    case ANY:
        return QStringLiteral("ANY");
    case MIXED:
    case ELEMENTS:
        return particleText(m_root, true);
    default:
        return QString();
    }
}

void ContentModel::write(XMLOutputStream &out) const
{
    out.writeChars(toString());
}

Ref<Element> ContentModel::getTree(Name *elementName) const
{
    Ref<Element> root(new ElementImpl(elementName, Element::ELEMENTDECL));
    std::function<void(Element *, const Particle &)> add = [&](Element *parent, const Particle &p) {
        Ref<Element> node;
        switch (p.type) {
        case Particle::NAME:
            node = new ElementImpl(p.name, Element::ELEMENT);
            break;
        case Particle::PCDATA:
            node = new ElementImpl(Parser::namePCDATA(), Element::PCDATA);
            break;
        default:
            node = new ElementImpl(groupName(), Element::ELEMENT);
            node->setComposite(p.type == Particle::SEQUENCE ? Element::SEQUENCE : Element::CHOICE);
            for (const auto &c : p.children)
                add(node.get(), c);
        }
        node->setRepeator(p.repeat);
        parent->addChild(node.get());
    };
    if (m_kind == EMPTY || m_kind == ANY) {
        Ref<Element> leaf(new ElementImpl(Name::create(m_kind == EMPTY ? QStringLiteral("EMPTY") : QStringLiteral("ANY")),
                                          Element::ELEMENT));
        root->addChild(leaf.get());
    } else if (m_kind == MIXED || m_kind == ELEMENTS) {
        if (m_root.type == Particle::SEQUENCE || m_root.type == Particle::CHOICE) {
            root->setComposite(m_root.type == Particle::SEQUENCE ? Element::SEQUENCE : Element::CHOICE);
            root->setRepeator(m_root.repeat);
            for (const auto &c : m_root.children)
                add(root.get(), c);
        } else {
            root->setRepeator(m_root.repeat);
            Particle leaf = m_root;
            leaf.repeat = Element::ONCE;
            add(root.get(), leaf);
        }
    }
    return root;
}

namespace {

void writeElementTemplate(const DTD &dtd, Name *name, QList<Name *> &stack, Atom *ns, XMLOutputStream &out);

// Writes the skeletons of the elements that p requires.
void templateParticle(const DTD &dtd, const ContentModel::Particle &p, QList<Name *> &stack, Atom *ns,
                      XMLOutputStream &out)
{
    if (p.repeat == Element::STAR || p.repeat == Element::QUESTION)
        return;
    switch (p.type) {
    case ContentModel::Particle::NAME:
        writeElementTemplate(dtd, p.name, stack, ns, out);
        break;
    case ContentModel::Particle::SEQUENCE:
        for (const auto &c : p.children)
            templateParticle(dtd, c, stack, ns, out);
        break;
    case ContentModel::Particle::CHOICE: {
        // The first alternative that is not an element already being
        // written; none when every alternative would recurse.
        for (const auto &c : p.children) {
            if (c.type == ContentModel::Particle::PCDATA)
                return;
            if (c.type == ContentModel::Particle::NAME && stack.contains(c.name))
                continue;
            ContentModel::Particle once = c;
            once.repeat = Element::ONCE;
            templateParticle(dtd, once, stack, ns, out);
            return;
        }
        break;
    }
    default:
        break;
    }
}

// Whether p requires at least one element.
bool requiresElement(const ContentModel::Particle &p, const QList<Name *> &stack)
{
    if (p.repeat == Element::STAR || p.repeat == Element::QUESTION)
        return false;
    switch (p.type) {
    case ContentModel::Particle::NAME:
        return true;
    case ContentModel::Particle::SEQUENCE:
        for (const auto &c : p.children)
            if (requiresElement(c, stack))
                return true;
        return false;
    case ContentModel::Particle::CHOICE:
        for (const auto &c : p.children) {
            if (c.type == ContentModel::Particle::PCDATA)
                return false;
            if (c.type == ContentModel::Particle::NAME && stack.contains(c.name))
                continue;
            ContentModel::Particle once = c;
            once.repeat = Element::ONCE;
            return requiresElement(once, stack);
        }
        return false;
    default:
        return false;
    }
}

void writeElementTemplate(const DTD &dtd, Name *name, QList<Name *> &stack, Atom *ns, XMLOutputStream &out)
{
    out.writeNewLine();
    out.writeIndent();
    out.write('<');
    out.writeQualifiedName(name, ns);
    const ElementDecl *decl = dtd.findElementDecl(name);
    if (decl) {
        for (const AttDef &a : decl->getAttDefs()) {
            if (a.getDefault() != AttDef::REQUIRED)
                continue;
            out.write(' ');
            out.writeQualifiedName(a.getName(), ns);
            out.write('=');
            out.writeQuotedString(a.getValues().isEmpty() ? QString() : a.getValues().first()->toString());
        }
    }
    if (decl && decl->getContent().isEmpty()) {
        out.writeChars(u"/>");
        return;
    }
    out.write('>');
    const bool recursive = stack.contains(name) || stack.size() >= 64;
    if (decl && !recursive && decl->getContent().getContentKind() == ContentModel::ELEMENTS) {
        stack.append(name);
        if (requiresElement(decl->getContent().getRoot(), stack)) {
            decl->getContent().writeTemplate(dtd, stack, ns, out);
            out.writeNewLine();
            out.writeIndent();
        }
        stack.removeLast();
    }
    out.writeChars(u"</");
    out.writeQualifiedName(name, ns);
    out.write('>');
}

} // namespace

void ContentModel::writeTemplate(const DTD &dtd, QList<Name *> &stack, Atom *ns, XMLOutputStream &out) const
{
    if (m_kind != ELEMENTS)
        return;
    out.addIndent();
    templateParticle(dtd, m_root, stack, ns, out);
    out.removeIndent();
}

} // namespace arbolex
