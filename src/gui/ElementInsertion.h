#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>

#include <functional>

#include "arbolex/om/Element.h"
#include "gui/ElementPlacement.h"
#include "gui/ElementTreeNode.h"

class ElementDialog;
class Orvex;
class TextCanvas;

namespace arbolex {
class Name;
}

// How the Component Manager puts a new node into the document: where the
// next insertion goes (the structure tree, the main source view or the
// sub-document editor), and the insertion of an element of the element
// list or of one of the four text-like nodes there. Into the structure tree
// a node goes at the place ElementPlacement gives for the selected node and
// the list's filter, into the document and the tree together; into a text
// view it goes as tag text (TagText) at the caret, or as a start and an end
// tag around the selected text.
//
// The target is kept by the dialog, in its fields editor, mainEditor and
// fromDocument; an insertion reads them and the dialog's lists. The
// dialog's insertion methods forward here; this class holds no state of
// its own and is made for each call.
class ElementInsertion
{
public:
    explicit ElementInsertion(ElementDialog &dialog);

    // The target: chosen before each insertion by the user, with the
    // sub-document editor first while it shows.
    void chooseTarget();
    // Runs insertion into the target chosen last; when that is the
    // sub-document editor, the editor has the focus afterwards.
    void intoTarget(const std::function<void()> &insertion);
    // The target text view: the main source view when none is chosen.
    TextCanvas *textTarget();
    // Focus back to the target after writing text into it.
    void focusTarget();
    void focusSubDocument();

    // What the open tab offers: an element through the insert dialog
    // (insert), or at once into the text view tc (insert2).
    void insert();
    void insert2(TextCanvas *tc, bool main);

    // The element list's selected row, or the text choice selected when no
    // row is, with the insert dialog or without it.
    void insertElement(bool withDialog);
    // A text-like node of kind (1 text, 2 comment, 5 processing
    // instruction, 6 CDATA): into the text target as tag text, or into the
    // tree, where its content is typed in the Interaction Manager next.
    void insertElement(int kind);
    void insertElementAtTree(const arbolex::ElementRef &e);
    void insertElementAtScreen(const arbolex::ElementRef &e);
    // The start and end tags of e around the target's selected text.
    void makeTagging(const arbolex::Element *e);
    // "&" and ";" around tc's selected text.
    static void makeEntityText(TextCanvas *tc);

    // A new node of kind under parent (none: a node of its own), made by
    // the open document's factory: by its second maker (the structure
    // tree's) or its first.
    arbolex::ElementRef makeNode(arbolex::Element *parent, int kind, arbolex::Name *tag, bool second) const;

private:
    // Where a new node of kind goes for the tree's selected row; says why
    // when it goes nowhere (place.ok false).
    struct TreePlace
    {
        // Persistent: a node put in before it moves the selected row down.
        QPersistentModelIndex selected;
        ElementTreeNodeRef node;
        ElementPlacement::Place place;
    };
    TreePlace treePlace(int kind);
    // What the open tab offers goes into the target.
    void insertFromOpenTab(bool withDialog);
    // Required attributes without a value get one blank.
    void fillRequiredAttributes(arbolex::Element *e) const;

    ElementDialog &dialog;
    Orvex *const orvex;
};
