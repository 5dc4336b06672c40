#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include <QByteArray>

struct _xmlParserInput;

namespace arbolex {

// Reading back what libxml2 has just parsed, from its input buffers: the
// quoted literal before a place, and the parameter-entity references it
// holds.
class LiteralScan
{
public:
    LiteralScan() = delete;

    // The quoted literal that ends at p in the buffer of in (blanks before p
    // skipped), or nullptr: its first character and, in end, the closing
    // quote. A literal holds no quote of its own kind.
    static const unsigned char *before(_xmlParserInput *in, const unsigned char *p, const unsigned char **end);
    // The literal the parser has just read, when its cursor stands right
    // after the closing quote (as when it calls back on an entity value), or
    // nullptr.
    static const unsigned char *justRead(_xmlParserInput *in, const unsigned char **end);
    // The parameter-entity reference that starts at p (a '%') within
    // [p, end): its name, and in next where the text goes on after it.
    // False when no ';' ends it.
    static bool referenceAt(const unsigned char *p, const unsigned char *end, QByteArray &name,
                            const unsigned char **next);
};

} // namespace arbolex
