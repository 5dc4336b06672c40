#pragma once

#include "arbolex/om/Element.h"

namespace arbolex {

// Walks the children of a node in order, optionally only those with a tag
// name (Name::equals) and of a type. Holds the parent while it walks.
class ElementEnumeration
{
public:
    enum { ANY_TYPE = -1 };

    explicit ElementEnumeration(const Element *parent, const Name *tag = nullptr, int type = ANY_TYPE);

    bool hasMoreElements();
    // The next matching child, or nullptr at the end.
    Element *nextElement();
    void reset() { m_next = 0; }

private:
    bool matches(const Element *e) const;

    Ref<const Element> m_parent;
    const Name *m_tag;
    int m_type;
    int m_next = 0;
};

} // namespace arbolex
