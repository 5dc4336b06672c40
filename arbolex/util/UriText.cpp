#include "arbolex/util/UriText.h"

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

} // namespace arbolex
