#pragma once

#include "arbolex/om/Element.h"

#include <vector>

// Walks a document's node tree in document order, forwards or backwards,
// from a start node, never leaving the document's root element and never
// wrapping around. The start node itself is not handed out, unless the walk
// is told to include it: then a forward walk begins with the start node and
// a backward one with the last node inside it.
//
// The walker holds the nodes it stands on (start, current, look-ahead), so a
// node taken out of the tree meanwhile stays valid; a walk whose climb runs
// out of parents simply ends. GUI thread only, like the tree.
class TreeEnumeration
{
public:
    explicit TreeEnumeration(arbolex::Element *start);

    // The start node, the direction and the order (depth first is the only
    // order built); the look-ahead is emptied.
    void Initialize(arbolex::Element *start, bool depthFirst, bool forward);

    // Fills the look-ahead with one step if it is empty; true when it then
    // holds a node.
    bool hasMoreElements();
    // The look-ahead node (emptying it), or one step when it is empty; none
    // once the walk has ended.
    arbolex::ElementRef nextElement();

    // One step from the current node in document order, or back; none at
    // the end of the walk (the current node then stays where it was). These
    // plain steps ignore an included start; the enumeration above and
    // advanceTo honour it.
    arbolex::Element *next();
    arbolex::Element *previous();
    arbolex::Element *nextElementTreeDFS();
    arbolex::Element *prevElementTreeDFS();
    void setForward(bool forward);
    bool isForward() const { return m_forward; }

    // The first step hands out the start node (forwards) or the last node
    // inside it (backwards), so that a walk from the root element also
    // meets the root.
    void setStartIncluded(bool include);

    // The steps on bare nodes, for a caller that holds the tree still.
    // The node after from in document order within its root element, or none.
    static arbolex::Element *stepForward(const arbolex::Element *from);
    // The node before from, ending with the root element; none at the
    // document level.
    static arbolex::Element *stepBackward(const arbolex::Element *from);
    // The last node inside e in document order (e itself when it has no
    // children).
    static arbolex::Element *lastWithin(arbolex::Element *e);

    // Walks on from the current node (after the look-ahead, if one is
    // waiting) until test accepts a node, which becomes the current node and
    // is returned; none when the walk ends first. pause is called now and
    // then (every check nodes, when due() says so) with the current node
    // held, so the caller may let the screen be drawn.
    template <typename Test, typename Due, typename Pause>
    arbolex::Element *advanceTo(Test &&test, Due &&due, Pause &&pause, int check = 1024);
    // advanceTo until the walk ends, in one pass: every node that test
    // accepts is handed to take, in order. The walk stands on its last node
    // afterwards, as after advanceTo has run out. take must hold the nodes
    // it keeps across a pause.
    template <typename Test, typename Take, typename Due, typename Pause>
    void advanceToEnd(Test &&test, Take &&take, Due &&due, Pause &&pause, int check = 1024);

    arbolex::ElementRef originalNode;
    arbolex::ElementRef curr;
    // The look-ahead node; none when empty.
    arbolex::ElementRef nextNode;
    // Depth first (the only order built).
    bool enumerationDir = true;

private:
    struct Level
    {
        arbolex::Element *parent;
        int index; // of the current node (or its ancestor) in parent
        bool document; // parent is the document: the walk ends on climbing there
    };

    // One step from at in the walk's direction, honouring an included start
    // on the first step.
    arbolex::Element *stepFrom(arbolex::Element *at);
    // The climb of stepForward from q, above the levels in path.
    static arbolex::Element *climbFrom(const arbolex::Element *q, std::vector<Level> &path);
    // Walks on from the current node, handing each node to visit until it
    // answers true; that node becomes the current one and is returned. None
    // when the walk ends first.
    template <typename Visit, typename Due, typename Pause>
    arbolex::Element *walkOn(Visit &&visit, Due &&due, Pause &&pause, int check);

    // The parents and positions of the levels the forward walk has gone
    // through (the innermost last), so that a step to a sibling needs no
    // search for the position; emptied where the tree may have changed.
    std::vector<Level> m_path;

    // How far ahead of the current node the forward walk asks for memory.
    static constexpr int PREFETCH_AHEAD = 16384;

    bool m_forward = true;
    bool m_includeStart = false;
    bool m_started = false;
    int m_steps = 0;
};

template <typename Visit, typename Due, typename Pause>
arbolex::Element *TreeEnumeration::walkOn(Visit &&visit, Due &&due, Pause &&pause, int check)
{
    using arbolex::Element;
    // The tree does not change between pauses: walk on bare nodes and hold
    // the current one only where control leaves the loop.
    Element *at = curr.get();
    if (!at && !(m_includeStart && !m_started))
        return nullptr;
    m_path.clear();
    for (;;) {
        if (!m_forward || (m_includeStart && !m_started)) {
            // A step back, or the step onto an included start.
            Element *n = stepFrom(at);
            if (!n) {
                curr = at;
                return nullptr;
            }
            at = n;
            // Counted across calls: a search that returns often still pauses.
            if (++m_steps >= check) {
                m_steps = 0;
                if (due()) {
                    curr = at;
                    pause();
                    m_path.clear();
                }
            }
            if (visit(n)) {
                curr = at;
                return n;
            }
            continue;
        }
        // Forwards, keeping the levels walked through. A node reached by
        // going down or across is never the document, so only the node the
        // run begins at can be.
        std::vector<Level> path = std::move(m_path);
        Element *const document = at->getType() == Element::DOCUMENT ? at : nullptr;
        int steps = m_steps;
        const auto leave = [&](Element *result) {
            m_steps = steps;
            m_path = std::move(path);
            curr = at;
            return result;
        };
        for (;;) {
            // A node without children has no child 0.
            Element *n = at->getChild(0);
            if (n) {
                path.push_back({at, 0, at == document});
            } else {
                const Element *q = at;
                for (;;) {
                    if (path.empty()) {
                        n = climbFrom(q, path);
                        break;
                    }
                    Level &l = path.back();
                    // The walk never leaves the root element.
                    if (l.document)
                        break;
                    if ((n = l.parent->getChild(l.index + 1))) {
                        ++l.index;
                        break;
                    }
                    q = l.parent;
                    path.pop_back();
                }
                if (!n)
                    return leave(nullptr);
            }
            at = n;
            // The nodes of a parsed tree lie in memory in document order,
            // with their child lists among them: asking for the memory well
            // ahead of the walk hides its latency. Only a hint; it never
            // faults, whatever lies there.
            __builtin_prefetch(reinterpret_cast<const char *>(n) + PREFETCH_AHEAD);
            if (++steps >= check) {
                steps = 0;
                if (due()) {
                    leave(nullptr);
                    pause();
                    m_path.clear();
                    if (visit(n)) {
                        curr = at;
                        return n;
                    }
                    break; // on with what the pause may have changed
                }
            }
            if (visit(n))
                return leave(n);
        }
    }
}

template <typename Test, typename Due, typename Pause>
arbolex::Element *TreeEnumeration::advanceTo(Test &&test, Due &&due, Pause &&pause, int check)
{
    if (nextNode) {
        arbolex::ElementRef n = std::move(nextNode);
        nextNode = nullptr;
        curr = n;
        if (test(n.get()))
            return n.get();
    }
    return walkOn(test, due, pause, check);
}

template <typename Test, typename Take, typename Due, typename Pause>
void TreeEnumeration::advanceToEnd(Test &&test, Take &&take, Due &&due, Pause &&pause, int check)
{
    if (nextNode) {
        arbolex::ElementRef n = std::move(nextNode);
        nextNode = nullptr;
        curr = n;
        if (test(n.get()))
            take(n.get());
    }
    walkOn(
        [&](arbolex::Element *n) {
            if (test(n))
                take(n);
            return false;
        },
        due, pause, check);
}
