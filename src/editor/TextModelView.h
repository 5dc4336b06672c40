#pragma once

// What the text model tells the view that shows it. Every call comes on the
// GUI thread, after the model's own state (text, colouring, caret) is
// consistent. A view overrides what it needs.
class TextModelView
{
public:
    virtual ~TextModelView() = default;

    // Lines first to last have new text or colours; redraw those in sight.
    // When lines were inserted or removed, last reaches the end of the text.
    virtual void linesChanged(int first, int last) {}
    // The whole text was replaced: recompute the scroll ranges and repaint.
    virtual void redoCanvas() {}
    // The model moved the caret or changed the selection: scroll the caret
    // (and a selection's free end) into view and repaint what changed.
    virtual void caretMoved() {}
    // Whether Undo and Redo have something to do.
    virtual void updateUndoActions(bool undo, bool redo) {}
    // Whether a selection is in use (enables cut and copy).
    virtual void updateCopyActions(bool on) {}
    // The changed mark was set (on every edit, and cleared after a save);
    // the view hands it on to the document record.
    virtual void setUpdated(bool changed) {}
    // The last line in view (the colouring keeps lines up to it current);
    // -1 while nothing is shown.
    virtual int getHighest() const { return -1; }
};
