#pragma once

#include <QPoint>
#include <QRect>

// The Component Manager's rules that need no window: which of its tool-bar
// buttons the editing mode and the selected node's kind switch on and off,
// which attribute commands the attribute table switches, where the next
// insertion goes (the target choice) and where the window stands.
class ComponentEnabling
{
public:
    // A switch: on, off, or left as it is.
    enum State { UNCHANGED = -1, OFF = 0, ON = 1 };

    // The six buttons that the tables switch (declaring is not among them).
    struct Buttons
    {
        State editSubDoc = UNCHANGED;
        State edit = UNCHANGED;
        State insert = UNCHANGED;
        State del = UNCHANGED;
        State up = UNCHANGED;
        State down = UNCHANGED;
        bool operator==(const Buttons &o) const
        {
            return editSubDoc == o.editSubDoc && edit == o.edit && insert == o.insert && del == o.del
                   && up == o.up && down == o.down;
        }
    };
    // By editing mode: the tree enables all, the text view only insertion,
    // the DTD view none; the sub-document mode and other values change
    // nothing.
    static Buttons byMode(int mode);
    // By the selected node's kind (in the tree mode): an element enables
    // all four of insert, delete, edit and sub-document; text, CDATA and
    // entity nodes insert and delete; comments and processing instructions
    // delete only. Up and down are not touched; other kinds change nothing.
    static Buttons byKind(int kind);

    // The edit-attribute commands after the attribute table shows an
    // element: always on for a well-formed document, on when the table has
    // rows for a valid one, left as they are before any constraint.
    static State editAttributeCommands(int constraint, int rows);

    // Where the next insertion goes.
    enum Target { TO_TREE, TO_MAIN_VIEW, TO_SUB_DOCUMENT, KEEP };
    // The sub-document editor when it shows, else the tree in the tree
    // mode, the main source view in the text mode; in any other mode the
    // last choice stays.
    static Target targetChoice(bool subDocumentShowing, int mode);

    // The window's place: left of the main window, tops aligned, never
    // above or left of the screen's origin.
    static QPoint placement(const QRect &frame, int width);
};
