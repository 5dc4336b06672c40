#include "app/XMLOutputString.h"

XMLOutputString::XMLOutputString()
{
    setIndentString(QStringLiteral("  "));
}
