#include "arbolex/om/Attributes.h"

#include "arbolex/util/Atom.h"
#include "arbolex/util/Name.h"

namespace arbolex {

namespace {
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
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).getName() == name)
            return i;
    }
    for (int i = 0; i < m_list.size(); ++i) {
        if (name->equals(m_list.at(i).getName()))
            return i;
    }
    return -1;
}

int Attributes::indexOf(QStringView qualifiedName) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (hasText(m_list.at(i).getName(), qualifiedName))
            return i;
    }
    return -1;
}

const Attribute *Attributes::find(const Name *name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_list.at(i);
}

const Attribute *Attributes::find(QStringView qualifiedName) const
{
    const int i = indexOf(qualifiedName);
    return i < 0 ? nullptr : &m_list.at(i);
}

void Attributes::set(Name *name, const QString &value)
{
    // A value is never "none": an absent value is stored as empty text.
    const QString v = value.isNull() ? QString(QLatin1String("")) : value;
    const int i = indexOf(name);
    if (i >= 0)
        m_list[i].setValue(v);
    else
        m_list.append(Attribute(name, v));
}

bool Attributes::remove(const Name *name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    m_list.removeAt(i);
    return true;
}

} // namespace arbolex
