#include "arbolex/parser/Catalog.h"

#include "arbolex/parser/LibxmlParse.h"

#include <QDir>

namespace arbolex {

QUrl Catalog::resolve(const QString &publicId, const QString &systemId)
{
    const QString where = catalogLookup(publicId, systemId);
    if (where.isEmpty())
        return QUrl();
    if (QDir::isAbsolutePath(where))
        return QUrl::fromLocalFile(where);
    const QUrl url(where);
    return url.isLocalFile() ? url : QUrl();
}

} // namespace arbolex
