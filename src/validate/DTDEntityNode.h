#pragma once

#include <QString>

#include "validate/DTDOrder.h"

// One entity of a generated DTD: its name and its declaration's value, the
// replacement text of an internal entity (written with "&", "%" and '"' as
// character references) or the identifiers of an external one. The system
// identifier of an external entity is its location: an absolute URL, a file
// as a file URL.
class DTDEntityNode
{
public:
    DTDEntityNode() = default;
    DTDEntityNode(const QString &name, const QString &text) : Name(name), Cont(text) {}

    // The value part of the declaration: a quoted literal, or SYSTEM/PUBLIC
    // with the identifiers. With a folder, a system identifier that names a
    // file is written relative to that folder (see relativeSystemId).
    QString declarationValue(const QString &folder = QString()) const;
    // The whole declaration, "<!ENTITY  name value >", as above.
    QString declaration(const QString &folder = QString()) const;

    // A location as a system identifier: an absolute path as a file URL,
    // anything else as it is.
    static QString absoluteSystemId(const QString &location);
    // A system identifier as a DTD file in folder writes it: a file URL as
    // the file's path relative to folder, encoded as a relative URI
    // reference; as it is when it names no file or the file cannot be
    // reached by a relative path.
    static QString relativeSystemId(const QString &systemId, const QString &folder);

    QString Name;
    QString Cont;
    bool external = false;
    QString publicId;
    QString systemId;
    // Where the entity was first met.
    DTDOrder first;
};
