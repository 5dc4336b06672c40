/*
 * Formats the attribute as name="value"; with no name it gives just ="value".
 */
#include "arbolex/om/Attribute.h"

#include "arbolex/util/Name.h"

namespace arbolex {

QString Attribute::toString() const
{
    return (m_name ? m_name->toString() : QString()) + QLatin1String("=\"") + m_value + QLatin1Char('"');
}

} // namespace arbolex
