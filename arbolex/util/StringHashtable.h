#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <mutex>
#include <vector>

namespace arbolex {

// The string hash of every key and name: for a text of fewer than 16
// characters h = h * 37 + c over every character; for longer texts
// h = h * 39 + c over the characters at 0, step, 2 * step, ... with
// step = length / 8. Computed in unsigned 32-bit arithmetic (wrapping) and
// returned as the same 32 bits, signed. "abc" hashes to 136518.
int stringHash(QStringView s) noexcept;

// A chained hash table with string keys and a number of buckets fixed when it
// is made (13 by default): it never grows, its chains get longer instead. A
// key can also be looked up straight from a range of characters, which
// allocates nothing. Every operation is safe to call from several threads.
// A value of T{} stands for "none".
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
        const int h = stringHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        auto &chain = m_entries[bucket(h)];
        for (Entry &e : chain) {
            if (e.hash == h && e.key == key)
                return std::exchange(e.value, std::move(value));
        }
        chain.push_back(Entry{h, key, std::move(value)});
        return T{};
    }

    // The value stored under key, or T{}.
    T get(const QString &key) const { return get(QStringView(key)); }

    // The value stored under the len characters at buf[off], or T{}.
    T get(const QChar *buf, qsizetype off, qsizetype len) const { return get(QStringView(buf + off, len)); }

    T get(QStringView key) const
    {
        const int h = stringHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        return find(m_entries[bucket(h)], h, key);
    }

    // Stores the value that make(key) returns unless the key is present;
    // returns the value stored under the key either way. One step under the
    // table's lock, so two threads asking for the same key get the same value.
    template <typename Make>
    T getOrPut(QStringView key, Make make)
    {
        const int h = stringHash(key);
        std::lock_guard<std::mutex> lock(m_lock);
        auto &chain = m_entries[bucket(h)];
        if (T found = find(chain, h, key); found != T{})
            return found;
        QString k = key.toString();
        T value = make(k);
        chain.push_back(Entry{h, std::move(k), value});
        return value;
    }

    // Every value, bucket by bucket from the first, each chain in order.
    QList<T> getAllTagNames() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QList<T> all;
        for (const auto &chain : m_entries)
            for (const Entry &e : chain)
                all.append(e.value);
        return all;
    }

    int size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const auto &chain : m_entries)
            n += int(chain.size());
        return n;
    }

    int bucketCount() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        int hash;
        QString key;
        T value;
    };

    size_t bucket(int h) const { return size_t(unsigned(h) & 0x7FFFFFFFu) % m_entries.size(); }

    // Every entry of the chain with the same hash is compared with the whole
    // key, from its last character to its first.
    static T find(const std::vector<Entry> &chain, int h, QStringView key)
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
    mutable std::mutex m_lock;
};

} // namespace arbolex
