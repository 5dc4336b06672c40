#pragma once

#include <QString>

namespace arbolex {
class Element;
}
class ElementTreeNode;

// Where the Component Manager puts a new node in the structure tree: beside
// or below the selected node, by the selected node's kind and the element
// list's filter; and which places are refused. No widget is involved: the
// rule reads the selected tree node and the document nodes only.
class ElementPlacement
{
public:
    enum Where { BEFORE, AFTER, LAST_CHILD };

    // Where a new node goes relative to a selected node of kind
    // selectedKind under filter validMode (the Component Manager's filter
    // values). Text-like nodes get siblings (before them only with the
    // "before" filter); an entity node always gets the new node directly
    // after it, since nothing can stand inside it; an element gets a last
    // child unless the filter asks for a sibling before or after it.
    static Where where(int selectedKind, int validMode);

    // A place in both trees: the parent element and the new node's index
    // among its children, the parent's tree node and the new row's index
    // among its rows. ok is false when the place is refused.
    struct Place
    {
        bool ok = false;
        arbolex::Element *parent = nullptr;
        int elementIndex = 0;
        ElementTreeNode *parentNode = nullptr;
        int treeIndex = 0;
    };

    // The place for a new node of kind newKind next to or below the
    // selected node (its rows are made first, so that the indexes are those
    // before the insertion). Refused when the node or its parent is missing
    // or the document's top level would not take that node there.
    static Place compute(ElementTreeNode *selected, int validMode, int newKind);

    // Whether the document's top level (the children of the Document) takes
    // a node of kind newKind at index: comments and processing instructions
    // only, and never before the XML declaration.
    static bool topLevelAccepts(const arbolex::Element *document, int index, int newKind);

    // A processing instruction's target as typed: the trimmed text when it
    // is an XML name other than "xml" (in any case), else a null string.
    static QString piTarget(const QString &typed);
    // Why typed cannot be a processing instruction's target: the key of the
    // message that says so (it takes the trimmed text as {0}), or a null
    // string when it can.
    static QString piTargetProblem(const QString &typed);
    // True when text is an XML name (letters, digits, ".", "-", "_", ":" and
    // the other name characters; not starting with a digit, ".", "-").
    static bool isXmlName(const QString &text);
};
