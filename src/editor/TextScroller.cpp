/*
 * Drives auto-scrolling during a mouse drag: a repeating timer owned by this object calls the
 * canvas's mouseDragged with no event every STEP_MILLIS until stop() is called.
 */
#include "editor/TextScroller.h"

#include "editor/TextCanvas.h"

#include <QTimer>

TextScroller::TextScroller(TextCanvas *view) : QObject(view), canvas(view), timer(new QTimer(this))
{
    timer->setInterval(STEP_MILLIS);
    connect(timer, &QTimer::timeout, this, &TextScroller::run);
}

TextScroller::~TextScroller() = default;

void TextScroller::start()
{
    timer->start();
}

void TextScroller::stop()
{
    timer->stop();
}

bool TextScroller::isRunning() const
{
    return timer->isActive();
}

void TextScroller::run()
{
    canvas->mouseDragged(nullptr);
}
