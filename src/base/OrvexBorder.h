#pragma once

#include <QMargins>
#include <QPalette>
#include <QRgb>

class QPainter;
class QRect;
class QWidget;

// A border drawn around a widget's content: empty (only insets), etched or
// bevelled lines, or one border around another. Colours are the desktop's
// control colours, taken from the widget's palette when it is painted.
class Border
{
public:
    enum Kind { Empty, Etched, Bevel, Compound };

    // A colour: a palette role, or a fixed colour.
    struct Shade
    {
        QPalette::ColorRole role = QPalette::NoRole;
        QRgb rgb = 0;
        constexpr Shade(QPalette::ColorRole r) : role(r) {}
        constexpr Shade(QRgb fixed, int) : rgb(fixed) {}
        QColor resolve(const QPalette &palette) const;
    };

    static constexpr Border empty(int top, int left, int bottom, int right)
    {
        Border b(Empty);
        b.m_top = top, b.m_left = left, b.m_bottom = bottom, b.m_right = right;
        return b;
    }
    static constexpr Border etched(bool lowered, Shade highlight, Shade shadow)
    {
        Border b(Etched);
        b.m_lowered = lowered;
        b.m_shades[0] = highlight;
        b.m_shades[1] = shadow;
        return b;
    }
    static constexpr Border bevel(bool lowered, Shade highlightOuter, Shade highlightInner, Shade shadowOuter,
                                  Shade shadowInner)
    {
        Border b(Bevel);
        b.m_lowered = lowered;
        b.m_shades[0] = highlightOuter;
        b.m_shades[1] = highlightInner;
        b.m_shades[2] = shadowOuter;
        b.m_shades[3] = shadowInner;
        return b;
    }
    static constexpr Border compound(const Border *outside, const Border *inside)
    {
        Border b(Compound);
        b.m_outside = outside;
        b.m_inside = inside;
        return b;
    }

    Kind kind() const { return m_kind; }
    // The room the border takes on each side.
    QMargins insets() const;
    // Draws the border along the edges of rect.
    void paint(QPainter &painter, const QRect &rect, const QPalette &palette) const;
    // Gives the widget the border: its contents margins become the insets and
    // the border is drawn before the widget paints itself. Installing another
    // border replaces this one.
    void install(QWidget *widget) const;

private:
    constexpr explicit Border(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_top = 0, m_left = 0, m_bottom = 0, m_right = 0;
    bool m_lowered = true;
    Shade m_shades[4] = {QPalette::Light, QPalette::Light, QPalette::Dark, QPalette::Dark};
    const Border *m_outside = nullptr;
    const Border *m_inside = nullptr;
};

// The borders every window shares.
class OrvexBorder
{
public:
    OrvexBorder() = delete;

    static constexpr Border emptyBorder = Border::empty(0, 0, 0, 0);
    static constexpr Border paddedBorder = Border::empty(2, 2, 2, 2);
    static constexpr Border toolBarBorder = Border::empty(3, 3, 1, 1);
    static constexpr Border statusBorder = Border::empty(2, 0, 0, 0);
    static constexpr Border workAreaBorder = Border::empty(5, 0, 0, 0);
    // control light highlight / control shadow
    static constexpr Border etchedBorder = Border::etched(true, QPalette::Light, QPalette::Dark);
    static constexpr Border lightLoweredBorder =
        Border::bevel(true, QPalette::Light, QPalette::Button, QPalette::Button, QPalette::Dark);
    static constexpr Border bevelBorder =
        Border::bevel(true, QPalette::Light, QPalette::Button, Border::Shade(qRgb(0, 0, 0), 0), QPalette::Dark);
    static constexpr Border compoundBorder = Border::compound(&paddedBorder, &bevelBorder);
    static constexpr Border workAreaCompoundBorder = Border::compound(&workAreaBorder, &bevelBorder);
    static constexpr Border paddedBorder2 = Border::empty(5, 5, 5, 5);
    static constexpr Border paddedBorder5 = Border::empty(0, 5, 5, 5);

    // The borders are constants; kept so start-up reads as it always has.
    static void loadBorder() {}
};
