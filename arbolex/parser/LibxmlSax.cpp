// The SAX callbacks of LibxmlSax.h. Each one first lets libxml2 do its own
// work (it keeps the part of the tree that validation looks at; see
// keepsTree), then builds our nodes. Only the events of the document itself
// build nodes; the parses of entity content that libxml2 runs in contexts of
// their own are left to it. The callbacks run in the order of the document:
// its start, the document type declaration and the DTD, the elements with
// their content, and its end, where the references are checked.

#include "arbolex/parser/LibxmlSax.h"

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/LibxmlDTDModel.h"
#include "arbolex/parser/LibxmlErrors.h"
#include "arbolex/parser/LibxmlIds.h"
#include "arbolex/parser/LibxmlParseRun.h"
#include "arbolex/parser/LibxmlParseState.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/LibxmlTreeBuilder.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <QDir>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace arbolex {
namespace libxmlparse {

namespace {

// libxml2's marks of a validation context that belongs to a parser; the
// second one says that the DTD checks at the root have been done.
constexpr unsigned XML_CTXT_FINISH_DTD_1 = 0xabcd1235;

bool isRelativeReference(const QString &systemId)
{
    if (systemId.isEmpty())
        return false;
    if (QDir::isAbsolutePath(systemId))
        return false;
    const QUrl u(systemId);
    return u.isRelative();
}

bool isMain(State *st, void *ctx)
{
    return st && ctx == st->main;
}

// libxml2 reads the text of an external entity in a parser context of its
// own, whose validity checks it leaves reporting to the document's parser
// in a way that reaches no parser at all: their problems would go to
// standard error. Pointed at their own parser they reach our error handler,
// at their place in the entity's file, as the document's own do. The DTD's
// final checks were made at the document's root: not again for each entity.
inline void reportInEntity(xmlParserCtxtPtr ctxt)
{
    ctxt->vctxt.userData = ctxt;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    ctxt->vctxt.finishDtd = XML_CTXT_FINISH_DTD_1;
}

// libxml2 checks the text of an internal entity in content after reading
// it, in the context that refers to it, and reads it in a context that
// checks nothing. An external entity that text refers to inherits that: its
// elements would go unchecked and its IDs unfiled. It is checked as it is
// read, as the text of one the document refers to is.
inline void checkInEntity(State *st, xmlParserCtxtPtr ctxt)
{
    if (st && st->validating && !ctxt->validate && ctxt->input && ctxt->input->filename)
        ctxt->validate = 1;
}

// Whether libxml2 is to keep a tree of the document: for validation, and
// beside the nodes a parse builds. A parse that does neither (a check of a
// text's well-formedness) keeps nothing of the content: libxml2 is handed
// none of it (its tree of a large text would cost more than the rest of the
// parse), and the callbacks keep only the depth of the element being read.
inline bool keepsTree(const State *st)
{
    return st->job.validate || st->job.top;
}

void onStartDocument(void *ctx)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2StartDocument(ctx);
        return;
    }
    heedEncodingDeclarations(ctxt, st->feeder->decoded(), EncodingStage::AFTER_XML_DECLARATION);
    if (st->keptDoc) {
        ctxt->myDoc = st->keptDoc;
        ctxt->hasExternalSubset = st->keptDoc->extSubset != nullptr;
    } else {
        xmlSAX2StartDocument(ctx);
    }
    guarded(st, [&] {
        if (checkStop(st))
            return;
        if (st->job.mode == ParseJob::DOCUMENT && building(st))
            recordXmlDeclaration(st);
        st->lastPos = current(ctxt);
    });
}

void onInternalSubset(void *ctx, const xmlChar *name, const xmlChar *externalId, const xmlChar *systemId)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2InternalSubset(ctx, name, externalId, systemId);
        return;
    }
    bool proceed = true;
    guarded(st, [&] {
        if (checkStop(st)) {
            proceed = false;
            return;
        }
        ParseJob &job = st->job;
        st->doctypeSeen = true;
        Pos p;
        if (scanBack(ctxt, "<!DOCTYPE", p)) {
            st->doctypePos = p;
            // the start of the declaration in the bytes read so far
            const xmlChar *base = ctxt->input->base;
            const xmlChar *q = ctxt->input->cur;
            while (q - base >= 9 && memcmp(q - 9, "<!DOCTYPE", 9) != 0)
                --q;
            if (q - base >= 9)
                st->doctypeStart = absOffset(ctxt, q - 9);
        }
        if (job.mode != ParseJob::DTD_FILE) {
            job.docType = Name::create(str(name));
            job.dtdURL = str(systemId);
            job.publicId = str(externalId);
        }
        // A relative DTD of a document without a place of its own is not
        // resolved against the working directory.
        const bool noBase = job.noName || job.base.isEmpty();
        if (job.mode == ParseJob::DOCUMENT && noBase && !job.url.isValid() && isRelativeReference(str(systemId)) &&
            EntityLoader::catalogResolve(str(externalId), str(systemId)).isEmpty()) {
            job.relativeDTD = true;
            halt(st, ctxt);
            proceed = false;
        }
    });
    if (proceed)
        xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void onExternalSubset(void *ctx, const xmlChar *name, const xmlChar *externalId, const xmlChar *systemId)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2ExternalSubset(ctx, name, externalId, systemId);
        return;
    }
    if (checkStop(st))
        return;
    st->inExternalSubset = true;
    st->loader->expectDTD(externalId || systemId);
    xmlSAX2ExternalSubset(ctx, name, externalId, systemId);
    st->inExternalSubset = false;
    st->loader->expectDTD(false);
    guarded(st, [&] {
        if (st->job.dtdNotFound) {
            halt(st, ctxt);
            return;
        }
        if (checkStop(st))
            return;
        st->job.dtd = buildDTD(ctxt->myDoc, st->job.ignoreCase);
        if (st->job.mode == ParseJob::DOCUMENT && building(st))
            makeDoctypeNode(st, ctxt, name);
        st->lastPos = current(ctxt);
    });
}

// At the root element: the DTD is complete.
void beginRoot(State *st, xmlParserCtxtPtr ctxt)
{
    ParseJob &job = st->job;
    // Validate only against a DTD that declares elements: a document
    // without one is checked for well-formedness alone.
    if (!job.dtd)
        job.dtd = buildDTD(st->keptDoc ? st->keptDoc : ctxt->myDoc, job.ignoreCase);
    st->validating = job.validate && !job.dtd->elementDeclarations().isEmpty();
    ctxt->validate = st->validating ? 1 : 0;
    if (job.mode == ParseJob::SUB_DOCUMENT)
        ctxt->vctxt.finishDtd = XML_CTXT_FINISH_DTD_1;
    st->feeder->stopRecording();
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
                    int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar **attributes)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        reportInEntity(ctxt);
        checkInEntity(st, ctxt);
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                              attributes);
        if (st)
            guarded(st, [&] { noteEntityIds(st, ctxt, localname, prefix, nbAttributes, nbDefaulted, attributes); });
        return;
    }
    if (checkStop(st))
        return;
    ParseJob &job = st->job;
    Pos start;
    bool firstElement = st->depth == 0;
    if (!keepsTree(st)) {
        // Nothing is built or validated: the depth is all there is to keep.
        guarded(st, [&] {
            if (firstElement)
                beginRoot(st, ctxt);
            ++st->depth;
        });
        return;
    }
    guarded(st, [&] {
        flushText(st);
        if (firstElement)
            beginRoot(st, ctxt);
        if (!scanBack(ctxt, "<", start))
            start = current(ctxt);
        start = adjust(st, start);
    });
    if (st->stopPending)
        return;
    const Pos cb = adjust(st, current(ctxt));
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
    guarded(st, [&] {
        ++st->depth;
        const State::Tag &info = tagOf(st, localname, prefix);
        Name *tag = info.name;
        if (job.mode == ParseJob::SUB_DOCUMENT && firstElement) {
            st->stack.push_back(State::Open{job.top, st->kids.size()});
        } else if (building(st)) {
            Ref<Element> e =
                job.factory->createElement(nullptr, Element::ELEMENT, tag, QString(), start.line, start.col);
            const int given = nbAttributes - nbDefaulted;
            if (nbNamespaces + given > 1)
                e->reserveAttributes(nbNamespaces + given);
            static Name *const xmlns = Name::create(QStringLiteral("xmlns"));
            for (int i = 0; i < nbNamespaces; ++i) {
                const xmlChar *p = namespaces[2 * i];
                Name *n = p ? Name::create(str(p), QStringLiteral("xmlns")) : xmlns;
                job.factory->parsedAttribute(e.get(), n, str(namespaces[2 * i + 1]));
            }
            const ElementDecl *decl = info.decl;
            QStringList entities;
            for (int i = 0; i < given; ++i) {
                const xmlChar **a = attributes + 5 * i;
                Name *n = attrName(st, a[0], a[1]);
                const QString value = attributeValue(st, a[3], a[4], entities);
                job.factory->parsedAttribute(e.get(), n, value);
                if (decl)
                    noteIdAttribute(st, decl->findAttDef(n), n, [&]() -> const QString & { return value; }, cb);
            }
            if (!entities.isEmpty())
                job.attributeEntities.insert(e.get(), Document::AttributeEntities{e, entities});
            Element *open = e.get();
            place(st, std::move(e));
            st->stack.push_back(State::Open{open, st->kids.size()});
        } else {
            st->stack.push_back(State::Open{nullptr, st->kids.size()});
        }
        const Pos now = current(ctxt);
        st->lastPos = (ctxt->input && *ctxt->input->cur == '>') ? Pos{now.line, now.col + 1} : now;
        st->lastPos = adjust(st, st->lastPos);
    });
}

void onEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        reportInEntity(ctxt);
        xmlSAX2EndElementNs(ctx, localname, prefix, uri);
        return;
    }
    if (!keepsTree(st)) {
        guarded(st, [&] {
            --st->depth;
            checkStop(st);
        });
        return;
    }
    guarded(st, [&] { flushText(st); });
    xmlNodePtr node = ctxt->node;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    // The element has been checked against its declaration: its children
    // are converted already and libxml2 needs them no more.
    if (node && node->children) {
        xmlNodePtr c = node->children;
        node->children = nullptr;
        node->last = nullptr;
        xmlFreeNodeList(c);
    }
    dropRefTable(st, ctxt);
    guarded(st, [&] {
        if (!st->stack.empty()) {
            const State::Open open = st->stack.back();
            takeKids(st, open);
            st->stack.pop_back();
            const bool subRoot = st->job.mode == ParseJob::SUB_DOCUMENT && st->stack.empty();
            if (open.e && !subRoot)
                st->job.factory->parsed(open.e);
        }
        --st->depth;
        st->lastPos = adjust(st, current(ctxt));
        checkStop(st);
    });
}

// Whether libxml2's tree needs the text of the element being read. It keeps
// that tree only to check each element against its declaration when the
// element ends; text does not matter there for mixed content and ANY, nor
// when the parse does not validate, so the text is kept in our node alone.
bool libxmlNeedsText(State *st, xmlParserCtxtPtr ctxt)
{
    if (!st->validating)
        return false;
    const xmlNode *n = ctxt->node;
    if (!n || n->type != XML_ELEMENT_NODE || n->ns || !ctxt->myDoc)
        return true;
    auto it = st->textCache.constFind(n->name);
    if (it != st->textCache.constEnd())
        return it.value();
    xmlElementPtr decl = nullptr;
    if (ctxt->myDoc->intSubset)
        decl = xmlGetDtdElementDesc(ctxt->myDoc->intSubset, n->name);
    if ((!decl || decl->etype == XML_ELEMENT_TYPE_UNDEFINED) && ctxt->myDoc->extSubset)
        decl = xmlGetDtdElementDesc(ctxt->myDoc->extSubset, n->name);
    const bool needs = !decl || (decl->etype != XML_ELEMENT_TYPE_MIXED && decl->etype != XML_ELEMENT_TYPE_ANY);
    st->textCache.insert(n->name, needs);
    return needs;
}

void onCharacters(void *ctx, const xmlChar *ch, int len)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2Characters(ctx, ch, len);
        return;
    }
    if (!keepsTree(st)) {
        checkStop(st);
        return;
    }
    if (libxmlNeedsText(st, ctxt))
        xmlSAX2Characters(ctx, ch, len);
    guarded(st, [&] {
        if (checkStop(st))
            return;
        if (!st->pendingActive) {
            st->pendingActive = true;
            st->pendingPos = st->lastPos;
        }
        st->pending.append(cstr(ch), size_t(len));
        st->lastPos = adjust(st, current(ctxt));
    });
}

// Blanks that libxml2 thinks ignorable. They are dropped where the DTD
// declares element content; elsewhere (no DTD, an undeclared element) they
// are text like any other.
void onIgnorable(void *ctx, const xmlChar *ch, int len)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx))
        return;
    if (!keepsTree(st)) {
        checkStop(st);
        return;
    }
    int mixed = -1;
    if (ctxt->node && ctxt->myDoc) {
        auto it = st->mixedCache.constFind(ctxt->node->name);
        if (it != st->mixedCache.constEnd()) {
            mixed = it.value();
        } else {
            mixed = xmlIsMixedElement(ctxt->myDoc, ctxt->node->name);
            st->mixedCache.insert(ctxt->node->name, mixed);
        }
    }
    if (mixed == 0) {
        // In a standalone document, white space may not stand in element
        // content declared in the external subset: libxml2 checks that on
        // the text it keeps, so it gets this.
        if (ctxt->myDoc->standalone == 1)
            xmlSAX2Characters(ctx, ch, len);
        guarded(st, [&] {
            flushText(st);
            markIgnorable(st);
            st->lastPos = adjust(st, current(ctxt));
        });
        return;
    }
    onCharacters(ctx, ch, len);
}

void onCdata(void *ctx, const xmlChar *value, int len)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2CDataBlock(ctx, value, len);
        return;
    }
    guarded(st, [&] { flushText(st); });
    if (keepsTree(st))
        xmlSAX2CDataBlock(ctx, value, len);
    guarded(st, [&] {
        if (checkStop(st))
            return;
        if (building(st)) {
            Pos p;
            if (!scanBack(ctxt, "<![CDATA[", p))
                p = st->lastPos;
            p = adjust(st, p);
            Ref<Element> e = st->job.factory->createElement(nullptr, Element::CDATA, Parser::nameCDATA(),
                                                            TextCodec::fromUtf8(cstr(value), len), p.line, p.col);
            st->job.factory->parsed(e.get());
            place(st, std::move(e));
        }
        st->lastPos = adjust(st, current(ctxt));
    });
}

void onComment(void *ctx, const xmlChar *value)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The comments of a DTD are kept nowhere: no view shows them, and a DTD
    // can make any number of them out of one entity.
    if (ctxt->inSubset)
        return;
    if (!isMain(st, ctx)) {
        xmlSAX2Comment(ctx, value);
        return;
    }
    guarded(st, [&] { flushText(st); });
    if (keepsTree(st))
        xmlSAX2Comment(ctx, value);
    guarded(st, [&] {
        if (checkStop(st))
            return;
        makeContentNode(st, ctxt, Element::COMMENT, Parser::nameComment(), str(value), "<!--");
        st->lastPos = adjust(st, current(ctxt));
    });
}

void onProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx) || ctxt->inSubset) {
        xmlSAX2ProcessingInstruction(ctx, target, data);
        return;
    }
    guarded(st, [&] { flushText(st); });
    if (keepsTree(st))
        xmlSAX2ProcessingInstruction(ctx, target, data);
    guarded(st, [&] {
        if (checkStop(st))
            return;
        makeContentNode(st, ctxt, Element::PI, Name::create(str(target)), data ? str(data) : QStringLiteral(""), "<?");
        st->lastPos = adjust(st, current(ctxt));
    });
}

void onReference(void *ctx, const xmlChar *name)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2Reference(ctx, name);
        return;
    }
    guarded(st, [&] { flushText(st); });
    if (keepsTree(st))
        xmlSAX2Reference(ctx, name);
    guarded(st, [&] {
        if (checkStop(st))
            return;
        if (building(st)) {
            Pos p;
            if (!scanBack(ctxt, "&", p))
                p = st->lastPos;
            p = adjust(st, p);
            // by the name libxml2 gives: the same pointer for every reference
            // to the entity
            auto it = st->entityCache.constFind(name);
            if (it == st->entityCache.constEnd()) {
                const QString text = str(name);
                const Entity *ent = st->job.dtd ? st->job.dtd->findEntity(QStringView(text)) : nullptr;
                it = st->entityCache.insert(
                    name, State::EntityRef{Name::create(text), ent ? ent->getValue() : QString(), ent != nullptr});
            }
            // The node shares the entity's text.
            Ref<Element> e =
                st->job.factory->createElement(nullptr, Element::ENTITY, it->name, QString(), p.line, p.col);
            if (it->known)
                e->setText(it->text);
            st->job.factory->parsed(e.get());
            place(st, std::move(e));
        }
        st->lastPos = adjust(st, current(ctxt));
    });
}

// Every reference to an entity asks for it first: a context of entity
// text is noted before it makes one for the entity's text.
xmlEntityPtr onGetEntity(void *ctx, const xmlChar *name)
{
    State *st = tl_state;
    if (st && !isMain(st, ctx))
        guarded(st, [&] { st->noteContext(static_cast<xmlParserCtxtPtr>(ctx)); });
    return xmlSAX2GetEntity(ctx, name);
}

// Every reference to a parameter entity asks for it first, in markup, in
// literals and as the keyword of a conditional section: the text it
// produces is counted there, and once the parse's references have produced
// too much, no entity is given any more.
xmlEntityPtr onGetParameterEntity(void *ctx, const xmlChar *name)
{
    xmlEntityPtr ent = xmlSAX2GetParameterEntity(ctx, name);
    State *st = tl_state;
    if (!st)
        return ent;
    if (st->halted)
        return nullptr;
    const bool declaring = name == st->justDeclared;
    st->justDeclared = nullptr;
    st->externalReferenced = QByteArray();
    if (!ent || declaring)
        return ent;
    if (ent->content) {
        st->textExpanded += ent->length > 0 ? ent->length : xmlStrlen(ent->content);
    } else if (ent->etype == XML_EXTERNAL_PARAMETER_ENTITY && ent->URI) {
        // read by the loader next: counted as it hands the text over
        guarded(st, [&] { st->externalReferenced = QByteArray(cstr(ent->URI)); });
    }
    if (st->textRead > 0)
        st->expansionPeak = std::max(st->expansionPeak, double(st->textExpanded) / double(st->textRead));
    if (!st->expansionExceeded())
        return ent;
    guarded(st, [&] { stopExpansion(st, static_cast<xmlParserCtxtPtr>(ctx)); });
    return nullptr;
}

void onEntityDecl(void *ctx, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId,
                  xmlChar *content)
{
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    State *st = tl_state;
    if (st && type == XML_INTERNAL_PARAMETER_ENTITY)
        st->justDeclared = name;
    if (st && st->loader)
        guarded(st, [&] { st->loader->declared(static_cast<xmlParserCtxtPtr>(ctx), name, type); });
}

void onEndDocument(void *ctx)
{
    State *st = tl_state;
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!isMain(st, ctx)) {
        xmlSAX2EndDocument(ctx);
        return;
    }
    guarded(st, [&] { flushText(st); });
    if (ctxt->myDoc && ctxt->myDoc->refs) {
        xmlFreeRefTable(static_cast<xmlRefTablePtr>(ctxt->myDoc->refs));
        ctxt->myDoc->refs = nullptr;
    }
    xmlSAX2EndDocument(ctx);
    if (ctxt->wellFormed && !st->job.stopped)
        guarded(st, [&] { checkReferences(st); });
}

} // namespace

void initSaxHandler(xmlSAXHandler &sax)
{
    memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startDocument = onStartDocument;
    sax.endDocument = onEndDocument;
    sax.internalSubset = onInternalSubset;
    sax.externalSubset = onExternalSubset;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onIgnorable;
    sax.cdataBlock = onCdata;
    sax.comment = onComment;
    sax.processingInstruction = onProcessingInstruction;
    sax.reference = onReference;
    sax.entityDecl = onEntityDecl;
    sax.getEntity = onGetEntity;
    sax.getParameterEntity = onGetParameterEntity;
    sax.serror = onError;
    sax.error = nullptr;
    sax.warning = nullptr;
}

} // namespace libxmlparse
} // namespace arbolex
