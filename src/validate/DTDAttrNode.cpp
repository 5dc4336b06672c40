#include "validate/DTDAttrNode.h"

#include "arbolex/om/Attributes.h"

#include <algorithm>

void DTDAttrNode::merge(const arbolex::Attributes &attributes, quint64 at, quint64 &seq)
{
    for (const arbolex::Attribute &a : attributes) {
        const DTDOrder here{at, ++seq};
        const arbolex::Name *name = a.getName();
        auto it = std::find_if(m_seen.begin(), m_seen.end(), [name](const Seen &s) { return s.name == name; });
        if (it == m_seen.end()) {
            m_seen.push_back({name, here, a});
        } else if (here < it->at) {
            it->at = here;
            it->attribute = a;
        }
    }
}

void DTDAttrNode::finish()
{
    std::vector<const Seen *> order;
    order.reserve(m_seen.size());
    for (const Seen &s : m_seen)
        order.push_back(&s);
    std::sort(order.begin(), order.end(), [](const Seen *a, const Seen *b) { return a->at < b->at; });
    Att.clear();
    for (const Seen *s : order)
        Att.append(s->attribute);
}
