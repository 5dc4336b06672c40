#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QProgressBar;

// The splash window shown while the program builds its windows: a picture
// with a progress bar and a black text panel laid over its lower edge.
class Logo : public QWidget
{
    Q_OBJECT
public:
    static inline const QString LOADING_TEXT = QStringLiteral("Loading, please wait...");

    explicit Logo(QWidget *owner = nullptr);
    ~Logo() override;

    // Builds the window, places it in the middle of the screen and shows it.
    void init();
    // Draws the picture.
    void drawLogo(QPainter &g);

    // Where the window stands on a screen of that size.
    static QPoint position(const QSize &screen);

    QLabel *label() const { return progressLabel; }
    QProgressBar *bar() const { return progressBar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap logoImage;
    QWidget *panel = nullptr;
    QLabel *progressLabel = nullptr;
    QProgressBar *progressBar = nullptr;
};
