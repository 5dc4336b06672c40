#pragma once

// Where the DTDs and external entities of a parse come from, and which of
// them a parse may read. Library-internal: nothing outside arbolex includes
// this header.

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
// files, then over http. What may be read follows the origin rule (rule()):
// the resource that names another decides. Entities are judged when they are
// declared, by the resource that declares them; a refused entity keeps its
// refusal, also for later parses against the same DTD.
class EntityLoader
{
public:
    // What is asked for.
    enum Kind { DOCUMENT_DTD, PARAMETER_ENTITY, GENERAL_ENTITY };
    // Where the asked-for resource is, seen from the one that names it.
    enum Place { IN_CATALOG, LOCAL_FILE, SAME_HOST, OTHER_HOST, OTHER_SCHEME, UNRESOLVED };
    enum Verdict {
        READ,
        REFUSED_LOCAL,       // a local file named by something read over http
        REFUSED_OTHER_HOST,  // http on another host, named by something read over http
        REFUSED_NETWORK,     // an entity in content is never read from the network
        REFUSED_SCHEME,      // neither a local file nor http
        REFUSED_UNRESOLVED,  // a relative reference with nothing to resolve it against
    };

    // The origin rule. namer is the place of the resource whose text names
    // target (a URL as text: the document's base for its DTD, the declaring
    // resource for an entity; empty: a document without a place of its own);
    // remoteDocument says that the document itself was read over http.
    static Verdict rule(Kind kind, const QString &namer, const QString &target, bool inCatalog, bool remoteDocument);
    static Place place(const QString &namer, const QString &target, bool inCatalog);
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
    // or path as text), or a null string.
    static QString catalogResolve(const QString &publicId, const QString &systemId);

    // The location an entity's URI (as a parse left it in libxml2's entity)
    // names, and the verdict its declaration got.
    static QString location(const QString &uri, Verdict *verdict);
    // Reads the text of an external general entity after its parse, from
    // the URI that parse left: what the parse would not read stays unread,
    // and nothing is read over the network. The text is decoded from its
    // encoding and its text declaration left out. False with the reason when
    // it cannot be read or decoded.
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
                           QString &why, const std::atomic<bool> *stop);
    QString namerOf(_xmlParserCtxt *ctxt) const;
    QString originOf(_xmlParserInput *in) const;
    QString literalOrigin(_xmlParserCtxt *ctxt) const;

    Client &m_client;
    QString m_document;
    bool m_remoteDocument = false;
    bool m_ignoreCase = false;
    const std::atomic<bool> *m_stop = nullptr;
    bool m_dtdPending = false;
    QSet<const void *> m_judged;
    QSet<QString> m_allowed; // what judged declarations name and may be read
    QHash<QByteArray, DecodingFault> m_faults;
    // Where the text of each internal parameter entity came from, by its
    // replacement text, when it came from one place.
    QHash<const void *, QString> m_origins;
    EntityLoader *m_previous = nullptr;
};

} // namespace arbolex
