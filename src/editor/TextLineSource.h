#pragma once

#include <QString>

// Read access to a text held as lines: what a parse of the text on screen
// needs of the source editor's line store.
class TextLineSource
{
public:
    virtual ~TextLineSource() = default;
    // Number of lines (a store that is never empty answers at least 1).
    virtual int size() const = 0;
    // Text of line i without its line end; empty when i is out of range.
    virtual QString getString(int i) const = 0;
};
