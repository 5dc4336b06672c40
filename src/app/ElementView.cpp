#include "app/ElementView.h"

ElementView::ElementView(arbolex::Name *tag, int type, int a, int b) : arbolex::ElementImpl(tag, type, a, b) {}

// The flag lives in the padding at the end of the library's node: a
// document of millions of nodes pays nothing for it.
static_assert(sizeof(ElementView) == sizeof(arbolex::ElementImpl));
