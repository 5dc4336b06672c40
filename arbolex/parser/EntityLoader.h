#pragma once

// Where the DTDs and external entities of a parse come from, and which of
// them a parse may read. Library-internal: nothing outside arbolex includes
// this header.

#include "arbolex/parser/HttpFetch.h"
#include "arbolex/parser/LibxmlParse.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <exception>

struct _xmlParserCtxt;
struct _xmlParserInput;

namespace arbolex {

// The loader of one parse. libxml2 asks for every external DTD and entity
// through the process-wide hook that install() sets; the hook hands the
// request to the loader of the parse running on the calling thread.
//
// Resources are looked up in the system catalog first, then read as local
// files, then over http. What may be read follows the origin rule, and rule()
// is the one place that answers it: whether a text trusted so far may read
// that target. Where the catalog knows a reference, its answer is what is
// read, and so what is judged (judge()). A text is trusted by where its
// bytes came from and by who named it (Trust): the document by its own place
// (only a local file, or none, is local); the DTD and each external entity by
// the lesser of the trust of the text that declared it and of the place its
// bytes came from; the replacement text of an internal parameter entity by
// the trust of its declaration, whatever characters it was written with. A
// declaration is as trusted as the least trusted text that took part in it:
// every input on the parser's stack and every entity its literal expands.
// Whether a text holds local text follows its characters instead: those of
// the place it was read from, or of the literal it was written in and of the
// entities that literal expands. Entities are judged once, when they are
// declared; the verdict stays with libxml2's entity, also for later parses
// against the same DTD and for the read after the parse. An entity without a
// verdict is not read. Every request of a parse shares one HttpFetch::Pins.
class EntityLoader
{
public:
    // What is asked for.
    enum Kind { DOCUMENT_DTD, PARAMETER_ENTITY, GENERAL_ENTITY };
    // Where the asked-for resource is, seen from the text that names it.
    enum Place { IN_CATALOG, LOCAL_FILE, SAME_ORIGIN, OTHER_ORIGIN, OTHER_SCHEME, UNRESOLVED, NOT_A_URI };
    enum Verdict {
        READ,
        REFUSED_LOCAL,       // a local file named by text read over http
        REFUSED_OTHER_ORIGIN, // http on another origin, named by text read over http
        REFUSED_NETWORK,     // an entity in content is never read from the network
        REFUSED_SCHEME,      // neither a local file nor http
        REFUSED_UNRESOLVED,  // a relative reference with nothing to resolve it against
        REFUSED_NOT_A_URI,   // a system identifier libxml2 makes no URI of
        REFUSED_LOCAL_TEXT,  // a network resource named in network text that holds local text
        REFUSED_UNJUDGED,    // an entity whose declaration got no verdict
    };

    // How far a text is trusted. Text from the network may name only what
    // the catalog holds and http on its own origin (scheme, host and port);
    // local text (and text the catalog supplies for a local reader) names
    // local files and any http URL. Where texts of two origins mix, the text
    // has no origin of its own. Apart from who named it, a text may hold
    // characters of local text (written in a local file, the document's
    // internal subset among them, or read from one): where network text took
    // part too, such a text names nothing on the network, so that no request
    // carries them.
    struct Trust
    {
        enum Level { NETWORK, LOCAL, CATALOG };
        Level level = NETWORK;
        QString origin; // NETWORK: the origin the text came from; empty when none or several
        bool holdsLocal = true;

        static Trust catalog() { return Trust{CATALOG, QString(), false}; }
        static Trust local() { return Trust{LOCAL, QString(), true}; }
        static Trust network(const QString &origin) { return Trust{NETWORK, origin, false}; }
        // A text that cannot be told: trusted least, and taken to hold local text.
        static Trust unknown() { return Trust{NETWORK, QString(), true}; }
        // The lesser of two trusts, holding what either holds.
        static Trust least(const Trust &a, const Trust &b);
        bool operator==(const Trust &o) const
        {
            return level == o.level && origin == o.origin && holdsLocal == o.holdsLocal;
        }
    };

    // The origin rule: whether a text trusted as reader may read target (a
    // URL or an absolute path as text; empty: libxml2 made no URI of the
    // system identifier), asked for as kind. inCatalog: target is what the
    // system catalog supplies; that is always read.
    static Verdict rule(const Trust &reader, Kind kind, const QString &target, bool inCatalog);
    static Place place(const Trust &reader, const QString &target, bool inCatalog);
    // The rule for a reference the catalog answered as answer (empty: the
    // catalog does not know it): the answer is judged, not the question.
    // It is catalog text only when it is a local file whose path, as a read
    // would open it, has no "." or ".." segment; anything else is judged as
    // what it names.
    static Verdict judge(const Trust &reader, Kind kind, const QString &target, const QString &answer);
    static bool isCatalogText(const QString &answer);
    // Why a verdict refuses; quotes the reference, never a resource's text.
    static QString reason(Verdict verdict, const QString &target);

    // What the loader tells its parse.
    class Client
    {
    public:
        virtual ~Client() = default;
        // The document's DTD cannot be read.
        virtual void dtdNotRead(const QString &why) = 0;
        // An external entity cannot be read; ctxt is the parse that asked.
        virtual void entityNotRead(_xmlParserCtxt *ctxt, const QString &text) = 0;
        // Reading failed with an exception (memory ran out, ...).
        virtual void raised(std::exception_ptr e) = 0;
        // The loader hands the parser size bytes of text for what libxml2
        // asked for as asked (the URL it passed, as it passed it).
        virtual void textHanded(const char *asked, qsizetype size) = 0;
    };

    // documentBase: the document's place (empty: none of its own).
    EntityLoader(Client &client, const QUrl &documentBase, bool ignoreCase, const std::atomic<bool> *stop);
    ~EntityLoader();
    EntityLoader(const EntityLoader &) = delete;
    EntityLoader &operator=(const EntityLoader &) = delete;

    // A URL as the parser is handed it, for a document's own name or a
    // system identifier: fully encoded, with the quote and the brackets a
    // file or folder name may hold escaped (the parser takes brackets only
    // around an address in a host name).
    static QString uriOf(const QUrl &url);

    // Sets the process-wide hook (once).
    static void install();

    // Whether the next request is for the document's DTD.
    void expectDTD(bool on) { m_dtdPending = on; }
    // libxml2 has just recorded the declaration of entity name (of libxml2's
    // entity type) in ctxt: judges what it names.
    void declared(_xmlParserCtxt *ctxt, const unsigned char *name, int type);

    // The inputs read here whose bytes could not all be decoded, by the file
    // name libxml2 reports them under.
    QHash<QByteArray, DecodingFault> &decodingFaults() { return m_faults; }

    // What the system catalog maps a public or system identifier to (a URL
    // or path as text), or a null string. The system identifier is asked
    // with its dot segments removed, as a URL reads.
    static QString catalogResolve(const QString &publicId, const QString &systemId);

    // The location an entity's URI (as a parse left it in libxml2's entity)
    // names, and the verdict its declaration got (REFUSED_UNJUDGED when it
    // got none).
    static QString location(const QString &uri, Verdict *verdict);
    // Reads the text of an external general entity after its parse, from
    // the URI that parse left: exactly what the parse would read, nothing
    // without the parse's verdict, and nothing over the network. The text is
    // decoded from its encoding and its text declaration left out. False
    // with the reason when it cannot be read or decoded.
    static bool readEntityText(const QString &uri, const QString &publicId, QString &text, QString *why);

private:
    static _xmlParserInput *hook(const char *url, const char *id, _xmlParserCtxt *ctxt);
    _xmlParserInput *load(const char *url, const char *id, _xmlParserCtxt *ctxt);
    // Reads what target names after its verdict: the catalog's mapping
    // where when that is not empty, else target itself. Over http (with its
    // redirects) only when network is set, and then where becomes the place
    // the bytes came from in the end. False with the reason when it cannot
    // be read.
    static bool readTarget(Verdict verdict, const QString &target, QString &where, bool network, QByteArray &data,
                           QString &why, const std::atomic<bool> *stop, HttpFetch::Pins *pins);

    // Trust of the texts being read.
    Trust trustOf(_xmlParserCtxt *ctxt, int index) const;
    Trust stackTrust(_xmlParserCtxt *ctxt) const;
    Trust entityTextTrust(const void *entity) const;
    Trust expansionTrust(_xmlParserCtxt *ctxt, const unsigned char *text, const unsigned char *end, int depth,
                         bool &complete);
    Trust literalTrust(_xmlParserCtxt *ctxt);
    Trust externalTrust(_xmlParserCtxt *ctxt, const unsigned char *systemId) const;
    // The trust of the text the parser reads now.
    Trust currentTrust(_xmlParserCtxt *ctxt) const;

    // Where the text of an input was written, to resolve relative
    // references against (empty: not known).
    QString baseOf(_xmlParserInput *in) const;
    QString literalBase(_xmlParserCtxt *ctxt) const;

    Client &m_client;
    Trust m_documentTrust;
    bool m_ignoreCase = false;
    const std::atomic<bool> *m_stop = nullptr;
    // Every request of the parse goes to the address its host had first.
    HttpFetch::Pins m_pins;
    bool m_dtdPending = false;
    QSet<const void *> m_judged;
    QHash<QByteArray, DecodingFault> m_faults;
    // The trust of the replacement text of each internal parameter entity,
    // by its text (libxml2 reads an internal entity where its text is).
    QHash<const void *, Trust> m_textTrust;
    // The trust of what was read for each external entity, by the URI it
    // was asked for under.
    QHash<QString, Trust> m_readTrust;
    // What an entity's expansion in a literal brings in, by entity, once
    // every entity it names was declared.
    QHash<const void *, Trust> m_expansions;
    // Where the text of an internal parameter entity was written, by its
    // text, when it was written in one place.
    QHash<const void *, QString> m_bases;
    EntityLoader *m_previous = nullptr;
};

} // namespace arbolex
