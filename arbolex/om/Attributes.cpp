/*
 * Keeps an element's attributes in a vector and finds them by name object or by qualified text.
 * set and remove both look names up through indexOf, so a name stays unique as long as every
 * addition goes through set.
 */
#include "arbolex/om/Attributes.h"

#include "arbolex/util/Atom.h"
#include "arbolex/util/Name.h"

namespace arbolex {

namespace {
// True when n, written as prefix:local, equals qualified; with no namespace only the local name is
// compared. Example: namespace text "xml" and name "space" need qualified.size() == 3 + 1 + 5 ==
// 9, "xml" at the start, ':' at index 3 and "space" after it.
bool hasText(const Name *n, QStringView qualified)
{
    if (!n)
        return false;
    const Atom *ns = n->getNameSpace();
    if (!ns)
        return n->getName() == qualified;
    const QString &prefix = ns->toString();
    return qualified.size() == prefix.size() + 1 + n->getName().size() && qualified.startsWith(prefix)
           && qualified.at(prefix.size()) == QLatin1Char(':') && qualified.mid(prefix.size() + 1) == n->getName();
}
} // namespace

int Attributes::indexOf(const Name *name) const
{
    if (!name)
        return -1;
    const int n = size();
    for (int i = 0; i < n; ++i) {
        // Pointer identity first, so the same object is found without calling Name::equals; the
        // second pass then catches an equal name held in another object.
        if (m_list[size_t(i)].getName() == name)
            return i;
    }
    for (int i = 0; i < n; ++i) {
        if (name->equals(m_list[size_t(i)].getName()))
            return i;
    }
    return -1;
}

int Attributes::indexOf(QStringView qualifiedName) const
{
    const int n = size();
    for (int i = 0; i < n; ++i) {
        if (hasText(m_list[size_t(i)].getName(), qualifiedName))
            return i;
    }
    return -1;
}

const Attribute *Attributes::find(const Name *name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_list[size_t(i)];
}

const Attribute *Attributes::find(QStringView qualifiedName) const
{
    const int i = indexOf(qualifiedName);
    return i < 0 ? nullptr : &m_list[size_t(i)];
}

void Attributes::set(Name *name, const QString &value)
{
    // A value is never "none": an absent value is stored as empty text.
    const QString v = value.isNull() ? QString(QLatin1String("")) : value;
    const int i = indexOf(name);
    if (i >= 0)
        m_list[size_t(i)].setValue(v);
    else
        m_list.emplace_back(name, v);
}

bool Attributes::remove(const Name *name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    // The attributes after i move up by one, keeping their order.
    m_list.erase(m_list.begin() + i);
    return true;
}

} // namespace arbolex
