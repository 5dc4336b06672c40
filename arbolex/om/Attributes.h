#pragma once

#include "arbolex/om/Attribute.h"
#include "arbolex/om/NodeHeap.h"

#include <QList>
#include <QStringView>

#include <vector>

namespace arbolex {

// The attributes of one element, in the element's order. A name occurs at
// most once. Names are matched with Name::equals; the text forms match the
// qualified name as written (prefix, ":" and local name).
class Attributes
{
public:
    using List = std::vector<Attribute, NodeAllocator<Attribute>>;

    int size() const { return int(m_list.size()); }
    bool isEmpty() const { return m_list.empty(); }
    // Attribute number i (0 <= i < size()).
    const Attribute &get(int i) const { return m_list[size_t(i)]; }
    // A copy of the attributes in order.
    QList<Attribute> list() const { return QList<Attribute>(m_list.begin(), m_list.end()); }
    List::const_iterator begin() const { return m_list.cbegin(); }
    List::const_iterator end() const { return m_list.cend(); }

    int indexOf(const Name *name) const;
    int indexOf(QStringView qualifiedName) const;
    // The attribute of that name, or nullptr.
    const Attribute *find(const Name *name) const;
    const Attribute *find(QStringView qualifiedName) const;

    // Replaces the value of the attribute of that name in its place, or adds
    // the attribute at the end.
    void set(Name *name, const QString &value);
    // Removes the attribute of that name; false when there is none.
    bool remove(const Name *name);
    void removeAt(int i) { m_list.erase(m_list.begin() + i); }
    // Room for n attributes in all, so that adding them allocates once.
    void reserve(int n) { m_list.reserve(size_t(n)); }

private:
    List m_list;
};

} // namespace arbolex
