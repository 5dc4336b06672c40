#pragma once

// Handle to a tagged line: the tag value it was given and the line where it
// was last seen.
class TagLine
{
public:
    TagLine() = default;
    TagLine(int lastLine, int tagValue) : lastLine(lastLine), tagValue(tagValue) {}

    int lastLine = 0;
    int tagValue = 0;
};
