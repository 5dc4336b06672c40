/*
 * Implements the node walker. The start, current and look-ahead nodes are held as ElementRefs,
 * while the static steps work on bare nodes. hasMoreElements and nextElement go through stepFrom,
 * which hands out an included start once and then steps in the set direction. next and previous
 * always step forward or back, and they move curr only when a step succeeds.
 */
#include "find/TreeEnumeration.h"

using arbolex::Element;
using arbolex::ElementRef;

TreeEnumeration::TreeEnumeration(Element *start)
{
    // Initialize does not touch m_includeStart, so a new walk leaves out its start until
    // setStartIncluded says otherwise.
    Initialize(start, true, true);
}

void TreeEnumeration::Initialize(Element *start, bool depthFirst, bool forward)
{
    originalNode = start;
    curr = start;
    nextNode = nullptr;
    enumerationDir = depthFirst;
    m_forward = forward;
    m_started = false;
}

void TreeEnumeration::setForward(bool forward)
{
    m_forward = forward;
}

void TreeEnumeration::setStartIncluded(bool include)
{
    m_includeStart = include;
    // Clearing m_started arms the one-time start step again, so the next enumeration step honours
    // the new setting.
    m_started = false;
}

bool TreeEnumeration::hasMoreElements()
{
    if (!nextNode) {
        // The step goes from curr, and curr moves to the look-ahead node at once, so the following
        // nextElement hands it out without stepping again.
        if (Element *n = stepFrom(curr.get())) {
            curr = n;
            nextNode = n;
        }
    }
    return bool(nextNode);
}

ElementRef TreeEnumeration::nextElement()
{
    if (nextNode) {
        ElementRef n = std::move(nextNode);
        nextNode = nullptr;
        return n;
    }
    Element *n = stepFrom(curr.get());
    if (n)
        curr = n;
    return n;
}

Element *TreeEnumeration::next()
{
    return nextElementTreeDFS();
}

Element *TreeEnumeration::previous()
{
    return prevElementTreeDFS();
}

Element *TreeEnumeration::nextElementTreeDFS()
{
    Element *n = stepForward(curr.get());
    if (n)
        curr = n;
    return n;
}

Element *TreeEnumeration::prevElementTreeDFS()
{
    Element *n = stepBackward(curr.get());
    if (n)
        curr = n;
    return n;
}

Element *TreeEnumeration::stepFrom(Element *at)
{
    if (m_includeStart && !m_started) {
        m_started = true;
        Element *start = originalNode.get();
        if (!start)
            return nullptr;
        // Backwards, the first node is the deepest last descendant. For example, a start with
        // children a and b, where b holds c, yields c, then b, a and the start itself.
        return m_forward ? start : lastWithin(start);
    }
    return m_forward ? stepForward(at) : stepBackward(at);
}

Element *TreeEnumeration::climbFrom(const Element *q, std::vector<Level> &path)
{
    for (;;) {
        Element *r = q->getParent();
        if (!r || r->getType() == Element::DOCUMENT)
            return nullptr;
        const int i = r->getIndex(q);
        if (i < 0)
            return nullptr;
        // The sibling's parent and index are recorded in path, so further steps across read the
        // next child directly instead of calling getIndex.
        if (Element *sibling = r->getChild(i + 1)) {
            path.push_back({r, i + 1, false});
            return sibling;
        }
        q = r;
    }
}

Element *TreeEnumeration::stepForward(const Element *from)
{
    if (!from)
        return nullptr;
    if (from->numElements() > 0)
        return from->getChild(0);
    const Element *q = from;
    for (Element *r = q->getParent(); r; q = r, r = r->getParent()) {
        // The walk never leaves the root element.
        if (r->getType() == Element::DOCUMENT)
            return nullptr;
        const int i = r->getIndex(q);
        if (i < 0)
            return nullptr;
        if (Element *sibling = r->getChild(i + 1))
            return sibling;
    }
    return nullptr;
}

Element *TreeEnumeration::stepBackward(const Element *from)
{
    if (!from)
        return nullptr;
    Element *parent = from->getParent();
    if (!parent || parent->getType() == Element::DOCUMENT)
        return nullptr;
    const int d = parent->getIndex(from);
    if (d > 0)
        return lastWithin(parent->getChild(d - 1));
    // A negative index means from is not listed under its parent, and the walk ends rather than
    // returning the parent.
    return d == 0 ? parent : nullptr;
}

Element *TreeEnumeration::lastWithin(Element *e)
{
    while (e) {
        const int n = e->numElements();
        if (n <= 0)
            break;
        e = e->getChild(n - 1);
    }
    return e;
}
