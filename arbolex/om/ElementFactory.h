#pragma once

#include "arbolex/om/Element.h"

namespace arbolex {

// Makes the nodes of a parse. A parse makes every node and sets every
// attribute through the factory of its document, so that a program can have
// its own node class in the tree.
class ElementFactory
{
public:
    virtual ~ElementFactory();

    // A new node of the type with the tag; text, when not null, becomes its
    // text; with a parent it is appended as the parent's last child. line and
    // column are the node's two integers.
    virtual Ref<Element> createElement(Element *parent, int type, Name *tag, const QString &text, int line,
                                       int column) = 0;
    // The parse has finished the node (its children and attributes are in).
    virtual void parsed(Element *e) = 0;
    // The parse found the attribute name="value" on e.
    virtual void parsedAttribute(Element *e, Name *name, const QString &value) = 0;
};

} // namespace arbolex
