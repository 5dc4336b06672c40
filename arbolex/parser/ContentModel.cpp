#include "arbolex/parser/ContentModel.h"

#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Atom.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XMLOutputStream.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>

namespace arbolex {

namespace {

// A name as a key: the local name and the namespace.
QString nameKey(const Name *n)
{
    QString k = n->getName();
    if (const Atom *ns = n->getNameSpace()) {
        k += QChar(0);
        k += ns->toString();
    }
    return k;
}

bool repeats(int repeat)
{
    return repeat == Element::STAR || repeat == Element::PLUS;
}

// How often each name can occur in a particle, counted up to 2 (more than
// once): summed over the particles of a sequence, the most of any one
// alternative of a choice. One pass over the model.
using Occurrences = QHash<QString, int>;

void merge(Occurrences &out, const QString &key, int n, bool sum)
{
    int &to = out[key];
    to = sum ? std::min(2, to + n) : std::max(to, n);
}

void countOccurrences(const ContentModel::Particle &p, Occurrences &out)
{
    if (p.type == ContentModel::Particle::NAME) {
        out[nameKey(p.name)] = repeats(p.repeat) ? 2 : 1;
        return;
    }
    const bool sum = p.type == ContentModel::Particle::SEQUENCE;
    for (const auto &c : p.children) {
        if (c.type == ContentModel::Particle::NAME) {
            merge(out, nameKey(c.name), repeats(c.repeat) ? 2 : 1, sum);
        } else if (c.type != ContentModel::Particle::PCDATA) {
            Occurrences inner;
            countOccurrences(c, inner);
            for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                merge(out, it.key(), it.value(), sum);
        }
    }
    if (repeats(p.repeat))
        for (int &n : out)
            n = 2;
}

void collectNames(const ContentModel::Particle &p, QSet<QString> &seen, QList<Name *> &out)
{
    if (p.type == ContentModel::Particle::NAME || p.type == ContentModel::Particle::PCDATA) {
        Name *n = p.type == ContentModel::Particle::PCDATA ? Parser::namePCDATA() : p.name;
        const QString key = p.type == ContentModel::Particle::PCDATA ? QStringLiteral("#PCDATA") : nameKey(n);
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(n);
        }
        return;
    }
    for (const auto &c : p.children)
        collectNames(c, seen, out);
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

namespace modelparts {

struct Names
{
    QList<Name *> all;
    QList<Name *> repeatable;
};

// The automaton of element content: one node per place between particles,
// nodes that read an element name and lead on to their target, and moves
// that read nothing. Its size grows with the model's, so a long sequence or
// choice costs no more than its length to build and to step through.
struct Automaton
{
    std::vector<Name *> label;  // the name a node reads, or nullptr
    std::vector<int> target;    // where reading it leads
    std::vector<int> edgeStart; // the moves of node i: edges[edgeStart[i] .. edgeStart[i + 1])
    std::vector<int> edges;
    int start = 0;
    int final = 0;
};

} // namespace modelparts

struct ContentModel::Derived
{
    std::once_flag namesDone;
    modelparts::Names names;
    std::once_flag automatonDone;
    modelparts::Automaton automaton;
};

namespace {

using modelparts::Automaton;

class AutomatonBuilder
{
public:
    explicit AutomatonBuilder(Automaton &a) : m_a(a) {}

    void build(const ContentModel::Particle &root)
    {
        const auto [in, out] = fragment(root);
        m_a.start = in;
        m_a.final = out;
        // the moves by node, in the order they were made
        const size_t n = m_a.label.size();
        m_a.edgeStart.assign(n + 1, 0);
        for (const auto &[from, to] : m_moves)
            ++m_a.edgeStart[size_t(from) + 1];
        for (size_t i = 0; i < n; ++i)
            m_a.edgeStart[i + 1] += m_a.edgeStart[i];
        m_a.edges.resize(m_moves.size());
        std::vector<int> fill(m_a.edgeStart.begin(), m_a.edgeStart.end() - 1);
        for (const auto &[from, to] : m_moves)
            m_a.edges[size_t(fill[size_t(from)]++)] = to;
    }

private:
    int node(Name *label = nullptr)
    {
        m_a.label.push_back(label);
        m_a.target.push_back(-1);
        return int(m_a.label.size()) - 1;
    }
    void move(int from, int to) { m_moves.emplace_back(from, to); }

    // The nodes where p begins and ends; the nodes of nested groups are made
    // by recursion, which goes as deep as the groups nest.
    std::pair<int, int> fragment(const ContentModel::Particle &p)
    {
        int in = node();
        int out;
        switch (p.type) {
        case ContentModel::Particle::NAME: {
            m_a.label[size_t(in)] = p.name;
            out = node();
            m_a.target[size_t(in)] = out;
            break;
        }
        case ContentModel::Particle::SEQUENCE: {
            int at = in;
            for (const auto &c : p.children) {
                const auto [cin, cout] = fragment(c);
                move(at, cin);
                at = cout;
            }
            out = node();
            move(at, out);
            break;
        }
        case ContentModel::Particle::CHOICE:
            out = node();
            if (p.children.empty())
                move(in, out);
            for (const auto &c : p.children) {
                const auto [cin, cout] = fragment(c);
                move(in, cin);
                move(cout, out);
            }
            break;
        default: // #PCDATA does not stand in element content: no way through
            out = node();
            break;
        }
        if (p.repeat != Element::ONCE) {
            // fresh ends, so that skipping or repeating this particle never
            // enters the particles around it
            const int before = node();
            const int after = node();
            move(before, in);
            move(out, after);
            if (p.repeat == Element::STAR || p.repeat == Element::QUESTION)
                move(before, after);
            if (repeats(p.repeat))
                move(out, in);
            in = before;
            out = after;
        }
        return {in, out};
    }

    Automaton &m_a;
    std::vector<std::pair<int, int>> m_moves;
};

// The nodes of an automaton that a check has reached, marked by stamp.
class Reach
{
public:
    explicit Reach(const Automaton &a) : m_a(a), m_mark(a.label.size(), 0) {}

    void begin() { m_nodes.clear(), ++m_stamp; }
    void add(int n)
    {
        if (m_mark[size_t(n)] != m_stamp) {
            m_mark[size_t(n)] = m_stamp;
            m_nodes.push_back(n);
        }
    }
    // Adds what the nodes reached so far lead to without reading anything.
    void close()
    {
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            const int n = m_nodes[i];
            for (int e = m_a.edgeStart[size_t(n)]; e < m_a.edgeStart[size_t(n) + 1]; ++e)
                add(m_a.edges[size_t(e)]);
        }
    }
    bool contains(int n) const { return m_mark[size_t(n)] == m_stamp; }
    const std::vector<int> &nodes() const { return m_nodes; }

private:
    const Automaton &m_a;
    std::vector<unsigned> m_mark;
    std::vector<int> m_nodes;
    unsigned m_stamp = 0;
};

} // namespace

ContentModel::ContentModel() : m_derived(std::make_shared<Derived>()) {}

ContentModel::ContentModel(int kind, Particle root)
    : m_root(std::move(root)), m_kind(kind), m_derived(std::make_shared<Derived>())
{
}

const ContentModel::Derived &ContentModel::withNames() const
{
    std::call_once(m_derived->namesDone, [this] {
        modelparts::Names &n = m_derived->names;
        if (m_kind != MIXED && m_kind != ELEMENTS)
            return;
        QSet<QString> seen;
        collectNames(m_root, seen, n.all);
        Occurrences counts;
        countOccurrences(m_root, counts);
        for (Name *name : n.all)
            if (name != Parser::namePCDATA() && counts.value(nameKey(name)) > 1)
                n.repeatable.append(name);
    });
    return *m_derived;
}

const ContentModel::Derived &ContentModel::withAutomaton() const
{
    std::call_once(m_derived->automatonDone, [this] {
        if (m_kind == ELEMENTS)
            AutomatonBuilder(m_derived->automaton).build(m_root);
    });
    return *m_derived;
}

QList<Name *> ContentModel::getNames() const
{
    return withNames().names.all;
}

QList<Name *> ContentModel::getElementNames() const
{
    QList<Name *> out;
    for (Name *n : withNames().names.all)
        if (n != Parser::namePCDATA())
            out.append(n);
    return out;
}

QList<Name *> ContentModel::getRepeatableNames() const
{
    return withNames().names.repeatable;
}

bool ContentModel::mayRepeat(const Name *name) const
{
    if (m_kind == ANY)
        return true;
    for (Name *n : withNames().names.repeatable)
        if (sameName(n, name))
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
    if (m_kind == EMPTY)
        return n > 0 ? 0 : -1;
    if (m_kind == MIXED) {
        QSet<QString> allowed;
        for (Name *nm : withNames().names.all)
            if (nm != Parser::namePCDATA())
                allowed.insert(nameKey(nm));
        for (int i = 0; i < n; ++i) {
            const Element *c = parent->getChild(i);
            if (c->getType() == Element::ELEMENT && !allowed.contains(nameKey(c->getTagName())))
                return i;
        }
        return -1;
    }
    const Automaton &a = withAutomaton().automaton;
    Reach reach(a);
    reach.begin();
    reach.add(a.start);
    reach.close();
    std::vector<int> now;
    for (int i = 0; i < n; ++i) {
        const Element *c = parent->getChild(i);
        switch (c->getType()) {
        case Element::ELEMENT: {
            const Name *name = c->getTagName();
            now = reach.nodes();
            reach.begin();
            for (int node : now)
                if (a.label[size_t(node)] && sameName(a.label[size_t(node)], name))
                    reach.add(a.target[size_t(node)]);
            if (reach.nodes().empty())
                return i;
            reach.close();
            break;
        }
        case Element::PCDATA:
            if (!isBlank(c->getText()))
                return i;
            break;
        case Element::CDATA:
            return i;
        default: // comments, processing instructions, entity nodes
            break;
        }
    }
    return reach.contains(a.final) ? -1 : n;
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
