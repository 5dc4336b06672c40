/*
 * Paints Border kinds with a QPainter and attaches them to widgets. install sets the widget's
 * contents margins to the border's insets and keeps one BorderPainter child as an event filter. On
 * each Paint event, before the widget paints itself, that filter draws the border over the
 * widget's whole rect. A Compound border paints its outer border on the full rect and its inner
 * border on the rect shrunk by the outer insets. Colours are resolved from the palette at paint
 * time, so palette changes show at the next paint.
 */
#include "base/OrvexBorder.h"

#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QWidget>

namespace {

// Draws a widget's border before the widget paints its content.
class BorderPainter : public QObject
{
public:
    BorderPainter(const Border *border, QWidget *widget) : QObject(widget), m_border(border) {}
    // Not owned, and dereferenced on every paint: the border must outlive the widget or be
    // replaced through install.
    const Border *m_border;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(watched);
            QPainter p(w);
            m_border->paint(p, w->rect(), w->palette());
        }
        // Returning false lets the widget still handle the Paint event, so its content is drawn
        // over the border.
        return false;
    }
};

void hline(QPainter &p, int x1, int x2, int y) { p.drawLine(x1, y, x2, y); }
void vline(QPainter &p, int x, int y1, int y2) { p.drawLine(x, y1, x, y2); }

} // namespace

QColor Border::Shade::resolve(const QPalette &palette) const
{
    // NoRole marks a fixed colour, such as the black outer shadow of bevelBorder.
    return role == QPalette::NoRole ? QColor::fromRgb(rgb) : palette.color(QPalette::Active, role);
}

QMargins Border::insets() const
{
    switch (m_kind) {
    case Empty: return QMargins(m_left, m_top, m_right, m_bottom);
    case Etched:
    case Bevel: return QMargins(2, 2, 2, 2);
    // Insets add up: compoundBorder is 2 padding + 2 bevel = 4 on each side.
    case Compound: return m_outside->insets() + m_inside->insets();
    }
    return QMargins();
}

void Border::paint(QPainter &p, const QRect &r, const QPalette &palette) const
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // save and restore keep the pen and the antialiasing change from affecting the widget's own
    // painting.
    p.save();
    // Without antialiasing, one-pixel lines fall on exact pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (m_kind) {
    case Empty: break;
    case Etched: {
        const QColor hi = m_shades[0].resolve(palette), sh = m_shades[1].resolve(palette);
        p.setPen(m_lowered ? sh : hi);
        // A groove of two colours offset by one pixel: on a 10-pixel-wide rect, the first colour's
        // rectangle spans columns 0 to 8 and the second colour's right edge lies on column 9;
        // lowered swaps the two colours.
        p.drawRect(x, y, w - 2, h - 2);
        p.setPen(m_lowered ? hi : sh);
        vline(p, x + 1, y + h - 3, y + 1);
        hline(p, x + 1, x + w - 3, y + 1);
        hline(p, x, x + w - 1, y + h - 1);
        vline(p, x + w - 1, y + h - 1, y);
        break;
    }
    case Bevel: {
        const QColor hiOut = m_shades[0].resolve(palette), hiIn = m_shades[1].resolve(palette);
        const QColor shOut = m_shades[2].resolve(palette), shIn = m_shades[3].resolve(palette);
        // Lowered: the shadow along the top and left, the light along the bottom and right.
        const QColor outerTopLeft = m_lowered ? shIn : hiOut, innerTopLeft = m_lowered ? shOut : hiIn;
        const QColor outerBottomRight = m_lowered ? hiOut : shOut, innerBottomRight = m_lowered ? hiIn : shIn;
        // Two rings: the outer ring on the rect's edge, the inner ring one pixel inside it.
        p.setPen(outerTopLeft);
        vline(p, x, y, y + h - 1);
        hline(p, x + 1, x + w - 1, y);
        p.setPen(innerTopLeft);
        vline(p, x + 1, y + 1, y + h - 2);
        hline(p, x + 2, x + w - 2, y + 1);
        p.setPen(outerBottomRight);
        hline(p, x + 1, x + w - 1, y + h - 1);
        vline(p, x + w - 1, y + 1, y + h - 2);
        p.setPen(innerBottomRight);
        hline(p, x + 2, x + w - 2, y + h - 2);
        vline(p, x + w - 2, y + 2, y + h - 3);
        break;
    }
    case Compound:
        m_outside->paint(p, r, palette);
        // On a 100×50 rect, compoundBorder pads by 2 and then draws the bevel in the 96×46 rect at
        // (2,2).
        m_inside->paint(p, r.marginsRemoved(m_outside->insets()), palette);
        break;
    }
    p.restore();
}

void Border::install(QWidget *widget) const
{
    if (!widget)
        return;
    widget->setContentsMargins(insets());
    // Not findChild: without a meta-object of its own the painter would match any child.
    BorderPainter *painter = nullptr;
    // Finds the painter an earlier install left on this widget, if there is one.
    for (QObject *child : widget->children()) {
        if ((painter = dynamic_cast<BorderPainter *>(child)))
            break;
    }
    if (m_kind == Empty) {
        // Deleting the filter object also removes it as an event filter, so an Empty border leaves
        // only the margins.
        delete painter;
    } else if (painter) {
        // The existing painter is reused, so a widget keeps at most one painter from install.
        painter->m_border = this;
    } else {
        widget->installEventFilter(new BorderPainter(this, widget));
    }
    // Schedules a repaint so the new margins and border show.
    widget->update();
}
