#pragma once

#include <QString>
#include <QUrl>

namespace arbolex {

// The system XML catalog (Debian's xml-core catalog knows DocBook, XHTML and
// more), as the parser consults it before it reads an external DTD.
class Catalog
{
public:
    Catalog() = delete;

    // The local copy the catalog names for a DTD's public or system
    // identifier; an empty URL when the catalog knows neither or names
    // something that is not a local file.
    static QUrl resolve(const QString &publicId, const QString &systemId);
};

} // namespace arbolex
