#pragma once

#include <QString>

#include <optional>

class ElementDialog;
class Orvex;

namespace arbolex {
class Element;
}

// The Component Manager's side of the sub-document editor: opening it on
// the element selected in the structure tree (tree mode only; not the root
// element, not a text-like or entity node) with that element's content
// written out as text, and locking the element and its element ancestors
// while it shows. Locked nodes refuse every other edit: the element and
// everything below it take none but the editor's, and its ancestors are not
// deleted. The lock list is the dialog's field lockingElement, the edited
// element first.
//
// The dialog's editSubDocument and refuseLocked forward here; this class
// holds no state of its own and is made for each call.
class SubDocumentEditing
{
public:
    explicit SubDocumentEditing(ElementDialog &dialog);

    // Opens the sub-document editor on the selected element.
    void open();
    // Refuses an edit of e while the editor holds it (with removing, also
    // the deletion of a locked ancestor): says so and raises the editor.
    // True when refused.
    bool refuse(const arbolex::Element *e, bool removing);

private:
    // The content of s, pretty-printed, as the editor's text; none (with
    // the reason said) when it cannot be written.
    std::optional<QString> contentText(const arbolex::Element *s);

    ElementDialog &dialog;
    Orvex *const orvex;
};
