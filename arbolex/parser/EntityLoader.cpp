#include "arbolex/parser/EntityLoader.h"

#include "arbolex/parser/HttpFetch.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/UriText.h"
#include "arbolex/util/XmlDeclaration.h"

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

// An external entity keeps its verdict and the trust of its declaration in
// its URI, where libxml2 takes the reference from whenever it reads the
// entity: "<mark><verdict>:<trust>:<reference>". Only the loader writes it:
// every declaration it judges gets one, whatever its system identifier held.
constexpr char JUDGED_MARK[] = "arbolex-judged:";

thread_local EntityLoader *tl_loader = nullptr;
xmlExternalEntityLoader g_defaultLoader = nullptr;
std::mutex g_catalogLock;

using Trust = EntityLoader::Trust;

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

bool isMarked(const char *uri)
{
    return uri && std::strncmp(uri, JUDGED_MARK, sizeof JUDGED_MARK - 1) == 0;
}

// A trust as a mark holds it: the level, '*' when the text holds local
// text, and the origin of network text.
QByteArray trustToken(const Trust &t)
{
    QByteArray token(1, t.level == Trust::CATALOG ? 'c' : t.level == Trust::LOCAL ? 'l' : 'n');
    if (t.holdsLocal)
        token += '*';
    if (t.level == Trust::NETWORK)
        token += QUrl::toPercentEncoding(t.origin);
    return token;
}

QByteArray markOf(EntityLoader::Verdict verdict, const Trust &trust, const QString &target)
{
    return QByteArray(JUDGED_MARK) + QByteArray::number(int(verdict)) + ':' + trustToken(trust) + ':' +
           target.toUtf8();
}

// Reads a mark back; false for a URI without one.
bool unmark(const QString &uri, EntityLoader::Verdict *verdict, Trust *trust, QString *target)
{
    if (!uri.startsWith(QLatin1String(JUDGED_MARK)))
        return false;
    const qsizetype from = qsizetype(sizeof JUDGED_MARK) - 1;
    const qsizetype first = uri.indexOf(QLatin1Char(':'), from);
    const qsizetype second = first < 0 ? -1 : uri.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return false;
    bool ok = false;
    const int v = QStringView(uri).mid(from, first - from).toInt(&ok);
    const QStringView token = QStringView(uri).mid(first + 1, second - first - 1);
    if (!ok || v < EntityLoader::READ || v > EntityLoader::REFUSED_UNJUDGED || token.isEmpty())
        return false;
    if (verdict)
        *verdict = EntityLoader::Verdict(v);
    if (trust) {
        const bool holdsLocal = token.size() > 1 && token[1] == u'*';
        const QStringView origin = token.mid(holdsLocal ? 2 : 1);
        if (token[0] == u'c')
            *trust = Trust::catalog();
        else if (token[0] == u'l')
            *trust = Trust::local();
        else
            *trust = Trust::network(QUrl::fromPercentEncoding(origin.toLatin1()));
        trust->holdsLocal = holdsLocal;
    }
    if (target)
        *target = uri.mid(second + 1);
    return true;
}

// Only a local file, or no place at all, makes a document local text.
Trust documentTrust(const QUrl &place)
{
    if (place.isEmpty() || place.isLocalFile())
        return Trust::local();
    return Trust::network(isHttp(place) ? HttpFetch::originOf(place) : QString());
}

// A URL's dot segments removed, as RFC 3986 reads them, leaving every other
// character as it was written (the catalog compares written text).
QString withoutDotSegments(const QString &reference)
{
    const qsizetype scheme = reference.indexOf(QLatin1String("://"));
    if (scheme < 0 && !reference.startsWith(QLatin1Char('/')))
        return reference; // relative: nothing to read it against
    const qsizetype pathStart = scheme < 0 ? 0 : reference.indexOf(QLatin1Char('/'), scheme + 3);
    if (pathStart < 0)
        return reference;
    qsizetype pathEnd = reference.size();
    for (const char c : {'?', '#'}) {
        const qsizetype at = reference.indexOf(QLatin1Char(c), pathStart);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    const QStringView path = QStringView(reference).sliced(pathStart, pathEnd - pathStart);
    if (!path.contains(u"/."))
        return reference;
    QList<QStringView> out;
    const QList<QStringView> segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView s = segments[i];
        const bool last = i + 1 == segments.size();
        if (s == u"." || s == u"..") {
            if (s == u".." && out.size() > 1)
                out.removeLast();
            if (last)
                out.append(QStringView());
            continue;
        }
        out.append(s);
    }
    QString result = reference.left(pathStart);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('/');
        result += out[i];
    }
    result += QStringView(reference).sliced(pathEnd);
    return result;
}

// What the parse reports of an external entity it cannot read.
QString notLoaded(const QString &target, const QString &why)
{
    return QStringLiteral("failed to load external entity \"%1\": %2").arg(target, why);
}

// The same for a reference that network text named with local text in it:
// the reference is not quoted, as what it holds may be a local file's text.
QString notLoadedHidden(EntityLoader::Verdict verdict)
{
    return QStringLiteral("failed to load an external entity whose reference holds local text: %1")
        .arg(EntityLoader::reason(verdict, QStringLiteral("(not shown)")));
}

// The text of a resource, handed to the parser in pieces as a file is: the
// parser drops what it has read of such an input as it goes, while it keeps
// a memory buffer whole and stops ("Huge input lookup") once it is more
// than 10 MB into one. The reader also carries the trust of the text.
struct PieceReader
{
    QByteArray data;
    qsizetype pos = 0;
    Trust trust;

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

// The reader of an input the loader made. libxml2 swaps the read callback
// for one of its own once the input has given all its bytes; the close
// callback stays.
const PieceReader *readerOf(xmlParserInputPtr in)
{
    if (!in || !in->buf || in->buf->closecallback != PieceReader::close)
        return nullptr;
    return static_cast<const PieceReader *>(in->buf->context);
}

xmlParserInputPtr makeInput(xmlParserCtxtPtr ctxt, const QByteArray &data, const QString &name, const Trust &trust)
{
    auto *reader = new PieceReader{data, 0, trust};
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

bool isBlank(xmlChar c)
{
    return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD;
}

// The quoted literal that ends at p (blanks before p skipped), or nullptr:
// its first character and, in end, the closing quote. A literal holds no
// quote of its own kind.
const xmlChar *literalBefore(xmlParserInputPtr in, const xmlChar *p, const xmlChar **end)
{
    if (!in || !in->base || !p || p <= in->base)
        return nullptr;
    while (p > in->base && isBlank(p[-1]))
        --p;
    if (p == in->base)
        return nullptr;
    const xmlChar quote = p[-1];
    if (quote != '"' && quote != '\'')
        return nullptr;
    const xmlChar *const close = p - 1;
    const void *open = memrchr(in->base, quote, size_t(close - in->base));
    if (!open)
        return nullptr;
    *end = close;
    return static_cast<const xmlChar *>(open) + 1;
}

} // namespace

// ---------------------------------------------------------------------------
// The origin rule.

EntityLoader::Trust EntityLoader::Trust::least(const Trust &a, const Trust &b)
{
    Trust t = a.level <= b.level ? a : b;
    if (a.level == NETWORK && b.level == NETWORK && a.origin != b.origin)
        t.origin.clear();
    t.holdsLocal = a.holdsLocal || b.holdsLocal;
    return t;
}

EntityLoader::Place EntityLoader::place(const Trust &reader, const QString &target, bool inCatalog)
{
    if (inCatalog)
        return IN_CATALOG;
    if (target.isEmpty())
        return NOT_A_URI;
    if (QDir::isAbsolutePath(target))
        return LOCAL_FILE;
    const QUrl u(target);
    if (u.scheme().isEmpty())
        return UNRESOLVED;
    if (u.isLocalFile())
        return LOCAL_FILE;
    if (!isHttp(u))
        return OTHER_SCHEME;
    const bool sameOrigin =
        reader.level == Trust::NETWORK && !reader.origin.isEmpty() && reader.origin == HttpFetch::originOf(u);
    return sameOrigin ? SAME_ORIGIN : OTHER_ORIGIN;
}

EntityLoader::Verdict EntityLoader::rule(const Trust &reader, Kind kind, const QString &target, bool inCatalog)
{
    // Who may read what. Text from the network names only what the catalog
    // holds and what its own origin serves, and not even that when it holds
    // local text; local text names local files and, for the DTD and its
    // parts, any http URL. Entities in content come from the catalog or
    // local files only, and from local files only for local text.
    constexpr Verdict R = READ, LOCAL = REFUSED_LOCAL, HOST = REFUSED_OTHER_ORIGIN, NET = REFUSED_NETWORK,
                      SCHEME = REFUSED_SCHEME, REL = REFUSED_UNRESOLVED, URI = REFUSED_NOT_A_URI;
    // clang-format off
    static constexpr Verdict table[3][2][7] = {
        //                               catalog local file same origin other origin other scheme relative not a URI
        { /* DTD, local text          */ {R,     R,         R,        R,         SCHEME,      REL,     URI},
          /* DTD, network text        */ {R,     LOCAL,     R,        HOST,      SCHEME,      REL,     URI} },
        { /* %entity, local text      */ {R,     R,         R,        R,         SCHEME,      REL,     URI},
          /* %entity, network text    */ {R,     LOCAL,     R,        HOST,      SCHEME,      REL,     URI} },
        { /* &entity, local text      */ {R,     R,         NET,      NET,       SCHEME,      REL,     URI},
          /* &entity, network text    */ {R,     LOCAL,     NET,      NET,       SCHEME,      REL,     URI} },
    };
    // clang-format on
    const bool network = reader.level == Trust::NETWORK;
    const Place p = place(reader, target, inCatalog);
    const Verdict v = table[kind][network ? 1 : 0][p];
    if (v == READ && network && reader.holdsLocal && p == SAME_ORIGIN)
        return REFUSED_LOCAL_TEXT;
    return v;
}

bool EntityLoader::isCatalogText(const QString &answer)
{
    // the path exactly as readResource opens it
    QString path;
    if (QDir::isAbsolutePath(answer)) {
        path = answer;
    } else {
        const QUrl u(answer);
        if (!u.isLocalFile())
            return false;
        path = u.toLocalFile();
    }
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/')))
        if (segment == u"." || segment == u"..")
            return false;
    return true;
}

EntityLoader::Verdict EntityLoader::judge(const Trust &reader, Kind kind, const QString &target,
                                          const QString &answer)
{
    if (answer.isEmpty())
        return rule(reader, kind, target, false);
    return rule(reader, kind, answer, isCatalogText(answer));
}

QString EntityLoader::reason(Verdict verdict, const QString &target)
{
    switch (verdict) {
    case REFUSED_LOCAL:
        return QStringLiteral("a resource read over http may not name a local file");
    case REFUSED_OTHER_ORIGIN:
        return QStringLiteral("a resource read over http may name only resources of its own origin "
                              "(scheme, host and port)");
    case REFUSED_NETWORK:
        return QStringLiteral("entities in content are not read from the network");
    case REFUSED_SCHEME:
        return QStringLiteral("the scheme of %1 is not read").arg(target);
    case REFUSED_UNRESOLVED:
        return QStringLiteral("cannot resolve the relative reference %1").arg(target);
    case REFUSED_NOT_A_URI:
        return QStringLiteral("the system identifier %1 is not a URI").arg(target);
    case REFUSED_LOCAL_TEXT:
        return QStringLiteral("text that holds text of a local file may not name a network resource");
    case REFUSED_UNJUDGED:
        return QStringLiteral("the parse left no verdict on reading %1").arg(target);
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------

EntityLoader::EntityLoader(Client &client, const QUrl &documentBase, bool ignoreCase, const std::atomic<bool> *stop)
    : m_client(client),
      m_documentTrust(documentTrust(documentBase)),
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
    const QByteArray sys = withoutDotSegments(systemId).toUtf8();
    xmlChar *r = xmlCatalogResolve(publicId.isEmpty() ? nullptr : BAD_CAST pub.constData(),
                                   systemId.isEmpty() ? nullptr : BAD_CAST sys.constData());
    if (!r && !systemId.isEmpty())
        r = xmlCatalogResolveURI(BAD_CAST sys.constData());
    QString out = r ? QString::fromUtf8(reinterpret_cast<const char *>(r)) : QString();
    xmlFree(r);
    return out;
}

// ---------------------------------------------------------------------------
// The trust of the texts being read.

// The trust of the text input index of ctxt reads.
EntityLoader::Trust EntityLoader::trustOf(xmlParserCtxtPtr ctxt, int index) const
{
    const xmlParserInputPtr in = ctxt->inputTab[index];
    if (!in)
        return Trust::unknown();
    // what the loader read: the DTD, an external entity
    if (const PieceReader *r = readerOf(in))
        return r->trust;
    // the document itself (the loader reads every other first input)
    if (index == 0)
        return m_documentTrust;
    // The text of an entity, read where libxml2 keeps it: an external
    // entity read before (to expand it in a literal) is read again under
    // its URI, an internal one has none.
    if (in->filename)
        return m_readTrust.value(QString::fromUtf8(in->filename), Trust::unknown());
    // libxml2 2.9 reads an internal entity in place: the input's base is
    // ent->content.
    return m_textTrust.value(in->base, Trust::unknown());
}

// The least trusted of the texts on the parser's stack.
EntityLoader::Trust EntityLoader::stackTrust(xmlParserCtxtPtr ctxt) const
{
    Trust t = Trust::catalog();
    for (int i = 0; i < ctxt->inputNr; ++i)
        t = Trust::least(t, trustOf(ctxt, i));
    return t;
}

// The trust of a parameter entity's text: the trust its declaration gave an
// internal one, the trust of what was read for an external one.
EntityLoader::Trust EntityLoader::entityTextTrust(const void *entity) const
{
    const auto *pe = static_cast<const xmlEntity *>(entity);
    if (pe->etype == XML_INTERNAL_PARAMETER_ENTITY)
        return m_textTrust.value(pe->content, Trust::unknown());
    const char *uri = reinterpret_cast<const char *>(pe->URI);
    return uri ? m_readTrust.value(QString::fromUtf8(uri), Trust::unknown()) : Trust::unknown();
}

// What the parameter-entity references in [text, end) bring into a literal,
// as libxml2 expands them: each entity's text, and again the references in
// that text. complete turns false when a name is not declared (yet).
EntityLoader::Trust EntityLoader::expansionTrust(xmlParserCtxtPtr ctxt, const xmlChar *text, const xmlChar *end,
                                                 int depth, bool &complete)
{
    // libxml2 gives up far sooner (an entity loop)
    if (depth > 64)
        return Trust::unknown();
    Trust t = Trust::catalog();
    for (const xmlChar *p = text; p < end; ++p) {
        if (*p != '%')
            continue;
        const auto *semi = static_cast<const xmlChar *>(memchr(p, ';', size_t(end - p)));
        if (!semi)
            break;
        const QByteArray name(reinterpret_cast<const char *>(p + 1), semi - p - 1);
        const xmlEntityPtr pe = name.isEmpty() ? nullptr : xmlGetParameterEntity(ctxt->myDoc, BAD_CAST name.constData());
        if (!pe) {
            // expands to nothing now, and perhaps to something later
            complete = false;
            continue;
        }
        p = semi;
        auto known = m_expansions.constFind(pe);
        if (known != m_expansions.constEnd()) {
            t = Trust::least(t, *known);
            continue;
        }
        bool whole = true;
        Trust e = entityTextTrust(pe);
        if (pe->content)
            e = Trust::least(e, expansionTrust(ctxt, pe->content, pe->content + xmlStrlen(pe->content), depth + 1, whole));
        // An entity's text does not change once it is read; what it expands
        // to is final once every name in it is declared.
        if (whole)
            m_expansions.insert(pe, e);
        else
            complete = false;
        t = Trust::least(t, e);
    }
    return t;
}

// The trust of what the literal of an internal parameter entity, which the
// parser has just read, brings in through the entities it names. The parser
// calls back right after the closing quote.
EntityLoader::Trust EntityLoader::literalTrust(xmlParserCtxtPtr ctxt)
{
    const xmlParserInputPtr in = ctxt->input;
    const xmlChar *end = nullptr;
    const xmlChar *open = in && in->cur > in->base && (in->cur[-1] == '"' || in->cur[-1] == '\'')
                              ? literalBefore(in, in->cur, &end)
                              : nullptr;
    if (!open)
        return Trust::unknown(); // not where it is always read
    bool complete = true;
    return expansionTrust(ctxt, open, end, 0, complete);
}

// The trust of the declaration of an external entity with systemId that
// the parser has just read: the texts being read, and the one its system
// identifier was written in. The parser may have left that text (a
// parameter entity's) before it calls back: it is then the text of an
// internal parameter entity that holds the literal, or, when none does,
// one that cannot be told and gets the least trust.
EntityLoader::Trust EntityLoader::externalTrust(xmlParserCtxtPtr ctxt, const unsigned char *systemId) const
{
    // Who named it: every text being read. What the identifier holds: the
    // text it was written in.
    Trust t = stackTrust(ctxt);
    if (!systemId)
        return t;
    const xmlChar *end = nullptr;
    const xmlChar *open = ctxt->input ? literalBefore(ctxt->input, ctxt->input->cur, &end) : nullptr;
    const int length = xmlStrlen(systemId);
    if (open && end - open == length && memcmp(open, systemId, size_t(length)) == 0) {
        t.holdsLocal = currentTrust(ctxt).holdsLocal;
        return t;
    }
    const QByteArray literal(reinterpret_cast<const char *>(systemId));
    const QByteArray quoted[2] = {'"' + literal + '"', '\'' + literal + '\''};
    bool found = false;
    Trust carried = Trust::unknown();
    for (auto it = m_textTrust.constBegin(); it != m_textTrust.constEnd(); ++it) {
        const auto *text = static_cast<const xmlChar *>(it.key());
        if (xmlStrstr(text, BAD_CAST quoted[0].constData()) || xmlStrstr(text, BAD_CAST quoted[1].constData())) {
            carried = found ? Trust::least(carried, *it) : *it;
            found = true;
        }
    }
    t = Trust::least(t, carried);
    t.holdsLocal = carried.holdsLocal;
    return t;
}

EntityLoader::Trust EntityLoader::currentTrust(xmlParserCtxtPtr ctxt) const
{
    return ctxt->inputNr > 0 ? trustOf(ctxt, ctxt->inputNr - 1) : Trust::unknown();
}

// ---------------------------------------------------------------------------
// Where texts were written, to resolve relative references against.

QString EntityLoader::baseOf(xmlParserInputPtr in) const
{
    if (!in)
        return QString();
    if (in->filename)
        return location(QString::fromUtf8(in->filename), nullptr);
    return m_bases.value(in->base);
}

// Where the text of the internal parameter entity whose literal the parser
// has just read was written, or an empty string. What counts is where each
// '<' of the text stands, as a declaration's base is where its '<' stands:
// the resource the literal is in for a '<' of its own, the place of the
// entity for each parameter-entity reference whose text holds one. Known
// only when they all stand in one place.
QString EntityLoader::literalBase(xmlParserCtxtPtr ctxt) const
{
    const xmlParserInputPtr in = ctxt->input;
    const xmlChar *end = nullptr;
    const xmlChar *open = in && in->cur > in->base && (in->cur[-1] == '"' || in->cur[-1] == '\'')
                              ? literalBefore(in, in->cur, &end)
                              : nullptr;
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
        if (c == '<') {
            if (!from(baseOf(in)))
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
            if (!from(uri ? location(QString::fromUtf8(uri), nullptr) : QString()))
                return QString();
        } else if (!from(m_bases.value(pe->content))) {
            return QString();
        }
    }
    return base;
}

// ---------------------------------------------------------------------------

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
    m_judged.insert(ent);
    if (type == XML_INTERNAL_PARAMETER_ENTITY) {
        if (!ent->content)
            return;
        // The text is as trusted as the texts it was made of: the ones
        // being read, and those of the entities its literal expands. Its
        // characters are those of the literal and of those entities.
        const Trust expanded = literalTrust(ctxt);
        Trust t = Trust::least(stackTrust(ctxt), expanded);
        t.holdsLocal = currentTrust(ctxt).holdsLocal || expanded.holdsLocal;
        m_textTrust.insert(ent->content, t);
        // Only a text that can hold a declaration needs its base.
        if (xmlStrchr(ent->content, '<')) {
            const QString base = literalBase(ctxt);
            if (!base.isEmpty())
                m_bases.insert(ent->content, base);
        }
        return;
    }
    // A relative system identifier is relative to the resource in which the
    // declaration stands. In the replacement text of an internal parameter
    // entity the parser knows none and resolves it against nothing; in an
    // entity's text read again where libxml2 keeps it, against its mark.
    const char *inputName = ctxt->input ? ctxt->input->filename : nullptr;
    if (ent->SystemID && (!inputName || isMarked(inputName))) {
        const QString base = baseOf(ctxt->input);
        if (!base.isEmpty()) {
            if (xmlChar *uri = xmlBuildURI(ent->SystemID, BAD_CAST base.toUtf8().constData())) {
                xmlFree(const_cast<xmlChar *>(ent->URI));
                ent->URI = uri;
            }
        }
    }
    const Trust trust = externalTrust(ctxt, ent->SystemID);
    // libxml2 makes no URI of a system identifier with a space or a letter
    // outside ASCII: the entity is then known by what was written.
    const QString written = ent->SystemID ? QString::fromUtf8(reinterpret_cast<const char *>(ent->SystemID)) : QString();
    const QString target = ent->URI ? QString::fromUtf8(reinterpret_cast<const char *>(ent->URI)) : QString();
    const QString publicId = ent->ExternalID ? QString::fromUtf8(reinterpret_cast<const char *>(ent->ExternalID)) : QString();
    const Kind kind = type == XML_EXTERNAL_PARAMETER_ENTITY ? PARAMETER_ENTITY : GENERAL_ENTITY;
    const QString reference = ent->URI ? target : written;
    // what is read is what the catalog answers, when it knows the reference
    const Verdict v = judge(trust, kind, target, catalogResolve(publicId, reference));
    const QByteArray marked = markOf(v, trust, reference);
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
    const QString asked = QString::fromUtf8(url ? url : "");
    const QString publicId = QString::fromUtf8(id ? id : "");

    // The DTD is named by the document; an entity carries the verdict and
    // the trust of its declaration.
    Verdict verdict = REFUSED_UNJUDGED;
    Trust named = m_documentTrust;
    QString target = asked;
    QString where;
    if (isDTD) {
        where = catalogResolve(publicId, target);
        verdict = judge(m_documentTrust, DOCUMENT_DTD, target, where);
    } else if (unmark(asked, &verdict, &named, &target) && verdict == READ) {
        where = catalogResolve(publicId, target);
    }
    const bool fromCatalog = !where.isEmpty() && isCatalogText(where);

    QString why;
    QByteArray data;
    if (!readTarget(verdict, target, where, true, data, why, m_stop, &m_pins)) {
        if (isDTD)
            m_client.dtdNotRead(why);
        else if (named.level == Trust::NETWORK && named.holdsLocal)
            m_client.entityNotRead(ctxt, notLoadedHidden(verdict));
        else
            m_client.entityNotRead(ctxt, notLoaded(target, why));
        return nullptr;
    }
    // The text is trusted no more than the text that named it, nor than
    // the place its bytes came from; it holds what that place holds.
    const QUrl source = toUrl(where);
    const Trust from = fromCatalog      ? Trust::catalog()
                       : isHttp(source) ? Trust::network(HttpFetch::originOf(source))
                                        : Trust::local();
    Trust trust = Trust::least(named, from);
    trust.holdsLocal = from.holdsLocal;
    if (!isDTD) {
        auto known = m_readTrust.find(asked);
        if (known == m_readTrust.end())
            m_readTrust.insert(asked, trust);
        else
            *known = Trust::least(*known, trust);
    }
    DecodingFault fault;
    const QByteArray text = normalizeInput(data, m_ignoreCase, nullptr, &fault);
    if (fault.line > 0) {
        fault.inDTD = isDTD || (ctxt && ctxt->inSubset != 0);
        m_faults.insert(where.toUtf8(), fault);
    }
    m_client.textHanded(url, text.size());
    return makeInput(ctxt, text, where, trust);
}

bool EntityLoader::readTarget(Verdict verdict, const QString &target, QString &where, bool network, QByteArray &data,
                              QString &why, const std::atomic<bool> *stop, HttpFetch::Pins *pins)
{
    if (verdict != READ) {
        why = reason(verdict, target);
        return false;
    }
    if (where.isEmpty()) {
        const Place p = place(Trust::local(), target, false);
        if (p == UNRESOLVED || p == NOT_A_URI) {
            why = reason(p == UNRESOLVED ? REFUSED_UNRESOLVED : REFUSED_NOT_A_URI, target);
            return false;
        }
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
        return readResource(url, data, &why, stop, nullptr, pins);
    // The origin of what the resource names is where it was read from in
    // the end, after redirects (which stay on its origin).
    QUrl read;
    const bool ok = readResource(url, data, &why, stop, &read, pins);
    where = isHttp(read) ? uriOf(read) : target;
    return ok;
}

// ---------------------------------------------------------------------------
// Reading an entity after the parse.

QString EntityLoader::location(const QString &uri, Verdict *verdict)
{
    QString target;
    Verdict v = REFUSED_UNJUDGED;
    if (!unmark(uri, &v, nullptr, &target))
        target = uri;
    if (verdict)
        *verdict = v;
    return target;
}

bool EntityLoader::readEntityText(const QString &uri, const QString &publicId, QString &text, QString *why)
{
    install();
    text.clear();
    Verdict verdict = REFUSED_UNJUDGED;
    Trust named = Trust::local();
    QString target = uri;
    unmark(uri, &verdict, &named, &target);
    QString where = verdict == READ ? catalogResolve(publicId, target) : QString();
    QString error;
    QByteArray data;
    bool ok = readTarget(verdict, target, where, false, data, error, nullptr, nullptr);
    if (ok) {
        const QByteArray encoding = TextCodec::detect(data);
        const std::unique_ptr<TextCodec> codec = TextCodec::create(encoding);
        if (!codec) {
            ok = false;
            error = QStringLiteral("Unknown encoding %1").arg(QString::fromLatin1(encoding));
        } else {
            const QString decoded = codec->decodeAll(data);
            if (codec->hasDecodingError()) {
                ok = false;
                error = QStringLiteral("Bytes invalid in the encoding %1").arg(QString::fromLatin1(codec->name()));
            } else if (const XmlDeclaration declaration = XmlDeclaration::of(decoded); declaration.found()) {
                if (!declaration.closed()) {
                    ok = false;
                    error = QStringLiteral("The text declaration of %1 is not closed").arg(target);
                } else {
                    text = decoded.mid(declaration.length());
                }
            } else {
                text = decoded;
            }
        }
    }
    if (!ok && why)
        *why = named.level == Trust::NETWORK && named.holdsLocal ? notLoadedHidden(verdict) : notLoaded(target, error);
    return ok;
}

// ---------------------------------------------------------------------------

QString catalogLookup(const QString &publicId, const QString &systemId)
{
    EntityLoader::install();
    return EntityLoader::catalogResolve(publicId, systemId);
}

bool readResource(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop, QUrl *readFrom,
                  HttpFetch::Pins *pins)
{
    if (readFrom)
        *readFrom = url;
    if (isHttp(url))
        return HttpFetch::fetch(url, data, error, stop, HttpFetch::DEFAULT_MAX_BYTES, readFrom, pins);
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
