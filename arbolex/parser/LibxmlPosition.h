#pragma once

// Names, texts and places as libxml2 gives them, in the terms of the object
// model: its UTF-8 strings as QString, its (local name, prefix) pairs as
// Name, and the line and column of what the parser has just read or of a
// marker it read before (the start of a tag, a comment, a reference). Every
// other part of the parse takes its names and node positions from here; the
// places of errors are in LibxmlErrors.cpp. Internal to the parser.

#include "arbolex/util/TextCodec.h"

#include <QString>

#include <libxml/parser.h>

namespace arbolex {

class Name;

namespace libxmlparse {

// Names and texts from libxml2, character for character (a leading U+FEFF
// included).
inline QString str(const xmlChar *s)
{
    return s ? TextCodec::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

inline const char *cstr(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

Name *makeName(const xmlChar *local, const xmlChar *prefix);

struct Pos
{
    int line = 0;
    int col = 0;
    bool operator==(const Pos &) const = default;
};

// The place of the last occurrence of marker before the parser's current
// position, when the input still holds it.
bool scanBack(xmlParserCtxtPtr ctxt, const char *marker, Pos &pos);

inline Pos current(xmlParserCtxtPtr ctxt)
{
    if (!ctxt->input)
        return {};
    return {ctxt->input->line, ctxt->input->col};
}

inline qint64 absOffset(xmlParserCtxtPtr ctxt, const xmlChar *p)
{
    xmlParserInputPtr in = ctxt->input;
    return qint64(in->consumed) + qint64(p - in->base);
}

} // namespace libxmlparse
} // namespace arbolex
