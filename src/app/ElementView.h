#pragma once

#include "arbolex/om/ElementImpl.h"

#include <atomic>

// The program's node class: every node of a document parsed with the
// program's factory, and every node the program makes itself, is an
// ElementView. It adds the validity flag that the structure tree shows.
class ElementView : public arbolex::ElementImpl
{
public:
    // tag, type and the two integers go to the library's node unchanged.
    ElementView(arbolex::Name *tag, int type, int a, int b);

    // The node fits its parent's content model. True when made; written only
    // by the validity check, read by the structure tree.
    std::atomic<bool> valid{true};
};
