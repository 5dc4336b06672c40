#include "validate/DTDElementNode.h"

#include "arbolex/util/Name.h"

#include <algorithm>
#include <numeric>

void DTDElementNode::addOtherChildName(const arbolex::Name *name, const DTDOrder &at)
{
    if (!name)
        return;
    size_t i = m_children.size();
    if (m_index.isEmpty()) {
        for (size_t k = 0; k < m_children.size(); ++k) {
            if (m_children[k].name == name) {
                i = k;
                break;
            }
        }
    } else {
        i = m_index.value(name, m_children.size());
    }
    if (i < m_children.size()) {
        m_children[i].at.lower(at);
        m_last = i;
        return;
    }
    m_children.push_back({name, at});
    m_last = i;
    if (!m_index.isEmpty()) {
        m_index.insert(name, i);
    } else if (m_children.size() > FEW) {
        for (size_t k = 0; k < m_children.size(); ++k)
            m_index.insert(m_children[k].name, k);
    }
}

void DTDElementNode::finish()
{
    std::vector<size_t> order(m_children.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return m_children[a].at < m_children[b].at; });
    Token.clear();
    if (m_text)
        Token.append(QStringLiteral("#PCDATA"));
    for (size_t i : order) {
        // The same text under another Name object (another namespace atom)
        // is still one name of the model.
        const QString text = m_children[i].name->toString();
        if (!Token.contains(text))
            Token.append(text);
    }
}
