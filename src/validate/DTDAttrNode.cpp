#include "validate/DTDAttrNode.h"

#include "arbolex/om/Attributes.h"

void DTDAttrNode::merge(const arbolex::Attributes &attributes)
{
    for (const arbolex::Attribute &a : attributes) {
        if (m_seen.contains(a.getName()))
            continue;
        m_seen.insert(a.getName());
        Att.append(a);
    }
}
