#include "validate/DTDGenerator.h"

#include <algorithm>
#include <numeric>

#include "app/ElementViewFactory.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/XMLOutputStream.h"

#include <cstdio>
#include <exception>
#include <vector>

using arbolex::Element;

namespace {

const QString PCDATA = QStringLiteral("#PCDATA");
// The element whose content an entity's replacement text is read as.
const QString FRAGMENT_TAG = QStringLiteral("orvex-entity-text");

bool isPredefined(const QString &name)
{
    return name == QLatin1String("lt") || name == QLatin1String("gt") || name == QLatin1String("amp") ||
           name == QLatin1String("apos") || name == QLatin1String("quot");
}

// The general entities text refers to: "&name;", not "&#...;".
QStringList references(const QString &text)
{
    QStringList names;
    qsizetype at = 0;
    while ((at = text.indexOf(u'&', at)) >= 0) {
        const qsizetype end = text.indexOf(u';', at + 1);
        if (end < 0)
            break;
        if (at + 1 < end && text.at(at + 1) != u'#') {
            const QString name = text.mid(at + 1, end - at - 1);
            bool plain = true;
            for (QChar c : name) {
                if (c.isSpace() || c == u'&' || c == u'<') {
                    plain = false;
                    break;
                }
            }
            if (plain)
                names.append(name);
        }
        at = end + 1;
    }
    return names;
}

// What a child that is neither an element, text nor an entity adds to its
// parent: an entity reference is only announced, comments and processing
// instructions count as other content.
void noteOtherChild(int type, DTDElementNode &into)
{
    switch (type) {
    case Element::ENTITYREF:
        std::puts("Entity");
        std::fflush(stdout);
        break;
    case Element::COMMENT:
    case Element::PI:
        into.otherContent = true;
        break;
    default:
        break;
    }
}

} // namespace

DTDGenerator::DTDGenerator(const arbolex::DocumentRef &doc) : d(doc)
{
    m_dtd = d ? d->getDTD().get() : nullptr;
    if (d && !d->getAttributeEntities().isEmpty())
        m_attributeEntities = &d->getAttributeEntities();
}

DTDGenerator::~DTDGenerator() = default;

void DTDGenerator::setPause(std::function<void()> pause, int intervalMs)
{
    m_pause = std::move(pause);
    m_interval = intervalMs;
}

QString DTDGenerator::escapeEntityText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&#38;");
            continue;
        case '%':
            out += QLatin1String("&#37;");
            continue;
        case '"':
            out += QLatin1String("&#34;");
            continue;
        case '\t':
        case '\n':
        case ' ':
            out += c;
            continue;
        default:
            break;
        }
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // A character that a reader or a text widget could take for a line
        // end or a plain space, or that does not show (controls, format
        // characters such as U+FEFF, other spaces and separators), is
        // written as a reference, so that it comes back as itself.
        bool reference = false;
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            reference = true;
            break;
        default:
            break;
        }
        if (reference)
            out += QStringLiteral("&#%1;").arg(uint(code));
        else
            out += QStringView(text).mid(i, units);
        i += units - 1;
    }
    return out;
}

void DTDGenerator::pauseIfDue()
{
    if (!m_pause)
        return;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_interval)
        return;
    if (elapsed > m_longest)
        m_longest = elapsed;
    m_pause();
    m_clock.restart();
}

DTDElementNode *DTDGenerator::nodeForNew(arbolex::Name *name)
{
    const auto it = m_elementIndex.constFind(name);
    if (it != m_elementIndex.constEnd())
        return &ElementList[*it];
    m_elementIndex.insert(name, ElementList.size());
    DTDElementNode &node = ElementList.emplace_back(name);
    node.first = DTDOrder::record(m_at, m_seq);
    return &node;
}

DTDAttrNode *DTDGenerator::attributesForNew(const arbolex::Name *name)
{
    const auto it = m_attIndex.constFind(name);
    if (it != m_attIndex.constEnd())
        return &AttList[*it];
    m_attIndex.insert(name, AttList.size());
    DTDAttrNode &node = AttList.emplace_back(name->toString());
    node.first = DTDOrder::record(m_at, m_seq);
    return &node;
}

void DTDGenerator::attributeEntities(const Element *e, const arbolex::Document::AttributeEntityTable &entities)
{
    const auto it = entities.constFind(e);
    if (it == entities.constEnd())
        return;
    for (const QString &name : it->names)
        declareEntity(name, nullptr);
}

void DTDGenerator::mergeAttributes(const arbolex::Name *tag, const arbolex::Attributes &atts)
{
    DTDAttrNode *node = attributesFor(tag);
    node->first.lower(m_at, m_seq);
    for (const arbolex::Attribute &a : atts)
        node->merge(a, m_at, m_seq);
}

bool DTDGenerator::ignorableBlanks(const Element *e)
{
    // The nodes of a tree are nearly all of one class: once that class is
    // known to be the library's node, no cast is needed.
    const std::type_info *type = &typeid(*e);
    if (type != m_implType) {
        if (!dynamic_cast<const arbolex::ElementImpl *>(e))
            return false;
        m_implType = type;
    }
    return static_cast<const arbolex::ElementImpl *>(e)->hasIgnorableBlanks();
}

// The declarations follow a walk that visits an element (its name takes
// its place in ElementList), then handles each of its children on its
// behalf (the child's name and attributes, text, entities) and only then
// goes down into the children, one after the other. Walked that way, a
// node is read twice, the second time long after the first for a later
// child of a large element. So the tree is walked in document order
// instead, reading each node once and doing a child's part for its parent
// together with the child's own visit; everything recorded carries the step
// of the first walk it belongs to, each list keeps the earliest step of
// each of its names, and the lists are put in order of those steps at the
// end (sortLists).
//
// Elements are numbered in document order (visit). A step is visit << 32
// for an element's own visit and (visit << 32) | 2^31 | i for what its
// child i adds; the attributes of the root come before everything (step
// 0). Within a step, seq numbers what was recorded. An entity's text is
// read where the entity is met, its elements walked the first way, all at
// that step; an entity met at an earlier step than before does that again
// there.
void DTDGenerator::createDTD(Element *start)
{
    if (!start)
        return;
    struct Level
    {
        Element *e;
        int next;
        int count;
        quint32 visit;
        // The element's node; none for a node that is not an element.
        DTDElementNode *node;
        bool content;
    };
    std::vector<Level> levels;
    // The element's own visit: its name takes its place, then its children
    // are walked.
    auto enterElement = [&](Element *e, arbolex::Name *tag) {
        const quint32 visit = ++m_visits;
        m_at = quint64(visit) << 32;
        DTDElementNode *node = nodeFor(tag);
        const int n = e->numElements();
        if (n > 0)
            levels.push_back({e, 0, n, visit, node, false});
        else if (ignorableBlanks(e))
            node->otherContent = true;
    };
    // Any other node only has its children walked.
    auto enterOther = [&](Element *e) {
        const int n = e->numElements();
        if (n > 0)
            levels.push_back({e, 0, n, 0, nullptr, false});
    };
    // The clock is read every TICK nodes.
    int countdown = TICK;
    if (arbolex::Name *tag = start->getType() == Element::ELEMENT ? start->getTagName() : nullptr)
        enterElement(start, tag);
    else
        enterOther(start);
    while (!levels.empty()) {
        Level &top = levels.back();
        if (top.next == top.count) {
            if (top.node && !top.content && ignorableBlanks(top.e))
                top.node->otherContent = true;
            levels.pop_back();
            continue;
        }
        const int i = top.next++;
        Element *c = top.e->getChild(i);
        if (!c)
            continue;
        if (--countdown == 0) {
            countdown = TICK;
            pauseIfDue();
        }
        DTDElementNode *into = top.node;
        const int type = c->getType();
        if (type == Element::ELEMENT) {
            arbolex::Name *tag = c->getTagName();
            if (!tag) {
                enterOther(c);
                continue;
            }
            if (into) {
                m_at = (quint64(top.visit) << 32) | (quint64(1) << 31) | quint64(i);
                into->addChildName(tag, m_at, m_seq);
                const arbolex::Attributes *atts = c->getAttributeList();
                if (atts && atts->size() > 0) {
                    mergeAttributes(tag, *atts);
                    if (m_attributeEntities)
                        attributeEntities(c, *m_attributeEntities);
                }
                top.content = true;
            }
            // top is not used past here: entering c may move the levels.
            enterElement(c, tag);
            continue;
        }
        if (type == Element::PCDATA || type == Element::CDATA) {
            if (into) {
                into->addText();
                top.content = true;
            }
        } else if (into) {
            switch (type) {
            case Element::ENTITY:
                m_at = (quint64(top.visit) << 32) | (quint64(1) << 31) | quint64(i);
                into->addText();
                top.content = true;
                meetEntity(c, *into);
                break;
            default:
                noteOtherChild(type, *into);
                break;
            }
        }
        enterOther(c);
    }
}

void DTDGenerator::walkFragment(Element *start, const arbolex::Document::AttributeEntityTable &entities)
{
    // The elements of an entity's text are few: walked element first, then
    // its children, all at the step where the entity was met.
    std::vector<Element *> stack{start};
    while (!stack.empty()) {
        Element *e = stack.back();
        stack.pop_back();
        const size_t mark = stack.size();
        if (e->getType() == Element::ELEMENT && e->getTagName()) {
            DTDElementNode &node = *nodeFor(e->getTagName());
            node.first.lower(m_at, m_seq);
            bool content = false;
            for (int i = 0, n = e->numElements(); i < n; ++i) {
                if (Element *c = e->getChild(i)) {
                    stack.push_back(c);
                    fragmentChild(c, node, content, entities);
                }
            }
            if (!content && ignorableBlanks(e))
                node.otherContent = true;
        } else {
            for (int i = 0, n = e->numElements(); i < n; ++i) {
                if (Element *c = e->getChild(i))
                    stack.push_back(c);
            }
        }
        // Children come off the stack in document order.
        std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
    }
}

void DTDGenerator::fragmentChild(Element *c, DTDElementNode &into, bool &content,
                                 const arbolex::Document::AttributeEntityTable &entities)
{
    switch (c->getType()) {
    case Element::ELEMENT:
        if (arbolex::Name *tag = c->getTagName()) {
            into.addChildName(tag, m_at, m_seq);
            const arbolex::Attributes *atts = c->getAttributeList();
            if (atts && atts->size() > 0) {
                mergeAttributes(tag, *atts);
                attributeEntities(c, entities);
            }
            content = true;
        }
        break;
    case Element::PCDATA:
    case Element::CDATA:
        into.addText();
        content = true;
        break;
    case Element::ENTITY:
        into.addText();
        content = true;
        meetEntity(c, into);
        break;
    default:
        noteOtherChild(c->getType(), into);
        break;
    }
}

DTDGenerator::Met *DTDGenerator::metFor(const arbolex::Name *tag)
{
    // what an entity's text adds depends on where its reference stands
    if (m_inNetworkText > 0) {
        const auto it = m_met[1].find(tag);
        return it == m_met[1].end() ? nullptr : &it->second;
    }
    MetSlot &slot = m_metCache[(quintptr(tag) >> 4) % NODE_CACHE];
    if (slot.name == tag)
        return slot.met;
    const auto it = m_met[0].find(tag);
    if (it == m_met[0].end())
        return nullptr;
    slot.name = tag;
    slot.met = &it->second;
    return slot.met;
}

void DTDGenerator::meetEntity(const Element *entity, DTDElementNode &into)
{
    const arbolex::Name *tag = entity->getTagName();
    if (!tag)
        return;
    Met *met = metFor(tag);
    // Met first here, or earlier in the order than where it was met so far:
    // it is declared and what its text holds is added from here.
    if (!met || m_at < met->at) {
        const QString name = tag->toString();
        declareEntity(name, entity);
        const Fragment *f = fragment(name);
        if (!f)
            return;
        if (met)
            met->at = m_at;
        else
            met = &m_met[m_inNetworkText > 0 ? 1 : 0].emplace(tag, Met{f, m_at}).first->second;
    }
    const Fragment *f = met->fragment;
    for (arbolex::Name *n : f->names)
        into.addChildName(n, m_at, m_seq);
    if (f->text)
        into.addText();
    if (f->other)
        into.otherContent = true;
}

void DTDGenerator::declareEntity(const QString &first, const Element *node)
{
    QStringList queue{first};
    while (!queue.isEmpty()) {
        const QString name = queue.takeFirst();
        if (name.isEmpty() || isPredefined(name))
            continue;
        // Declared at this step or an earlier one: its first place stands.
        const auto known = m_entities.constFind(name);
        if (known != m_entities.constEnd() && EntList[*known].first.at <= m_at)
            continue;
        DTDEntityNode entry;
        entry.Name = name;
        entry.first = DTDOrder::record(m_at, m_seq);
        const arbolex::Entity *declared = m_dtd ? m_dtd->findEntity(name) : nullptr;
        if (declared && declared->isParameter())
            declared = nullptr;
        if (declared && declared->isExternal()) {
            entry.external = true;
            entry.publicId = declared->getPublicId();
            entry.systemId = DTDEntityNode::absoluteSystemId(declared->getLocation());
        } else {
            const QString value = declared ? declared->getValue() : (node && name == first ? node->getText() : QString());
            entry.Cont = escapeEntityText(value);
            // The entities its text names are declared too.
            queue.append(references(value));
        }
        if (known != m_entities.constEnd()) {
            EntList[*known] = entry;
        } else {
            m_entities.insert(name, EntList.size());
            EntList.append(entry);
        }
    }
}

const DTDGenerator::Fragment *DTDGenerator::fragment(const QString &name)
{
    // What it reads depends on where its reference stands.
    Fragment &f = m_fragments[m_inNetworkText > 0 ? 1 : 0][name];
    if (f.state == Fragment::READING)
        return nullptr; // an entity whose text names itself
    if (f.state == Fragment::NEW) {
        f.state = Fragment::DONE;
        const arbolex::Entity *declared = m_dtd ? m_dtd->findEntity(name) : nullptr;
        if (!declared || declared->isParameter())
            return &f;
        QString value;
        if (declared->getKind() == arbolex::Entity::EXTERNAL_PARSED) {
            // Read as the parse read it; what cannot be read adds nothing
            // but the text its reference stands for.
            QString why;
            if (!declared->readReplacementText(value, &why, m_inNetworkText > 0)) {
                std::fprintf(stderr, "%s\n", qPrintable(why));
                std::fflush(stderr);
                return &f;
            }
        } else if (declared->isExternal()) {
            return &f;
        } else {
            value = declared->getValue();
        }
        // Text without markup or references adds text only.
        if (!value.contains(u'<') && !value.contains(u'&')) {
            f.text = !value.isEmpty();
            return &f;
        }
        f.tree = arbolex::Ref<Element>(
            new arbolex::ElementImpl(arbolex::Name::create(FRAGMENT_TAG), Element::ELEMENT));
        ElementViewFactory factory;
        arbolex::Parser parser;
        try {
            arbolex::StringInputStream in(value + QStringLiteral("\n</") + FRAGMENT_TAG + u'>');
            parser.parseSubDocument(in, &factory, const_cast<arbolex::DTD *>(m_dtd), d ? d->getRoot() : nullptr,
                                    f.tree.get(), false);
        } catch (const std::exception &) {
            // Text that does not read as content adds what was read of it.
        }
        f.attributeEntities = parser.getAttributeEntities();
        f.state = Fragment::NEW; // read below for the first time
    }
    if (!f.tree || f.doneAt <= m_at)
        return &f;
    // Every reference in the text of an entity that is network text stands
    // in network text, however deep in other entities' texts: while it is
    // walked, the entities it names are read as from network text.
    const arbolex::Entity *declared = m_dtd ? m_dtd->findEntity(name) : nullptr;
    struct NetworkText
    {
        int &depth;
        const bool on;
        NetworkText(int &d, bool network) : depth(d), on(network) { depth += on ? 1 : 0; }
        ~NetworkText() { depth -= on ? 1 : 0; }
    } network(m_inNetworkText, declared && declared->isNetworkText());
    // What the text holds is added to the lists at the earliest step the
    // entity is met at: the first time it is met, and again when it is met
    // at an earlier step than before (what is added then keeps the earlier
    // places).
    const bool first = f.state == Fragment::NEW;
    f.state = Fragment::READING;
    f.doneAt = m_at;
    Element *target = f.tree.get();
    for (int i = 0, n = target->numElements(); i < n; ++i) {
        Element *c = target->getChild(i);
        switch (c->getType()) {
        case Element::ELEMENT:
            if (arbolex::Name *tag = c->getTagName()) {
                if (first && !f.names.contains(tag))
                    f.names.append(tag);
                const arbolex::Attributes *atts = c->getAttributeList();
                if (atts && atts->size() > 0) {
                    mergeAttributes(tag, *atts);
                    attributeEntities(c, f.attributeEntities);
                }
            }
            break;
        case Element::PCDATA:
        case Element::CDATA:
            f.text = f.text || first;
            break;
        case Element::ENTITY:
            f.text = f.text || first;
            if (c->getTagName()) {
                const QString inner = c->getTagName()->toString();
                declareEntity(inner, c);
                const Fragment *nested = fragment(inner);
                if (nested && first) {
                    for (arbolex::Name *nn : nested->names) {
                        if (!f.names.contains(nn))
                            f.names.append(nn);
                    }
                    f.other = f.other || nested->other;
                }
            }
            break;
        case Element::COMMENT:
        case Element::PI:
            f.other = f.other || first;
            break;
        default:
            break;
        }
    }
    f.state = Fragment::DONE;
    // The elements inside are declared like those of the document.
    for (int i = 0, n = target->numElements(); i < n; ++i) {
        Element *c = target->getChild(i);
        if (c->getType() == Element::ELEMENT)
            walkFragment(c, f.attributeEntities);
    }
    return &f;
}

void DTDGenerator::sortLists()
{
    const auto byFirst = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::sort(ElementList.begin(), ElementList.end(), byFirst);
    for (DTDElementNode &node : ElementList)
        node.finish();
    // AttList is found by name through m_attIndex: the positions move.
    std::vector<size_t> order(AttList.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return AttList[a].first < AttList[b].first; });
    std::vector<size_t> moved(order.size());
    std::deque<DTDAttrNode> sorted;
    for (size_t i = 0; i < order.size(); ++i) {
        moved[order[i]] = i;
        sorted.push_back(std::move(AttList[order[i]]));
        sorted.back().finish();
    }
    AttList = std::move(sorted);
    for (size_t &index : m_attIndex)
        index = moved[index];
    std::sort(EntList.begin(), EntList.end(), byFirst);
}

void DTDGenerator::getDTDText(bool attributes, arbolex::XMLOutputStream &out)
{
    ElementList.clear();
    AttList.clear();
    EntList.clear();
    m_elementIndex.clear();
    m_attIndex.clear();
    m_entities.clear();
    for (auto &fragments : m_fragments)
        fragments.clear();
    for (auto &met : m_met)
        met.clear();
    m_nodeCache.fill(NodeSlot());
    m_attCache.fill(AttSlot());
    m_metCache.fill(MetSlot());
    m_at = 0;
    m_seq = 0;
    m_visits = 0;
    m_longest = 0;
    if (!d)
        return;
    m_clock.start();
    if (Element *root = d->getRoot()) {
        if (root->getTagName()) {
            const arbolex::Attributes *atts = root->getAttributeList();
            DTDAttrNode *rootAtts = attributesFor(root->getTagName());
            if (atts) {
                rootAtts->merge(*atts, m_at, m_seq);
                if (m_attributeEntities)
                    attributeEntities(root, *m_attributeEntities);
            }
        }
    }
    createDTD(d.get());
    sortLists();
    if (m_clock.elapsed() > m_longest)
        m_longest = m_clock.elapsed();

    for (const DTDElementNode &node : ElementList) {
        const QString n = node.eName->toString();
        if (node.size() == 0) {
            if (node.otherContent)
                out.writeChars(QStringLiteral("<!ELEMENT ") + n + QStringLiteral(" (#PCDATA)* >\n"));
            else
                out.writeChars(QStringLiteral("<!ELEMENT ") + n + QStringLiteral(" EMPTY >\n "));
        } else {
            out.writeChars(QStringLiteral("<!ELEMENT ") + n + QStringLiteral(" (") + node.Token.join(u'|') +
                           QStringLiteral(")* >\n"));
        }
        if (!attributes)
            continue;
        const auto it = m_attIndex.constFind(node.eName);
        if (it == m_attIndex.constEnd())
            continue;
        for (const arbolex::Attribute &a : AttList[*it].Att)
            out.writeChars(QStringLiteral("<!ATTLIST ") + n + u' ' + a.getName()->toString() +
                           QStringLiteral(" CDATA #IMPLIED>\n"));
    }
    for (const DTDEntityNode &e : std::as_const(EntList))
        out.writeChars(e.declaration() + u'\n');
}

QString DTDGenerator::generate()
{
    XMLOutputString out;
    out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    getDTDText(true, out);
    out.flush();
    return out.toString();
}
