// The parse as one object (LibxmlParseRun.h): it chooses the feeder for the
// input (LibxmlInput.h), makes libxml2's parser context with the handlers of
// LibxmlSax.h, runs libxml2's parse, and then hands the job the tree, the DTD
// model and what is left of libxml2's document. The rest of the parse
// happens in the callbacks libxml2 calls meanwhile.

#include "arbolex/parser/LibxmlParseRun.h"

#include "arbolex/parser/DTD.h"
#include "arbolex/parser/EntityLoader.h"
#include "arbolex/parser/LibxmlDTDModel.h"
#include "arbolex/parser/LibxmlErrors.h"
#include "arbolex/parser/LibxmlIds.h"
#include "arbolex/parser/LibxmlInput.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/LibxmlSax.h"
#include "arbolex/parser/LibxmlTreeBuilder.h"
#include "arbolex/util/UriText.h"

#include <libxml/dict.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <memory>
#include <new>

namespace arbolex {
namespace libxmlparse {

namespace {

void releaseDoc(void *handle)
{
    xmlFreeDoc(static_cast<xmlDocPtr>(handle));
}

struct FreeDoc
{
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// Whether text is a public identifier that can stand between double quotes:
// not empty, and only of the characters a public identifier may hold.
bool isPublicIdText(const QString &text)
{
    if (text.isEmpty())
        return false;
    static const QLatin1String marks("-'()+,./:=?;!*#@$_% \r\n");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && !marks.contains(c))
            return false;
    }
    return true;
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
        const int n = st->feeder->read(buffer, len);
        if (n > 0)
            st->textRead += n;
        return n;
    } catch (const std::bad_alloc &) {
        st->job.outOfMemory = true;
        return -1;
    } catch (...) {
        if (!st->job.exception)
            st->job.exception = std::current_exception();
        return -1;
    }
}

// Removes every node of doc but its document type declaration.
void keepOnlyTheDTD(xmlDocPtr doc)
{
    for (xmlNodePtr n = doc->children; n;) {
        xmlNodePtr next = n->next;
        if (n->type != XML_DTD_NODE) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = next;
    }
}

} // namespace

void heedEncodingDeclarations(xmlParserCtxtPtr ctxt, bool decodedInput, EncodingStage stage)
{
    switch (stage) {
    case EncodingStage::BEFORE_PARSE:
        if (decodedInput) {
            xmlSwitchToEncoding(ctxt, xmlFindCharEncodingHandler("UTF-8"));
            // libxml2 would switch to the encoding the declaration names
            // for the input it has not yet taken
            ctxt->options |= XML_PARSE_IGNORE_ENC;
        }
        break;
    case EncodingStage::AFTER_XML_DECLARATION:
        ctxt->options &= ~XML_PARSE_IGNORE_ENC;
        break;
    }
}

ParseRun::ParseRun(ParseJob &job)
    : m_job(job),
      m_st(job),
      m_previous(tl_state),
      m_handler(xmlStructuredError),
      m_handlerContext(xmlStructuredErrorContext)
{
    // What libxml2 raises outside the parser context (declaring an entity,
    // converting bytes, checking a declaration) goes to the thread's
    // handler, standard error unless it is this parse's.
    tl_state = &m_st;
    xmlSetStructuredErrorFunc(nullptr, onError);
}

ParseRun::~ParseRun()
{
    if (m_ctxt) {
        // The document the context was building, unless it is the host's.
        xmlDocPtr doc = m_ctxt->myDoc;
        m_ctxt->myDoc = nullptr;
        if (doc && doc != m_st.keptDoc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(m_ctxt);
    }
    returnHostDocument();
    xmlSetStructuredErrorFunc(m_handlerContext, m_handler);
    tl_state = m_previous;
}

void ParseRun::run()
{
    QString inputName;
    if (!openInput(inputName))
        return;
    m_st.loader =
        std::make_unique<EntityLoader>(m_st, m_job.mode, m_job.noName ? QUrl() : m_job.base, m_job.ignoreCase, m_job.stop);
    makeContext(inputName);
    borrowHostDocument();
    if (m_job.mode == ParseJob::SUB_DOCUMENT && m_job.hostDTD)
        m_job.dtd = std::shared_ptr<DTD>(m_job.hostDTD, [](DTD *) {});

    xmlParseDocument(m_ctxt);
    reportUnseenFaults(&m_st);
    try {
        closeOpen(&m_st);
    } catch (const std::bad_alloc &) {
        m_job.outOfMemory = true;
    } catch (...) {
        if (!m_job.exception)
            m_job.exception = std::current_exception();
    }
    finish();
}

bool ParseRun::openInput(QString &inputName)
{
    ParseJob &job = m_job;
    if (job.mode == ParseJob::DTD_FILE) {
        // The stand-in document names the DTD as a document would: by its
        // public identifier too, so that the catalog is asked for it first.
        // A public identifier holds no double quote; one that is not made
        // of the characters a public identifier may hold is left out.
        const QString u = EntityLoader::uriOf(job.url);
        const QString doctype = isPublicIdText(job.publicId)
                                    ? QStringLiteral("<!DOCTYPE arbolex-dtd PUBLIC \"%1\" \"%2\">").arg(job.publicId, u)
                                    : QStringLiteral("<!DOCTYPE arbolex-dtd SYSTEM \"%1\">").arg(u);
        m_st.feeder = std::make_unique<BytesFeeder>((doctype + QStringLiteral("<arbolex-dtd/>")).toUtf8());
        job.dtdURL = job.url.toString();
        // errors of the stand-in document are told apart by its empty name
        inputName.clear();
    } else if (job.text) {
        m_st.feeder = std::make_unique<TextFeeder>(job.text);
        if (!job.noName && !job.base.isEmpty())
            inputName = EntityLoader::uriOf(job.base);
    } else {
        QString path;
        QString why;
        if (!localPathOf(job.url, path, &why)) {
            job.wellFormed = false;
            job.fatalMessage = why;
            job.errors.append(ErrorMsg(0, 0, job.fatalMessage));
            return false;
        }
        auto f = std::make_unique<FileFeeder>(path);
        if (!f->open(&why)) {
            job.wellFormed = false;
            job.fatalMessage = why;
            job.errors.append(ErrorMsg(0, 0, why));
            return false;
        }
        m_st.feeder = std::move(f);
        inputName = EntityLoader::uriOf(job.url);
    }
    if (!job.prefix.isEmpty()) {
        m_st.feeder->setPrefix(job.prefix);
        // libxml2 counts columns in characters, a pair of code units as one
        m_st.prefixLen = int(QString::fromUtf8(job.prefix).toUcs4().size());
    }
    if (job.ignoreCase)
        m_st.feeder->setFolder(&m_st.folder);
    m_st.mainFile = inputName.toUtf8();
    return true;
}

void ParseRun::makeContext(const QString &inputName)
{
    initSaxHandler(m_st.sax);
    m_ctxt = xmlCreateIOParserCtxt(&m_st.sax, nullptr, readCallback, nullptr, &m_st, XML_CHAR_ENCODING_NONE);
    if (!m_ctxt)
        throw std::bad_alloc();
    m_st.main = m_ctxt;
    // the root of the contexts of entity text (State::noteContext)
    m_ctxt->_private = m_ctxt;
    int options = XML_PARSE_DTDLOAD | XML_PARSE_BIG_LINES | XML_PARSE_NONET;
    if (m_job.validate)
        options |= XML_PARSE_DTDVALID;
    xmlCtxtUseOptions(m_ctxt, options);
    // The vctxt reports through the structured handler as well.
    m_ctxt->vctxt.error = nullptr;
    m_ctxt->vctxt.warning = nullptr;
    heedEncodingDeclarations(m_ctxt, m_st.feeder->decoded(), EncodingStage::BEFORE_PARSE);
    if (!inputName.isEmpty() && m_ctxt->input && !m_ctxt->input->filename)
        m_ctxt->input->filename = reinterpret_cast<char *>(xmlStrdup(BAD_CAST m_st.mainFile.constData()));
    // Nodes are freed while the parse goes on: IDs are registered by value.
    m_ctxt->parseMode = XML_PARSE_READER;
}

void ParseRun::borrowHostDocument()
{
    // A sub-document is read against the DTD's own document, with its
    // dictionary, so that its entities resolve and nothing dangles.
    if (m_job.mode != ParseJob::SUB_DOCUMENT || !m_job.hostDTD || !m_job.hostDTD->native())
        return;
    m_hostLock = std::unique_lock<std::mutex>(m_job.hostDTD->nativeLock());
    m_st.keptDoc = static_cast<xmlDocPtr>(m_job.hostDTD->native());
    freeIdTables(m_st.keptDoc);
    if (m_st.keptDoc->dict) {
        xmlDictFree(m_ctxt->dict);
        m_ctxt->dict = m_st.keptDoc->dict;
        xmlDictReference(m_ctxt->dict);
        m_ctxt->str_xml = xmlDictLookup(m_ctxt->dict, BAD_CAST "xml", 3);
        m_ctxt->str_xmlns = xmlDictLookup(m_ctxt->dict, BAD_CAST "xmlns", 5);
        m_ctxt->str_xml_ns = xmlDictLookup(m_ctxt->dict, XML_XML_NAMESPACE, 36);
        m_ctxt->dictNames = 1;
    }
}

void ParseRun::returnHostDocument()
{
    if (!m_st.keptDoc || m_hostReturned)
        return;
    m_hostReturned = true;
    keepOnlyTheDTD(m_st.keptDoc);
    freeIdTables(m_st.keptDoc);
}

void ParseRun::finish()
{
    ParseJob &job = m_job;
    if (!m_ctxt->wellFormed && job.fatalMessage.isEmpty() && !job.stopped && !job.stopOnErrorHit) {
        job.wellFormed = false;
        job.fatalMessage = QStringLiteral("The document is not well-formed.");
    }
    if (!m_ctxt->wellFormed)
        job.wellFormed = false;
    if (m_st.stopRequested())
        job.stopped = true;
    job.textRead = m_st.textRead;
    job.textExpanded = m_st.textExpanded;
    job.expansionPeak = m_st.expansionPeak;

    if (m_st.keptDoc) {
        returnHostDocument();
    } else if (m_ctxt->myDoc) {
        std::unique_ptr<xmlDoc, FreeDoc> doc(m_ctxt->myDoc);
        m_ctxt->myDoc = nullptr;
        if (!job.dtd)
            job.dtd = buildDTD(doc.get(), job.ignoreCase);
        if (job.mode != ParseJob::SUB_DOCUMENT && job.wellFormed && (doc->intSubset || doc->extSubset)) {
            // The DTD's own document stays with the DTD, for sub-document
            // parses against it.
            keepOnlyTheDTD(doc.get());
            freeIdTables(doc.get());
            job.dtd->setURL(QUrl(str(doc->extSubset ? doc->extSubset->SystemID : nullptr)));
            job.dtd->setNative(doc.release(), releaseDoc);
        }
    }
    if (!job.dtd)
        job.dtd = std::make_shared<DTD>();
}

} // namespace libxmlparse
} // namespace arbolex
