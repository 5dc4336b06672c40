#pragma once

// IDs and references. libxml2 would keep a table of every ID and IDREF in
// the document and check the references against the IDs at the end, on
// nodes that are freed by then. The parse does that check itself, on
// values: the SAX callbacks (LibxmlSax.cpp) note each ID and IDREF where
// it stands, and checkReferences looks them up when the document ends,
// for a sub-document among the IDs of its host document too. libxml2's own
// tables are dropped as the parse goes and before a document's native tree
// is kept (releaseNativeIds, for DTD). Internal to the parser.

#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/LibxmlParseState.h"
#include "arbolex/util/Name.h"

#include <libxml/parser.h>
#include <libxml/valid.h>

namespace arbolex {
namespace libxmlparse {

// References read between two drops of libxml2's table of them.
constexpr size_t REFS_PER_DROP = 1024;

// Frees libxml2's tables of the IDs and references of doc.
void freeIdTables(xmlDocPtr doc);

// Notes attribute n, declared as def (nullptr: undeclared), of an element
// at: an ID among the IDs of the text, an IDREF or IDREFS among the
// references that checkReferences looks up. value() gives the attribute's
// value; it is asked only for those types.
// otherFile: the external entity file the attribute stands in, or none.
template <typename Value>
inline void noteIdAttribute(State *st, const AttDef *def, Name *n, Value &&value, const Pos &at,
                            const std::shared_ptr<const ErrorMsg::OtherFile> &otherFile = {})
{
    if (!def)
        return;
    if (def->getType() == AttDef::ID) {
        const QString id = value().trimmed();
        st->ids.insert(id);
        if (st->job.mode == ParseJob::SUB_DOCUMENT)
            st->idsAt.push_back(RefRecord{id, n->toString(), at, otherFile});
    } else if (def->getType() == AttDef::IDREF || def->getType() == AttDef::IDREFS) {
        st->refs.push_back(RefRecord{value(), n->toString(), at, otherFile});
    }
}

// The elements of an entity's replacement text reach us from libxml2's own
// parse of the entity (in ctxt), not as the document's events: their IDs
// and IDREFs are noted here, at their place in the entity's file.
// (Kept out of line: the document's own start tags take the path beside it.)
[[gnu::noinline]] void noteEntityIds(State *st, xmlParserCtxtPtr ctxt, const xmlChar *localname,
                                     const xmlChar *prefix, int nbAttributes, int nbDefaulted,
                                     const xmlChar **attributes);

// libxml2 files each IDREF value it validates in a table of the document,
// for a check at the end that checkReferences does instead (the table is
// dropped before it). Dropped as it fills up rather than at the end, its
// many small entries are freed while the parse still reuses their memory,
// instead of all at once, which leaves the heap a long list of free pieces
// to sort through at a later allocation.
inline void dropRefTable(State *st, xmlParserCtxtPtr ctxt)
{
    if (st->refs.size() < st->refsAtDrop + REFS_PER_DROP)
        return;
    st->refsAtDrop = st->refs.size();
    if (ctxt->myDoc && ctxt->myDoc->refs) {
        xmlFreeRefTable(static_cast<xmlRefTablePtr>(ctxt->myDoc->refs));
        ctxt->myDoc->refs = nullptr;
    }
}

// Every IDREF must name an ID of the document (or, for a sub-document, of
// the host document around it). libxml2's own check is replaced by this one,
// which works on values (the nodes it would look at are freed by now) and
// gives the exact line of the element.
void checkReferences(State *st);

} // namespace libxmlparse
} // namespace arbolex
