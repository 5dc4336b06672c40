/*
 * Interns names in process-wide tables that are made once and never destroyed. Names without a
 * namespace live in one string table, qualified ones in a hash keyed by namespace Atom and local
 * name, and tag names are also kept in a table that clearTagNames replaces. Names come from blocks
 * that are never freed, so a Name* stays valid and the same key gives the same object. Lookups
 * from a character buffer try the tables before any QString is made.
 */
#include "arbolex/util/Name.h"

#include "arbolex/util/Atom.h"
#include "arbolex/util/StringHashtable.h"

#include <QHash>

#include <memory>
#include <mutex>

namespace arbolex {

namespace {

using NameTable = StringHashtable<Name *>;

// The interning tables. None of them is ever destroyed, so Names outlive
// every static that may still hold one.
struct Tables
{
    // Guards the pointer to the tag-name table and the qualified tables.
    std::mutex lock;
    // Local name to Name, for names without namespace.
    NameTable snames{100};
    // Tag names met, without namespace; replaced by clearTagNames. A replaced
    // table may still be read by a lookup that started before, so it is kept
    // alive until the last such lookup ends.
    std::shared_ptr<NameTable> stagnames = std::make_shared<NameTable>(50);
    // Qualified names, and the qualified tag names met.
    QHash<QPair<Atom *, QString>, Name *> names{};
    // Written only by createtag(name, Atom*); nothing in this file reads it back.
    QHash<QPair<Atom *, QString>, Name *> tagnames{};
};

Tables &tables()
{
    // Built on the first call under the language's thread-safe static initialisation, and on the
    // heap so that no static destructor removes it.
    static Tables *t = [] {
        auto *n = new Tables;
        n->names.reserve(100);
        n->tagnames.reserve(400);
        return n;
    }();
    return *t;
}

} // namespace

void *Name::operator new(std::size_t size)
{
    // Blocks of names, never freed (neither are the names).
    static std::mutex lock;
    static char *next = nullptr;
    static std::size_t left = 0;
    constexpr std::size_t BLOCK = 64 * 1024;
    // Rounds up to Name's alignment: with an alignment of 8, a size of 20 becomes 24, so next
    // stays aligned for the following Name.
    size = (size + alignof(Name) - 1) & ~(alignof(Name) - 1);
    std::lock_guard<std::mutex> guard(lock);
    // When the block's rest is too small it is left unused and a fresh 64 KiB block is started.
    if (left < size) {
        next = static_cast<char *>(::operator new(BLOCK));
        left = BLOCK;
    }
    void *p = next;
    next += size;
    left -= size;
    return p;
}

QString Name::toString() const
{
    if (!m_nameSpace)
        return m_name;
    return m_nameSpace->toString() + QLatin1Char(':') + m_name;
}

bool Name::equals(const Name *o) const
{
    if (o == this)
        return true;
    // Unequal hashes settle it at once; equal hashes still need the full comparison below.
    if (!o || o->m_hash != m_hash)
        return false;
    // Namespaces compare by value through Atom::equals; a missing namespace equals only another
    // missing one.
    const bool nsEqual = m_nameSpace ? m_nameSpace->equals(o->m_nameSpace) : o->m_nameSpace == nullptr;
    return nsEqual && m_name == o->m_name;
}

Name *Name::create(const QString &name)
{
    if (name.isNull())
        return nullptr;
    return tables().snames.getOrPut(name, [](const QString &k) { return new Name(k, nullptr, stringHash(k)); });
}

Name *Name::create(const QString &name, const QString &nameSpace)
{
    if (name.isNull())
        return nullptr;
    if (nameSpace.isNull())
        return create(name);
    return create(name, Atom::create(nameSpace));
}

Name *Name::create(const QString &name, Atom *nameSpace)
{
    if (name.isNull())
        return nullptr;
    if (!nameSpace)
        return create(name);
    Tables &t = tables();
    std::lock_guard<std::mutex> lock(t.lock);
    // operator[] puts in a null entry for a new key, and the next line fills it while the lock is
    // still held, so two threads cannot make two Names for one key.
    Name *&n = t.names[qMakePair(nameSpace, name)];
    if (!n)
        n = new Name(name, nameSpace, int(quint32(stringHash(name)) + quint32(nameSpace->hashCode())));
    return n;
}

Name *Name::create(const QChar *buf, qsizetype off, qsizetype len)
{
    const QStringView range(buf + off, len);
    Tables &t = tables();
    // A hit returns at once; only on a miss is the range copied into a QString.
    if (Name *n = t.snames.get(range))
        return n;
    return create(range.toString());
}

Name *Name::createtag(const QChar *buf, qsizetype off, qsizetype len)
{
    const QStringView range(buf + off, len);
    Tables &t = tables();
    // The shared pointer is copied under the lock and the table is read after it is released, so
    // clearTagNames may swap in a new table while this lookup keeps the old one alive.
    std::shared_ptr<NameTable> tags;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        tags = t.stagnames;
    }
    if (Name *n = tags->get(range))
        return n;
    // The value stored is the Name that create(k) interns, so a tag name and a plain name of the
    // same text are one object.
    return tags->getOrPut(range, [](const QString &k) { return create(k); });
}

Name *Name::createtag(const QString &name, const QString &nameSpace)
{
    if (name.isNull())
        return nullptr;
    if (nameSpace.isNull())
        return create(name);
    return createtag(name, Atom::create(nameSpace));
}

Name *Name::createtag(const QString &name, Atom *nameSpace)
{
    if (name.isNull())
        return nullptr;
    if (!nameSpace)
        return create(name);
    Name *n = create(name, nameSpace);
    Tables &t = tables();
    std::lock_guard<std::mutex> lock(t.lock);
    t.tagnames.insert(qMakePair(nameSpace, name), n);
    return n;
}

void Name::clearTagNames()
{
    Tables &t = tables();
    // Allocated before the lock is taken; the old table is freed when its last holder lets go.
    auto fresh = std::make_shared<NameTable>(50);
    std::lock_guard<std::mutex> lock(t.lock);
    t.stagnames = std::move(fresh);
}

QList<Name *> Name::getAllTagNames()
{
    Tables &t = tables();
    std::shared_ptr<NameTable> tags;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        tags = t.stagnames;
    }
    return tags->getAllTagNames();
}

namespace {

bool isNameStart(char32_t c)
{
    // The NameStartChar ranges of XML 1.0; 0xD7 and 0xF7 are left out on purpose, between their
    // neighbouring ranges.
    return c == u':' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

bool Name::isXMLName(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool first = i == 0;
        char32_t c = text[i].unicode();
        // A valid pair becomes one code point and i moves past its low half, so U+10000, written
        // D800 DC00, is one start character; a lone surrogate rejects the text.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            return false;
        if (first ? !isNameStart(c) : !isNameChar(c))
            return false;
    }
    return true;
}

} // namespace arbolex
