#pragma once

// Our DTD model made from the one libxml2 builds while it reads a DTD: the
// element declarations with their content models and attribute lists, the
// entities and the notations, in the codes of the object model. The parse
// asks for it once the DTD has been read (LibxmlSax.cpp) or at its end
// (LibxmlParseRun.cpp). Internal to the parser.

#include <libxml/tree.h>

#include <memory>

namespace arbolex {

class DTD;

namespace libxmlparse {

// The DTD the internal and external subsets of doc declare (an empty one
// without doc).
std::shared_ptr<DTD> buildDTD(xmlDocPtr doc, bool ignoreCase);

} // namespace libxmlparse
} // namespace arbolex
