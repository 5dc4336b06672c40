#include "validate/DTDAttrNode.h"

#include "arbolex/om/Attributes.h"

#include <algorithm>
#include <numeric>

void DTDAttrNode::merge(const arbolex::Attributes &attributes, quint64 at, quint64 &seq)
{
    for (const arbolex::Attribute &a : attributes) {
        const arbolex::Name *name = a.getName();
        const size_t i = size_t(std::find(m_names.begin(), m_names.end(), name) - m_names.begin());
        if (i == m_names.size()) {
            m_names.push_back(name);
            m_at.push_back(DTDOrder::record(at, seq));
            m_attributes.push_back(a);
        } else if (at < m_at[i].at) {
            m_at[i] = DTDOrder::record(at, seq);
            m_attributes[i] = a;
        }
    }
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
