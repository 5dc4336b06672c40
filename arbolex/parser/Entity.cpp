/*
 * Answers an entity's location and external text through EntityLoader, always preferring the
 * location the parse resolved over the system identifier as written.
 */
#include "arbolex/parser/Entity.h"

#include "arbolex/parser/EntityLoader.h"

namespace arbolex {

Entity::Entity(Name *name, int kind, const QString &value, const QString &publicId, const QString &systemId,
               Name *notation)
    : ElementImpl(name, ENTITY), m_publicId(publicId), m_systemId(systemId), m_notation(notation), m_kind(kind)
{
    // The value becomes the node's text, which getValue returns.
    ElementImpl::setText(value);
}

QString Entity::getLocation() const
{
    if (m_resolved.isEmpty())
        return m_systemId;
    return EntityLoader::location(m_resolved, nullptr);
}

bool Entity::readReplacementText(QString &text, QString *why, bool inNetworkText) const
{
    // Cleared first, so a failed read leaves text empty.
    text.clear();
    if (m_kind != EXTERNAL_PARSED) {
        if (why)
            *why = QStringLiteral("not an external parsed entity");
        return false;
    }
    return EntityLoader::readEntityText(m_resolved.isEmpty() ? m_systemId : m_resolved, m_publicId, text, why,
                                        inNetworkText);
}

bool Entity::isNetworkText() const
{
    // Judged by the resolved location only; an entity never given one passes an empty string.
    return EntityLoader::isNetworkText(m_resolved);
}

} // namespace arbolex
