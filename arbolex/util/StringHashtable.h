#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <mutex>
#include <vector>

namespace arbolex {

// The string hash of every key and name: for a text of fewer than 16
// characters h = h * 37 + c over every character; for longer texts
// h = h * 39 + c over the characters at 0, step, 2 * step, ... with
// step = length / 8. Computed in unsigned 32-bit arithmetic (wrapping) and
// returned as the same 32 bits, signed. "abc" hashes to 136518.
int stringHash(QStringView s) noexcept;

// A hash of the whole text, for choosing buckets: unlike stringHash, texts
// that differ anywhere hash apart (with the odds of any good hash).
quint32 wholeHash(QStringView s) noexcept;

// A chained hash table with string keys. Its bucket count (13 by default)
// grows as keys are added, so that chains stay short however many keys it
// holds (at most one key per bucket on average); a key's bucket is chosen by
// a hash of the whole key. A key can also be looked up straight from a range
// of characters, which allocates nothing. Every operation is safe to call
// from several threads. A value of T{} stands for "none".
template <typename T>
class StringHashtable
{
public:
    explicit StringHashtable(int buckets = 13) : m_heads(size_t(buckets > 0 ? buckets : 1), nullptr) {}
    StringHashtable(const StringHashtable &) = delete;
    StringHashtable &operator=(const StringHashtable &) = delete;
    ~StringHashtable()
    {
        for (Entry *e : m_heads) {
            while (e) {
                Entry *next = e->next;
                delete e;
                e = next;
            }
        }
    }

    // Stores value under key. When the key is present its value is replaced
    // and the old value returned; otherwise a new entry goes to the end of
    // the key's chain and T{} is returned.
    T put(const QString &key, T value)
    {
        const quint32 h = wholeHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        Entry **link = &m_heads[bucket(h)];
        for (; *link; link = &(*link)->next) {
            Entry *e = *link;
            if (e->hash == h && e->key == key)
                return std::exchange(e->value, std::move(value));
        }
        *link = new Entry{nullptr, h, key, std::move(value)};
        grown();
        return T{};
    }

    // The value stored under key, or T{}.
    T get(const QString &key) const { return get(QStringView(key)); }

    // The value stored under the len characters at buf[off], or T{}.
    T get(const QChar *buf, qsizetype off, qsizetype len) const { return get(QStringView(buf + off, len)); }

    T get(QStringView key) const
    {
        const quint32 h = wholeHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        const Entry *e = find(m_heads[bucket(h)], h, key);
        return e ? e->value : T{};
    }

    // Stores the value that make(key) returns unless the key is present;
    // returns the value stored under the key either way. One step under the
    // table's lock, so two threads asking for the same key get the same value.
    template <typename Make>
    T getOrPut(QStringView key, Make make)
    {
        const quint32 h = wholeHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        Entry **link = &m_heads[bucket(h)];
        if (const Entry *e = find(*link, h, key))
            return e->value;
        while (*link)
            link = &(*link)->next;
        QString k = key.toString();
        T value = make(k);
        *link = new Entry{nullptr, h, std::move(k), value};
        grown();
        return value;
    }

    // Every value, bucket by bucket from the first, each chain in order (an
    // order that says nothing about when the keys came).
    QList<T> getAllTagNames() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QList<T> all;
        all.reserve(qsizetype(m_size));
        for (const Entry *e : m_heads)
            for (; e; e = e->next)
                all.append(e->value);
        return all;
    }

    int size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(m_size);
    }

    int bucketCount() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return int(m_heads.size());
    }

    // The length of the longest chain (what a failed lookup may have to
    // compare).
    int longestChain() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int longest = 0;
        for (const Entry *e : m_heads) {
            int n = 0;
            for (; e; e = e->next)
                ++n;
            longest = std::max(longest, n);
        }
        return longest;
    }

private:
    struct Entry
    {
        Entry *next;
        quint32 hash; // wholeHash of the key
        QString key;
        T value;
    };

    size_t bucket(quint32 h) const { return h % m_heads.size(); }

    // After an entry was added (under the lock): more keys than buckets
    // doubles the buckets, so that a chain holds one key on average. Chains
    // keep their order.
    void grown()
    {
        if (++m_size <= m_heads.size())
            return;
        std::vector<Entry *> heads(m_heads.size() * 2 + 1, nullptr);
        std::vector<Entry **> tails(heads.size());
        for (size_t i = 0; i < heads.size(); ++i)
            tails[i] = &heads[i];
        for (Entry *e : m_heads) {
            while (e) {
                Entry *next = e->next;
                const size_t b = e->hash % heads.size();
                e->next = nullptr;
                *tails[b] = e;
                tails[b] = &e->next;
                e = next;
            }
        }
        m_heads.swap(heads);
    }

    // Every entry of the chain with the same hash is compared with the whole
    // key, from its last character to its first.
    static const Entry *find(const Entry *e, quint32 h, QStringView key)
    {
        for (; e; e = e->next) {
            if (e->hash != h || e->key.size() != key.size())
                continue;
            qsizetype i = key.size();
            while (i > 0 && e->key.at(i - 1) == key.at(i - 1))
                --i;
            if (i == 0)
                return e;
        }
        return nullptr;
    }

    std::vector<Entry *> m_heads;
    size_t m_size = 0;
    mutable std::mutex m_lock;
};

} // namespace arbolex
