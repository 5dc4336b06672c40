#pragma once

#include <QString>

namespace arbolex {

class Name;

// One attribute of an element: its name and its value as text.
class Attribute
{
public:
    Attribute() = default;
    Attribute(Name *name, const QString &value) : m_name(name), m_value(value) {}

    Name *getName() const { return m_name; }
    const QString &getValue() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }
    // name="value", the name qualified as written and the value unescaped.
    QString toString() const;

private:
    Name *m_name = nullptr;
    QString m_value;
};

} // namespace arbolex
