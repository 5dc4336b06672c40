#include "arbolex/parser/ContentModel.h"

#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Atom.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XMLOutputStream.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <queue>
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

// Writes element skeletons that a validating parse accepts, as far as the
// DTD allows one. Each element type gets the size of its smallest valid
// skeleton (a count of elements, plus a large penalty for what cannot be
// made valid, such as a required IDREF with no ID to point at); a choice
// then takes its cheapest alternative, the first of equals. Sizes are worked
// out once per skeleton, as the least fixed point over all declarations, so
// recursive models end by construction.
class SkeletonWriter
{
public:
    SkeletonWriter(const DTD &dtd, XMLOutputStream &out) : m_dtd(dtd), m_out(out)
    {
        for (const Entity *e : dtd.getEntities())
            if (e->getKind() == Entity::UNPARSED && !m_unparsed) {
                m_unparsed = e->getName();
                break;
            }
    }

    void writeContent(const ContentModel &model, QList<Name *> &stack, Atom *ns)
    {
        if (model.getContentKind() != ContentModel::ELEMENTS)
            return;
        if (!m_sized) {
            computeSizes();
            m_sized = true;
        }
        m_out.addIndent();
        writeParticle(model.getRoot(), stack, ns);
        m_out.removeIndent();
    }

    // Writes the skeleton of element name on a line of its own. The top
    // element of a document starts where the stream stands, has its end tag
    // on a line of its own even with nothing inside, and a line end after
    // it.
    void writeElement(Name *name, QList<Name *> &stack, Atom *ns, bool top = false)
    {
        if (!top) {
            m_out.writeNewLine();
            m_out.writeIndent();
        }
        m_out.write('<');
        m_out.writeQualifiedName(name, ns);
        const ElementDecl *decl = m_dtd.findElementDecl(name);
        if (decl)
            writeAttributes(*decl, ns);
        if (decl && decl->getContent().isEmpty()) {
            // An element declared EMPTY may hold nothing, not even a line end.
            m_out.writeChars(top ? u"/>\n" : u"/>");
            return;
        }
        m_out.write('>');
        bool ownLine = top; // the end tag stands on a line of its own
        const bool recursive = stack.contains(name) || stack.size() >= 64;
        if (decl && !recursive && decl->getContent().getContentKind() == ContentModel::ELEMENTS) {
            stack.append(name);
            if (top || writesElement(decl->getContent().getRoot(), stack)) {
                writeContent(decl->getContent(), stack, ns);
                ownLine = true;
            }
            stack.removeLast();
        }
        if (ownLine) {
            m_out.writeNewLine();
            if (!top)
                m_out.writeIndent();
        }
        m_out.writeChars(u"</");
        m_out.writeQualifiedName(name, ns);
        m_out.writeChars(top ? u">\n" : u">");
    }

private:
    void writeAttributes(const ElementDecl &decl, Atom *ns)
    {
        for (const AttDef &a : decl.getAttDefs()) {
            if (a.getDefault() != AttDef::REQUIRED)
                continue;
            m_out.write(' ');
            m_out.writeQualifiedName(a.getName(), ns);
            m_out.write('=');
            writeAttributeValue(a);
        }
    }

    static constexpr qint64 INFINITE = std::numeric_limits<qint64>::max() / 4;
    // What an element costs that the skeleton cannot make valid.
    static constexpr qint64 INVALID = 1'000'000;

    static qint64 add(qint64 a, qint64 b) { return std::min(a + b, INFINITE); }
    static bool optional(const ContentModel::Particle &p)
    {
        return p.repeat == Element::STAR || p.repeat == Element::QUESTION;
    }

    // The size of the smallest skeleton of a particle that the writer may
    // write (one not under an optional particle).
    qint64 particleSize(const ContentModel::Particle &p) const
    {
        if (optional(p))
            return 0;
        return m_particleSize.value(&p, INFINITE);
    }

    // What the required attributes of decl add: one for each, and INVALID
    // for one that no written value makes valid.
    qint64 attributeSize(const ElementDecl &decl) const
    {
        qint64 size = 0;
        for (const AttDef &a : decl.getAttDefs()) {
            if (a.getDefault() != AttDef::REQUIRED)
                continue;
            size += 1;
            switch (a.getType()) {
            case AttDef::IDREF:
            case AttDef::IDREFS:
                size += INVALID;
                break;
            case AttDef::ENTITY:
            case AttDef::ENTITIES:
                if (!m_unparsed)
                    size += INVALID;
                break;
            case AttDef::NOTATION:
            case AttDef::ENUMERATION:
                if (a.getValues().isEmpty())
                    size += INVALID;
                break;
            default:
                break;
            }
        }
        return size;
    }

    // The least sizes, in time n log n in the size of the DTD. Declarations
    // and the particles of their models form a graph: a declaration adds its
    // own size to its model's, a sequence adds its parts, a choice and an
    // element reference take the least of theirs. Every sum is at least each
    // of its parts, so the sizes become final in rising order, as distances
    // do in Dijkstra's shortest paths: a queue hands out the least size not
    // yet final; a sum is known once all its parts are final, a least once
    // its first part is. What never becomes final (a model that requires
    // itself without a way out) stays infinite.
    void computeSizes()
    {
        struct Node
        {
            qint64 value = 0;   // a sum: what the final parts add up to; a least: the least so far
            int pending = 0;    // a sum: parts not final yet
            int parent = -1;    // the node this one is a part of (a declaration: none)
            bool least = false; // a choice or an element reference
            bool final = false;
        };
        // The declarations come first, node i for declaration i, then the
        // particles; particleOf tells which particle a node stands for.
        std::vector<Node> nodes;
        std::vector<const ContentModel::Particle *> particleOf;
        const QList<ElementDecl *> &decls = m_dtd.elementDeclarations();
        QHash<const ElementDecl *, int> declNode;
        declNode.reserve(decls.size());
        // The element references that wait for a declaration's size: a
        // chain from firstUser through nextUser.
        std::vector<int> firstUser(decls.size(), -1);
        std::vector<int> nextUser;

        for (qsizetype i = 0; i < decls.size(); ++i) {
            Node n;
            n.value = 1 + attributeSize(*decls[i]);
            nodes.push_back(n);
            particleOf.push_back(nullptr);
            nextUser.push_back(-1);
            declNode.insert(decls[i], int(i));
        }

        auto addNode = [&](const ContentModel::Particle &p, int parent) {
            Node n;
            n.parent = parent;
            const int id = int(nodes.size());
            nextUser.push_back(-1);
            if (optional(p)) {
                n.value = 0;
            } else {
                switch (p.type) {
                case ContentModel::Particle::NAME: {
                    const ElementDecl *decl = m_dtd.findElementDecl(p.name);
                    const int target = decl ? declNode.value(decl, -1) : -1;
                    if (target < 0) {
                        n.value = INVALID;
                    } else {
                        n.least = true;
                        n.value = INFINITE;
                        n.pending = 1;
                        nextUser[id] = firstUser[target];
                        firstUser[target] = id;
                    }
                    break;
                }
                case ContentModel::Particle::SEQUENCE:
                    n.pending = int(p.children.size());
                    break;
                case ContentModel::Particle::CHOICE:
                    n.least = true;
                    n.value = INFINITE;
                    n.pending = int(p.children.size());
                    break;
                default:
                    break;
                }
            }
            nodes.push_back(n);
            particleOf.push_back(&p);
            return id;
        };

        // The particles the writer may meet: not those under an optional one.
        std::vector<std::pair<const ContentModel::Particle *, int>> walk;
        for (qsizetype i = 0; i < decls.size(); ++i) {
            const ContentModel &m = decls[i]->getContent();
            if (m.getContentKind() != ContentModel::ELEMENTS)
                continue;
            nodes[i].pending = 1;
            walk.emplace_back(&m.getRoot(), int(i));
            while (!walk.empty()) {
                const auto [p, parent] = walk.back();
                walk.pop_back();
                const int id = addNode(*p, parent);
                if (optional(*p) || (p->type != ContentModel::Particle::SEQUENCE
                                     && p->type != ContentModel::Particle::CHOICE))
                    continue;
                for (const auto &c : p->children)
                    walk.emplace_back(&c, id);
            }
        }

        using Entry = std::pair<qint64, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (int id = 0; id < int(nodes.size()); ++id)
            if (nodes[id].pending == 0)
                queue.emplace(nodes[id].value, id);
        auto partDone = [&](int to, qint64 value) {
            Node &n = nodes[to];
            if (n.final)
                return;
            if (n.least) {
                if (value < n.value) {
                    n.value = value;
                    queue.emplace(value, to);
                }
            } else {
                n.value = add(n.value, value);
                if (--n.pending == 0)
                    queue.emplace(n.value, to);
            }
        };
        while (!queue.empty()) {
            const auto [value, id] = queue.top();
            queue.pop();
            Node &n = nodes[id];
            if (n.final || value != n.value)
                continue;
            n.final = true;
            if (n.parent >= 0)
                partDone(n.parent, value);
            if (id < int(decls.size()))
                for (int user = firstUser[id]; user >= 0; user = nextUser[user])
                    partDone(user, value);
        }

        m_particleSize.reserve(qsizetype(nodes.size()) - decls.size());
        for (std::size_t id = decls.size(); id < nodes.size(); ++id)
            m_particleSize.insert(particleOf[id], nodes[id].final ? nodes[id].value : INFINITE);
    }

    void writeParticle(const ContentModel::Particle &p, QList<Name *> &stack, Atom *ns)
    {
        if (optional(p))
            return;
        switch (p.type) {
        case ContentModel::Particle::NAME:
            writeElement(p.name, stack, ns);
            break;
        case ContentModel::Particle::SEQUENCE:
            for (const auto &c : p.children)
                writeParticle(c, stack, ns);
            break;
        case ContentModel::Particle::CHOICE:
            if (const ContentModel::Particle *c = cheapest(p, stack))
                writeParticle(*c, stack, ns);
            break;
        default:
            break;
        }
    }

    // The alternative of a choice with the smallest skeleton; an element
    // already being written counts only when nothing else is left.
    const ContentModel::Particle *cheapest(const ContentModel::Particle &choice, const QList<Name *> &stack) const
    {
        const ContentModel::Particle *best = nullptr;
        qint64 bestSize = INFINITE;
        for (const auto &c : choice.children) {
            if (c.type == ContentModel::Particle::NAME && stack.contains(c.name))
                continue;
            const qint64 size = particleSize(c);
            if (!best || size < bestSize) {
                best = &c;
                bestSize = size;
            }
        }
        return best;
    }

    bool writesElement(const ContentModel::Particle &p, const QList<Name *> &stack) const
    {
        if (optional(p))
            return false;
        switch (p.type) {
        case ContentModel::Particle::NAME:
            return true;
        case ContentModel::Particle::SEQUENCE:
            for (const auto &c : p.children)
                if (writesElement(c, stack))
                    return true;
            return false;
        case ContentModel::Particle::CHOICE: {
            const ContentModel::Particle *c = cheapest(p, stack);
            return c && writesElement(*c, stack);
        }
        default:
            return false;
        }
    }

    void writeAttributeValue(const AttDef &a)
    {
        switch (a.getType()) {
        case AttDef::ID:
            m_out.writeQuotedString(QStringLiteral("id%1").arg(++m_ids));
            break;
        case AttDef::NMTOKEN:
        case AttDef::NMTOKENS:
            m_out.writeQuotedString(a.getName()->getName());
            break;
        case AttDef::ENTITY:
        case AttDef::ENTITIES:
            m_out.writeQuotedString(m_unparsed ? m_unparsed->getName() : QString());
            break;
        case AttDef::NOTATION:
        case AttDef::ENUMERATION:
            m_out.writeQuotedString(a.getValues().isEmpty() ? QString() : a.getValues().first()->toString());
            break;
        default:
            m_out.writeQuotedString(QString());
            break;
        }
    }

    const DTD &m_dtd;
    XMLOutputStream &m_out;
    QHash<const ContentModel::Particle *, qint64> m_particleSize;
    bool m_sized = false;
    Name *m_unparsed = nullptr;
    // The IDs written so far; each new one is "id" and the next number.
    int m_ids = 0;
};

} // namespace

void ContentModel::writeTemplate(const DTD &dtd, QList<Name *> &stack, Atom *ns, XMLOutputStream &out) const
{
    if (m_kind != ELEMENTS)
        return;
    SkeletonWriter(dtd, out).writeContent(*this, stack, ns);
}

void ContentModel::writeTemplateElement(const DTD &dtd, Name *name, XMLOutputStream &out)
{
    if (!name || !dtd.findElementDecl(name))
        return;
    QList<Name *> stack;
    SkeletonWriter(dtd, out).writeElement(name, stack, name->getNameSpace(), true);
}

} // namespace arbolex
