#pragma once

#include "arbolex/util/Ref.h"

namespace arbolex {
class Element;
}

// The sub-document editor: one element's content edited as text, validated
// against the DTD and put back into the tree.
class SubDocDialog
{
public:
    // A new element with no parent and no children, of e's kind, tag name
    // and text, carrying e's two integers and every attribute of e with the
    // same value.
    static arbolex::Ref<arbolex::Element> cloneElement(const arbolex::Element *e);
};
