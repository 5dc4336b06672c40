#pragma once

// The state of one parse, shared by the files the parse is made of. The
// parse (ParseRun, LibxmlParseRun.h) owns it and points tl_state at it while
// it runs; the SAX callbacks (LibxmlSax.cpp) and the error handler
// (LibxmlErrors.cpp), which libxml2 calls without it, find it there and hand
// it on to the tree builder (LibxmlTreeBuilder.cpp) and the ID checks
// (LibxmlIds.cpp). Internal to the parser: nothing outside arbolex/parser/
// includes this header.

#include "arbolex/om/Element.h"
#include "arbolex/om/ErrorMsg.h"
#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/LibxmlInput.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/NameFolder.h"
#include "arbolex/util/Ref.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <libxml/parser.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace arbolex {

class ElementDecl;
class Name;

namespace libxmlparse {

// The longest an attribute value may grow by the entity references it
// holds; all of a document's values together may grow by eight times that.
constexpr qsizetype MAX_ATTRIBUTE_EXPANSION = 10 * 1024 * 1024;

// All parameter-entity references of a parse together may produce no more
// text than EXPANSION_ALLOWANCE bytes and EXPANSION_RATIO times the text the
// parse has read so far (libxml2 checks each expansion on its own only).
constexpr qint64 EXPANSION_ALLOWANCE = 1000000;
constexpr qint64 EXPANSION_RATIO = 10;

// An ID or IDREF value given in the document, and where: at pos of the
// text parsed, or of otherFile when it stands in an external entity.
struct RefRecord
{
    QString value;
    QString attribute;
    Pos pos;
    std::shared_ptr<const ErrorMsg::OtherFile> otherFile = {};
};

// One parse: what it reads, the nodes it is building, and what it has
// found so far. Also the client of the parse's EntityLoader.
struct State : EntityLoader::Client
{
    explicit State(ParseJob &j) : job(j) {}

    void dtdNotRead(const QString &why) override;
    void entityNotRead(xmlParserCtxtPtr ctxt, const QString &text) override;
    void raised(std::exception_ptr e) override;
    void textHanded(const char *asked, qsizetype size) override;
    QList<xmlParserCtxtPtr> contextsOf(xmlParserCtxtPtr ctxt) override;

    ParseJob &job;
    std::unique_ptr<EntityLoader> loader;
    xmlParserCtxtPtr main = nullptr;
    xmlSAXHandler sax;
    std::unique_ptr<Feeder> feeder;
    NameFolder folder;
    QByteArray mainFile;
    xmlDocPtr keptDoc = nullptr; // SUB_DOCUMENT: the DTD's own document

    // building: the open elements, and the nodes made below them that
    // they take over when they end (from their `kids` on)
    struct Open
    {
        Element *e;
        size_t kids;
    };
    std::vector<Open> stack;
    std::vector<Ref<Element>> kids;
    int depth = 0;
    std::string pending;
    bool pendingActive = false;
    Pos pendingPos;
    Pos lastPos{1, 1};
    // by the parser's interned name (local name, prefix)
    struct Tag
    {
        Name *name;
        const ElementDecl *decl;
    };
    QHash<QPair<const void *, const void *>, Tag> tagCache;
    QHash<QPair<const void *, const void *>, Name *> attrCache;
    QSet<Name *> tagSeen;
    struct EntityRef
    {
        Name *name;
        QString text;
        bool known;
    };
    QHash<const void *, EntityRef> entityCache;
    // whether libxml2's own tree needs the text of an element of that name
    QHash<const void *, bool> textCache;
    qsizetype expansionBudget = MAX_ATTRIBUTE_EXPANSION * 8;

    // document type
    Pos doctypePos;
    qint64 doctypeStart = -1;
    bool doctypeSeen = false;
    bool inExternalSubset = false;
    bool validating = false;
    QHash<const void *, int> mixedCache;

    // IDs and references, checked at the end
    QSet<QString> ids;
    std::vector<RefRecord> refs;
    // refs.size() when libxml2's table of references was last dropped
    size_t refsAtDrop = 0;
    // SUB_DOCUMENT: each ID given in the text, where it stands.
    std::vector<RefRecord> idsAt;

    bool stopPending = false;
    bool halted = false;
    int prefixLen = 0;

    // What the parse has read (the document as the parser reads it, and
    // each text the loader handed over, once), and what parameter-entity
    // references have produced (each one, every time).
    qint64 textRead = 0;
    qint64 textExpanded = 0;
    double expansionPeak = 0; // the most textExpanded / textRead has been at a reference
    QSet<QByteArray> textsHanded; // by the name libxml2 asked for them
    // libxml2 asks once more for an internal parameter entity it has just
    // declared (by the same name pointer), to keep the literal with it: no
    // reference.
    const xmlChar *justDeclared = nullptr;
    // An external parameter entity just referenced whose text is not in
    // memory: the loader hands it over next, by this name.
    QByteArray externalReferenced;
    bool expansionExceeded() const
    {
        return textExpanded > EXPANSION_ALLOWANCE + EXPANSION_RATIO * textRead;
    }

    // The last few messages libxml2 gave and their texts: a document often
    // repeats a handful of problems thousands of times, and each repeat
    // then shares one text instead of converting and storing its own.
    struct RecentMessage
    {
        QByteArray raw;
        QString text;
    };
    std::array<RecentMessage, 8> recentMessages;
    unsigned nextRecent = 0;
    QString messageText(const char *message);

    // The external entity file libxml2 reads now (as it names it) and the
    // reference to it in the text parsed, shared by the problems found in
    // it. Asked while the entity's text is parsed: the parser of the text
    // then stands just after the reference.
    std::shared_ptr<const ErrorMsg::OtherFile> otherFile(const char *file);
    // The last one made for each file, and where the parser of the text
    // stood then.
    struct OtherFileAt
    {
        Pos at;
        std::shared_ptr<const ErrorMsg::OtherFile> otherFile;
    };
    QHash<QByteArray, OtherFileAt> otherFiles;

    // The parser contexts libxml2 runs for the text of entities, each by the
    // context whose reference made it. A context's _private holds the
    // context itself once it is noted here, and until then what the context
    // that made it held (libxml2 copies it into each new context): a
    // context is noted before it can make one (at its first reference) and
    // no later than when its place is asked for.
    QHash<const void *, xmlParserCtxtPtr> madeBy;
    void noteContext(xmlParserCtxtPtr ctxt)
    {
        if (ctxt->_private == ctxt)
            return;
        madeBy.insert(ctxt, static_cast<xmlParserCtxtPtr>(ctxt->_private));
        ctxt->_private = ctxt;
    }
    // Where the text ctxt reads stands: ctxt when it reads a file (an
    // external entity's), else the nearest context that made it and does,
    // else the document's parser. The text of an internal entity has no
    // file of its own and stands at its reference. Asked only while ctxt
    // runs: the contexts that made it are alive.
    xmlParserCtxtPtr fileContext(xmlParserCtxtPtr ctxt)
    {
        noteContext(ctxt);
        for (xmlParserCtxtPtr c = ctxt; c && c != main; c = madeBy.value(c, nullptr)) {
            if (c->input && c->input->filename)
                return c;
        }
        return main;
    }

    bool stopRequested() const
    {
        return job.stop && job.stop->load(std::memory_order_relaxed);
    }
};

// The parse running on the calling thread.
extern thread_local constinit State *tl_state;

} // namespace libxmlparse
} // namespace arbolex
