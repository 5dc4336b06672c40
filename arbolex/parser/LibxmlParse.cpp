// The parse driver, the one way into the parser on libxml2 (runParse of
// LibxmlParse.h): it chooses the feeder for the input (LibxmlInput.h), makes
// the State (LibxmlParseState.h) and libxml2's parser context with the
// handlers of LibxmlSax.h, runs libxml2's parse, and then hands the job the
// tree, the DTD model and what is left of libxml2's document. The rest of
// the parse happens in the callbacks libxml2 calls meanwhile.

#include "arbolex/parser/LibxmlParse.h"

#include "arbolex/parser/DTD.h"
#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/LibxmlDTDModel.h"
#include "arbolex/parser/LibxmlErrors.h"
#include "arbolex/parser/LibxmlIds.h"
#include "arbolex/parser/LibxmlInput.h"
#include "arbolex/parser/LibxmlParseState.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/LibxmlSax.h"
#include "arbolex/parser/LibxmlTreeBuilder.h"

#include <libxml/dict.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace arbolex {
namespace libxmlparse {

thread_local constinit State *tl_state = nullptr;

namespace {

void initLibrary()
{
    EntityLoader::install();
}

void releaseDoc(void *handle)
{
    xmlFreeDoc(static_cast<xmlDocPtr>(handle));
}

int readCallback(void *context, char *buffer, int len)
{
    auto *st = static_cast<State *>(context);
    // A stop request ends the input here; libxml2 must not be stopped from
    // inside its read.
    if (st->stopRequested()) {
        st->job.stopped = true;
        return -1;
    }
    if (st->stopPending)
        return -1;
    try {
        return st->feeder->read(buffer, len);
    } catch (const std::bad_alloc &) {
        st->job.outOfMemory = true;
        return -1;
    } catch (...) {
        if (!st->job.exception)
            st->job.exception = std::current_exception();
        return -1;
    }
}

} // namespace

} // namespace libxmlparse

void runParse(ParseJob &job)
{
    using namespace libxmlparse;
    initLibrary();
    State st(job);
    State *const previous = tl_state;
    tl_state = &st;
    struct Restore
    {
        State *prev;
        ~Restore() { tl_state = prev; }
    } restore{previous};

    // the input
    QString inputName;
    if (job.mode == ParseJob::DTD_FILE) {
        const QString u = EntityLoader::uriOf(job.url);
        st.feeder = std::make_unique<BytesFeeder>(
            QStringLiteral("<!DOCTYPE arbolex-dtd SYSTEM \"%1\"><arbolex-dtd/>").arg(u).toUtf8());
        job.dtdURL = job.url.toString();
        // errors of the stand-in document are told apart by its empty name
        inputName.clear();
    } else if (job.text) {
        st.feeder = std::make_unique<TextFeeder>(job.text);
        if (!job.noName && !job.base.isEmpty())
            inputName = EntityLoader::uriOf(job.base);
    } else {
        auto f = std::make_unique<FileFeeder>(job.url.isLocalFile() ? job.url.toLocalFile() : job.url.path());
        QString why;
        if (!job.url.isLocalFile() && !job.url.scheme().isEmpty()) {
            job.wellFormed = false;
            job.fatalMessage = QStringLiteral("The scheme of %1 is not read").arg(job.url.toString());
            job.errors.append(ErrorMsg(0, 0, job.fatalMessage));
            return;
        }
        if (!f->open(&why)) {
            job.wellFormed = false;
            job.fatalMessage = why;
            job.errors.append(ErrorMsg(0, 0, why));
            return;
        }
        st.feeder = std::move(f);
        inputName = EntityLoader::uriOf(job.url);
    }
    if (!job.prefix.isEmpty()) {
        st.feeder->setPrefix(job.prefix);
        // libxml2 counts columns in characters, a pair of code units as one
        st.prefixLen = int(QString::fromUtf8(job.prefix).toUcs4().size());
    }
    if (job.ignoreCase)
        st.feeder->setFolder(&st.folder);
    st.mainFile = inputName.toUtf8();
    st.loader =
        std::make_unique<EntityLoader>(st, job.mode, job.noName ? QUrl() : job.base, job.ignoreCase, job.stop);

    // the handlers
    initSaxHandler(st.sax);

    xmlParserCtxtPtr ctxt =
        xmlCreateIOParserCtxt(&st.sax, nullptr, readCallback, nullptr, &st, XML_CHAR_ENCODING_NONE);
    if (!ctxt)
        throw std::bad_alloc();
    st.main = ctxt;
    // the root of the contexts of entity text (State::noteContext)
    ctxt->_private = ctxt;
    int options = XML_PARSE_DTDLOAD | XML_PARSE_BIG_LINES | XML_PARSE_NONET;
    if (job.validate)
        options |= XML_PARSE_DTDVALID;
    xmlCtxtUseOptions(ctxt, options);
    // The vctxt reports through the structured handler as well.
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    if (st.feeder->decoded())
        xmlSwitchToEncoding(ctxt, xmlFindCharEncodingHandler("UTF-8"));
    if (!inputName.isEmpty() && ctxt->input && !ctxt->input->filename)
        ctxt->input->filename = reinterpret_cast<char *>(xmlStrdup(BAD_CAST st.mainFile.constData()));
    // Nodes are freed while the parse goes on: IDs are registered by value.
    ctxt->parseMode = XML_PARSE_READER;

    // A sub-document is read against the DTD's own document, with its
    // dictionary, so that its entities resolve and nothing dangles.
    std::unique_lock<std::mutex> dtdLock;
    if (job.mode == ParseJob::SUB_DOCUMENT && job.hostDTD && job.hostDTD->native()) {
        dtdLock = std::unique_lock<std::mutex>(job.hostDTD->nativeLock());
        st.keptDoc = static_cast<xmlDocPtr>(job.hostDTD->native());
        freeIdTables(st.keptDoc);
        if (st.keptDoc->dict) {
            xmlDictFree(ctxt->dict);
            ctxt->dict = st.keptDoc->dict;
            xmlDictReference(ctxt->dict);
            ctxt->str_xml = xmlDictLookup(ctxt->dict, BAD_CAST "xml", 3);
            ctxt->str_xmlns = xmlDictLookup(ctxt->dict, BAD_CAST "xmlns", 5);
            ctxt->str_xml_ns = xmlDictLookup(ctxt->dict, XML_XML_NAMESPACE, 36);
            ctxt->dictNames = 1;
        }
    }
    if (job.mode == ParseJob::SUB_DOCUMENT && job.hostDTD)
        job.dtd = std::shared_ptr<DTD>(job.hostDTD, [](DTD *) {});

    {
        // What libxml2 raises outside the parser context (declaring an
        // entity, converting bytes, checking a declaration) goes to the
        // thread's handler, standard error unless it is this parse's.
        const xmlStructuredErrorFunc handler = xmlStructuredError;
        void *const handlerContext = xmlStructuredErrorContext;
        xmlSetStructuredErrorFunc(nullptr, onError);
        struct RestoreHandler
        {
            xmlStructuredErrorFunc handler;
            void *context;
            ~RestoreHandler() { xmlSetStructuredErrorFunc(context, handler); }
        } restoreHandler{handler, handlerContext};
        xmlParseDocument(ctxt);
    }
    reportUnseenFaults(&st);
    try {
        closeOpen(&st);
    } catch (const std::bad_alloc &) {
        job.outOfMemory = true;
    }

    if (!ctxt->wellFormed && job.fatalMessage.isEmpty() && !job.stopped && !job.stopOnErrorHit) {
        job.wellFormed = false;
        job.fatalMessage = QStringLiteral("The document is not well-formed.");
    }
    if (!ctxt->wellFormed)
        job.wellFormed = false;
    if (st.stopRequested())
        job.stopped = true;

    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    if (st.keptDoc) {
        // take the sub-document out of the DTD's document again
        for (xmlNodePtr n = st.keptDoc->children; n;) {
            xmlNodePtr next = n->next;
            if (n->type != XML_DTD_NODE) {
                xmlUnlinkNode(n);
                xmlFreeNode(n);
            }
            n = next;
        }
        freeIdTables(st.keptDoc);
        doc = nullptr;
    } else if (doc) {
        if (!job.dtd)
            job.dtd = buildDTD(doc, job.ignoreCase);
        if (job.mode != ParseJob::SUB_DOCUMENT && job.wellFormed && (doc->intSubset || doc->extSubset)) {
            for (xmlNodePtr n = doc->children; n;) {
                xmlNodePtr next = n->next;
                if (n->type != XML_DTD_NODE) {
                    xmlUnlinkNode(n);
                    xmlFreeNode(n);
                }
                n = next;
            }
            freeIdTables(doc);
            job.dtd->setURL(QUrl(str(doc->extSubset ? doc->extSubset->SystemID : nullptr)));
            job.dtd->setNative(doc, releaseDoc);
        } else {
            xmlFreeDoc(doc);
        }
    }
    if (!job.dtd)
        job.dtd = std::make_shared<DTD>();
    xmlFreeParserCtxt(ctxt);
}

} // namespace arbolex
