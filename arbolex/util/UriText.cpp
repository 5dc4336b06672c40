#include "arbolex/util/UriText.h"

#include <QDir>
#include <QList>
#include <QStringView>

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

QUrl urlOfReference(const QString &reference)
{
    if (QDir::isAbsolutePath(reference))
        return QUrl::fromLocalFile(reference);
    return QUrl(reference);
}

bool isHttpUrl(const QUrl &url)
{
    return url.scheme() == QLatin1String("http");
}

bool localPathOf(const QUrl &url, QString &path, QString *why)
{
    path.clear();
    if (url.scheme().isEmpty()) {
        path = url.path();
        return true;
    }
    if (!url.isLocalFile()) {
        if (why)
            *why = QStringLiteral("The scheme of %1 is not read").arg(url.toString());
        return false;
    }
    // QUrl makes "//host/path" of a file: URL with a host, a path no file
    // here has; "localhost" is this computer.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        if (why)
            *why = QStringLiteral("%1 names a file on the computer %2: only files on this computer are read")
                       .arg(url.toString(), host);
        return false;
    }
    path = url.path(QUrl::FullyDecoded);
    return true;
}

} // namespace arbolex
