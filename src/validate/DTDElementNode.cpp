#include "validate/DTDElementNode.h"

#include "arbolex/util/Name.h"

#include <algorithm>

void DTDElementNode::addChildName(const arbolex::Name *name)
{
    if (!name || name == m_last)
        return;
    m_last = name;
    // Most elements have few kinds of children: a scan of them is quicker
    // than a hash; many kinds go to the set.
    if (m_names.isEmpty()) {
        if (std::find(m_few.begin(), m_few.end(), name) != m_few.end())
            return;
        if (m_few.size() < FEW) {
            m_few.push_back(name);
        } else {
            for (const arbolex::Name *n : m_few)
                m_names.insert(n);
            m_names.insert(name);
        }
    } else {
        if (m_names.contains(name))
            return;
        m_names.insert(name);
    }
    const QString text = name->toString();
    // The same text under another Name object (another namespace atom) is
    // still one name of the model.
    if (!Token.contains(text))
        Token.append(text);
}

void DTDElementNode::addText()
{
    if (m_text)
        return;
    m_text = true;
    if (!Token.contains(QStringLiteral("#PCDATA")))
        Token.prepend(QStringLiteral("#PCDATA"));
}
