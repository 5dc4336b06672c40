/*
 * Builds the status line's cells in one horizontal layout and updates them from any thread. Flags
 * and progress values change at once on the caller's thread, with the progress values guarded by a
 * lock. Widget changes go through onGui or GuiThread::post, so they run on the GUI thread. Showing
 * progress puts the progress bar into the first layout slot in place of the message cell, and
 * removing it puts the message cell back. Progress values are 64-bit and are scaled into the bar's
 * int range when their span exceeds INT_MAX.
 */
#include "gui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>

#include "app/Editor.h"
#include "app/OrvexIcon.h"
#include "base/GuiThread.h"
#include "base/OrvexBorder.h"
#include "base/OrvexFont.h"

#include <algorithm>
#include <climits>

namespace {

// The widest range the bar shows as it is; larger ranges are scaled into it.
constexpr qint64 SHOWN_RANGE = INT_MAX;

// With a positive width the cell gets a fixed size, 19 pixels high, with centred text. With width
// 0 the size is left to the caller, as the message cell does.
QLabel *makeCell(QWidget *parent, const QString &text, int width)
{
    auto *label = new QLabel(text, parent);
    OrvexBorder::lightLoweredBorder.install(label);
    label->setFont(OrvexFont::statusFont);
    if (width > 0) {
        label->setFixedSize(width, 19);
        label->setAlignment(Qt::AlignCenter);
    }
    return label;
}

// A cell at least width wide that grows to show its whole text.
QLabel *makeGrowingCell(QWidget *parent, const QString &text, int width)
{
    QLabel *label = makeCell(parent, text, width);
    // makeCell fixed both width and height; these calls free the width only, so the cell can widen
    // while its height stays at 19.
    label->setMinimumSize(width, 19);
    label->setMaximumWidth(QWIDGETSIZE_MAX);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return label;
}

} // namespace

StatusBar::StatusBar(Editor *panel) : QWidget(panel), orvex(panel)
{
    setAutoFillBackground(true);
    OrvexBorder::statusBorder.install(this);

    layout = new QHBoxLayout(this);
    layout->setContentsMargins(OrvexBorder::statusBorder.insets());
    layout->setSpacing(0);

    // The message cell takes stretch 1 and an Ignored horizontal policy, so it absorbs all spare
    // width and can shrink to nothing instead of pushing the indicators out. It starts at layout
    // index 0, the slot that showProgressBar and showMessageCell swap.
    labelMessage = makeCell(this, WELCOME, 0);
    labelMessage->setMinimumHeight(19);
    labelMessage->setMinimumWidth(0);
    labelMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(labelMessage, 1);

    // The bar is built hidden and outside the layout; showProgressBar inserts it, and
    // showProgressRange replaces this 0..100 range.
    progress = new QProgressBar(this);
    QPalette pal = progress->palette();
    pal.setColor(QPalette::Highlight, QColor(153, 153, 204));
    progress->setPalette(pal);
    progress->setTextVisible(false);
    progress->setFixedHeight(19);
    progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    progress->setRange(0, 100);
    OrvexBorder::lightLoweredBorder.install(progress);
    progress->hide();

    const int gap = Editor::hpad.width();
    layout->addSpacing(gap);
    synzedLabel = makeCell(this, QString(), 19);
    synzedLabel->setPixmap(OrvexIcon::pixmap(OrvexIcon::equalIcon));
    layout->addWidget(synzedLabel);
    layout->addSpacing(gap);
    valid = makeCell(this, QString(), 19);
    valid->setPixmap(OrvexIcon::pixmap(OrvexIcon::validatedIcon));
    layout->addWidget(valid);
    layout->addSpacing(gap);
    // The line and column cells start 70 pixels wide and widen for long numbers instead of
    // clipping them.
    lineNum = makeGrowingCell(this, LINE + QStringLiteral(" 1"), 70);
    layout->addWidget(lineNum);
    layout->addSpacing(gap);
    colNum = makeGrowingCell(this, COL + QStringLiteral(" 1"), 70);
    layout->addWidget(colNum);
}

StatusBar::~StatusBar() = default;

void StatusBar::onGui(std::function<void()> fn)
{
    GuiThread::run(this, std::move(fn));
}

void StatusBar::setMessage(const QString &text)
{
    // The flag is read on the caller's thread, so a message sent after setProgressBar returns is
    // dropped even before the bar is on screen.
    if (progressing.load())
        return;
    onGui([this, text] { labelMessage->setText(text); });
}

void StatusBar::setCaretPosition(int column, int line)
{
    onGui([this, column, line] {
        colNum->setText(COL + u' ' + QString::number(column));
        lineNum->setText(LINE + u' ' + QString::number(line));
    });
}

// A max below min is raised to min, so the span is never negative, and the stored value is clamped
// into the new range. Example: setProgressBar(10, 5) gives the range 10..10 and moves the value
// from 0 to 10.
void StatusBar::setProgressBar(qint64 min, qint64 max)
{
    {
        QMutexLocker guard(&lock);
        minimum = min;
        maximum = std::max(min, max);
        value = std::clamp(value, minimum, maximum);
    }
    // Set before the GUI work is queued, so setMessage calls made from now on are dropped.
    progressing.store(true);
    onGui([this] {
        showProgressRange();
        showProgressBar();
    });
}

void StatusBar::removeProgressBar()
{
    onGui([this] { showMessageCell(); });
    // Cleared after the swap is queued; since queued work runs in call order, later messages land
    // in the restored message cell.
    progressing.store(false);
}

void StatusBar::setProgressMaxValue(qint64 max)
{
    {
        QMutexLocker guard(&lock);
        maximum = std::max(minimum, max);
        // Lowering the maximum pulls the value down with it, and a max below the minimum is raised
        // to it.
        value = std::min(value, maximum);
    }
    onGui([this] { showProgressRange(); });
}

void StatusBar::setProgressValue(qint64 v)
{
    {
        QMutexLocker guard(&lock);
        value = std::clamp(v, minimum, maximum);
    }
    if (GuiThread::isGuiThread()) {
        showProgressValue();
        return;
    }
    // A reader reports many small steps: one queued update at a time shows
    // the latest value.
    if (!valuePending.exchange(true)) {
        // The QPointer drops the update if the status bar is destroyed first. The flag is cleared
        // before the value is read, so a value set during the update queues another one.
        GuiThread::post([self = QPointer<StatusBar>(this)] {
            if (!self)
                return;
            self->valuePending.store(false);
            self->showProgressValue();
        });
    }
}

qint64 StatusBar::getProgressValue() const
{
    QMutexLocker guard(&lock);
    return value;
}

qint64 StatusBar::getProgressMaxValue() const
{
    QMutexLocker guard(&lock);
    return maximum;
}

void StatusBar::setValidated(bool on)
{
    validated.store(on);
    onGui([this, on] { valid->setPixmap(on ? OrvexIcon::pixmap(OrvexIcon::validatedIcon) : QPixmap()); });
}

void StatusBar::setSynchronized(bool on)
{
    synched.store(on);
    onGui([this, on] { synzedLabel->setPixmap(on ? OrvexIcon::pixmap(OrvexIcon::equalIcon) : QPixmap()); });
}

void StatusBar::setBuildIcon(bool on)
{
    buildIcon.store(on);
}

bool StatusBar::isBuildIcon() const
{
    return buildIcon.load();
}

void StatusBar::showProgressBar()
{
    // removeWidget does not delete anything; the message cell is only hidden and kept for
    // showMessageCell. The bar is taken out before it is inserted, so repeated setProgressBar
    // calls do not add it twice.
    layout->removeWidget(labelMessage);
    labelMessage->hide();
    layout->removeWidget(progress);
    layout->insertWidget(0, progress, 1);
    progress->show();
    layout->invalidate();
}

void StatusBar::showMessageCell()
{
    // Whatever widget stands at index 0 is taken out and hidden. When that is already the message
    // cell, it is removed and reinserted, so repeated calls leave one copy.
    if (QLayoutItem *first = layout->itemAt(0); first && first->widget()) {
        QWidget *w = first->widget();
        layout->removeWidget(w);
        w->hide();
    }
    layout->insertWidget(0, labelMessage, 1);
    labelMessage->show();
    layout->invalidate();
}

void StatusBar::showProgressRange()
{
    qint64 span;
    {
        QMutexLocker guard(&lock);
        // The span is capped at INT_MAX so it fits QProgressBar's int range; showProgressValue
        // scales values for larger spans.
        span = std::min(maximum - minimum, SHOWN_RANGE);
    }
    progress->setRange(0, int(span));
    showProgressValue();
}

void StatusBar::showProgressValue()
{
    qint64 min, max, v;
    {
        QMutexLocker guard(&lock);
        // The three values are copied together under the lock, and the widget is touched only
        // after the lock is released.
        min = minimum, max = maximum, v = value;
    }
    const qint64 span = max - min;
    // An empty range (min equal to max) shows an empty bar instead of dividing by zero.
    if (span <= 0) {
        progress->setValue(0);
        return;
    }
    // Within INT_MAX the offset from min is shown as it is. Example: with min 0, max
    // 10,000,000,000 and value 5,000,000,000, shown is 0.5 × INT_MAX, about 1,073,741,823, so the
    // bar is half full.
    const qint64 shown = span <= SHOWN_RANGE ? v - min : qint64(double(v - min) / double(span) * double(SHOWN_RANGE));
    // The clamp uses the bar's current maximum, which may lag behind the stored range until a
    // queued showProgressRange runs.
    progress->setValue(int(std::clamp<qint64>(shown, 0, progress->maximum())));
}
