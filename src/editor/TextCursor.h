#pragma once

#include <QObject>
#include <QRect>

class QTimer;
class TextCanvas;

// The caret's blinking: every 400 ms while the caret flashes, it is drawn or
// taken away. The view paints the caret while isDrawn() holds and asks this
// object to hide it (pause_cursor) or show it (release_cursor) around its
// own changes, so that no blink falls between such a pair. A GUI-thread
// timer; with blinking switched off the caret stays drawn while it flashes.
class TextCursor : public QObject
{
    Q_OBJECT
public:
    static constexpr int BLINK_MILLIS = 400;

    explicit TextCursor(TextCanvas *view);
    ~TextCursor() override;

    // The blink step: while flashing, toggles the caret.
    void sync_draw();
    // Takes the caret away and stops flashing.
    void pause_cursor();
    // Draws the caret and starts flashing.
    void release_cursor();
    // Toggles the caret; answers whether it is now drawn.
    bool draw_or_undraw();

    bool isDrawn() const { return undraw; }
    bool isFlashing() const { return flash; }
    // Where the caret was last drawn.
    QRect rect() const { return r; }

    // Whether new carets blink (tests switch it off); and this one.
    static void setBlinkingByDefault(bool on);
    static bool isBlinkingByDefault();
    void setBlinking(bool on);
    bool isBlinking() const;

private:
    TextCanvas *canvas;
    QTimer *timer;
    bool flash = false;
    bool undraw = false; // the caret is drawn
    QRect r;
};
