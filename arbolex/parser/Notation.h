#pragma once

#include "arbolex/om/ElementImpl.h"

namespace arbolex {

// A notation a DTD declares: a node of type NOTATION (8) in the DTD's
// declaration tree. Either identifier may be null.
class Notation : public ElementImpl
{
public:
    Notation(Name *name, const QString &publicId, const QString &systemId)
        : ElementImpl(name, NOTATION), m_publicId(publicId), m_systemId(systemId)
    {
    }
    Name *getName() const { return getTagName(); }
    const QString &getPublicId() const { return m_publicId; }
    const QString &getSystemId() const { return m_systemId; }

private:
    QString m_publicId;
    QString m_systemId;
};

} // namespace arbolex
