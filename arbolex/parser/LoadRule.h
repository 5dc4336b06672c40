#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include "arbolex/parser/Catalog.h"

#include <QString>
#include <QUrl>

namespace arbolex {

// Which external DTDs and entities a text may have read. An entity is
// judged twice: by the text that declared it, when the declaration is read
// (the verdict stays with the entity, for the read after the parse too),
// and by the text its reference stands in, when it is read. What is read
// then goes through the parse's reads (ParseReads), which shut the network
// for the rest of the parse once it has asked for a local file other than
// its own texts and the catalog's.
class LoadRule
{
public:
    // What is asked for.
    enum Kind { DOCUMENT_DTD, PARAMETER_ENTITY, GENERAL_ENTITY };
    // Where the asked-for resource is, seen from the text that names it.
    enum Place { IN_CATALOG, LOCAL_FILE, SAME_ORIGIN, OTHER_ORIGIN, OTHER_SCHEME, UNRESOLVED, NOT_A_URI };
    enum Verdict {
        READ,
        REFUSED_LOCAL,        // a local file named by network text, or referenced in it
        REFUSED_OTHER_ORIGIN, // http on another origin, named by network text
        REFUSED_NETWORK,      // an entity in content is never read from the network
        REFUSED_SCHEME,       // neither a local file nor http
        REFUSED_UNRESOLVED,   // a relative reference with nothing to resolve it against
        REFUSED_NOT_A_URI,    // a system identifier libxml2 makes no URI of, or no URL a read takes whole
        REFUSED_LOCAL_TEXT,   // a network resource named by network text that holds local text
        REFUSED_UNJUDGED,     // an entity whose declaration got no verdict
    };

    // Who named a text, and so how far what it names is trusted. Text from
    // the network names only what the catalog supplies and http on its own
    // origin (scheme, host and port); local text (and what the catalog
    // supplies for it) names local files and any http URL. Where texts of
    // two origins mix, the text has no origin of its own.
    struct Trust
    {
        enum Level { NETWORK, LOCAL, CATALOG };
        Level level = NETWORK;
        QString origin; // NETWORK: the origin the text came from; empty when none or several

        static Trust catalog() { return Trust{CATALOG, QString()}; }
        static Trust local() { return Trust{LOCAL, QString()}; }
        static Trust network(const QString &origin) { return Trust{NETWORK, origin}; }
        // Text read from place: only a local file, or no place at all, is local.
        static Trust of(const QUrl &place);
        // The lesser of two trusts.
        static Trust least(const Trust &a, const Trust &b);
        bool isNetwork() const { return level == NETWORK; }
        bool operator==(const Trust &o) const { return level == o.level && origin == o.origin; }
    };

    // What the rule knows of a text: who named it, and whether its
    // characters hold local text (written in a local file, the document's
    // internal subset among them, or read from one). Network text that holds
    // local text names nothing on the network, so that no request carries
    // those characters.
    struct Text
    {
        Trust trust;
        bool holdsLocal = true;

        // A text that cannot be told: trusted least, taken to hold local text.
        static Text unknown() { return Text{Trust(), true}; }
        bool operator==(const Text &o) const { return trust == o.trust && holdsLocal == o.holdsLocal; }
    };

    // The verdict on what a declaration in text names as kind: target (a
    // URL or an absolute path as text, the system identifier resolved as
    // resolvedSystemId resolves it; empty when it is no URI reference even
    // escaped), or what the catalog answers for it.
    static Verdict declared(const Text &text, Kind kind, const QString &target, const Catalog::Answer &answer);
    // The verdict on reading it where it is referenced, in text trusted as
    // reference: a reference that stands in network text reads no local
    // file, wherever its entity was declared.
    static Verdict referenced(const Trust &reference, const QString &target, const Catalog::Answer &answer);

    // A place is a local file when localPathOf says so; a file: URL it
    // refuses (another computer's, a relative path) is of another scheme.
    // A reference that is no valid URL, or that holds %00, is no URI a
    // read takes as it is written (referenceFault), whatever its scheme.
    static Place place(const Trust &reader, const QString &target, const Catalog::Answer &answer);
    // Why a verdict refuses; quotes the reference (as a message shows
    // outside text), never a resource's text.
    static QString reason(Verdict verdict, const QString &target);
    // The same for a reference the catalog answered for: what was judged,
    // and so what the reason quotes, is the answer.
    static QString reason(Verdict verdict, const QString &target, const Catalog::Answer &answer);
    // Where a reference that referenced() refused stands: a reference to
    // entity (empty: not known) in network text, the replacement text of
    // the internal entity standsIn when that is known. Names only.
    static QString referencedIn(const QString &entity, const QString &standsIn);
};

} // namespace arbolex
