/*
 * Walks a parent's children by position, skipping those of the wrong type or tag. hasMoreElements
 * parks m_next on the next match, and nextElement returns that child and steps past it.
 */
#include "arbolex/om/ElementEnumeration.h"

#include "arbolex/util/Name.h"

namespace arbolex {

ElementEnumeration::ElementEnumeration(const Element *parent, const Name *tag, int type)
    : m_parent(parent), m_tag(tag), m_type(type)
{
}

bool ElementEnumeration::matches(const Element *e) const
{
    return (m_type == ANY_TYPE || e->getType() == m_type) && (!m_tag || m_tag->equals(e->getTagName()));
}

bool ElementEnumeration::hasMoreElements()
{
    if (!m_parent)
        return false;
    const int n = m_parent->numElements();
    // The child count is read again on each call, so the walk follows the parent's current
    // children.
    while (m_next < n && !matches(m_parent->getChild(m_next)))
        ++m_next;
    return m_next < n;
}

Element *ElementEnumeration::nextElement()
{
    return hasMoreElements() ? m_parent->getChild(m_next++) : nullptr;
}

} // namespace arbolex
