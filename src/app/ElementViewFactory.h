#pragma once

#include "arbolex/om/ElementFactory.h"

// The factory through which the library makes the nodes of every document
// the program parses, and through which the program's commands make new
// nodes: every node it makes is an ElementView. It has no state.
class ElementViewFactory : public arbolex::ElementFactory
{
public:
    ElementViewFactory() = default;

    // A new ElementView(tag, type, a, b); text, when not null, becomes its
    // text (an empty text too); with a parent it is appended as the parent's
    // last child.
    arbolex::Ref<arbolex::Element> createElement(arbolex::Element *parent, int type, arbolex::Name *tag,
                                                 const QString &text, int a, int b) override;
    // The same, through createElement, so that a derived factory that
    // replaces createElement changes both. The program's insert commands
    // call this one.
    arbolex::Ref<arbolex::Element> createElement2(arbolex::Element *parent, int type, arbolex::Name *tag,
                                                  const QString &text, int a, int b);
    // Does nothing.
    void parsed(arbolex::Element *e) override;
    // Sets the attribute on e; nothing when e is null.
    void parsedAttribute(arbolex::Element *e, arbolex::Name *name, const QString &value) override;
};
