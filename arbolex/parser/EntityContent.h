#pragma once

#include <QString>

namespace arbolex {

class DTD;
class Entity;

// Whether a reference to an internal general entity reads as element
// content. A DTD may declare an entity whose replacement text does not
// (markup left open, "]]>", a reference to an entity nobody declares): XML
// lets it stand as long as nothing refers to it, and a document that does
// is not well-formed.
//
// The reference is parsed as the content of an element, in a document that
// declares the entity and every entity its text refers to, in turn, as dtd
// declares them; an external parsed entity stands there with an empty text
// (its own file is not read), and the parse reads nothing from outside. Its
// bounds are those of every parse: entity expansion is bounded as it is
// for a document.
//
// The first problem that parse finds, as its message says it; null when the
// reference reads, and for an external or a parameter entity, whose text
// is not checked here.
QString entityContentProblem(const DTD &dtd, const Entity &entity);

} // namespace arbolex
