#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include "arbolex/parser/LoadRule.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

struct _xmlDoc;
struct _xmlParserCtxt;
struct _xmlParserInput;

namespace arbolex {

// What one parse knows of the texts libxml2 reads, for the rule: who named
// each (its trust), whether its characters hold local text, and where it
// was written. The document is trusted by its own place. A text the loader
// read carries what it got then (EntityInput). The replacement text of an
// internal entity is as trusted as the least trusted text that took part in
// its declaration (every input on the parser's stack and every entity its
// literal expands) and holds local text when its literal or one of those
// entities does; that of an internal general entity is kept in its mark
// too (EntityMark), for the parses that reuse the entity.
class ParseTexts
{
public:
    explicit ParseTexts(const QUrl &documentPlace);
    ParseTexts(const ParseTexts &) = delete;
    ParseTexts &operator=(const ParseTexts &) = delete;

    const LoadRule::Text &document() const { return m_document; }

    // Who named what the parser reads now: the least trusted text on its
    // stack.
    LoadRule::Trust stack(_xmlParserCtxt *ctxt) const;
    // The text a reference to an entity being read now stands in, read in
    // contexts (innermost first, the document's parser last, as
    // EntityLoader::Client::contextsOf gives them). libxml2 reads the text
    // of an entity in content in a parser context of its own, made by the
    // context its reference stands in, and so on up to the document's: the
    // reference stands in every text on the stack of each of them (the
    // document, the text of an external entity, the replacement text of an
    // internal entity), and, while the document's parser expands a
    // literal, in the literal or one of the texts it expands. It is as
    // trusted as the least trusted of them. standsIn, when given, receives
    // the name of the innermost internal entity whose replacement text is
    // network text among them, if any.
    LoadRule::Trust reference(const QList<_xmlParserCtxt *> &contexts, QString *standsIn = nullptr) const;

    // Notes the internal entity (libxml2's) whose declaration the parser
    // has just read, and returns what the rule knows of its replacement
    // text.
    LoadRule::Text declaredInternal(_xmlParserCtxt *ctxt, const void *entity);
    // The text of the declaration of an external entity with systemId that
    // the parser has just read: who named it is every text being read; what
    // the identifier holds is the text it was written in. The parser may
    // have left that text (a parameter entity's) before it calls back: it
    // is then the text of an internal parameter entity that holds the
    // literal, or, when none does, one that cannot be told.
    LoadRule::Text declaredExternal(_xmlParserCtxt *ctxt, const unsigned char *systemId) const;
    // Notes what was read for an external entity asked for under uri (its
    // mark): libxml2 reads it again under that name.
    void read(const QString &uri, const LoadRule::Text &text);

    // Where the text of an input was written, to resolve relative
    // references against (empty: not known).
    QString baseOf(_xmlParserInput *in) const;

private:
    LoadRule::Text of(_xmlParserCtxt *ctxt, int index) const;
    LoadRule::Text current(_xmlParserCtxt *ctxt) const;
    LoadRule::Trust inParser(_xmlParserCtxt *ctxt) const;
    LoadRule::Text inContext(_xmlParserCtxt *ctxt, int index, QString *entity) const;
    // The internal general entity (libxml2's) of doc whose replacement text
    // is text, or nullptr.
    const void *internalEntity(_xmlDoc *doc, const void *text) const;
    LoadRule::Text entityText(const void *entity) const;
    LoadRule::Text expansion(_xmlParserCtxt *ctxt, const unsigned char *text, const unsigned char *end, int depth,
                             bool &complete);
    QString literalBase(_xmlParserCtxt *ctxt) const;

    LoadRule::Text m_document;
    // The replacement text of each internal entity declared in this parse,
    // by its text (libxml2 reads an internal parameter entity where its
    // text is).
    QHash<const void *, LoadRule::Text> m_internal;
    // What was read for each external entity, by the URI it was asked for.
    QHash<QString, LoadRule::Text> m_read;
    // What an entity's expansion in a literal brings in, by entity, once
    // every entity it names was declared.
    QHash<const void *, LoadRule::Text> m_expansions;
    // Where the text of an internal parameter entity was written, by its
    // text, when it was written in one place.
    QHash<const void *, QString> m_bases;
    // The internal general entities of m_filedDoc by their texts.
    mutable const _xmlDoc *m_filedDoc = nullptr;
    mutable QHash<const void *, const void *> m_internalEntities;
};

} // namespace arbolex
