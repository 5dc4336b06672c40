#include "arbolex/parser/EntityLoader.h"

#include "arbolex/parser/HttpFetch.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/UriText.h"

#include <libxml/catalog.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

namespace arbolex {

namespace {

constexpr qint64 MAX_LOCAL_ENTITY_BYTES = qint64(512) * 1024 * 1024;

// A refused entity keeps its verdict in its URI, where libxml2 takes the
// reference from when it reads the entity: "<mark><verdict>:<reference>".
constexpr char REFUSED_MARK[] = "arbolex-refused:";

thread_local EntityLoader *tl_loader = nullptr;
xmlExternalEntityLoader g_defaultLoader = nullptr;
std::mutex g_catalogLock;

// A reference as libxml2 hands it over: a URL, or a path without a scheme.
QUrl toUrl(const QString &reference)
{
    if (QDir::isAbsolutePath(reference))
        return QUrl::fromLocalFile(reference);
    return QUrl(reference);
}

bool isHttp(const QUrl &u)
{
    return u.scheme() == QLatin1String("http");
}

// What the parse reports of an external entity it cannot read.
QString notLoaded(const QString &target, const QString &why)
{
    return QStringLiteral("failed to load external entity \"%1\": %2").arg(target, why);
}

// The text of a resource, handed to the parser in pieces as a file is: the
// parser drops what it has read of such an input as it goes, while it keeps
// a memory buffer whole and stops ("Huge input lookup") once it is more
// than 10 MB into one.
struct PieceReader
{
    QByteArray data;
    qsizetype pos = 0;

    static int read(void *context, char *buffer, int len)
    {
        auto *r = static_cast<PieceReader *>(context);
        const qsizetype n = std::min<qsizetype>(len, r->data.size() - r->pos);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, r->data.constData() + r->pos, size_t(n));
        r->pos += n;
        return int(n);
    }
    static int close(void *context)
    {
        delete static_cast<PieceReader *>(context);
        return 0;
    }
};

xmlParserInputPtr makeInput(xmlParserCtxtPtr ctxt, const QByteArray &data, const QString &name)
{
    auto *reader = new PieceReader{data};
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(PieceReader::read, PieceReader::close, reader, XML_CHAR_ENCODING_NONE);
    if (!buf) {
        delete reader;
        return nullptr;
    }
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    in->filename = reinterpret_cast<char *>(xmlStrdup(BAD_CAST name.toUtf8().constData()));
    return in;
}

} // namespace

// ---------------------------------------------------------------------------
// The origin rule.

EntityLoader::Place EntityLoader::place(const QString &namer, const QString &target, bool inCatalog)
{
    if (inCatalog)
        return IN_CATALOG;
    if (QDir::isAbsolutePath(target))
        return LOCAL_FILE;
    const QUrl u(target);
    if (u.scheme().isEmpty())
        return UNRESOLVED;
    if (u.isLocalFile())
        return LOCAL_FILE;
    if (!isHttp(u))
        return OTHER_SCHEME;
    const QUrl from = toUrl(namer);
    return isHttp(from) && from.host().compare(u.host(), Qt::CaseInsensitive) == 0 ? SAME_HOST : OTHER_HOST;
}

EntityLoader::Verdict EntityLoader::rule(Kind kind, const QString &namer, const QString &target, bool inCatalog,
                                         bool remoteDocument)
{
    // Who may name what. A resource read over http names only what the
    // catalog holds and what its own host serves; a local one names local
    // files and, for the DTD and its parts, any http URL. Entities in
    // content come from the catalog or local files only, and from local
    // files only when the document itself is local.
    constexpr Verdict R = READ, LOCAL = REFUSED_LOCAL, HOST = REFUSED_OTHER_HOST, NET = REFUSED_NETWORK,
                      SCHEME = REFUSED_SCHEME, REL = REFUSED_UNRESOLVED;
    // clang-format off
    static constexpr Verdict table[3][2][6] = {
        //                                catalog local file same host other host other scheme relative
        { /* DTD, named locally        */ {R,     R,         R,        R,         SCHEME,      REL},
          /* DTD, named over http      */ {R,     LOCAL,     R,        HOST,      SCHEME,      REL} },
        { /* %entity, named locally    */ {R,     R,         R,        R,         SCHEME,      REL},
          /* %entity, named over http  */ {R,     LOCAL,     R,        HOST,      SCHEME,      REL} },
        { /* &entity, named locally    */ {R,     R,         NET,      NET,       SCHEME,      REL},
          /* &entity, named over http  */ {R,     LOCAL,     NET,      NET,       SCHEME,      REL} },
    };
    // clang-format on
    // An entity in content counts as named over http when the document is.
    const bool remote = isHttp(toUrl(namer)) || (kind == GENERAL_ENTITY && remoteDocument);
    return table[kind][remote ? 1 : 0][place(namer, target, inCatalog)];
}

QString EntityLoader::reason(Verdict verdict, const QString &target)
{
    switch (verdict) {
    case REFUSED_LOCAL:
        return QStringLiteral("a resource read over http may not name a local file");
    case REFUSED_OTHER_HOST:
        return QStringLiteral("a resource read over http may name only resources of its own host");
    case REFUSED_NETWORK:
        return QStringLiteral("entities in content are not read from the network");
    case REFUSED_SCHEME:
        return QStringLiteral("the scheme of %1 is not read").arg(target);
    case REFUSED_UNRESOLVED:
        return QStringLiteral("cannot resolve the relative reference %1").arg(target);
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------

EntityLoader::EntityLoader(Client &client, const QUrl &documentBase, bool ignoreCase, const std::atomic<bool> *stop)
    : m_client(client),
      m_document(documentBase.isEmpty() ? QString() : uriOf(documentBase)),
      m_remoteDocument(isHttp(documentBase)),
      m_ignoreCase(ignoreCase),
      m_stop(stop),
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
        xmlInitParser();
        xmlInitializeCatalog();
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(hook);
    });
}

QString EntityLoader::catalogResolve(const QString &publicId, const QString &systemId)
{
    if (publicId.isEmpty() && systemId.isEmpty())
        return QString();
    std::lock_guard<std::mutex> lock(g_catalogLock);
    const QByteArray pub = publicId.toUtf8();
    const QByteArray sys = systemId.toUtf8();
    xmlChar *r = xmlCatalogResolve(publicId.isEmpty() ? nullptr : BAD_CAST pub.constData(),
                                   systemId.isEmpty() ? nullptr : BAD_CAST sys.constData());
    if (!r && !systemId.isEmpty())
        r = xmlCatalogResolveURI(BAD_CAST sys.constData());
    QString out = r ? QString::fromUtf8(reinterpret_cast<const char *>(r)) : QString();
    xmlFree(r);
    return out;
}

// Where the text an input holds was written: the place it was read from,
// or for the replacement text of an internal parameter entity, the place
// its text came from when that is known (empty otherwise).
QString EntityLoader::originOf(xmlParserInputPtr in) const
{
    if (!in)
        return QString();
    if (in->filename)
        return QString::fromUtf8(in->filename);
    // The input of an internal entity reads the entity's text where it is:
    // its base is ent->content (libxml2 2.9 copies nothing).
    return m_origins.value(in->base);
}

// The resource whose text is being read: the innermost input whose text
// has a known place (the replacement text of an internal entity has one
// when it came from a single resource), else the document.
QString EntityLoader::namerOf(xmlParserCtxtPtr ctxt) const
{
    if (ctxt) {
        for (int i = ctxt->inputNr; i-- > 0;) {
            const QString origin = originOf(ctxt->inputTab[i]);
            if (!origin.isEmpty())
                return origin;
        }
    }
    return m_document;
}

// The place the text of the internal parameter entity whose literal the
// parser has just read comes from, or an empty string. What counts is where
// each '<' of the text stands, as a declaration's base is where its '<'
// stands: the resource the literal is in for a '<' of its own, the place of
// the entity for each parameter-entity reference whose text holds one.
// Known only when they all stand in one place. The parser calls back right
// after the closing quote; a literal holds no quote of its own kind.
QString EntityLoader::literalOrigin(xmlParserCtxtPtr ctxt) const
{
    const xmlParserInputPtr in = ctxt->input;
    if (!in || !in->base || !in->cur || in->cur <= in->base)
        return QString();
    const xmlChar quote = in->cur[-1];
    if (quote != '"' && quote != '\'')
        return QString();
    const xmlChar *const end = in->cur - 1;
    const void *open = memrchr(in->base, quote, size_t(end - in->base));
    if (!open)
        return QString();
    QString origin;
    const auto from = [&origin](const QString &place) {
        if (place.isEmpty() || (!origin.isEmpty() && origin != place))
            return false;
        origin = place;
        return true;
    };
    for (const xmlChar *p = static_cast<const xmlChar *>(open) + 1; p < end;) {
        const xmlChar c = *p;
        if (c == '<') {
            if (!from(originOf(in)))
                return QString();
            ++p;
            continue;
        }
        if (c != '%') {
            ++p;
            continue;
        }
        const auto *semi = static_cast<const xmlChar *>(memchr(p, ';', size_t(end - p)));
        if (!semi || semi == p + 1)
            return QString();
        const QByteArray name(reinterpret_cast<const char *>(p + 1), semi - p - 1);
        p = semi + 1;
        const xmlEntityPtr pe = xmlGetParameterEntity(ctxt->myDoc, BAD_CAST name.constData());
        if (!pe)
            return QString();
        // an entity whose text starts no markup (a refused one brings none)
        if (!pe->content || !xmlStrchr(pe->content, '<'))
            continue;
        if (pe->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
            const char *uri = reinterpret_cast<const char *>(pe->URI);
            if (!from(uri ? QString::fromUtf8(uri) : QString()))
                return QString();
        } else if (!from(m_origins.value(pe->content))) {
            return QString();
        }
    }
    return origin;
}

void EntityLoader::declared(xmlParserCtxtPtr ctxt, const unsigned char *name, int type)
{
    if (!ctxt || !ctxt->myDoc || !name)
        return;
    if (type != XML_EXTERNAL_PARAMETER_ENTITY && type != XML_EXTERNAL_GENERAL_PARSED_ENTITY
        && type != XML_INTERNAL_PARAMETER_ENTITY)
        return;
    xmlDtdPtr subset = ctxt->inSubset == 2 ? ctxt->myDoc->extSubset : ctxt->myDoc->intSubset;
    if (!subset)
        return;
    void *table = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY ? subset->entities : subset->pentities;
    auto *ent = table ? static_cast<xmlEntityPtr>(xmlHashLookup(static_cast<xmlHashTablePtr>(table), name)) : nullptr;
    // The first declaration binds: a later one of the same name changes
    // nothing and is not judged again.
    if (!ent || int(ent->etype) != type || m_judged.contains(ent))
        return;
    if (type == XML_INTERNAL_PARAMETER_ENTITY) {
        // Only a text that can hold a declaration needs its place.
        if (!ent->content || !xmlStrchr(ent->content, '<'))
            return;
        m_judged.insert(ent);
        const QString origin = literalOrigin(ctxt);
        if (!origin.isEmpty())
            m_origins.insert(ent->content, origin);
        return;
    }
    if (!ent->URI)
        return;
    m_judged.insert(ent);
    // A relative system identifier is relative to the resource in which the
    // declaration stands. In the replacement text of an internal parameter
    // entity the parser knows none and resolves it against nothing.
    if (!ctxt->input || !ctxt->input->filename) {
        const QString origin = originOf(ctxt->input);
        if (!origin.isEmpty() && ent->SystemID) {
            if (xmlChar *uri = xmlBuildURI(ent->SystemID, BAD_CAST origin.toUtf8().constData())) {
                xmlFree(const_cast<xmlChar *>(ent->URI));
                ent->URI = uri;
            }
        }
    }
    const QString target = QString::fromUtf8(reinterpret_cast<const char *>(ent->URI));
    const QString publicId = ent->ExternalID ? QString::fromUtf8(reinterpret_cast<const char *>(ent->ExternalID)) : QString();
    const Kind kind = type == XML_EXTERNAL_PARAMETER_ENTITY ? PARAMETER_ENTITY : GENERAL_ENTITY;
    Verdict v = rule(kind, namerOf(ctxt), target, false, m_remoteDocument);
    // what the catalog holds is always read
    if (v != READ && !catalogResolve(publicId, target).isEmpty())
        v = READ;
    if (v == READ) {
        m_allowed.insert(target);
        return;
    }
    const QByteArray marked = QByteArray(REFUSED_MARK) + QByteArray::number(int(v)) + ':' + target.toUtf8();
    xmlFree(const_cast<xmlChar *>(ent->URI));
    ent->URI = xmlStrdup(BAD_CAST marked.constData());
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
    const bool isDTD = m_dtdPending;
    m_dtdPending = false;
    Verdict verdict;
    const QString target = location(QString::fromUtf8(url ? url : ""), &verdict);
    const QString publicId = QString::fromUtf8(id ? id : "");

    QString where;
    if (verdict == READ) {
        where = catalogResolve(publicId, target);
        if (isDTD) {
            verdict = rule(DOCUMENT_DTD, m_document, target, !where.isEmpty(), m_remoteDocument);
        } else if (!m_allowed.contains(target)) {
            // an entity whose declaration was not judged (none should be):
            // judged by the resource it is read for
            const Kind kind = ctxt && ctxt->inSubset != 0 ? PARAMETER_ENTITY : GENERAL_ENTITY;
            verdict = rule(kind, namerOf(ctxt), target, !where.isEmpty(), m_remoteDocument);
        }
    }

    QString why;
    QByteArray data;
    if (!readTarget(verdict, target, where, true, data, why, m_stop)) {
        if (isDTD)
            m_client.dtdNotRead(why);
        else
            m_client.entityNotRead(ctxt, notLoaded(target, why));
        return nullptr;
    }
    DecodingFault fault;
    const QByteArray text = normalizeInput(data, m_ignoreCase, nullptr, &fault);
    if (fault.line > 0) {
        fault.inDTD = isDTD || (ctxt && ctxt->inSubset != 0);
        m_faults.insert(where.toUtf8(), fault);
    }
    return makeInput(ctxt, text, where);
}

bool EntityLoader::readTarget(Verdict verdict, const QString &target, QString &where, bool network, QByteArray &data,
                              QString &why, const std::atomic<bool> *stop)
{
    if (verdict != READ) {
        why = reason(verdict, target);
        return false;
    }
    if (where.isEmpty() && place(QString(), target, false) == UNRESOLVED) {
        why = reason(REFUSED_UNRESOLVED, target);
        return false;
    }
    const QUrl url = toUrl(where.isEmpty() ? target : where);
    if (!network && isHttp(url)) {
        why = reason(REFUSED_NETWORK, target);
        return false;
    }
    if (!network && !url.isLocalFile()) {
        why = reason(REFUSED_SCHEME, target);
        return false;
    }
    if (!where.isEmpty())
        return readResource(url, data, &why, stop);
    // The origin of what the resource names is where it was read from in
    // the end, after redirects.
    QUrl read;
    const bool ok = readResource(url, data, &why, stop, &read);
    where = isHttp(read) ? uriOf(read) : target;
    return ok;
}

// ---------------------------------------------------------------------------
// Reading an entity after the parse.

QString EntityLoader::location(const QString &uri, Verdict *verdict)
{
    if (verdict)
        *verdict = READ;
    if (!uri.startsWith(QLatin1String(REFUSED_MARK)))
        return uri;
    const QString rest = uri.mid(qsizetype(sizeof REFUSED_MARK) - 1);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (verdict)
        *verdict = Verdict(rest.left(colon).toInt());
    return rest.mid(colon + 1);
}

bool EntityLoader::readEntityText(const QString &uri, const QString &publicId, QString &text, QString *why)
{
    install();
    text.clear();
    Verdict verdict;
    const QString target = location(uri, &verdict);
    QString where = verdict == READ ? catalogResolve(publicId, target) : QString();
    QString error;
    QByteArray data;
    bool ok = readTarget(verdict, target, where, false, data, error, nullptr);
    if (ok) {
        const QByteArray encoding = TextCodec::detect(data.left(4096));
        const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
        if (!codec) {
            ok = false;
            error = QStringLiteral("Unknown encoding %1").arg(QString::fromLatin1(encoding));
        } else {
            const QString decoded = codec->decodeAll(data);
            if (codec->hasDecodingError()) {
                ok = false;
                error = QStringLiteral("Bytes invalid in the encoding %1").arg(QString::fromLatin1(codec->name()));
            } else if (decoded.startsWith(QLatin1String("<?xml")) && decoded.size() > 5 && decoded.at(5).isSpace()) {
                const qsizetype end = decoded.indexOf(QLatin1String("?>"), 5);
                if (end < 0) {
                    ok = false;
                    error = QStringLiteral("The text declaration of %1 is not closed").arg(target);
                } else {
                    text = decoded.mid(end + 2);
                }
            } else {
                text = decoded;
            }
        }
    }
    if (!ok && why)
        *why = notLoaded(target, error);
    return ok;
}

// ---------------------------------------------------------------------------

QString catalogLookup(const QString &publicId, const QString &systemId)
{
    EntityLoader::install();
    return EntityLoader::catalogResolve(publicId, systemId);
}

bool readResource(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop, QUrl *readFrom)
{
    if (readFrom)
        *readFrom = url;
    if (isHttp(url))
        return HttpFetch::fetch(url, data, error, stop, HttpFetch::DEFAULT_MAX_BYTES, readFrom);
    if (!url.isLocalFile() && !url.scheme().isEmpty()) {
        if (error)
            *error = QStringLiteral("The scheme of %1 is not read").arg(url.toString());
        return false;
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("No such file: %1").arg(path);
        return false;
    }
    if (info.size() > MAX_LOCAL_ENTITY_BYTES) {
        if (error)
            *error = QStringLiteral("%1 is too large").arg(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1").arg(path);
        return false;
    }
    data = f.readAll();
    return true;
}

} // namespace arbolex
