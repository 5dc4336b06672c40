#pragma once

#include <QObject>

class QTimer;
class TextCanvas;

// Keeps a mouse selection growing while the pointer rests outside the view:
// every 10 ms it repeats the view's last drag step, which scrolls the view
// towards the pointer. A GUI-thread timer; once stopped, no further step runs.
class TextScroller : public QObject
{
    Q_OBJECT
public:
    static constexpr int STEP_MILLIS = 10;

    explicit TextScroller(TextCanvas *view);
    ~TextScroller() override;

    void start();
    void stop();
    bool isRunning() const;

private:
    void run();

    TextCanvas *canvas;
    QTimer *timer;
};
