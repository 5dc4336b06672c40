#include "app/XMLOutputString.h"

XMLOutputString::XMLOutputString(const QByteArray &encoding) : arbolex::XMLOutputStream(encoding)
{
    setIndentString(QStringLiteral("  "));
}
