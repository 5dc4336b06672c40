#include "arbolex/om/ErrorMsg.h"

namespace arbolex {

QString ErrorMsg::toString() const
{
    if (m_line <= 0)
        return m_text;
    if (m_column <= 0)
        return QStringLiteral("Line %1: %2").arg(m_line).arg(m_text);
    return QStringLiteral("Line %1, Column %2: %3").arg(m_line).arg(m_column).arg(m_text);
}

} // namespace arbolex
