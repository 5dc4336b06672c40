/*
 * Creates the registry's one document record along with the registry, for the editor.
 */
#include "app/XMLDocumentMan.h"

#include "app/XMLDocument.h"

XMLDocumentMan::XMLDocumentMan(Editor *editor) : xml(std::make_unique<XMLDocument>(editor)), orvex(editor) {}

XMLDocumentMan::~XMLDocumentMan() = default;
