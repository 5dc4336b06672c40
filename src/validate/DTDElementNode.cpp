/*
 * The slow path of addChildName, and the final ordering of the child names recorded for one
 * element name.
 */
#include "validate/DTDElementNode.h"

#include "arbolex/util/Name.h"

#include <algorithm>
#include <numeric>

void DTDElementNode::addOtherChildName(const arbolex::Name *name, quint64 at, quint64 &seq)
{
    if (!name)
        return;
    size_t i = m_names.size();
    // Names are scanned linearly until there are more than FEW (24); when the 25th is added, the
    // hash index is built from all of them and used from then on.
    if (m_index.isEmpty())
        i = size_t(std::find(m_names.begin(), m_names.end(), name) - m_names.begin());
    else
        i = m_index.value(name, m_names.size());
    // m_last points at this name, whether found or new, so a repeat of it hits addChildName's fast
    // path.
    m_last = i;
    if (i < m_names.size()) {
        m_at[i].lower(at, seq);
        return;
    }
    m_names.push_back(name);
    m_at.push_back(DTDOrder::record(at, seq));
    if (!m_index.isEmpty()) {
        m_index.insert(name, i);
    } else if (m_names.size() > FEW) {
        for (size_t k = 0; k < m_names.size(); ++k)
            m_index.insert(m_names[k], k);
    }
}

void DTDElementNode::finish()
{
    std::vector<size_t> order(m_names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_at[a] < m_at[b]; });
    Token.clear();
    if (m_text)
        Token.append(QStringLiteral("#PCDATA"));
    for (size_t i : order) {
        // The same text under another Name object (another namespace atom)
        // is still one name of the model.
        const QString text = m_names[i]->toString();
        if (!Token.contains(text))
            Token.append(text);
    }
}
