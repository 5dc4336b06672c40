#pragma once

class ElementDialog;
class Orvex;

namespace arbolex {
class Element;
}

// Editing an element's attributes from the Component Manager (tree mode
// only, while the edit button is enabled): the attributes are edited on a
// copy in the edit dialog, against the DTD's attribute list for the
// element; what the dialog returns becomes the element's attribute set
// (StructureEdit::copyAttributes), and the structure tree and the
// attribute table show it. What the sub-document editor holds is refused.
//
// The dialog's editAttribute methods forward here; this class holds no
// state of its own and is made for each call.
class AttributeEditing
{
public:
    explicit AttributeEditing(ElementDialog &dialog);

    // The element selected in the structure tree; says so when none is.
    void edit();
    void edit(arbolex::Element *e);

private:
    ElementDialog &dialog;
    Orvex *const orvex;
};
