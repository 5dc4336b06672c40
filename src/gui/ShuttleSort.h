#pragma once

#include <cstddef>
#include <vector>

// A stable merge sort of row indexes between two buffers of the same
// contents; `compare(a, b)` orders two indexes like strcmp. The result lands
// in `to`. A run whose two halves are already in order is copied whole.
template <typename Compare>
void shuttleSortIndexes(std::vector<int> &from, std::vector<int> &to, int low, int high, Compare &&compare)
{
    if (high - low < 2)
        return;
    const int middle = (low + high) / 2;
    shuttleSortIndexes(to, from, low, middle, compare);
    shuttleSortIndexes(to, from, middle, high, compare);

    int p = low;
    int q = middle;
    if (high - low >= 4 && compare(from[size_t(middle - 1)], from[size_t(middle)]) <= 0) {
        for (int i = low; i < high; ++i)
            to[size_t(i)] = from[size_t(i)];
        return;
    }
    for (int i = low; i < high; ++i) {
        if (q >= high || (p < middle && compare(from[size_t(p)], from[size_t(q)]) <= 0))
            to[size_t(i)] = from[size_t(p++)];
        else
            to[size_t(i)] = from[size_t(q++)];
    }
}
