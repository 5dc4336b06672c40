#include "arbolex/parser/LoadRule.h"

#include "arbolex/parser/HttpFetch.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"

namespace arbolex {

LoadRule::Trust LoadRule::Trust::of(const QUrl &place)
{
    QString path;
    if (place.isEmpty() || localPathOf(place, path))
        return local();
    return network(isHttpUrl(place) ? HttpFetch::originOf(place) : QString());
}

LoadRule::Trust LoadRule::Trust::least(const Trust &a, const Trust &b)
{
    Trust t = a.level <= b.level ? a : b;
    if (a.level == NETWORK && b.level == NETWORK && a.origin != b.origin)
        t.origin.clear();
    return t;
}

LoadRule::Place LoadRule::place(const Trust &reader, const QString &target, const Catalog::Answer &answer)
{
    // what the catalog answers is what is read, and so what is judged
    if (answer.supplied)
        return IN_CATALOG;
    const QString &named = answer.known() ? answer.text : target;
    // what a read would take for another place (referenceFault says why)
    if (named.isEmpty() || !referenceFault(named).isEmpty())
        return NOT_A_URI;
    const QUrl u = urlOfReference(named);
    if (u.scheme().isEmpty())
        return UNRESOLVED;
    QString path;
    if (localPathOf(u, path))
        return LOCAL_FILE;
    // any other scheme, and a file: URL that names no file of this
    // computer (localPathOf says why)
    if (!isHttpUrl(u))
        return OTHER_SCHEME;
    const bool sameOrigin = reader.isNetwork() && !reader.origin.isEmpty() && reader.origin == HttpFetch::originOf(u);
    return sameOrigin ? SAME_ORIGIN : OTHER_ORIGIN;
}

LoadRule::Verdict LoadRule::declared(const Text &text, Kind kind, const QString &target, const Catalog::Answer &answer)
{
    // Who may read what. What the catalog supplies is read for anyone.
    // Network text names no local file, and on the network only its own
    // origin, and not even that when it holds local text; local text names
    // local files and any http URL. Entities in content never come from the
    // network.
    const bool network = text.trust.isNetwork();
    switch (place(text.trust, target, answer)) {
    case IN_CATALOG:
        return READ;
    case LOCAL_FILE:
        return network ? REFUSED_LOCAL : READ;
    case SAME_ORIGIN:
        if (kind == GENERAL_ENTITY)
            return REFUSED_NETWORK;
        return text.holdsLocal ? REFUSED_LOCAL_TEXT : READ;
    case OTHER_ORIGIN:
        if (kind == GENERAL_ENTITY)
            return REFUSED_NETWORK;
        return network ? REFUSED_OTHER_ORIGIN : READ;
    case OTHER_SCHEME:
        return REFUSED_SCHEME;
    case UNRESOLVED:
        return REFUSED_UNRESOLVED;
    case NOT_A_URI:
        return REFUSED_NOT_A_URI;
    }
    return REFUSED_UNJUDGED;
}

LoadRule::Verdict LoadRule::referenced(const Trust &reference, const QString &target, const Catalog::Answer &answer)
{
    return reference.isNetwork() && place(reference, target, answer) == LOCAL_FILE ? REFUSED_LOCAL : READ;
}

QString LoadRule::reason(Verdict verdict, const QString &target)
{
    switch (verdict) {
    case REFUSED_LOCAL:
        return QStringLiteral("a resource read over http may not name a local file, nor have one read");
    case REFUSED_OTHER_ORIGIN:
        return QStringLiteral("a resource read over http may name only resources of its own origin "
                              "(scheme, host and port)");
    case REFUSED_NETWORK:
        return QStringLiteral("entities in content are not read from the network");
    case REFUSED_SCHEME: {
        // a file: URL says why it names no file here
        const QUrl u = urlOfReference(target);
        QString path;
        QString why;
        if (u.isLocalFile() && !localPathOf(u, path, &why))
            return why;
        return QStringLiteral("the scheme of %1 is not read").arg(shownText(target));
    }
    case REFUSED_UNRESOLVED:
        return QStringLiteral("cannot resolve the relative reference %1").arg(shownText(target));
    case REFUSED_NOT_A_URI: {
        const QString fault = referenceFault(target);
        return fault.isEmpty() ? QStringLiteral("the system identifier %1 is not a URI").arg(shownText(target)) : fault;
    }
    case REFUSED_LOCAL_TEXT:
        return QStringLiteral("text that holds text of a local file may not name a network resource");
    case REFUSED_UNJUDGED:
        return QStringLiteral("the parse left no verdict on reading %1").arg(shownText(target));
    case READ:
        break;
    }
    return QString();
}

QString LoadRule::reason(Verdict verdict, const QString &target, const Catalog::Answer &answer)
{
    return reason(verdict, answer.known() ? answer.text : target);
}

QString LoadRule::referencedIn(const QString &entity, const QString &standsIn)
{
    const QString reference = entity.isEmpty() ? QStringLiteral("the reference")
                                               : QStringLiteral("the reference to %1").arg(shownText(entity));
    if (standsIn.isEmpty())
        return QStringLiteral("%1 stands in text read over http").arg(reference);
    return QStringLiteral("%1 stands in the replacement text of %2, which is text read over http")
        .arg(reference, shownText(standsIn));
}

} // namespace arbolex
