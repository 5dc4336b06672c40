#include "arbolex/parser/EntityLoader.h"

#include "arbolex/parser/Catalog.h"
#include "arbolex/parser/EntityInput.h"
#include "arbolex/parser/EntityMark.h"
#include "arbolex/parser/LiteralScan.h"
#include "arbolex/parser/ReadAfterParse.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <mutex>
#include <utility>

namespace arbolex {

namespace {

thread_local EntityLoader *tl_loader = nullptr;
xmlExternalEntityLoader g_defaultLoader = nullptr;

using Text = LoadRule::Text;
using Trust = LoadRule::Trust;

QString textOf(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// Keeps what a declaration got in libxml2's entity (EntityMark).
void putMark(xmlEntityPtr ent, LoadRule::Verdict verdict, const Text &text, const QString &reference)
{
    const QByteArray marked =
        EntityMark::write(verdict, text, QByteArray(reinterpret_cast<const char *>(ent->name)), reference);
    xmlFree(const_cast<xmlChar *>(ent->URI));
    ent->URI = xmlStrdup(BAD_CAST marked.constData());
}

} // namespace

EntityLoader::EntityLoader(Client &client, ParseJob::Mode mode, const QUrl &documentBase, bool ignoreCase,
                           const std::atomic<bool> *stop)
    : m_client(client),
      m_ignoreCase(ignoreCase),
      m_texts(documentBase),
      m_reads(stop, mode != ParseJob::SUB_DOCUMENT),
      m_previous(tl_loader)
{
    tl_loader = this;
}

EntityLoader::~EntityLoader()
{
    tl_loader = m_previous;
}

QString EntityLoader::uriOf(const QUrl &url)
{
    // A fully encoded scheme, user and host hold no quote.
    return uriText(url).replace(QLatin1Char('"'), QLatin1String("%22"));
}

void EntityLoader::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Catalog::initialize();
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(hook);
    });
}

QString EntityLoader::catalogResolve(const QString &publicId, const QString &systemId)
{
    return Catalog::ask(publicId, systemId).text;
}

QString EntityLoader::location(const QString &uri, LoadRule::Verdict *verdict)
{
    return EntityMark::location(uri, verdict);
}

bool EntityLoader::readEntityText(const QString &uri, const QString &publicId, QString &text, QString *why,
                                  bool inNetworkText)
{
    return ReadAfterParse::entityText(uri, publicId, text, why, inNetworkText);
}

bool EntityLoader::isNetworkText(const QString &uri)
{
    // Every entity a parse declares gets a mark: one without it was
    // declared in no text of a parse's.
    Text named = Text::unknown();
    return EntityMark::read(uri, nullptr, &named, nullptr) && named.trust.isNetwork();
}

QString EntityLoader::notLoaded(const QString &uri, const QString &why, bool networkShut)
{
    if (networkShut)
        return QStringLiteral("failed to load an external entity: %1").arg(why);
    LoadRule::Verdict verdict = LoadRule::REFUSED_UNJUDGED;
    Text named = Text{Trust::local(), false};
    QString target = uri;
    EntityMark::read(uri, &verdict, &named, &target);
    if (named.trust.isNetwork() && named.holdsLocal) {
        const QString reason = verdict == LoadRule::READ ? QStringLiteral("it cannot be read")
                                                         : LoadRule::reason(verdict, QStringLiteral("(not shown)"));
        return QStringLiteral("failed to load an external entity whose reference holds local text: %1").arg(reason);
    }
    return QStringLiteral("failed to load external entity \"%1\": %2").arg(shownText(target), why);
}

// ---------------------------------------------------------------------------

void EntityLoader::declared(xmlParserCtxtPtr ctxt, const unsigned char *name, int type)
{
    if (!ctxt || !ctxt->myDoc || !name)
        return;
    if (type != XML_EXTERNAL_PARAMETER_ENTITY && type != XML_EXTERNAL_GENERAL_PARSED_ENTITY
        && type != XML_INTERNAL_PARAMETER_ENTITY && type != XML_INTERNAL_GENERAL_ENTITY)
        return;
    xmlDtdPtr subset = ctxt->inSubset == 2 ? ctxt->myDoc->extSubset : ctxt->myDoc->intSubset;
    if (!subset)
        return;
    const bool general = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_INTERNAL_GENERAL_ENTITY;
    void *table = general ? subset->entities : subset->pentities;
    auto *ent = table ? static_cast<xmlEntityPtr>(xmlHashLookup(static_cast<xmlHashTablePtr>(table), name)) : nullptr;
    // The first declaration binds: a later one of the same name changes
    // nothing and is not judged again.
    if (!ent || int(ent->etype) != type || m_judged.contains(ent))
        return;
    m_judged.insert(ent);
    if (type == XML_INTERNAL_PARAMETER_ENTITY) {
        m_texts.declaredInternal(ctxt, ent);
        return;
    }
    if (type == XML_INTERNAL_GENERAL_ENTITY) {
        // References in its replacement text stand in that text, which a
        // parse that reuses the entity (a sub-document's) learns from its
        // mark.
        putMark(ent, LoadRule::READ, m_texts.declaredInternal(ctxt, ent), QString());
        return;
    }
    // The system identifier is escaped and resolved here, whatever libxml2
    // made of it (it makes no URI of one with a blank or a letter outside
    // ASCII), against the resource in which the declaration stands: the
    // text's own place, the place of the text an internal parameter entity
    // was written in, nothing when that is not known, and in an entity's
    // text read again where libxml2 keeps it, its mark's.
    const QString target =
        ent->SystemID ? resolvedSystemId(textOf(ent->SystemID), m_texts.baseOf(ctxt->input)) : QString();
    const Text text = m_texts.declaredExternal(ctxt, ent->SystemID);
    // One that is no URI reference even so is known by what was written.
    const QString reference = target.isNull() ? textOf(ent->SystemID) : target;
    const LoadRule::Kind kind =
        type == XML_EXTERNAL_PARAMETER_ENTITY ? LoadRule::PARAMETER_ENTITY : LoadRule::GENERAL_ENTITY;
    const LoadRule::Verdict verdict =
        LoadRule::declared(text, kind, target, Catalog::ask(textOf(ent->ExternalID), reference));
    putMark(ent, verdict, text, reference);
}

bool EntityLoader::identifierNotTaken(xmlParserCtxtPtr ctxt, const unsigned char *systemId)
{
    if (!ctxt || !ctxt->input || !systemId)
        return false;
    // libxml2 refuses a fragment in any system identifier
    const QByteArray escaped = escapedSystemId(textOf(systemId)).toUtf8();
    xmlURIPtr uri = xmlParseURI(escaped.constData());
    if (!uri)
        return false;
    const bool fragment = uri->fragment != nullptr;
    xmlFreeURI(uri);
    if (fragment)
        return false;
    QByteArray name;
    QByteArray publicId;
    QByteArray written;
    const LiteralScan::Declaration declared =
        LiteralScan::entityDeclarationBefore(ctxt->input, ctxt->input->cur, name, publicId, written);
    if (written != reinterpret_cast<const char *>(systemId))
        return false;
    // libxml2 declares a general entity all the same
    if (declared == LiteralScan::GENERAL_ENTITY)
        return true;
    if (declared != LiteralScan::PARAMETER_ENTITY)
        return false;
    if (!ctxt->disableSAX && ctxt->sax && ctxt->sax->entityDecl)
        ctxt->sax->entityDecl(ctxt->userData, BAD_CAST name.constData(), XML_EXTERNAL_PARAMETER_ENTITY,
                              publicId.isEmpty() ? nullptr : BAD_CAST publicId.constData(),
                              BAD_CAST written.constData(), nullptr);
    return true;
}

xmlParserInputPtr EntityLoader::hook(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    EntityLoader *loader = tl_loader;
    if (!loader)
        return g_defaultLoader ? g_defaultLoader(url, id, ctxt) : nullptr;
    // Nothing may cross libxml2's frames.
    try {
        return loader->load(url, id, ctxt);
    } catch (...) {
        loader->m_client.raised(std::current_exception());
        return nullptr;
    }
}

xmlParserInputPtr EntityLoader::load(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    const bool isDTD = std::exchange(m_dtdPending, false);
    const QString asked = QString::fromUtf8(url ? url : "");
    const QString publicId = QString::fromUtf8(id ? id : "");

    // The rule. Who named it: the document names its DTD; an entity
    // carries the verdict on the text that declared it. What the catalog
    // answers is what is read, and so what is judged.
    LoadRule::Verdict verdict = LoadRule::REFUSED_UNJUDGED;
    Text named = m_texts.document();
    QString target = asked;
    // the system identifier as written, for a reason to name
    QString written;
    // the entity's name, and where a reference that may not read it
    // stands, for the reason
    QString entity;
    QString referencedIn;
    if (isDTD && ctxt && ctxt->extSubURI) {
        // resolved here as an entity's is, from what the DOCTYPE wrote,
        // against the document's place
        written = textOf(ctxt->extSubURI);
        target = resolvedSystemId(written, m_texts.baseOf(ctxt->input));
    } else if (!isDTD) {
        EntityMark::read(asked, &verdict, &named, &target, &entity);
    }
    const Catalog::Answer answer = isDTD || verdict == LoadRule::READ ? Catalog::ask(publicId, target)
                                                                       : Catalog::Answer();
    if (isDTD) {
        verdict = LoadRule::declared(named, LoadRule::DOCUMENT_DTD, target, answer);
    } else if (verdict == LoadRule::READ) {
        // Where it is referenced: a reference in network text reads no
        // local file, whatever entity's text it stands in (an entity in
        // content is read in a parser context of its own, made by the one
        // its reference stands in).
        QString standsIn;
        const Trust reference = m_texts.reference(m_client.contextsOf(ctxt), &standsIn);
        verdict = LoadRule::referenced(reference, target, answer);
        if (verdict != LoadRule::READ)
            referencedIn = LoadRule::referencedIn(entity, standsIn);
    }
    // What it is to the parse: its own DTD, what the catalog supplies, or
    // any other file, which shuts the network for the rest of the parse.
    const ParseReads::Source source = answer.supplied ? ParseReads::CATALOG_TEXT
                                      : isDTD         ? ParseReads::OWN_TEXT
                                                      : ParseReads::OTHER_FILE;

    const QUrl place = answer.known() ? answer.place : urlOfReference(target);
    QString why;
    QByteArray data;
    QUrl readFrom;
    if (verdict != LoadRule::READ) {
        // A declaration was judged on what the catalog answers for it.
        const Catalog::Answer judged = isDTD || answer.known() ? answer : Catalog::ask(publicId, target);
        why = LoadRule::reason(verdict, target.isEmpty() ? written : target, judged);
        if (!referencedIn.isEmpty())
            why += QStringLiteral(": ") + referencedIn;
    }
    if (verdict != LoadRule::READ || !m_reads.read(place, source, data, why, &readFrom)) {
        if (isDTD)
            m_client.dtdNotRead(why);
        else
            m_client.entityNotRead(ctxt, notLoaded(asked, why, verdict == LoadRule::READ && isHttpUrl(place) &&
                                                                   m_reads.networkShut()));
        return nullptr;
    }

    // The text is trusted no more than the text that named it, nor than
    // the place its bytes came from; it holds what that place holds.
    const bool overHttp = isHttpUrl(readFrom);
    const Text from = answer.supplied ? Text{Trust::catalog(), false}
                      : overHttp      ? Text{Trust::network(HttpFetch::originOf(readFrom)), false}
                                      : Text{Trust::local(), true};
    const Text text{Trust::least(named.trust, from.trust), from.holdsLocal};
    if (!isDTD)
        m_texts.read(asked, text);
    const QString where = overHttp ? uriOf(readFrom) : answer.known() ? answer.text : target;
    DecodingFault fault;
    const QByteArray normalized = normalizeInput(data, m_ignoreCase, nullptr, &fault);
    if (fault.line > 0) {
        fault.inDTD = isDTD || (ctxt && ctxt->inSubset != 0);
        m_faults.insert(where.toUtf8(), fault);
    }
    m_client.textHanded(url, normalized.size());
    return EntityInput::create(ctxt, normalized, where, text);
}

} // namespace arbolex
