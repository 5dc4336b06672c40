#pragma once

// The command classes of the source view (TextCanvas): its editor commands,
// the command that replays a typed character, and the five menu commands.

#include "base/Action.h"
#include "editor/TextCanvas.h"

#include <functional>

// A named editor command of the view's dictionary: one step on its view.
class TextCanvas::EditorAction : public Action
{
public:
    using Step = std::function<void(TextCanvas *, Action *self)>;
    EditorAction(const QString &name, TextCanvas *view, Step step);
    void actionPerformed(const QString &command) override;

    TextCanvas *this$0;

private:
    Step m_step;
};

// Replays a typed character ("character-insert"); macros record one per
// character typed.
class TextCanvas::CharInsertAction : public Action
{
public:
    CharInsertAction(TextCanvas *view, QChar letter);
    void actionPerformed(const QString &command) override;
    // "character-insert-" and the character.
    QString toString() const;

    TextCanvas *this$0;
    QChar letter;
};

// A command of the main window's table that works on the view only while
// the main panel is in its text mode.
class TextCanvas::MenuAction : public Action
{
public:
    MenuAction(const QString &name, TextCanvas *view);
    void actionPerformed(const QString &command) override;

protected:
    virtual void performOnView() = 0;
    TextCanvas *this$0;
};

class TextCanvas::UndoAction : public TextCanvas::MenuAction
{
public:
    explicit UndoAction(TextCanvas *view) : MenuAction(QStringLiteral("Undo"), view) {}

protected:
    void performOnView() override { this$0->undo(); }
};

class TextCanvas::RedoAction : public TextCanvas::MenuAction
{
public:
    explicit RedoAction(TextCanvas *view) : MenuAction(QStringLiteral("Redo"), view) {}

protected:
    void performOnView() override { this$0->redo(); }
};

class TextCanvas::CopyAction : public TextCanvas::MenuAction
{
public:
    explicit CopyAction(TextCanvas *view) : MenuAction(QStringLiteral("copy"), view) {}

protected:
    void performOnView() override { this$0->copy(); }
};

class TextCanvas::CutAction : public TextCanvas::MenuAction
{
public:
    explicit CutAction(TextCanvas *view) : MenuAction(QStringLiteral("cut"), view) {}

protected:
    void performOnView() override { this$0->cut(); }
};

class TextCanvas::PasteAction : public TextCanvas::MenuAction
{
public:
    explicit PasteAction(TextCanvas *view) : MenuAction(QStringLiteral("paste"), view) {}

protected:
    void performOnView() override { this$0->paste(); }
};
