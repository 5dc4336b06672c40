/*
 * Runs a modal dialog that shows its pages one at a time. showPage puts each page's component as a
 * card in a QStackedWidget above a row of buttons, and step, which counts from 1, chooses the card
 * shown. Next asks the shown page's stop, then moves forward past every page whose skip is true
 * and calls start on the first page it keeps. Previous moves back the same way but calls neither
 * stop nor start. checkLast lets the shown page's isLast choose between Next and Finish. runBusy
 * runs work on a std::thread while a nested event loop keeps the dialog responsive, and it turns
 * Cancel into a request to stop.
 */
#include "app/file/JWizard.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/file/WizardPage.h"
#include "base/OrvexFont.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

void printLine(const QString &text)
{
    // The flush makes each line appear at once, even when stdout is a pipe or a file.
    std::puts(qPrintable(text));
    std::fflush(stdout);
}

QString label(const char *key)
{
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

} // namespace

JWizard::JWizard(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(label("orvex.text.newwiz"));
    NEXT = label("orvex.text.newwiz.next");
    PREVIOUS = label("orvex.text.newwiz.previous");
    FINISH = label("orvex.text.newwiz.finish");
    CANCEL = label("orvex.text.newwiz.cancel");
    // Until showPage puts cardPanel into container, cardPanel has no parent.
    cardPanel = new QStackedWidget;
}

JWizard::~JWizard()
{
    // The components belong to the dialog; the pages are the wizard's.
    delete container;
    // container keeps its old value after the delete, so this test asks whether showPage ever ran.
    // Only if it ran was cardPanel placed in container and deleted along with it.
    if (!container)
        delete cardPanel;
    qDeleteAll(pages);
}

void JWizard::addPage(WizardPage *p)
{
    // Null pages are dropped, so every position from 1 to pageCount has a page.
    if (p)
        pages.append(p);
}

WizardPage *JWizard::getWizardPage(int i) const
{
    // Positions count from 1: i = 1 gives pages[0], and 0 or any value past pageCount gives null.
    if (i < 1 || i > pages.size())
        return nullptr;
    return pages.at(i - 1);
}

void JWizard::showPage()
{
    container = new QWidget(this);
    auto *body = new QVBoxLayout(container);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    for (WizardPage *p : std::as_const(pages)) {
        QWidget *c = p->getComponent();
        // A page with no component still gets an empty card, so card index step - 1 always matches
        // the page's position.
        cardPanel->addWidget(c ? c : new QWidget);
    }
    body->addWidget(cardPanel, 1);

    const auto makeButton = [](const QString &text) {
        auto *b = new QPushButton(text);
        b->setFixedSize(88, 21);
        b->setFont(OrvexFont::smallFont);
        return b;
    };
    next = makeButton(NEXT);
    previous = makeButton(PREVIOUS);
    finish = makeButton(FINISH);
    cancel = makeButton(CANCEL);
    // The dialog opens on step 1, where there is nothing to go back to.
    previous->setEnabled(false);

    auto *row = new QWidget;
    row->setAutoFillBackground(true);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(5, 5, 5, 5);
    rowLayout->addStretch(1);
    for (QPushButton *b : {previous, next, finish, cancel})
        rowLayout->addWidget(b);
    body->addWidget(row);

    connect(next, &QPushButton::clicked, this, [this] {
        printLine(next->text());
        Next();
    });
    connect(previous, &QPushButton::clicked, this, [this] { Previous(); });
    connect(finish, &QPushButton::clicked, this, [this] { Finish(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    // The size comes from a subclass's sizeHint; NewWizard's is 450 by 320.
    setFixedSize(sizeHint());
    step = 1;
    showCard();
    checkLast();
    next->setFocus();
    Util::centerDialog(this);
}

void JWizard::showCard()
{
    // If step is past the last card, the current card stays as it is.
    if (cardPanel->count() >= step)
        cardPanel->setCurrentIndex(step - 1);
}

void JWizard::Next()
{
    printLine(QStringLiteral("Next : %1").arg(step));
    if (!isLast()) {
        WizardPage *shown = getWizardPage(step);
        // A missing page counts as one that may be left. stop may run runBusy, which is why
        // cancelled is checked before its answer.
        const bool left = !shown || shown->stop();
        // Cancelled while the page waited: the wizard closes.
        if (cancelled) {
            QDialog::done(QDialog::Rejected);
            return;
        }
        if (!left) {
            printLine(QStringLiteral("Error : ") + shown->getErrorMsg());
            return;
        }
        // With six pages at step 1, where page 2 skips and page 3 does not, step becomes 3 and
        // only page 3's start runs. If every later page skips, step stops on the last page without
        // calling its start.
        while (!isLast()) {
            ++step;
            showCard();
            WizardPage *p = getWizardPage(step);
            if (!p->skip()) {
                p->start();
                break;
            }
        }
    }
    if (previous)
        previous->setEnabled(step >= 1);
    if (next)
        next->setEnabled(!isLast());
    checkLast();
}

void JWizard::Previous()
{
    printLine(QStringLiteral("Previous : %1").arg(step));
    // The walk stops on page 1 even if that page would skip.
    while (!isFirst()) {
        --step;
        showCard();
        if (!getWizardPage(step)->skip())
            break;
    }
    if (previous)
        previous->setEnabled(!isFirst());
    if (next)
        next->setEnabled(step < pages.size());
    checkLast();
}

void JWizard::checkLast()
{
    WizardPage *shown = getWizardPage(step);
    const bool last = shown && shown->isLast();
    // Focus is read before Next is disabled, because disabling a focused widget moves the focus
    // away.
    const bool nextHadFocus = next && next->hasFocus();
    if (next)
        next->setEnabled(!last);
    if (finish)
        finish->setEnabled(last);
    // Return goes on to what can be pressed now.
    if (nextHadFocus && last && finish)
        finish->setFocus();
}

void JWizard::Finish()
{
    WizardPage *shown = getWizardPage(step);
    // If stop refuses and the work was not cancelled, the dialog stays open on the same page.
    if (!shown || shown->stop())
        QDialog::done(QDialog::Accepted);
    else if (cancelled)
        QDialog::done(QDialog::Rejected);
}

void JWizard::Cancel()
{
    // Pressing Cancel again sets nothing new, so stopWork runs at most once for each runBusy.
    if (busy) {
        // The wizard closes once the work has ended.
        if (!cancelled) {
            cancelled = true;
            if (stopWork)
                stopWork();
        }
        return;
    }
    QDialog::done(QDialog::Rejected);
}

bool JWizard::runBusy(const std::function<void()> &work, const std::function<void()> &stop)
{
    // Every button that starts work is held while work runs.
    Q_ASSERT(!busy);
    // In release builds Q_ASSERT does nothing, so a nested call returns false without running its
    // work.
    if (busy)
        return false;
    busy = true;
    cancelled = false;
    stopWork = stop;
    // Nothing but Cancel can be pressed meanwhile. The keyboard focus stays
    // on the window, not on Cancel, the one button left: a second Enter
    // meant for Next must not cancel the wizard.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    setFocus();
    // Each widget's enabled state is saved so that it comes back exactly. For example, Previous,
    // which is disabled on step 1, stays disabled.
    const QList<QWidget *> held{previous, next, finish, cardPanel};
    QList<bool> wasEnabled;
    for (QWidget *w : held) {
        wasEnabled << (w && w->isEnabled());
        if (w)
            w->setEnabled(false);
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    // The worker captures locals by reference; the join below keeps them alive until the worker
    // ends.
    std::thread worker([&] {
        work();
        done.store(true);
        // The quit is queued to the loop's thread and is posted only after done is set.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The loop handles every event, user input included, so Cancel and reject reach Cancel
    // meanwhile.
    loop.exec();
    // The loop may have been left before the work ended (the program quits):
    // the work is asked to end rather than waited for to the end.
    if (!done.load() && stop)
        stop();
    // The join waits for the worker even after stop was called.
    worker.join();
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held.at(i))
            held.at(i)->setEnabled(wasEnabled.at(i));
    }
    busy = false;
    stopWork = nullptr;
    // Focus goes back to the widget that held it only if that widget is still enabled and inside
    // this dialog; otherwise it goes to Next.
    if (focused && focused->isEnabled() && isAncestorOf(focused))
        focused->setFocus();
    else
        setFocusOnNext();
    return !cancelled;
}

void JWizard::reject()
{
    // While work runs, Escape only asks the work to stop instead of closing the dialog at once.
    Cancel();
}

bool JWizard::isFirst() const
{
    return step == 1;
}

bool JWizard::isLast() const
{
    return step == pages.size();
}

void JWizard::setFocusOnNext()
{
    if (next)
        next->setFocus();
}
