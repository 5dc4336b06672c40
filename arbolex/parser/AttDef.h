#pragma once

#include <QList>
#include <QString>

namespace arbolex {

class Name;

// One attribute definition of an element declaration.
class AttDef
{
public:
    // Attribute types (getType).
    enum Type {
        CDATA = 0,
        ID = 1,
        IDREF = 2,
        IDREFS = 3,
        ENTITY = 4,
        ENTITIES = 5,
        NMTOKEN = 6,
        NMTOKENS = 7,
        NOTATION = 8,
        ENUMERATION = 9,
    };
    // Default kinds (getDefault).
    enum Default { DEFAULT = 0, REQUIRED = 1, IMPLIED = 2, FIXED = 3 };

    AttDef(Name *name, int type, int defaultKind, const QString &defaultValue, const QList<Name *> &values = {})
        : m_name(name), m_values(values), m_default(defaultValue), m_type(type), m_defaultKind(defaultKind)
    {
    }

    Name *getName() const { return m_name; }
    int getType() const { return m_type; }
    int getDefault() const { return m_defaultKind; }
    // The default or fixed value; null when there is none.
    const QString &getDefaultValue() const { return m_default; }
    // The allowed values of an enumerated or NOTATION type, in declared order.
    const QList<Name *> &getValues() const { return m_values; }
    // The type as a declaration writes it: "CDATA", "ID", "(a|b)", "NOTATION (x|y)".
    QString getTypeText() const;
    // The default part as written: "#REQUIRED", "#IMPLIED", "#FIXED \"v\"", "\"v\"".
    QString getDefaultText() const;

private:
    Name *m_name;
    QList<Name *> m_values;
    QString m_default;
    int m_type;
    int m_defaultKind;
};

} // namespace arbolex
