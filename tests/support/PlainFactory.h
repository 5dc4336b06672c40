#pragma once

// The nodes of a parse made as the library makes them, for the tests that
// need a factory of their own to hand the parser.

#include "arbolex/om/ElementFactory.h"
#include "arbolex/om/ElementImpl.h"

class PlainFactory : public arbolex::ElementFactory
{
public:
    arbolex::Ref<arbolex::Element> createElement(arbolex::Element *parent, int type, arbolex::Name *tag,
                                                 const QString &text, int line, int column) override
    {
        arbolex::Ref<arbolex::Element> e(new arbolex::ElementImpl(tag, type, line, column));
        if (!text.isNull())
            e->setText(text);
        if (parent)
            parent->addChild(e.get());
        return e;
    }
    void parsed(arbolex::Element *) override {}
    void parsedAttribute(arbolex::Element *e, arbolex::Name *name, const QString &value) override
    {
        e->setAttribute(name, value);
    }
};
