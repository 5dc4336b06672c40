#include "arbolex/parser/Entity.h"

namespace arbolex {

Entity::Entity(Name *name, int kind, const QString &value, const QString &publicId, const QString &systemId,
               Name *notation)
    : ElementImpl(name, ENTITY), m_publicId(publicId), m_systemId(systemId), m_notation(notation), m_kind(kind)
{
    ElementImpl::setText(value);
}

} // namespace arbolex
