/*
 * Builds and shows the splash window at construction and publishes its parts through static
 * pointers, so start-up code can report progress. The picture goes to Orvex::logoImage, the text
 * panel to Orvex::panel, and the label and bar to Editor's progressLabel and progressBar. The
 * destructor clears the picture pointer only if it still points at this window's picture.
 */
#include "app/Logo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include "app/Editor.h"
#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "base/OrvexFont.h"

Logo::Logo(QWidget *owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    init();
}

Logo::~Logo()
{
    if (Orvex::logoImage == &logoImage)
        Orvex::logoImage = nullptr;
}

QPoint Logo::position(const QSize &screen)
{
    // Centres the fixed-size window: on a 1920x1080 screen its left edge is at 960 minus half of
    // LOGO_WIDTH.
    return {screen.width() / 2 - Orvex::LOGO_WIDTH / 2, screen.height() / 2 - Orvex::LOGO_HEIGHT / 2};
}

void Logo::init()
{
    logoImage = OrvexIcon::getImage(QStringLiteral("images/loading.gif"));
    Orvex::logoImage = &logoImage;

    progressLabel = new QLabel(LOADING_TEXT + QString(25, u' '));
    progressLabel->setAlignment(Qt::AlignCenter);
    progressLabel->setFont(OrvexFont::makeFont(QStringLiteral("Arial"), true, 9));
    QPalette labelPalette = progressLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    progressLabel->setPalette(labelPalette);

    panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette panelPalette = panel->palette();
    panelPalette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(panelPalette);
    progressLabel->setParent(panel);
    Orvex::panel = panel;

    progressBar = new QProgressBar(this);
    QPalette barPalette = progressBar->palette();
    barPalette.setColor(QPalette::Highlight, QColor(0, 86, 122));
    progressBar->setPalette(barPalette);
    progressBar->setTextVisible(false);
    progressBar->setAccessibleName(progressLabel->text().trimmed());
    progressBar->setRange(0, Editor::MaxProgressCount);
    progressBar->setValue(0);

    Editor::progressLabel = progressLabel;
    Editor::progressBar = progressBar;

    // Fixed pixel positions lay the bar and the black panel over the picture's lower edge; the
    // label fills the panel.
    progressBar->setGeometry(9, 221, 240, 13);
    panel->setGeometry(254, 220, 145, 15);
    progressLabel->setGeometry(0, 0, 140, 15);

    setCursor(Qt::WaitCursor);
    // Without a screen, the size equals the window's own, so position gives (0, 0).
    QSize screen(Orvex::LOGO_WIDTH, Orvex::LOGO_HEIGHT);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    setGeometry(QRect(position(screen), QSize(Orvex::LOGO_WIDTH, Orvex::LOGO_HEIGHT)));
    show();
    raise();
    activateWindow();
    // Lets the window paint before loading begins, while clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Logo::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    drawLogo(g);
}

void Logo::drawLogo(QPainter &g)
{
    // With no picture loaded, the window is filled with its palette's window colour.
    if (logoImage.isNull())
        g.fillRect(rect(), palette().window());
    else
        g.drawPixmap(0, 0, logoImage);
}
