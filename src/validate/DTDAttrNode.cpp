#include "validate/DTDAttrNode.h"

#include "arbolex/om/Attributes.h"

#include <algorithm>

void DTDAttrNode::merge(const arbolex::Attributes &attributes)
{
    for (const arbolex::Attribute &a : attributes) {
        if (std::find(m_seen.begin(), m_seen.end(), a.getName()) != m_seen.end())
            continue;
        m_seen.push_back(a.getName());
        Att.append(a);
    }
}
