#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "arbolex/om/Attribute.h"

namespace arbolex {
class Attributes;
class Name;
} // namespace arbolex

// The attributes met on the occurrences of one element name: each
// attribute once, in order of first appearance.
class DTDAttrNode
{
public:
    explicit DTDAttrNode(const QString &name = QString()) : Name(name) {}

    // Adds the attributes of one occurrence that are not there yet.
    void merge(const arbolex::Attributes &attributes);

    QString Name;
    QList<arbolex::Attribute> Att;

private:
    // The names in Att (an element has few attributes: a scan is quick).
    std::vector<const arbolex::Name *> m_seen;
};
