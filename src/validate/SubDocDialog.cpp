#include "validate/SubDocDialog.h"

#include "app/ElementViewFactory.h"
#include "arbolex/om/Attribute.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"

using namespace arbolex;

Ref<Element> SubDocDialog::cloneElement(const Element *e)
{
    if (!e)
        return {};
    ElementViewFactory factory;
    Ref<Element> copy = factory.createElement(nullptr, e->getType(), e->getTagName(), e->getText(),
                                              e->getLine(), e->getColumn());
    if (const Attributes *list = e->getAttributeList()) {
        copy->reserveAttributes(list->size());
        for (const Attribute &a : *list)
            copy->setAttribute(a.getName(), a.getValue());
    }
    return copy;
}
