/*
 * Turns references into URL text and local file paths. uriText and escapedSystemId write
 * percent-escapes, withoutDotSegments drops "." and ".." segments from a path, and
 * resolvedSystemId escapes a system identifier and resolves it against a base with libxml2's
 * xmlBuildURI. localPathOf and referenceFault decide whether a reference can be read and give a
 * reason when it cannot. Both use the ONLY_LOCAL text for a file: URL that names another computer.
 */
#include "arbolex/util/UriText.h"

#include "arbolex/util/ShownText.h"

#include <QDir>
#include <QList>
#include <QStringView>

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <cstring>

namespace arbolex {

QString uriText(const QUrl &url)
{
    const QString whole = url.toString(QUrl::FullyEncoded);
    const qsizetype head =
        url.toString(QUrl::FullyEncoded | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).size();
    QString rest = whole.mid(head);
    rest.replace(QLatin1Char('['), QLatin1String("%5B")).replace(QLatin1Char(']'), QLatin1String("%5D"));
    return whole.left(head) + rest;
}

QString withoutDotSegments(const QString &reference)
{
    // Only a reference with "://" or a leading '/' has a path here; any other reference is
    // returned unchanged.
    const qsizetype scheme = reference.indexOf(QLatin1String("://"));
    if (scheme < 0 && !reference.startsWith(QLatin1Char('/')))
        return reference;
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
    // The path starts at a '/', so every dot segment follows one; without "/." there is nothing to
    // drop.
    if (!path.contains(u"/."))
        return reference;
    QList<QStringView> out;
    const QList<QStringView> segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView s = segments[i];
        const bool last = i + 1 == segments.size();
        if (s == u"." || s == u"..") {
            // The first segment is the empty one before the leading '/', and it is never removed,
            // so "/../a" gives "/a".
            if (s == u".." && out.size() > 1)
                out.removeLast();
            // A trailing dot segment leaves an empty last segment, so the result ends in '/':
            // "/a/b/../c/." gives ["", "a", "c", ""], which is "/a/c/".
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

QString escapedSystemId(const QString &systemId)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = systemId.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        // Control bytes, space, DEL and above, and the listed characters become %XX; '%' stays, so
        // an escape already there is not doubled. "a é" gives "a%20%C3%A9".
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += byte;
        }
    }
    // The output is ASCII only, so Latin-1 loses nothing.
    return QString::fromLatin1(out);
}

QString resolvedSystemId(const QString &systemId, const QString &base)
{
    QString reference = escapedSystemId(systemId);
    // libxml2 resolves one that holds a NUL cut short there
    if (reference.contains(QLatin1String("%00")))
        return QString();
    const auto isFileUrl = [](const QString &s) { return s.startsWith(QLatin1String("file:"), Qt::CaseInsensitive); };
    // A file: URL with a relative path, in a text that is a local file: the
    // path is relative to that text, as RFC 3986 (5.2.2) lets a reader take
    // a reference whose scheme is the base's.
    if (isFileUrl(reference) && !reference.mid(5).startsWith(QLatin1Char('/')) && isFileUrl(base))
        reference = reference.mid(5);
    // With no base, an absolute path becomes a file: URL without libxml2: "/x/a.dtd" gives
    // "file:/x/a.dtd".
    if (base.isEmpty() && reference.startsWith(QLatin1Char('/')))
        return QStringLiteral("file:") + reference;
    const QByteArray ref = reference.toUtf8();
    const QByteArray against = base.toUtf8();
    xmlChar *uri = xmlBuildURI(BAD_CAST ref.constData(), base.isEmpty() ? nullptr : BAD_CAST against.constData());
    // A reference xmlBuildURI cannot build gives an empty string.
    if (!uri)
        return QString();
    const QString resolved = QString::fromUtf8(reinterpret_cast<const char *>(uri));
    xmlFree(uri);
    return resolved;
}

QUrl urlOfReference(const QString &reference)
{
    // An absolute local path becomes a file: URL; any other text is parsed as a URL, so a relative
    // one has no scheme.
    if (QDir::isAbsolutePath(reference))
        return QUrl::fromLocalFile(reference);
    return QUrl(reference);
}

bool isHttpUrl(const QUrl &url)
{
    // Only the scheme "http" counts; "https" does not.
    return url.scheme() == QLatin1String("http");
}

namespace {

const char ONLY_LOCAL[] = "a file: URL names a file on this computer only with no host or the host localhost";

} // namespace

bool localPathOf(const QUrl &url, QString &path, QString *why)
{
    // path is cleared first, so it is empty whenever false is returned; why is set only when
    // given.
    path.clear();
    QString named;
    if (!url.isEmpty() && !url.isValid()) {
        // QUrl shows no text of an invalid URL: the reason cannot quote it
        if (why)
            *why = url.isLocalFile() ? QStringLiteral("it is not a valid URL: %1").arg(QLatin1String(ONLY_LOCAL))
                                     : QStringLiteral("it is not a valid URL");
        return false;
    }
    // With no scheme the path stands as given; an empty URL ends up here and is refused as a
    // relative path.
    if (url.scheme().isEmpty()) {
        named = url.path();
    } else if (!url.isLocalFile()) {
        if (why)
            *why = QStringLiteral("The scheme of %1 is not read").arg(shownUrl(url));
        return false;
    } else {
        // QUrl makes "//host/path" of a file: URL with a host, a path no
        // file here has; "localhost" is this computer. A user or a port
        // names no computer of its own, and so not this one either.
        const QString host = url.host();
        const QString authority = url.authority(QUrl::FullyEncoded);
        // An authority other than "localhost" refuses the URL, including "user@localhost" or
        // "localhost:80", because a user or port is part of it.
        if (!authority.isEmpty() && authority.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
            if (why)
                *why = !host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
                           ? QStringLiteral("%1 names a file on the computer %2: only files on this computer are read")
                                 .arg(shownUrl(url), shownText(host))
                           : QStringLiteral("%1 names no file on this computer: %2")
                                 .arg(shownUrl(url), QLatin1String(ONLY_LOCAL));
            return false;
        }
        // Fully decoded, so "%20" becomes a space and "%00" becomes the NUL that the next check
        // refuses.
        named = url.path(QUrl::FullyDecoded);
    }
    if (named.contains(QChar(u'\0'))) {
        if (why)
            *why = QStringLiteral("%1 holds %2, the character NUL, at which the name of a file would be cut short")
                       .arg(shownUrl(url), QStringLiteral("%00"));
        return false;
    }
    if (!QDir::isAbsolutePath(named)) {
        if (why)
            *why = QStringLiteral("%1 holds a relative path: a file is read by its whole path, never from the "
                                  "program's working folder")
                       .arg(shownUrl(url));
        return false;
    }
    path = named;
    return true;
}

QString referenceFault(const QString &reference)
{
    // an absolute path is a file name, in which "%00" is three characters
    if (!QDir::isAbsolutePath(reference) && reference.contains(QLatin1String("%00")))
        return QStringLiteral("%1 holds %2, the character NUL, at which a read would cut it short")
            .arg(shownText(reference), QStringLiteral("%00"));
    const QUrl url = urlOfReference(reference);
    // An empty reference has no fault, and neither does one QUrl accepts.
    if (reference.isEmpty() || url.isValid())
        return QString();
    return url.isLocalFile() ? QStringLiteral("%1 is not a valid URL: %2").arg(shownText(reference), QLatin1String(ONLY_LOCAL))
                             : QStringLiteral("%1 is not a valid URL").arg(shownText(reference));
}

} // namespace arbolex
