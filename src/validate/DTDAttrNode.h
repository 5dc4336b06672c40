#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "arbolex/om/Attribute.h"
#include "validate/DTDOrder.h"

namespace arbolex {
class Attributes;
class Name;
} // namespace arbolex

// The attributes met on the occurrences of one element name: each
// attribute once, in order of first appearance.
//
// While the document is walked the attributes are recorded with the place
// each was met first (merge); finish() then puts them into Att.
class DTDAttrNode
{
public:
    explicit DTDAttrNode(const QString &name = QString()) : Name(name) {}

    // Records the attributes of one occurrence met at step `at`, one after
    // the other (seq numbers what is recorded). An attribute met before
    // keeps the earlier place and, with it, the occurrence it was taken
    // from.
    void merge(const arbolex::Attributes &attributes, quint64 at, quint64 &seq);
    // Fills Att in order of the attributes' first places.
    void finish();

    QString Name;
    QList<arbolex::Attribute> Att;
    // Where attributes of the name were first met.
    DTDOrder first;

private:
    // The names met, their places and the attributes as first met (an
    // element has few attributes: the names are scanned).
    std::vector<const arbolex::Name *> m_names;
    std::vector<DTDOrder> m_at;
    std::vector<arbolex::Attribute> m_attributes;
};
