/*
 * Stores a text's line records as owned pointers split into chunks, with m_starts giving each
 * chunk's first line index. Every operation that changes chunk sizes ends by calling renumberFrom
 * for the first chunk whose size changed; locate depends on the table being current. erase and
 * clear delete records, and replace hands the old one back to the caller. insert and erase keep
 * chunks between MIN_CHUNK and MAX_CHUNK as far as merging and re-splitting allow.
 */
#include "editor/LineVector.h"

#include "editor/LineInfo.h"

#include <algorithm>

LineVector::LineVector(LineVector &&other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_starts(std::move(other.m_starts))
{
    // The moved-from vector is left empty but valid: m_starts must keep its single 0 for size()
    // and append to work.
    other.m_chunks.clear();
    other.m_starts.assign(1, 0);
}

LineVector &LineVector::operator=(LineVector &&other) noexcept
{
    if (this != &other) {
        // Deletes the records this vector owned before taking over the other's.
        clear();
        m_chunks = std::move(other.m_chunks);
        m_starts = std::move(other.m_starts);
        other.m_chunks.clear();
        other.m_starts.assign(1, 0);
    }
    return *this;
}

LineVector::Place LineVector::locate(int i) const
{
    // The chunk whose first index is the last one at or below i.
    const auto it = std::upper_bound(m_starts.begin() + 1, m_starts.end() - 1, i);
    const size_t c = size_t(it - (m_starts.begin() + 1));
    return {c, size_t(i - m_starts[c])};
}

void LineVector::renumberFrom(size_t chunk)
{
    // Entries up to and including m_starts[chunk] must already be right; only those after it are
    // recomputed.
    m_starts.resize(m_chunks.size() + 1);
    for (size_t c = chunk; c < m_chunks.size(); ++c)
        m_starts[c + 1] = m_starts[c] + int(m_chunks[c].size());
}

LineInfo *LineVector::replace(int i, LineInfo *record)
{
    const Place p = locate(i);
    LineInfo *old = m_chunks[p.chunk][p.offset];
    m_chunks[p.chunk][p.offset] = record;
    return old;
}

void LineVector::swap(int i, int j)
{
    const Place a = locate(i);
    const Place b = locate(j);
    std::swap(m_chunks[a.chunk][a.offset], m_chunks[b.chunk][b.offset]);
}

void LineVector::append(LineInfo *record)
{
    // A new chunk's start entry copies the running total, which the increment below then advances,
    // so it becomes the new total.
    if (m_chunks.empty() || m_chunks.back().size() >= CHUNK) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(CHUNK);
        m_starts.push_back(m_starts.back());
    }
    m_chunks.back().push_back(record);
    ++m_starts.back();
}

void LineVector::insert(int i, LineVector &&other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        *this = std::move(other);
        return;
    }
    Place p;
    // Appending places the lines after the last record of the last chunk.
    if (i >= size())
        p = {m_chunks.size() - 1, m_chunks.back().size()};
    else
        p = locate(i);
    std::vector<LineInfo *> &target = m_chunks[p.chunk];
    const size_t added = size_t(other.size());
    // When the result fits in MAX_CHUNK (for example 1000 + 500 = 1500), the lines are spliced
    // into the one chunk.
    if (target.size() + added <= MAX_CHUNK) {
        std::vector<LineInfo *> middle;
        middle.reserve(added);
        for (auto &chunk : other.m_chunks)
            middle.insert(middle.end(), chunk.begin(), chunk.end());
        target.insert(target.begin() + std::ptrdiff_t(p.offset), middle.begin(), middle.end());
    } else {
        // Rebuild the chunk and everything inserted into chunks of the usual size.
        std::vector<LineInfo *> merged;
        merged.reserve(target.size() + added);
        merged.insert(merged.end(), target.begin(), target.begin() + std::ptrdiff_t(p.offset));
        for (auto &chunk : other.m_chunks)
            merged.insert(merged.end(), chunk.begin(), chunk.end());
        merged.insert(merged.end(), target.begin() + std::ptrdiff_t(p.offset), target.end());
        std::vector<std::vector<LineInfo *>> pieces;
        // Otherwise the merged run is cut into CHUNK-sized pieces: 1800 + 600 = 2400 becomes 1024,
        // 1024 and 352.
        for (size_t from = 0; from < merged.size(); from += CHUNK) {
            const size_t to = std::min(merged.size(), from + CHUNK);
            pieces.emplace_back(merged.begin() + std::ptrdiff_t(from), merged.begin() + std::ptrdiff_t(to));
        }
        m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(p.chunk));
        m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(p.chunk), std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
    }
    other.m_chunks.clear();
    other.m_starts.assign(1, 0);
    // Chunks before p.chunk keep their sizes, so renumbering starts there.
    renumberFrom(p.chunk);
}

void LineVector::erase(int i, int count)
{
    if (count <= 0)
        return;
    const Place first = locate(i);
    // Both ends must lie inside the vector; the range may span several chunks, trimmed at the
    // first and last.
    const Place last = locate(i + count - 1);
    for (size_t c = first.chunk; c <= last.chunk; ++c) {
        std::vector<LineInfo *> &chunk = m_chunks[c];
        const size_t from = c == first.chunk ? first.offset : 0;
        const size_t to = c == last.chunk ? last.offset + 1 : chunk.size();
        for (size_t k = from; k < to; ++k)
            delete chunk[k];
        chunk.erase(chunk.begin() + std::ptrdiff_t(from), chunk.begin() + std::ptrdiff_t(to));
    }
    // Drop the chunks that became empty.
    size_t keep = first.chunk;
    // Moves the non-empty chunks of the range down in order, so keep ends just past the last
    // survivor.
    for (size_t c = first.chunk; c <= last.chunk; ++c) {
        if (!m_chunks[c].empty()) {
            if (keep != c)
                m_chunks[keep] = std::move(m_chunks[c]);
            ++keep;
        }
    }
    m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(keep), m_chunks.begin() + std::ptrdiff_t(last.chunk + 1));
    // The chunk at the cut (or the last one, when the cut took the end) may
    // merge with a neighbour: renumber from the one before it.
    const size_t cut = m_chunks.empty() ? 0 : std::min(first.chunk, m_chunks.size() - 1);
    mergeSmall(cut);
    // A merge may fold chunk cut into cut - 1, changing that chunk's size, so renumbering starts
    // one chunk earlier.
    renumberFrom(std::min(cut > 0 ? cut - 1 : 0, m_chunks.size()));
}

void LineVector::mergeSmall(size_t chunk)
{
    // The chunk at the cut, and the one that now follows it: a small one
    // joins its smaller neighbour when the two fit in one chunk.
    for (size_t c : {chunk + 1, chunk}) {
        // Nothing merges with fewer than two chunks, or when the chunk holds at least MIN_CHUNK
        // (128) records.
        if (m_chunks.size() < 2 || c >= m_chunks.size() || m_chunks[c].size() >= MIN_CHUNK)
            continue;
        size_t other;
        // The first chunk joins the next one; any other joins the smaller of its neighbours, the
        // previous one on a tie or when none follows.
        if (c == 0)
            other = 1;
        else if (c + 1 < m_chunks.size() && m_chunks[c + 1].size() < m_chunks[c - 1].size())
            other = c + 1;
        else
            other = c - 1;
        // No merge when the two together would exceed MAX_CHUNK (2048).
        if (m_chunks[c].size() + m_chunks[other].size() > MAX_CHUNK)
            continue;
        // Erasing the higher chunk of the two leaves the index chunk, visited second, still
        // pointing at the chunk at the cut.
        const size_t low = std::min(c, other), high = std::max(c, other);
        m_chunks[low].insert(m_chunks[low].end(), m_chunks[high].begin(), m_chunks[high].end());
        m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(high));
    }
}

void LineVector::clear()
{
    // Every record is deleted before the chunks are dropped, and m_starts is reset to the empty
    // table {0}.
    for (auto &chunk : m_chunks) {
        for (LineInfo *record : chunk)
            delete record;
    }
    m_chunks.clear();
    m_starts.assign(1, 0);
}
