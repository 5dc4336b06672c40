#pragma once

class ElementDialog;
class Orvex;

namespace arbolex {
class Element;
}

// Deleting the structure tree's selected node and moving it one place up
// or down among its siblings, in the document and the tree together (tree
// mode only). The rules come from StructureEdit: the document's root
// element and the XML declaration stay where they are, nothing moves
// before the XML declaration, and a move steps over the nearest sibling the
// tree shows. What the sub-document editor holds is refused too. After
// the edit the validity marks are redone, the node beside the deleted one
// (or the moved node) is selected and the element list follows it.
//
// The dialog's removeElement, moveUpElement and moveDownElement forward
// here; this class holds no state of its own and is made for each call.
class ElementMover
{
public:
    explicit ElementMover(ElementDialog &dialog);

    void remove();
    void move(bool up);

private:
    // Says why s stays where it is; true when it does.
    bool isProtected(const arbolex::Element *s, bool removing);
    // Selects e's row, scrolled into view; the element list follows it.
    void select(const arbolex::Element *e);

    ElementDialog &dialog;
    Orvex *const orvex;
};
