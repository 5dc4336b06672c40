#pragma once

class TextCanvas;

// What a source text view (TextCanvas) needs of the window around it, and
// all it knows of it: whether the text is being edited, where to show the
// caret's place, whom to tell that the text changed, and the Component
// Manager's list keys. The main panel (Editor) is the host of the main
// source view and of the sub-document editor's view; a view on its own has
// none. The calls are direct and synchronous, on the GUI thread.
class TextCanvasHost
{
public:
    virtual ~TextCanvasHost();

    // True while the window shows the source text (its text mode).
    virtual bool isDocMode() const = 0;
    // True while the Component Manager holds a sub-document lock.
    virtual bool isSubDocumentLocked() const = 0;
    // Shows the caret's 1-based line and column (in characters) in the
    // status line.
    virtual void showCaretPosition(int line, int column) = 0;
    // The document's text is now changed (true) or saved (false): the
    // document record marks its source view so.
    virtual void setTextUpdated(bool changed) = 0;
    // The Component Manager's list keys: select the row above or below in
    // its open list, and insert its selected entry into view at the caret.
    virtual void elementListUp() = 0;
    virtual void elementListDown() = 0;
    virtual void elementListInsert(TextCanvas *view) = 0;
};
