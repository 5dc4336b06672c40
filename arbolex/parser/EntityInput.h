#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include "arbolex/parser/LoadRule.h"

#include <QByteArray>
#include <QString>

struct _xmlParserCtxt;
struct _xmlParserInput;

namespace arbolex {

// The input the loader hands libxml2 for a DTD or external entity it read:
// the text in pieces, as a file is fed (the parser drops what it has read
// of such an input as it goes, while it keeps a memory buffer whole and
// stops, "Huge input lookup", once it is more than 10 MB into one). The
// input carries what the rule knows of its text.
class EntityInput
{
public:
    EntityInput() = delete;

    // A new input for ctxt holding data, known to libxml2 as name; nullptr
    // when memory runs out.
    static _xmlParserInput *create(_xmlParserCtxt *ctxt, const QByteArray &data, const QString &name,
                                   const LoadRule::Text &text);
    // What the rule knows of the text of in, when the loader made it.
    static const LoadRule::Text *textOf(_xmlParserInput *in);
    // The text the loader handed libxml2 for in, when the loader made it,
    // and in at where p (in libxml2's buffer of in) stands in it: libxml2
    // drops the start of its buffer as it reads on, the loader keeps the
    // whole text. nullptr when in is not the loader's, or when its buffer
    // does not hold the handed text up to p (libxml2 converted it from
    // another encoding).
    static const QByteArray *handed(_xmlParserInput *in, const unsigned char *p, qsizetype *at);
};

} // namespace arbolex
