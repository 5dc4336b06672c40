#pragma once

#include <QString>

#include "validate/DTDOrder.h"

// One entity of a generated DTD: its name and its declaration's value, the
// replacement text of an internal entity (written with "&", "%" and '"' as
// character references) or the identifiers of an external one.
class DTDEntityNode
{
public:
    DTDEntityNode() = default;
    DTDEntityNode(const QString &name, const QString &text) : Name(name), Cont(text) {}

    // The value part of the declaration: a quoted literal, or SYSTEM/PUBLIC
    // with the identifiers.
    QString declarationValue() const;

    QString Name;
    QString Cont;
    bool external = false;
    QString publicId;
    QString systemId;
    // Where the entity was first met.
    DTDOrder first;
};
