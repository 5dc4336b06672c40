/*
 * Drives caret blinking: a timer owned by each cursor fires sync_draw, which toggles the caret
 * only while flash is set. pause_cursor and release_cursor force it hidden or shown and stop or
 * start flashing, and every toggle asks the canvas to repaint through caretChanged.
 */
#include "editor/TextCursor.h"

#include "editor/TextCanvas.h"

#include <QTimer>

#include <atomic>

namespace {
std::atomic<bool> blinkingByDefault{true};
}

TextCursor::TextCursor(TextCanvas *view) : QObject(view), canvas(view), timer(new QTimer(this))
{
    timer->setInterval(BLINK_MILLIS);
    connect(timer, &QTimer::timeout, this, &TextCursor::sync_draw);
    if (blinkingByDefault)
        timer->start();
}

TextCursor::~TextCursor() = default;

void TextCursor::setBlinkingByDefault(bool on)
{
    blinkingByDefault = on;
}

bool TextCursor::isBlinkingByDefault()
{
    return blinkingByDefault;
}

void TextCursor::setBlinking(bool on)
{
    if (on)
        timer->start();
    else
        timer->stop();
}

bool TextCursor::isBlinking() const
{
    return timer->isActive();
}

void TextCursor::sync_draw()
{
    if (flash)
        draw_or_undraw();
}

bool TextCursor::draw_or_undraw()
{
    // The rectangle is captured only when drawing, so the following undraw repaints exactly where
    // the caret was shown.
    if (!undraw)
        r = canvas->getCursorPos();
    undraw = !undraw;
    canvas->caretChanged();
    return undraw;
}

void TextCursor::pause_cursor()
{
    if (undraw)
        draw_or_undraw();
    flash = false;
}

void TextCursor::release_cursor()
{
    if (!undraw)
        draw_or_undraw();
    flash = true;
}
