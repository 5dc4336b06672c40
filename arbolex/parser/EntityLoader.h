#pragma once

// Where the DTDs and external entities of a parse come from, and which of
// them a parse may read. Library-internal: nothing outside arbolex includes
// this header.

#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/LoadRule.h"
#include "arbolex/parser/ParseReads.h"
#include "arbolex/parser/ParseTexts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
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
// Each entity is judged when its declaration is read, by the text that
// declared it (LoadRule::declared; the verdict stays in libxml2's entity,
// EntityMark), and again when it is read, by the text its reference stands
// in (LoadRule::referenced). The document's DTD is judged when it is read,
// as named by the document. What the catalog answers for a reference is
// what is read, and so what is judged. Every read goes through the parse's
// ParseReads, which shuts the network once the parse has asked for a local
// file other than its own two texts and the catalog's, and bounds it. What
// the rule knows of each text is in ParseTexts.
class EntityLoader
{
public:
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
        // The parser contexts whose texts a reference read in ctxt stands
        // in, innermost first: ctxt, the context that made it, and so on up
        // to the document's parser, which comes last. Empty when that
        // cannot be told.
        virtual QList<_xmlParserCtxt *> contextsOf(_xmlParserCtxt *ctxt) = 0;
    };

    // mode: what the parse is; a sub-document reuses its host's DTD and
    // entities and reads nothing from the network. documentBase: the
    // document's place (empty: none of its own).
    EntityLoader(Client &client, ParseJob::Mode mode, const QUrl &documentBase, bool ignoreCase,
                 const std::atomic<bool> *stop);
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

    // libxml2 has just raised "Invalid URI" for the system identifier
    // systemId of the entity declaration it reads in ctxt: it makes no URI of
    // one with a blank or a letter outside ASCII, and then declares no
    // parameter entity. The loader reads such an identifier escaped, as any
    // other: a parameter entity is declared here, through the parser's own
    // callback, as libxml2 declares one whose identifier it takes. True when
    // the declaration stands so and the error is none.
    bool identifierNotTaken(_xmlParserCtxt *ctxt, const unsigned char *systemId);

    // The inputs read here whose bytes could not all be decoded, by the file
    // name libxml2 reports them under.
    QHash<QByteArray, DecodingFault> &decodingFaults() { return m_faults; }

    // What the system catalog answers for a public or system identifier (a
    // URL or path as text), or a null string (Catalog::ask).
    static QString catalogResolve(const QString &publicId, const QString &systemId);

    // The location an entity's URI (as a parse left it in libxml2's entity)
    // names, and the verdict its declaration got (REFUSED_UNJUDGED when it
    // got none).
    static QString location(const QString &uri, LoadRule::Verdict *verdict);
    // The text of an external general entity after its parse
    // (ReadAfterParse::entityText).
    static bool readEntityText(const QString &uri, const QString &publicId, QString &text, QString *why,
                               bool inNetworkText = false);
    // Whether the entity whose parse left uri took its text for network
    // text (Entity::isNetworkText).
    static bool isNetworkText(const QString &uri);

    // What a parse reports of the external entity its parse left as uri
    // when it cannot be read, for why. An entity that network text holding
    // local text named is not quoted, nor is why: its reference may hold a
    // local file's text. Nor is one refused because the network is shut:
    // the parse has read local files, whose text its reference may hold.
    static QString notLoaded(const QString &uri, const QString &why, bool networkShut = false);

private:
    static _xmlParserInput *hook(const char *url, const char *id, _xmlParserCtxt *ctxt);
    _xmlParserInput *load(const char *url, const char *id, _xmlParserCtxt *ctxt);

    Client &m_client;
    bool m_ignoreCase = false;
    ParseTexts m_texts;
    ParseReads m_reads;
    bool m_dtdPending = false;
    QSet<const void *> m_judged;
    QHash<QByteArray, DecodingFault> m_faults;
    EntityLoader *m_previous = nullptr;
};

} // namespace arbolex
