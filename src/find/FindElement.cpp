#include "find/FindElement.h"

#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <vector>

#include "arbolex/om/Attributes.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/SurrogatePairs.h"
#include "find/TreeEnumeration.h"

using arbolex::Element;
using arbolex::ElementRef;

namespace {

// Nodes whose own text makes up the text of the elements above them.
bool isTextLike(int type)
{
    return type == Element::PCDATA || type == Element::CDATA || type == Element::ENTITY
           || type == Element::ENTITYREF;
}

// The topmost node above e (e itself when it has no parent).
Element *topOf(Element *e)
{
    while (e && e->getParent())
        e = e->getParent();
    return e;
}

// text.toLower(), without a table lookup per character for ASCII text.
QString lowered(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    unsigned bits = 0;
    unsigned upper = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned c = p[i];
        bits |= c;
        upper |= unsigned(c - u'A' < 26u);
    }
    if (bits >= 0x80)
        return text.toLower();
    if (!upper)
        return text;
    QString out = text;
    char16_t *q = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (unsigned(q[i] - u'A') < 26u)
            q[i] = char16_t(q[i] + (u'a' - u'A'));
    }
    return out;
}

// Whether text holds pattern starting and ending between characters, never
// between the two halves of a pair.
bool holds(QStringView text, QStringView pattern)
{
    if (!arbolex::mayMatchInsidePairs(pattern))
        return text.contains(pattern);
    for (qsizetype i = text.indexOf(pattern); i >= 0; i = text.indexOf(pattern, i + 1)) {
        if (!arbolex::splitsPair(text, i) && !arbolex::splitsPair(text, i + pattern.size()))
            return true;
    }
    return false;
}

int depthOf(const Element *e)
{
    int d = 0;
    for (; e; e = e->getParent())
        ++d;
    return d;
}

} // namespace

// Which elements' text contains the text condition, answered for the whole
// tree at once: an element's text is the run of the tree's joined text
// between its first and its last text node, so an element contains the
// condition exactly when it stands above both ends of some occurrence in the
// joined text. The joined text is searched in windows, never held whole.
class FindElement::TextIndex
{
public:
    TextIndex(const QString &pattern, bool lowerCase)
        : m_pattern(pattern), m_matcher(pattern, Qt::CaseSensitive), m_lower(lowerCase),
          m_mayMatchInsidePairs(arbolex::mayMatchInsidePairs(pattern))
    {
    }

    // Reads the text below top in document order (comments and processing
    // instructions left out, as in an element's text).
    void build(const Element *top, FindElement &owner)
    {
        const Element *parent = top;
        int i = 0;
        int count = 0;
        while (parent) {
            if (i < parent->numElements()) {
                const Element *c = parent->getChild(i);
                const int t = c->getType();
                if (isTextLike(t)) {
                    add(c, m_lower ? lowered(c->getText()) : c->getText());
                    ++i;
                } else if (t == Element::ELEMENT && c->numElements() > 0) {
                    parent = c;
                    i = 0;
                } else {
                    ++i;
                }
            } else {
                if (parent == top)
                    break;
                const Element *up = parent->getParent();
                i = up ? up->getIndex(parent) + 1 : 0;
                parent = up;
            }
            if (++count >= 1024) {
                count = 0;
                if (owner.pauseDue())
                    owner.doPause();
            }
        }
        flush(true);
    }

    bool isEmpty() const { return m_marked.isEmpty(); }
    bool contains(const Element *e) const { return m_marked.contains(e); }

private:
    struct Span
    {
        qint64 start;
        qint64 end;
        const Element *node;
    };
    static constexpr qsizetype WINDOW = 1 << 20;

    void add(const Element *node, const QString &text)
    {
        if (text.isEmpty())
            return;
        const qint64 start = m_windowStart + m_window.size();
        m_spans.push_back({start, start + text.size(), node});
        m_window += text;
        if (m_window.size() >= WINDOW)
            flush(false);
    }

    // Finds the occurrences that end in the window, then keeps only the tail
    // that a later occurrence may still begin in, with the code unit before
    // it (which tells whether an occurrence starts inside a pair).
    void flush(bool last)
    {
        const qsizetype length = m_pattern.size();
        size_t a = m_first;
        for (qsizetype from = m_searchFrom;;) {
            const qsizetype i = m_matcher.indexIn(m_window, from);
            if (i < 0)
                break;
            from = i + 1;
            if (m_mayMatchInsidePairs
                && (arbolex::splitsPair(m_window, i) || arbolex::splitsPair(m_window, i + length)))
                continue;
            const qint64 p = m_windowStart + i;
            while (m_spans[a].end <= p)
                ++a;
            size_t b = a;
            while (m_spans[b].end < p + length)
                ++b;
            mark(m_spans[a].node, m_spans[b].node);
        }
        if (last)
            return;
        const qsizetype keep = std::min(length, m_window.size());
        m_searchFrom = std::max<qsizetype>(0, keep - (length - 1));
        const qsizetype drop = m_window.size() - keep;
        m_window.remove(0, drop);
        m_windowStart += drop;
        while (m_first < m_spans.size() && m_spans[m_first].end <= m_windowStart)
            ++m_first;
        if (m_first > 4096 && m_first * 2 > m_spans.size()) {
            m_spans.erase(m_spans.begin(), m_spans.begin() + std::ptrdiff_t(m_first));
            m_first = 0;
        }
    }

    // Every element above both text nodes contains the occurrence.
    void mark(const Element *a, const Element *b)
    {
        const Element *x;
        if (a == b) {
            x = a->getParent();
        } else {
            int da = depthOf(a), db = depthOf(b);
            for (; da > db; --da)
                a = a->getParent();
            for (; db > da; --db)
                b = b->getParent();
            while (a != b) {
                a = a->getParent();
                b = b->getParent();
            }
            x = a;
        }
        // Occurrences come in clusters: the element of the last one is known.
        if (x == m_lastMarked)
            return;
        m_lastMarked = x;
        for (; x && x->getType() != Element::DOCUMENT; x = x->getParent()) {
            const qsizetype before = m_marked.size();
            m_marked.insert(x);
            if (m_marked.size() == before)
                break; // and so is everything above it
        }
    }

    QString m_pattern;
    QStringMatcher m_matcher;
    bool m_lower;
    bool m_mayMatchInsidePairs;
    QString m_window;
    qsizetype m_searchFrom = 0; // where occurrences not yet found may start
    qint64 m_windowStart = 0;
    std::vector<Span> m_spans;
    size_t m_first = 0;
    QSet<const Element *> m_marked;
    const Element *m_lastMarked = nullptr;
};

FindElement::FindElement()
{
    forgetNames();
}

FindElement::~FindElement() = default;

void FindElement::store(const QString &given, QString &exact, QString &lower)
{
    exact = given.trimmed();
    lower = given.toLower().trimmed();
    if (exact.isEmpty() || lower.isEmpty()) {
        // Not given: the empty string.
        exact = lower = QString::fromLatin1("");
    }
}

void FindElement::forgetNames()
{
    m_names.assign(128, NameAnswer{});
    m_namesUsed = 0;
    m_namesShift = 64 - 7;
    m_attrNameAnswers.clear();
}

void FindElement::newWalk(Element *start)
{
    caseSensitive = false;
    m_startIncluded = false;
    forgetNames();
    treeEnum = std::make_unique<TreeEnumeration>(start);
}

void FindElement::setCondition(Element *start, const QString &name, const QString &text)
{
    findType = 0;
    store(name, findName, findNameLowerCase);
    store(text, findText, findTextLowerCase);
    findTypes.clear();
    findAttrName.clear();
    findAttrNameLowerCase.clear();
    findAttrValue.clear();
    findAttrValueLowerCase.clear();
    newWalk(start);
}

void FindElement::setCondition(Element *start, const QString &name, const QString &attrName,
                               const QString &attrValue)
{
    findType = 2;
    store(name, findName, findNameLowerCase);
    store(attrName, findAttrName, findAttrNameLowerCase);
    store(attrValue, findAttrValue, findAttrValueLowerCase);
    findText = findTextLowerCase = QString::fromLatin1("");
    findTypes.clear();
    newWalk(start);
}

void FindElement::setCondition(Element *start, const QList<int> &kinds, const QString &text)
{
    findType = 1;
    findName.clear();
    findNameLowerCase.clear();
    findTypes = kinds;
    m_kindMask = 0;
    for (int k : kinds) {
        if (k >= 0 && k < 32)
            m_kindMask |= 1u << k;
    }
    store(text, findText, findTextLowerCase);
    if (findText.isEmpty()) {
        // Not given: every node of the kinds.
        findText = QString();
        findTextLowerCase = QString();
    }
    findAttrName.clear();
    findAttrNameLowerCase.clear();
    findAttrValue.clear();
    findAttrValueLowerCase.clear();
    newWalk(start);
}

void FindElement::setCaseSensitive(bool b)
{
    caseSensitive = b;
    forgetNames();
}

void FindElement::setForward(bool b)
{
    if (treeEnum)
        treeEnum->setForward(b);
}

void FindElement::setStartIncluded(bool b)
{
    m_startIncluded = b;
    if (treeEnum)
        treeEnum->setStartIncluded(b);
}

void FindElement::setPause(std::function<void()> pause, int everyMs)
{
    m_pause = std::move(pause);
    m_pauseEvery = everyMs;
}

bool FindElement::pauseDue()
{
    return m_pause && m_clock.elapsed() >= m_pauseEvery;
}

void FindElement::doPause()
{
    m_pause();
    m_clock.restart();
}

bool FindElement::contains(const QString &text, const QString &exact, const QString &lower) const
{
    if (caseSensitive)
        return holds(text, exact);
    return holds(lowered(text), lower);
}

inline bool FindElement::nameMatches(const arbolex::Name *name)
{
    const size_t mask = m_names.size() - 1;
    for (size_t i = slotOf(name);; i = (i + 1) & mask) {
        const NameAnswer &a = m_names[i];
        if (a.name == name)
            return a.yes;
        if (!a.name)
            return nameMatchesNew(name);
    }
}

bool FindElement::nameMatchesNew(const arbolex::Name *name)
{
    if (!name)
        return false;
    const bool yes = caseSensitive ? name->getName() == findName : lowered(name->getName()) == findNameLowerCase;
    if (2 * (m_namesUsed + 1) > int(m_names.size())) {
        std::vector<NameAnswer> old(m_names.size() * 2);
        old.swap(m_names);
        --m_namesShift;
        for (const NameAnswer &a : old) {
            if (a.name)
                place(a);
        }
    }
    place({name, yes});
    ++m_namesUsed;
    return yes;
}

void FindElement::place(const NameAnswer &answer)
{
    const size_t mask = m_names.size() - 1;
    size_t i = slotOf(answer.name);
    while (m_names[i].name)
        i = (i + 1) & mask;
    m_names[i] = answer;
}

bool FindElement::attributeMatches(const Element *e)
{
    const bool wantName = !findAttrName.isEmpty();
    const bool wantValue = !findAttrValue.isEmpty();
    if (!wantName && !wantValue)
        return false;
    const arbolex::Attributes *list = e->getAttributeList();
    if (!list)
        return false;
    for (const arbolex::Attribute &a : *list) {
        const arbolex::Name *name = a.getName();
        if (!name)
            continue;
        if (wantName) {
            auto known = m_attrNameAnswers.constFind(name);
            if (known == m_attrNameAnswers.constEnd())
                known = m_attrNameAnswers.insert(name, contains(name->toString(), findAttrName, findAttrNameLowerCase));
            if (!*known)
                continue;
        }
        if (!wantValue || contains(a.getValue(), findAttrValue, findAttrValueLowerCase))
            return true;
    }
    return false;
}

std::unique_ptr<FindElement::TextIndex> FindElement::prepareIndex()
{
    if (findType != 0 || findText.isEmpty() || !treeEnum)
        return nullptr;
    auto index = std::make_unique<TextIndex>(caseSensitive ? findText : findTextLowerCase, !caseSensitive);
    Element *at = treeEnum->nextNode ? treeEnum->nextNode.get() : treeEnum->curr.get();
    if (const Element *top = topOf(at))
        index->build(top, *this);
    return index;
}

// The test of the condition for the walker, on a node and its type: one
// made for each kind, so that the walk of the commonest searches tests no
// more than it needs to.
template <typename Walk>
decltype(auto) FindElement::withTest(const TextIndex *index, Walk &&walk)
{
    if (findType == 0) {
        // The name first: it rules out most nodes, text nodes too, without
        // asking for their type.
        if (findName.isEmpty() && !index)
            return walk([](Element *n) { return n->getType() == Element::ELEMENT; });
        if (findName.isEmpty()) {
            return walk([index](Element *n) { return n->getType() == Element::ELEMENT && index->contains(n); });
        }
        if (!index) {
            return walk([this](Element *n) {
                return nameMatches(n->getTagName()) && n->getType() == Element::ELEMENT;
            });
        }
        return walk([this, index](Element *n) {
            return nameMatches(n->getTagName()) && n->getType() == Element::ELEMENT && index->contains(n);
        });
    }
    return walk([this](Element *n) { return accepts(n); });
}

bool FindElement::accepts(Element *n)
{
    const int type = n->getType();
    switch (findType) {
    case 1: {
        if (type != iPCDATA && type != iCOMMENT && type != iPI && type != iCDATA && type != iENTITY)
            return false;
        if (!(m_kindMask & (1u << type)))
            return false;
        if (type == iCDATA) {
            // The content of a comment or a processing instruction.
            const Element *p = n->getParent();
            if (p && (p->getType() == iCOMMENT || p->getType() == iPI))
                return false;
        }
        return findText.isNull() || contains(n->getText(), findText, findTextLowerCase);
    }
    case 2:
        if (type != Element::ELEMENT)
            return false;
        if (!findName.isEmpty() && !nameMatches(n->getTagName()))
            return false;
        return attributeMatches(n);
    default:
        return false;
    }
}

ElementRef FindElement::findNext(TextIndex *index)
{
    if (!treeEnum)
        return nullptr;
    // No element's text holds the condition: nothing to walk for.
    if (index && index->isEmpty())
        return nullptr;
    return withTest(index, [this](auto &&test) -> ElementRef {
        return treeEnum->advanceTo(test, [this] { return pauseDue(); }, [this] { doPause(); });
    });
}

ElementRef FindElement::find()
{
    if (!treeEnum)
        return nullptr;
    m_clock.start();
    // The tree is held for the whole call: a pause may let the program
    // replace the document meanwhile.
    const ElementRef hold = topOf(treeEnum->curr.get());
    const std::unique_ptr<TextIndex> index = prepareIndex();
    return findNext(index.get());
}

QList<ElementRef> FindElement::findAll()
{
    QList<ElementRef> hits;
    if (!treeEnum)
        return hits;
    m_clock.start();
    const ElementRef hold = topOf(treeEnum->curr.get());
    const std::unique_ptr<TextIndex> index = prepareIndex();
    if (index && index->isEmpty())
        return hits;
    // One walk to the end rather than a search per hit. Each hit is held as
    // it is found, while its node is at hand, in room the list has made
    // ahead (what is left over goes at the end). The room is made a few
    // pages at a time, so that no step of the walk waits long for new
    // memory; the list's capacity still grows by doubling.
    constexpr qsizetype ROOM = 4096;
    qsizetype count = 0;
    qsizetype made = 0;
    ElementRef *room = nullptr;
    const auto take = [&](Element *n) {
        if (count == made) {
            hits.resize(made += ROOM);
            room = hits.data();
        }
        room[count++] = n;
    };
    withTest(index.get(), [&](auto &&test) {
        treeEnum->advanceToEnd(test, take, [this] { return pauseDue(); }, [this] { doPause(); });
    });
    hits.resize(count);
    return hits;
}
