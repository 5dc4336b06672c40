#include "validate/DTDEntityNode.h"

#include "arbolex/util/UriText.h"

#include <QDir>
#include <QUrl>

namespace {

// A system or public identifier in the quote it does not contain.
QString quoted(const QString &id)
{
    const QChar q = id.contains(u'"') ? u'\'' : u'"';
    return q + id + q;
}

} // namespace

QString DTDEntityNode::declarationValue(const QString &folder) const
{
    if (!external)
        return u'"' + Cont + u'"';
    const QString system = folder.isEmpty() ? systemId : relativeSystemId(systemId, folder);
    if (!publicId.isEmpty())
        return QStringLiteral("PUBLIC ") + quoted(publicId) + u' ' + quoted(system);
    return QStringLiteral("SYSTEM ") + quoted(system);
}

QString DTDEntityNode::declaration(const QString &folder) const
{
    return QStringLiteral("<!ENTITY  ") + Name + u' ' + declarationValue(folder) + QStringLiteral(" >");
}

QString DTDEntityNode::absoluteSystemId(const QString &location)
{
    if (QDir::isAbsolutePath(location))
        return arbolex::uriText(QUrl::fromLocalFile(location));
    return location;
}

QString DTDEntityNode::relativeSystemId(const QString &systemId, const QString &folder)
{
    // a URL that names a file here; anything else is written as it is
    const QUrl url(systemId);
    QString file;
    if (url.scheme().isEmpty() || !arbolex::localPathOf(url, file))
        return systemId;
    QString path = QDir(folder).relativeFilePath(file);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return systemId;
    // A colon in the first segment would read as a scheme.
    const qsizetype colon = path.indexOf(u':');
    const qsizetype slash = path.indexOf(u'/');
    if (colon >= 0 && (slash < 0 || colon < slash))
        path.prepend(QLatin1String("./"));
    QUrl reference;
    reference.setPath(path);
    const QString written = arbolex::uriText(reference);
    return written.isEmpty() ? systemId : written;
}
