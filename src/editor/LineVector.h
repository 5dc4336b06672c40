#pragma once

#include <QtGlobal>

#include <vector>

class LineInfo;

// The ordered line records of a text, owned, kept in chunks of about a
// thousand pointers. Reaching a line by index is a binary search over the
// chunks; inserting or removing lines, one or ten thousand, moves one chunk
// and renumbers the chunk table, never the millions of pointers behind.
class LineVector
{
public:
    LineVector() { m_starts.push_back(0); }
    ~LineVector() { clear(); }
    LineVector(LineVector &&other) noexcept;
    LineVector &operator=(LineVector &&other) noexcept;
    LineVector(const LineVector &) = delete;
    LineVector &operator=(const LineVector &) = delete;

    int size() const { return m_starts.back(); }
    bool isEmpty() const { return size() == 0; }

    // The record at i (0 <= i < size()).
    LineInfo *at(int i) const
    {
        const Place p = locate(i);
        return m_chunks[p.chunk][p.offset];
    }
    // Puts record at i and returns the one that was there (now the caller's).
    LineInfo *replace(int i, LineInfo *record);
    void swap(int i, int j);

    // Appends a record (taking it over).
    void append(LineInfo *record);
    // Moves every record of other in before index i (i = size() appends).
    void insert(int i, LineVector &&other);
    // Deletes the records i to i + count - 1.
    void erase(int i, int count);
    // Deletes every record.
    void clear();

    // Calls f(index, record) for first <= index <= last, in order.
    template <class F>
    void forRange(int first, int last, F &&f) const
    {
        if (first > last)
            return;
        Place p = locate(first);
        int index = first;
        for (size_t c = p.chunk; c < m_chunks.size() && index <= last; ++c) {
            const std::vector<LineInfo *> &chunk = m_chunks[c];
            for (size_t k = (c == p.chunk ? p.offset : 0); k < chunk.size() && index <= last; ++k, ++index)
                f(index, chunk[k]);
        }
    }

private:
    static constexpr size_t CHUNK = 1024;
    static constexpr size_t MAX_CHUNK = 2048;
    static constexpr size_t MIN_CHUNK = 128;

    struct Place
    {
        size_t chunk;
        size_t offset;
    };
    Place locate(int i) const;
    void renumberFrom(size_t chunk);
    void mergeSmall(size_t chunk);

    std::vector<std::vector<LineInfo *>> m_chunks;
    // m_starts[c] is the index of the first line of chunk c; the last entry
    // is the number of lines.
    std::vector<int> m_starts;
};
