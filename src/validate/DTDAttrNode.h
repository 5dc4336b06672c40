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
    // The same for one attribute.
    Q_ALWAYS_INLINE void merge(const arbolex::Attribute &a, quint64 at, quint64 &seq)
    {
        // Occurrences tend to give their attributes in the same order.
        const arbolex::Name *name = a.getName();
        const size_t n = m_names.size();
        size_t i = m_next < n ? m_next : 0;
        if (i >= n || m_names[i] != name)
            i = find(name);
        m_next = i + 1;
        if (i == m_names.size())
            add(a, at, seq);
        else if (at < m_at[i].at)
            replace(i, a, at, seq);
    }
    // Fills Att in order of the attributes' first places.
    void finish();

    QString Name;
    QList<arbolex::Attribute> Att;
    // Where attributes of the name were first met.
    DTDOrder first;

private:
    size_t find(const arbolex::Name *name) const;
    void add(const arbolex::Attribute &a, quint64 at, quint64 &seq);
    void replace(size_t i, const arbolex::Attribute &a, quint64 at, quint64 &seq);

    // The names met, their places and the attributes as first met (an
    // element has few attributes: the names are scanned).
    std::vector<const arbolex::Name *> m_names;
    std::vector<DTDOrder> m_at;
    std::vector<arbolex::Attribute> m_attributes;
    // Where the name following the one met last is.
    size_t m_next = 0;
};
