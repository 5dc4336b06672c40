#include "arbolex/parser/ParseTexts.h"

#include "arbolex/parser/EntityInput.h"
#include "arbolex/parser/EntityMark.h"
#include "arbolex/parser/LiteralScan.h"

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <vector>

namespace arbolex {

namespace {

using Text = LoadRule::Text;
using Trust = LoadRule::Trust;

// A text made of a and b: as trusted as the lesser, holding what either holds.
Text joined(const Text &a, const Text &b)
{
    return Text{Trust::least(a.trust, b.trust), a.holdsLocal || b.holdsLocal};
}

// What nothing took part in yet.
Text nothing()
{
    return Text{Trust::catalog(), false};
}

xmlEntityPtr parameterEntity(xmlParserCtxtPtr ctxt, const QByteArray &name)
{
    return name.isEmpty() ? nullptr : xmlGetParameterEntity(ctxt->myDoc, BAD_CAST name.constData());
}

// Files each internal general entity of the hash table of a DTD's general
// entities by its replacement text.
void fileInternalEntities(void *table, QHash<const void *, const void *> &byText)
{
    if (!table)
        return;
    const auto file = [](void *payload, void *data, const xmlChar *) {
        auto *e = static_cast<xmlEntityPtr>(payload);
        if (e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content)
            static_cast<QHash<const void *, const void *> *>(data)->insert(e->content, e);
    };
    xmlHashScan(static_cast<xmlHashTablePtr>(table), file, &byText);
}

// Where a character reference to '<' ("&#60;", "&#x3C;", with any leading
// zeros) starts at p within [p, end): the text goes on at next after it.
bool lessThanAt(const xmlChar *p, const xmlChar *end, const xmlChar **next)
{
    if (end - p < 3 || p[0] != '&' || p[1] != '#')
        return false;
    p += 2;
    const bool hex = *p == 'x';
    if (hex)
        ++p;
    const xmlChar *const digits = p;
    unsigned value = 0;
    for (; p < end && value <= 0x3C; ++p) {
        const xmlChar c = *p;
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16 : 10) + unsigned(c - '0');
        else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            value = value * 16 + unsigned((c | 0x20) - 'a' + 10);
        else
            break;
    }
    if (p == digits || p == end || *p != ';' || value != 0x3C)
        return false;
    *next = p + 1;
    return true;
}

} // namespace

ParseTexts::ParseTexts(const QUrl &documentPlace)
{
    m_document.trust = Trust::of(documentPlace);
    m_document.holdsLocal = !m_document.trust.isNetwork();
}

// The text input index of ctxt reads.
Text ParseTexts::of(xmlParserCtxtPtr ctxt, int index) const
{
    const xmlParserInputPtr in = ctxt->inputTab[index];
    if (!in)
        return Text::unknown();
    // what the loader read: the DTD, an external entity
    if (const Text *t = EntityInput::textOf(in))
        return *t;
    // the document itself (the loader reads every other first input)
    if (index == 0)
        return m_document;
    // The text of an entity, read where libxml2 keeps it: an external
    // entity read before (to expand it in a literal) is read again under
    // its URI, an internal one has none.
    if (in->filename)
        return m_read.value(QString::fromUtf8(in->filename), Text::unknown());
    // libxml2 2.9 reads an internal entity in place: the input's base is
    // the entity's content.
    return m_internal.value(in->base, Text::unknown());
}

Text ParseTexts::current(xmlParserCtxtPtr ctxt) const
{
    return ctxt->inputNr > 0 ? of(ctxt, ctxt->inputNr - 1) : Text::unknown();
}

Trust ParseTexts::stack(xmlParserCtxtPtr ctxt) const
{
    Trust t = Trust::catalog();
    for (int i = 0; i < ctxt->inputNr; ++i)
        t = Trust::least(t, of(ctxt, i).trust);
    return t;
}

// The text input index of ctxt reads, where ctxt is a context libxml2
// made for the text of an entity in content; entity receives the name of
// the internal entity whose replacement text it is, if it is one.
Text ParseTexts::inContext(xmlParserCtxtPtr ctxt, int index, QString *entity) const
{
    const xmlParserInputPtr in = ctxt->inputTab[index];
    if (!in)
        return Text::unknown();
    // the text of an external entity, which the loader read
    if (const Text *t = EntityInput::textOf(in))
        return *t;
    // The replacement text of an internal entity: libxml2 reads a copy of
    // it from memory, with the entity's own text as the source of the
    // buffer. What its declaration got is in its mark when it was
    // declared in another parse (one whose DTD this parse reuses).
    if (in->buf && in->buf->context) {
        if (const auto *e = static_cast<const xmlEntity *>(internalEntity(ctxt->myDoc, in->buf->context))) {
            if (entity)
                *entity = QString::fromUtf8(reinterpret_cast<const char *>(e->name));
            const auto declared = m_internal.constFind(e->content);
            if (declared != m_internal.constEnd())
                return *declared;
            Text marked = Text::unknown();
            if (e->URI && EntityMark::read(QString::fromUtf8(reinterpret_cast<const char *>(e->URI)), nullptr,
                                           &marked, nullptr))
                return marked;
            return Text::unknown();
        }
    }
    if (in->filename)
        return m_read.value(QString::fromUtf8(in->filename), Text::unknown());
    return m_internal.value(in->base, Text::unknown());
}

const void *ParseTexts::internalEntity(xmlDocPtr doc, const void *text) const
{
    // Entities in content are read once every declaration has been: the
    // entities are filed once, at the first one.
    if (!doc)
        return nullptr;
    if (doc != m_filedDoc) {
        m_internalEntities.clear();
        m_filedDoc = doc;
        for (const xmlDtdPtr subset : {doc->intSubset, doc->extSubset})
            fileInternalEntities(subset ? subset->entities : nullptr, m_internalEntities);
    }
    return m_internalEntities.value(text);
}

Trust ParseTexts::reference(const QList<xmlParserCtxtPtr> &contexts, QString *standsIn) const
{
    // a chain that cannot be told: the least trusted text
    if (contexts.isEmpty() || !contexts.last())
        return Text::unknown().trust;
    Trust t = m_document.trust;
    for (qsizetype c = 0; c + 1 < contexts.size(); ++c) {
        const xmlParserCtxtPtr ctxt = contexts[c];
        for (int i = ctxt->inputNr - 1; i >= 0; --i) {
            QString entity;
            const Text text = inContext(ctxt, i, &entity);
            if (standsIn && standsIn->isEmpty() && text.trust.isNetwork())
                *standsIn = entity;
            t = Trust::least(t, text.trust);
        }
    }
    return Trust::least(t, inParser(contexts.last()));
}

// The text a reference read by the document's parser stands in.
Trust ParseTexts::inParser(xmlParserCtxtPtr ctxt) const
{
    Trust t = stack(ctxt);
    // In a literal, libxml2 expands the texts of the entities it names in
    // place, without an input of their own: a reference may stand in any of
    // them. An entity not read yet (the one being read now among them) has
    // no text to stand in.
    const xmlChar *end = nullptr;
    const xmlChar *open = LiteralScan::justRead(ctxt->input, &end);
    if (!open)
        return t;
    QSet<const void *> seen;
    std::vector<std::pair<const xmlChar *, const xmlChar *>> texts{{open, end}};
    while (!texts.empty()) {
        const auto [from, to] = texts.back();
        texts.pop_back();
        for (const xmlChar *p = from; p < to; ++p) {
            if (*p != '%')
                continue;
            QByteArray name;
            const xmlChar *next = nullptr;
            if (!LiteralScan::referenceAt(p, to, name, &next))
                break;
            const xmlEntityPtr pe = parameterEntity(ctxt, name);
            if (!pe || !pe->content || seen.contains(pe))
                continue;
            p = next - 1;
            seen.insert(pe);
            t = Trust::least(t, entityText(pe).trust);
            texts.emplace_back(pe->content, pe->content + xmlStrlen(pe->content));
        }
    }
    return t;
}

// The text of a parameter entity: what its declaration gave an internal
// one, what was read for an external one.
Text ParseTexts::entityText(const void *entity) const
{
    const auto *pe = static_cast<const xmlEntity *>(entity);
    if (pe->etype == XML_INTERNAL_PARAMETER_ENTITY)
        return m_internal.value(pe->content, Text::unknown());
    const char *uri = reinterpret_cast<const char *>(pe->URI);
    return uri ? m_read.value(QString::fromUtf8(uri), Text::unknown()) : Text::unknown();
}

// What the parameter-entity references in [text, end) bring into a literal,
// as libxml2 expands them: each entity's text, and again the references in
// that text. complete turns false when a name is not declared (yet).
Text ParseTexts::expansion(xmlParserCtxtPtr ctxt, const xmlChar *text, const xmlChar *end, int depth,
                           bool &complete)
{
    // libxml2 gives up far sooner (an entity loop)
    if (depth > 64)
        return Text::unknown();
    Text t = nothing();
    for (const xmlChar *p = text; p < end; ++p) {
        if (*p != '%')
            continue;
        QByteArray name;
        const xmlChar *next = nullptr;
        if (!LiteralScan::referenceAt(p, end, name, &next))
            break;
        const xmlEntityPtr pe = parameterEntity(ctxt, name);
        if (!pe) {
            // expands to nothing now, and perhaps to something later
            complete = false;
            continue;
        }
        p = next - 1;
        auto known = m_expansions.constFind(pe);
        if (known != m_expansions.constEnd()) {
            t = joined(t, *known);
            continue;
        }
        bool whole = true;
        Text e = entityText(pe);
        if (pe->content)
            e = joined(e, expansion(ctxt, pe->content, pe->content + xmlStrlen(pe->content), depth + 1, whole));
        // An entity's text does not change once it is read; what it expands
        // to is final once every name in it is declared.
        if (whole)
            m_expansions.insert(pe, e);
        else
            complete = false;
        t = joined(t, e);
    }
    return t;
}

Text ParseTexts::declaredInternal(xmlParserCtxtPtr ctxt, const void *entity)
{
    const auto *ent = static_cast<const xmlEntity *>(entity);
    if (!ent->content)
        return Text::unknown();
    // The text is as trusted as the texts it was made of: the ones being
    // read, and those of the entities its literal expands. Its characters
    // are those of the literal and of those entities. The parser calls back
    // right after the literal's closing quote.
    Text literal = Text::unknown();
    const xmlChar *end = nullptr;
    if (const xmlChar *open = LiteralScan::justRead(ctxt->input, &end)) {
        bool complete = true;
        literal = expansion(ctxt, open, end, 0, complete);
    }
    Text t;
    t.trust = Trust::least(stack(ctxt), literal.trust);
    t.holdsLocal = current(ctxt).holdsLocal || literal.holdsLocal;
    m_internal.insert(ent->content, t);
    // Only a parameter entity's text that can hold a declaration needs its
    // base.
    if (ent->etype == XML_INTERNAL_PARAMETER_ENTITY && xmlStrchr(ent->content, '<')) {
        const QString base = literalBase(ctxt);
        if (!base.isEmpty())
            m_bases.insert(ent->content, base);
    }
    return t;
}

Text ParseTexts::declaredExternal(xmlParserCtxtPtr ctxt, const unsigned char *systemId) const
{
    Text t;
    t.trust = stack(ctxt);
    if (!systemId)
        return Text{t.trust, true};
    if (ctxt->input && LiteralScan::holds(ctxt->input, ctxt->input->cur, systemId, xmlStrlen(systemId))) {
        t.holdsLocal = current(ctxt).holdsLocal;
        return t;
    }
    const QByteArray literal(reinterpret_cast<const char *>(systemId));
    const QByteArray quoted[2] = {'"' + literal + '"', '\'' + literal + '\''};
    bool found = false;
    Text carried = Text::unknown();
    for (auto it = m_internal.constBegin(); it != m_internal.constEnd(); ++it) {
        const auto *text = static_cast<const xmlChar *>(it.key());
        if (xmlStrstr(text, BAD_CAST quoted[0].constData()) || xmlStrstr(text, BAD_CAST quoted[1].constData())) {
            carried = found ? joined(carried, *it) : *it;
            found = true;
        }
    }
    t.trust = Trust::least(t.trust, carried.trust);
    t.holdsLocal = carried.holdsLocal;
    return t;
}

void ParseTexts::read(const QString &uri, const Text &text)
{
    auto known = m_read.find(uri);
    if (known == m_read.end())
        m_read.insert(uri, text);
    else
        *known = joined(*known, text);
}

// ---------------------------------------------------------------------------
// Where texts were written, to resolve relative references against.

QString ParseTexts::baseOf(xmlParserInputPtr in) const
{
    if (!in)
        return QString();
    if (in->filename)
        return EntityMark::location(QString::fromUtf8(in->filename), nullptr);
    return m_bases.value(in->base);
}

// Where the text of the internal parameter entity whose literal the parser
// has just read was written, or an empty string. What counts is where each
// '<' of the text stands, as a declaration's base is where its '<' stands:
// the resource the literal is in for a '<' of its own (written as itself or
// as a character reference), the place of the entity for each
// parameter-entity reference whose text holds one. Known only when they all
// stand in one place.
QString ParseTexts::literalBase(xmlParserCtxtPtr ctxt) const
{
    const xmlParserInputPtr in = ctxt->input;
    const xmlChar *end = nullptr;
    const xmlChar *open = LiteralScan::justRead(in, &end);
    if (!open)
        return QString();
    QString base;
    const auto from = [&base](const QString &place) {
        if (place.isEmpty() || (!base.isEmpty() && base != place))
            return false;
        base = place;
        return true;
    };
    for (const xmlChar *p = open; p < end;) {
        const xmlChar c = *p;
        const xmlChar *after = p + 1;
        if (c == '<' || (c == '&' && lessThanAt(p, end, &after))) {
            if (!from(baseOf(in)))
                return QString();
            p = after;
            continue;
        }
        if (c != '%') {
            ++p;
            continue;
        }
        QByteArray name;
        const xmlChar *next = nullptr;
        if (!LiteralScan::referenceAt(p, end, name, &next) || name.isEmpty())
            return QString();
        p = next;
        const xmlEntityPtr pe = parameterEntity(ctxt, name);
        if (!pe)
            return QString();
        // an entity whose text starts no markup (a refused one brings none)
        if (!pe->content || !xmlStrchr(pe->content, '<'))
            continue;
        if (pe->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
            const char *uri = reinterpret_cast<const char *>(pe->URI);
            if (!from(uri ? EntityMark::location(QString::fromUtf8(uri), nullptr) : QString()))
                return QString();
        } else if (!from(m_bases.value(pe->content))) {
            return QString();
        }
    }
    return base;
}

} // namespace arbolex
