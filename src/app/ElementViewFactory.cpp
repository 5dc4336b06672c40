/*
 * Builds every node as an ElementView, sets its text only when that text is not null, and appends
 * it to a parent when one is given. The parse callbacks only copy attributes onto the node.
 */
#include "app/ElementViewFactory.h"

#include "app/ElementView.h"

using arbolex::Element;
using arbolex::Name;
using arbolex::Ref;

Ref<Element> ElementViewFactory::createElement(Element *parent, int type, Name *tag, const QString &text, int a,
                                               int b)
{
    Ref<Element> e(new ElementView(tag, type, a, b));
    if (!text.isNull())
        e->setText(text);
    // Without a parent, the new node is returned unattached.
    if (parent)
        parent->addChild(e.get(), nullptr);
    return e;
}

Ref<Element> ElementViewFactory::createElement2(Element *parent, int type, Name *tag, const QString &text, int a,
                                                int b)
{
    return createElement(parent, type, tag, text, a, b);
}

void ElementViewFactory::parsed(Element *) {}

void ElementViewFactory::parsedAttribute(Element *e, Name *name, const QString &value)
{
    if (e)
        e->setAttribute(name, value);
}
