#pragma once

#include <QString>

#include <memory>

namespace arbolex {
class Atom;
class DTD;
class Element;
class Name;
class XMLOutputStream;
} // namespace arbolex

// The text the Component Manager writes into a text view for a new node:
// the markers that wrap a selection (start and end tag, comment, CDATA or
// processing-instruction delimiters, an entity reference), the node's whole
// serialised text when there is no selection, and where the caret goes
// after it, so that the user types the content in the right place.
class TagText
{
public:
    static constexpr int WFC = 1;
    static constexpr int VC = 2;

    // The markers around a selection; a null string writes nothing.
    struct Markers
    {
        QString start;
        QString end;
    };
    // By e's kind: an element's start and end tag (a valid document's EMPTY
    // element gets one empty-element tag and no end marker), "<!--" "-->",
    // "<?" "?>", "<![CDATA[" "]]>", "&" ";"; a text node none.
    static Markers markers(const arbolex::Element *e, int constraint, const arbolex::DTD *dtd);

    // e's attributes as they stand in a start tag, each after one blank.
    static QString attributesText(const arbolex::Element *e);
    // Writes e's attributes to out: " name=value" each. The reserved name
    // "xml-space" (the Component Manager's own) is written by its local name.
    static void saveAttributes(const arbolex::Element *e, const arbolex::Atom *ns, arbolex::XMLOutputStream &out);
    // True when dtd declares e's tag with a definition of name whose type
    // holds names of the document (ENTITY, ENTITIES, NOTATION).
    static bool isAttributeQualified(const arbolex::Element *e, const arbolex::Name *name, const arbolex::DTD *dtd);

    // e and everything below it on one line per line of its content, as
    // written into a text view.
    static QString serialise(const arbolex::Element *e, std::shared_ptr<arbolex::DTD> dtd);

    // A text position, both counted from 0.
    struct Position
    {
        int line = 0;
        int column = 0;
        bool operator==(const Position &o) const { return line == o.line && column == o.column; }
    };
    // Where the caret goes after text, the serialised e, was inserted at
    // at: an element's before its end tag, a comment's before "-->", a CDATA
    // section's before "]]>", a processing instruction's right after "<?",
    // anything else's after the text. Lines of the text are separated by
    // line feeds.
    static Position caretAfter(const arbolex::Element *e, const QString &text, Position at);
    // Where the text ends when inserted at at.
    static Position endOf(const QString &text, Position at);
};
