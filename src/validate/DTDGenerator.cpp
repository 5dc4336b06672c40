#include "validate/DTDGenerator.h"

#include <algorithm>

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

bool hasIgnorableBlanks(const Element *e)
{
    const auto *impl = dynamic_cast<const arbolex::ElementImpl *>(e);
    return impl && impl->hasIgnorableBlanks();
}

} // namespace

DTDGenerator::DTDGenerator(const arbolex::DocumentRef &doc) : d(doc)
{
    m_dtd = d ? d->getDTD().get() : nullptr;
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
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&#38;");
            break;
        case '%':
            out += QLatin1String("&#37;");
            break;
        case '"':
            out += QLatin1String("&#34;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void DTDGenerator::tick()
{
    if (!m_pause || ++m_count < 512)
        return;
    m_count = 0;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_interval)
        return;
    if (elapsed > m_longest)
        m_longest = elapsed;
    m_pause();
    m_clock.restart();
}

size_t DTDGenerator::nodeFor(arbolex::Name *name)
{
    // A document uses few tag names: a small direct-mapped cache in front
    // of the hash answers nearly every element.
    NodeSlot &slot = m_nodeCache[(quintptr(name) >> 4) % NODE_CACHE];
    if (slot.name != name) {
        slot.name = name;
        slot.index = nodeForNew(name);
    }
    return slot.index;
}

size_t DTDGenerator::nodeForNew(arbolex::Name *name)
{
    const auto it = m_elementIndex.constFind(name);
    if (it != m_elementIndex.constEnd())
        return *it;
    const size_t index = ElementList.size();
    m_elementIndex.insert(name, index);
    ElementList.emplace_back(name);
    return index;
}

DTDAttrNode &DTDGenerator::attributesFor(const arbolex::Name *name)
{
    NodeSlot &slot = m_attCache[(quintptr(name) >> 4) % NODE_CACHE];
    if (slot.name != name) {
        slot.name = name;
        slot.index = attributesForNew(name);
    }
    return AttList[slot.index];
}

size_t DTDGenerator::attributesForNew(const arbolex::Name *name)
{
    const auto it = m_attIndex.constFind(name);
    if (it != m_attIndex.constEnd())
        return *it;
    m_attIndex.insert(name, AttList.size());
    AttList.emplace_back(name->toString());
    return AttList.size() - 1;
}

void DTDGenerator::createDTD(Element *start)
{
    if (!start)
        return;
    std::vector<Element *> stack{start};
    while (!stack.empty()) {
        Element *e = stack.back();
        stack.pop_back();
        tick();
        const size_t mark = stack.size();
        if (e->getType() == Element::ELEMENT && e->getTagName()) {
            visitElement(e, stack);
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

void DTDGenerator::visitElement(Element *e, std::vector<Element *> &stack)
{
    const size_t index = nodeFor(e->getTagName());
    bool content = false;
    for (int i = 0, n = e->numElements(); i < n; ++i) {
        Element *c = e->getChild(i);
        if (!c)
            continue;
        const int type = c->getType();
        // A leaf other than an element adds nothing more when it is walked.
        if (type == Element::ELEMENT || c->numElements() > 0)
            stack.push_back(c);
        switch (type) {
        case Element::ELEMENT:
            if (arbolex::Name *tag = c->getTagName()) {
                ElementList[index].addChildName(tag);
                const arbolex::Attributes *atts = c->getAttributeList();
                if (atts && atts->size() > 0)
                    attributesFor(tag).merge(*atts);
                content = true;
            }
            break;
        case Element::PCDATA:
        case Element::CDATA:
            ElementList[index].addText();
            content = true;
            break;
        case Element::ENTITY:
            ElementList[index].addText();
            content = true;
            meetEntity(c, index);
            break;
        case Element::ENTITYREF:
            std::puts("Entity");
            std::fflush(stdout);
            break;
        case Element::COMMENT:
        case Element::PI:
            ElementList[index].otherContent = true;
            break;
        default:
            break;
        }
    }
    if (!content && hasIgnorableBlanks(e))
        ElementList[index].otherContent = true;
}

void DTDGenerator::meetEntity(const Element *entity, size_t node)
{
    const arbolex::Name *tag = entity->getTagName();
    if (!tag)
        return;
    // An entity met before was declared then and its fragment read.
    auto known = m_metEntities.constFind(tag);
    if (known == m_metEntities.constEnd()) {
        const QString name = tag->toString();
        declareEntity(name, entity);
        const Fragment *f = fragment(name);
        if (!f)
            return;
        known = m_metEntities.insert(tag, *f);
    }
    const Fragment *f = &*known;
    DTDElementNode &into = ElementList[node];
    for (arbolex::Name *n : f->names)
        into.addChildName(n);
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
        if (name.isEmpty() || isPredefined(name) || m_entities.contains(name))
            continue;
        m_entities.insert(name);
        DTDEntityNode entry;
        entry.Name = name;
        const arbolex::Entity *declared = m_dtd ? m_dtd->findEntity(name) : nullptr;
        if (declared && declared->isParameter())
            declared = nullptr;
        if (declared && declared->isExternal()) {
            entry.external = true;
            entry.publicId = declared->getPublicId();
            entry.systemId = declared->getSystemId();
        } else {
            const QString value = declared ? declared->getValue() : (node && name == first ? node->getText() : QString());
            entry.Cont = escapeEntityText(value);
            // The entities its text names are declared too.
            queue.append(references(value));
        }
        EntList.append(entry);
    }
}

const DTDGenerator::Fragment *DTDGenerator::fragment(const QString &name)
{
    auto it = m_fragments.find(name);
    if (it != m_fragments.end())
        return it->done ? &*it : nullptr; // nullptr: being read (a loop)
    m_fragments.insert(name, Fragment());
    const arbolex::Entity *declared = m_dtd ? m_dtd->findEntity(name) : nullptr;
    if (!declared || declared->isExternal() || declared->isParameter()) {
        m_fragments[name].done = true;
        return &m_fragments[name];
    }
    const QString value = declared->getValue();
    Fragment f;
    // Text without markup or references adds text only.
    if (!value.contains(u'<') && !value.contains(u'&')) {
        f.text = !value.isEmpty();
        f.done = true;
        m_fragments[name] = f;
        return &m_fragments[name];
    }
    arbolex::Ref<Element> target(new arbolex::ElementImpl(arbolex::Name::create(FRAGMENT_TAG), Element::ELEMENT));
    try {
        arbolex::StringInputStream in(value + QStringLiteral("\n</") + FRAGMENT_TAG + u'>');
        ElementViewFactory factory;
        arbolex::Parser parser;
        parser.parseSubDocument(in, &factory, const_cast<arbolex::DTD *>(m_dtd), d ? d->getRoot() : nullptr,
                                target.get(), false);
    } catch (const std::exception &) {
        // Text that does not read as content adds what was read of it.
    }
    for (int i = 0, n = target->numElements(); i < n; ++i) {
        Element *c = target->getChild(i);
        switch (c->getType()) {
        case Element::ELEMENT:
            if (arbolex::Name *tag = c->getTagName()) {
                if (!f.names.contains(tag))
                    f.names.append(tag);
                const arbolex::Attributes *atts = c->getAttributeList();
                if (atts && atts->size() > 0)
                    attributesFor(tag).merge(*atts);
            }
            break;
        case Element::PCDATA:
        case Element::CDATA:
            f.text = true;
            break;
        case Element::ENTITY:
            f.text = true;
            if (c->getTagName()) {
                const QString inner = c->getTagName()->toString();
                declareEntity(inner, c);
                if (const Fragment *nested = fragment(inner)) {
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
            f.other = true;
            break;
        default:
            break;
        }
    }
    f.done = true;
    m_fragments[name] = f;
    // The elements inside are declared like those of the document.
    for (int i = 0, n = target->numElements(); i < n; ++i) {
        Element *c = target->getChild(i);
        if (c->getType() == Element::ELEMENT)
            createDTD(c);
    }
    return &m_fragments[name];
}

void DTDGenerator::getDTDText(bool attributes, arbolex::XMLOutputStream &out)
{
    ElementList.clear();
    AttList.clear();
    EntList.clear();
    m_elementIndex.clear();
    m_attIndex.clear();
    m_entities.clear();
    m_fragments.clear();
    m_metEntities.clear();
    m_nodeCache.fill(NodeSlot());
    m_attCache.fill(NodeSlot());
    m_longest = 0;
    if (!d)
        return;
    m_clock.start();
    if (Element *root = d->getRoot()) {
        if (root->getTagName()) {
            const arbolex::Attributes *atts = root->getAttributeList();
            DTDAttrNode &rootAtts = attributesFor(root->getTagName());
            if (atts)
                rootAtts.merge(*atts);
        }
    }
    createDTD(d.get());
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
        out.writeChars(QStringLiteral("<!ENTITY  ") + e.Name + u' ' + e.declarationValue() + QStringLiteral(" >\n"));
}

QString DTDGenerator::generate()
{
    XMLOutputString out;
    out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    getDTDText(true, out);
    out.flush();
    return out.toString();
}
