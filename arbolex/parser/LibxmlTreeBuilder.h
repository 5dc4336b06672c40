#pragma once

// Building our tree from the parse's events. The SAX callbacks
// (LibxmlSax.cpp) decide what an event makes; the functions here make it:
// the names of tags and attributes (cached by libxml2's interned strings),
// attribute values with their entity references expanded, text gathered
// across events, the XML and document type declarations, and the placing of
// each node below the open element, which takes its children over when it
// ends. The small ones that run for every node are inline here.
// Internal to the parser.

#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/LibxmlParseState.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/util/TextCodec.h"

#include <QString>
#include <QStringList>

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace arbolex {
namespace libxmlparse {

// The name of a tag, its declaration when the parse validates, and the
// first time the parse meets it, a place in the list of tag names met.
const State::Tag &tagOf(State *st, const xmlChar *local, const xmlChar *prefix);

inline Name *attrName(State *st, const xmlChar *local, const xmlChar *prefix)
{
    const auto key = qMakePair(static_cast<const void *>(local), static_cast<const void *>(prefix));
    auto it = st->attrCache.constFind(key);
    if (it != st->attrCache.constEnd())
        return it.value();
    Name *n = makeName(local, prefix);
    st->attrCache.insert(key, n);
    return n;
}

// Puts a node made without a parent in its place: below the open element,
// which takes it over when it ends; at the top at once.
void place(State *st, Ref<Element> &&e);

// The open element takes over the nodes made below it.
void takeKids(State *st, const State::Open &open);

// A parse that ended early leaves open elements: each takes over what was
// made below it, so that the tree holds everything read.
void closeOpen(State *st);

inline bool building(State *st)
{
    if (!st->job.top || !st->job.factory)
        return false;
    // Outside the root of a sub-document there is nothing to build.
    return !(st->job.mode == ParseJob::SUB_DOCUMENT && st->stack.empty());
}

// The text gathered since the last node becomes a node of its own.
void flushText(State *st);

// A place in the text of a sub-document, without the start tag put in
// front of it.
inline Pos adjust(State *st, Pos p)
{
    if (st->job.mode == ParseJob::SUB_DOCUMENT && p.line == 1)
        p.col = std::max(0, p.col - st->prefixLen);
    return p;
}

// Expands the value an attribute has in the parser's callback: "&#38;"
// stands for "&" and "&name;" for a reference to a general entity.
void appendEntityText(State *st, const QString &text, bool literal, int depth, QString &out);

// Adds the general entities an attribute value as written names ("&name;",
// as libxml2 hands it over) to names, each once.
void noteAttributeEntities(const xmlChar *begin, const xmlChar *end, QStringList &names);

// The value of an attribute as written between begin and end; the entities
// it names are added to entities.
inline QString attributeValue(State *st, const xmlChar *begin, const xmlChar *end, QStringList &entities)
{
    const int len = int(end - begin);
    if (!memchr(begin, '&', size_t(len)))
        return TextCodec::fromUtf8(cstr(begin), len);
    noteAttributeEntities(begin, end, entities);
    QString out;
    appendEntityText(st, TextCodec::fromUtf8(cstr(begin), len), true, 0, out);
    st->expansionBudget -= out.size();
    if (st->expansionBudget < 0)
        throw std::length_error("entity expansion in attribute values too large");
    return out;
}

// The node of the XML declaration, as the input wrote it (version, encoding,
// standalone).
void recordXmlDeclaration(State *st);

// The node of the document type declaration, with its text as written (its
// line ends made LF by the feeder, as for the rest of the tree).
void makeDoctypeNode(State *st, xmlParserCtxtPtr ctxt, const xmlChar *name);

// A comment or processing instruction of the given type, its content in a
// CDATA child, placed where marker stands before the parser's position.
void makeContentNode(State *st, xmlParserCtxtPtr ctxt, int type, Name *tag, const QString &content,
                     const char *marker);

// The element being built had blanks dropped from its content, so that a
// reader of the tree knows it was not written empty.
inline void markIgnorable(State *st)
{
    if (!building(st) || st->stack.empty())
        return;
    if (auto *impl = dynamic_cast<ElementImpl *>(st->stack.back().e))
        impl->setIgnorableBlanks(true);
}

} // namespace libxmlparse
} // namespace arbolex
