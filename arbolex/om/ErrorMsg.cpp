#include "arbolex/om/ErrorMsg.h"

namespace arbolex {

QString ErrorMsg::toString() const
{
    // Built piece by piece: a parse may report hundreds of thousands of
    // problems, and each is written out in this form.
    if (m_line <= 0)
        return m_text;
    QString s;
    s.reserve(m_text.size() + 32);
    s += QLatin1String("Line ");
    s += QString::number(m_line);
    if (m_column > 0) {
        s += QLatin1String(", Column ");
        s += QString::number(m_column);
    }
    s += QLatin1String(": ");
    s += m_text;
    return s;
}

} // namespace arbolex
