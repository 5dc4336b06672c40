#pragma once

#include <QString>

namespace arbolex {

// An interned string: the namespace part of a Name. Atoms live for the whole
// run and are never freed, so an Atom* stays valid everywhere; the same text
// always gives the same Atom.
class Atom
{
public:
    // The atom of s, made and stored on first use; nullptr for a null string.
    static Atom *create(const QString &s);

    const QString &toString() const { return m_s; }
    int hashCode() const { return m_hash; }
    // True for the same atom, false for nullptr, else when the texts are equal.
    bool equals(const Atom *o) const { return o == this || (o && o->m_s == m_s); }

private:
    Atom(const QString &s, int hash) : m_s(s), m_hash(hash) {}
    QString m_s;
    int m_hash;
};

} // namespace arbolex
