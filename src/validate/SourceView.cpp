#include "validate/SourceView.h"

#include "app/Editor.h"

#if __has_include("editor/TextCanvas.h")
#include "editor/TextCanvas.h"
#define ORVEX_HAVE_TEXT_CANVAS 1
#endif

namespace {

// Not owned here; setStandIn with nullptr sends calls back to the canvas.
SourceView::StandIn *g_standIn = nullptr;

} // namespace

void SourceView::setStandIn(StandIn *standIn)
{
    g_standIn = standIn;
}

bool SourceView::exists(const Editor *editor)
{
    return getLineMan(editor) != nullptr;
}

LineMan *SourceView::getLineMan(const Editor *editor)
{
    if (g_standIn)
        return g_standIn->getLineMan();
#ifdef ORVEX_HAVE_TEXT_CANVAS
    if (TextCanvas *view = editor ? editor->getMyEditor() : nullptr)
        return &view->getLineMan();
#else
    (void)editor;
#endif
    return nullptr;
}

void SourceView::setText(const Editor *editor, const QString &text)
{
    if (g_standIn) {
        g_standIn->setText(text);
        return;
    }
#ifdef ORVEX_HAVE_TEXT_CANVAS
    if (TextCanvas *view = editor ? editor->getMyEditor() : nullptr)
        view->setText(text);
#else
    (void)editor;
    (void)text;
#endif
}

void SourceView::setCaretPosition(const Editor *editor, int line, int column, bool markError)
{
    if (g_standIn) {
        g_standIn->setCaretPosition(line, column, markError);
        return;
    }
#ifdef ORVEX_HAVE_TEXT_CANVAS
    if (TextCanvas *view = editor ? editor->getMyEditor() : nullptr)
        view->setCaretPosition(line, column, markError);
#else
    (void)editor;
    (void)line;
    (void)column;
    (void)markError;
#endif
}

void SourceView::requestFocus(const Editor *editor)
{
    if (g_standIn) {
        g_standIn->requestFocus();
        return;
    }
#ifdef ORVEX_HAVE_TEXT_CANVAS
    if (TextCanvas *view = editor ? editor->getMyEditor() : nullptr)
        view->setFocus();
#else
    (void)editor;
#endif
}
