#pragma once

// The SAX callbacks through which libxml2 tells the parse what it reads.
// initSaxHandler puts them, with the error handler of LibxmlErrors.h, into
// the handler the parse (LibxmlParseRun.cpp) gives libxml2. Each callback
// finds the parse through tl_state (LibxmlParseState.h), lets libxml2 do its
// own work, and has the tree builder (LibxmlTreeBuilder.h) make the nodes.
// Internal to the parser.

#include <libxml/parser.h>

namespace arbolex {
namespace libxmlparse {

// Sets sax up for a parse: libxml2's own SAX2 handling, with ours in the
// places where the parse builds nodes, notes IDs or reports errors.
void initSaxHandler(xmlSAXHandler &sax);

} // namespace libxmlparse
} // namespace arbolex
