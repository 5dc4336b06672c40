#pragma once

#include <QList>
#include <QString>

namespace arbolex {

class Atom;

// The name of every tag and attribute: an interned, namespace-qualified name
// with a precomputed hash. The namespace part is the prefix as the document
// writes it ("xlink" in xlink:href), so toString() gives the name as written.
//
// Names are made only through the static functions and are never freed: a
// Name* stays valid for the whole run, and the same text (and namespace)
// always gives the same object, so interned names compare by identity.
// equals() also compares by value. All functions are thread-safe.
class Name
{
public:
    // The name without namespace; nullptr for a null string.
    static Name *create(const QString &name);
    // create(name) when nameSpace is null, else the name in that namespace.
    static Name *create(const QString &name, const QString &nameSpace);
    static Name *create(const QString &name, Atom *nameSpace);
    // The name of the len characters at buf[off] (no namespace). A name that
    // is known already is found without allocating anything.
    static Name *create(const QChar *buf, qsizetype off, qsizetype len);

    // As create(buf, off, len), and the name is recorded in the list of tag
    // names met (see getAllTagNames). The parser makes every tag name so.
    static Name *createtag(const QChar *buf, qsizetype off, qsizetype len);
    // Qualified tag names. Without a namespace these are create(name): the
    // name is not recorded in the list of tag names met.
    static Name *createtag(const QString &name, const QString &nameSpace);
    static Name *createtag(const QString &name, Atom *nameSpace);

    // Empties the list of tag names met. Every Name stays valid, and making a
    // name again gives the same object as before.
    static void clearTagNames();
    // The tag names met since the last clearTagNames.
    static QList<Name *> getAllTagNames();

    // True when text is an XML name (a letter, "_" or ":" first, then also
    // digits, "-", "." and the other name characters of XML 1.0).
    static bool isXMLName(QStringView text);

    const QString &getName() const { return m_name; }
    Atom *getNameSpace() const { return m_nameSpace; }
    // The local name, or the namespace, ":" and the local name.
    QString toString() const;
    int hashCode() const { return m_hash; }
    // True for the same object; false for nullptr; else when both namespaces
    // are absent or equal and the local names are equal (case-sensitive).
    bool equals(const Name *o) const;

private:
    Name(const QString &name, Atom *nameSpace, int hash) : m_nameSpace(nameSpace), m_name(name), m_hash(hash) {}
    // Names live for the whole run: they are made side by side in blocks
    // that are never given back.
    static void *operator new(std::size_t size);
    static void operator delete(void *) noexcept {}

    Atom *m_nameSpace;
    QString m_name;
    int m_hash;
};

// Name equality that accepts nullptr on either side.
inline bool sameName(const Name *a, const Name *b)
{
    return a == b || (a && a->equals(b));
}

} // namespace arbolex
