/*
 * Keeps one attribute per name pointer in three parallel vectors, each with the step where it was
 * first met; merge adds an attribute or moves it earlier, and finish orders them into Att.
 */
#include "validate/DTDAttrNode.h"

#include "arbolex/om/Attributes.h"

#include <algorithm>
#include <numeric>

void DTDAttrNode::merge(const arbolex::Attributes &attributes, quint64 at, quint64 &seq)
{
    for (const arbolex::Attribute &a : attributes)
        merge(a, at, seq);
}

size_t DTDAttrNode::find(const arbolex::Name *name) const
{
    // Returns m_names.size() when the name is absent, which merge reads as "add it".
    return size_t(std::find(m_names.begin(), m_names.end(), name) - m_names.begin());
}

void DTDAttrNode::add(const arbolex::Attribute &a, quint64 at, quint64 &seq)
{
    m_names.push_back(a.getName());
    m_at.push_back(DTDOrder::record(at, seq));
    m_attributes.push_back(a);
}

void DTDAttrNode::replace(size_t i, const arbolex::Attribute &a, quint64 at, quint64 &seq)
{
    // Replacing takes both the earlier place and that occurrence's attribute, value included.
    m_at[i] = DTDOrder::record(at, seq);
    m_attributes[i] = a;
}

void DTDAttrNode::finish()
{
    std::vector<size_t> order(m_names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_at[a] < m_at[b]; });
    Att.clear();
    for (size_t i : order)
        Att.append(m_attributes[i]);
}
