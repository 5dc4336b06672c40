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
    explicit StringHashtable(int buckets = 13) : m_entries(size_t(buckets > 0 ? buckets : 1)) {}
    StringHashtable(const StringHashtable &) = delete;
    StringHashtable &operator=(const StringHashtable &) = delete;

    // Stores value under key. When the key is present its value is replaced
    // and the old value returned; otherwise a new entry goes to the end of
    // the key's chain and T{} is returned.
    T put(const QString &key, T value)
    {
        const quint32 h = wholeHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        auto &chain = m_entries[bucket(h)];
        for (Entry &e : chain) {
            if (e.hash == h && e.key == key)
                return std::exchange(e.value, std::move(value));
        }
        chain.push_back(Entry{h, key, std::move(value)});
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
        return find(m_entries[bucket(h)], h, key);
    }

    // Stores the value that make(key) returns unless the key is present;
    // returns the value stored under the key either way. One step under the
    // table's lock, so two threads asking for the same key get the same value.
    template <typename Make>
    T getOrPut(QStringView key, Make make)
    {
        const quint32 h = wholeHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        auto &chain = m_entries[bucket(h)];
        if (T found = find(chain, h, key); found != T{})
            return found;
        QString k = key.toString();
        T value = make(k);
        chain.push_back(Entry{h, std::move(k), value});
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
        for (const auto &chain : m_entries)
            for (const Entry &e : chain)
                all.append(e.value);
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
        return int(m_entries.size());
    }

    // The length of the longest chain (what a failed lookup may have to
    // compare).
    int longestChain() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t n = 0;
        for (const auto &chain : m_entries)
            n = std::max(n, chain.size());
        return int(n);
    }

private:
    struct Entry
    {
        quint32 hash; // wholeHash of the key
        QString key;
        T value;
    };

    size_t bucket(quint32 h) const { return h % m_entries.size(); }

    // After an entry was added (under the lock): more keys than buckets
    // doubles the buckets, so a chain holds one key on average.
    void grown()
    {
        if (++m_size <= m_entries.size())
            return;
        std::vector<std::vector<Entry>> more(m_entries.size() * 2 + 1);
        for (auto &chain : m_entries)
            for (Entry &e : chain)
                more[e.hash % more.size()].push_back(std::move(e));
        m_entries.swap(more);
    }

    // Every entry of the chain with the same hash is compared with the whole
    // key, from its last character to its first.
    static T find(const std::vector<Entry> &chain, quint32 h, QStringView key)
    {
        for (const Entry &e : chain) {
            if (e.hash != h || e.key.size() != key.size())
                continue;
            qsizetype i = key.size();
            while (i > 0 && e.key.at(i - 1) == key.at(i - 1))
                --i;
            if (i == 0)
                return e.value;
        }
        return T{};
    }

    std::vector<std::vector<Entry>> m_entries;
    size_t m_size = 0;
    mutable std::mutex m_lock;
};

} // namespace arbolex
