#include "validate/DTDEntityNode.h"

namespace {

// A system or public identifier in the quote it does not contain.
QString quoted(const QString &id)
{
    const QChar q = id.contains(u'"') ? u'\'' : u'"';
    return q + id + q;
}

} // namespace

QString DTDEntityNode::declarationValue() const
{
    if (!external)
        return u'"' + Cont + u'"';
    if (!publicId.isEmpty())
        return QStringLiteral("PUBLIC ") + quoted(publicId) + u' ' + quoted(systemId);
    return QStringLiteral("SYSTEM ") + quoted(systemId);
}
