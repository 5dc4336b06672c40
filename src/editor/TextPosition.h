#pragma once

// A place in the source text: 0-based line, character column (a tab counts
// as one column) and the pixel offset of that column from the start of the
// line's text (0 when the position is made from line and column only).
class TextPosition
{
public:
    TextPosition() = default;
    TextPosition(int line, int column, int pix = 0) : line(line), column(column), pix(pix) {}

    int getLine() const { return line; }
    int getColumn() const { return column; }
    int getPix() const { return pix; }

    bool operator==(const TextPosition &o) const { return line == o.line && column == o.column && pix == o.pix; }

    int line = 0;
    int column = 0;
    int pix = 0;
};
