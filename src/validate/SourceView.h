#pragma once

#include <QString>

class Editor;
class LineMan;

// What validation, writing the tree back and the error list need of the
// main panel's source view: its line store, replacing its text, the caret
// at an error and the focus. Calls go to the panel's text view, or to a
// stand-in while one is installed (a test without a window of its own).
// GUI thread.
class SourceView
{
public:
    SourceView() = delete;

    // The view's part, as a stand-in provides it.
    class StandIn
    {
    public:
        virtual ~StandIn() = default;
        virtual LineMan *getLineMan() = 0;
        virtual void setText(const QString &text) = 0;
        virtual void setCaretPosition(int line, int column, bool markError) = 0;
        virtual void requestFocus() = 0;
    };

    // True when there is a view (or a stand-in) to talk to.
    static bool exists(const Editor *editor);
    // The line store; nullptr without a view.
    static LineMan *getLineMan(const Editor *editor);
    // Replaces the whole text (the journal is emptied).
    static void setText(const Editor *editor, const QString &text);
    // The caret at a 1-based line and column, clamped into the text; with
    // markError that line becomes the marked error line.
    static void setCaretPosition(const Editor *editor, int line, int column, bool markError);
    static void requestFocus(const Editor *editor);

    // Installs (or, with nullptr, removes) a stand-in; the caller keeps it.
    static void setStandIn(StandIn *standIn);
};
