#include "arbolex/util/Atom.h"

#include "arbolex/util/StringHashtable.h"

#include <QHash>

#include <mutex>

namespace arbolex {

namespace {
struct AtomTable
{
    std::mutex lock;
    QHash<QString, Atom *> atoms{};
};

AtomTable &table()
{
    // Never destroyed: atoms outlive every static that may still use them.
    static AtomTable *t = [] {
        auto *n = new AtomTable;
        n->atoms.reserve(500);
        return n;
    }();
    return *t;
}
} // namespace

Atom *Atom::create(const QString &s)
{
    if (s.isNull())
        return nullptr;
    AtomTable &t = table();
    std::lock_guard<std::mutex> lock(t.lock);
    Atom *&a = t.atoms[s];
    if (!a)
        a = new Atom(s, stringHash(s));
    return a;
}

} // namespace arbolex
