/*
 * Turns an attribute definition back into declaration text: the type keyword, with a bracketed
 * value list for NOTATION and enumerated types, and the default part.
 */
#include "arbolex/parser/AttDef.h"

#include "arbolex/util/Name.h"

namespace arbolex {

QString AttDef::getTypeText() const
{
    static const char *const names[] = {"CDATA",  "ID",      "IDREF",    "IDREFS",   "ENTITY",
                                        "ENTITIES", "NMTOKEN", "NMTOKENS", "NOTATION", ""};
    QString text;
    // Only types 0 to NOTATION take a keyword, so an enumeration starts with empty text and prints
    // just "(a|b)".
    if (m_type >= 0 && m_type <= NOTATION)
        text = QString::fromLatin1(names[m_type]);
    if (m_type == NOTATION || m_type == ENUMERATION) {
        // A NOTATION with values x and y gives "NOTATION (x|y)".
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char('(');
        for (int i = 0; i < m_values.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('|');
            text += m_values.at(i)->toString();
        }
        text += QLatin1Char(')');
    }
    return text;
}

QString AttDef::getDefaultText() const
{
    switch (m_defaultKind) {
    case REQUIRED:
        return QStringLiteral("#REQUIRED");
    case IMPLIED:
        return QStringLiteral("#IMPLIED");
    case FIXED:
        return QStringLiteral("#FIXED \"%1\"").arg(m_default);
    // DEFAULT, and any unlisted kind, prints only the quoted value.
    default:
        return QStringLiteral("\"%1\"").arg(m_default);
    }
}

} // namespace arbolex
