// The program's message box: answers per kind and key, focus, size and place,
// boxes asked for from a worker thread, and the stand-in that answers for the user.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include "app/OrvexIcon.h"
#include "app/Util.h"
#include "base/OrvexFont.h"
#include "gui/MessageDialog.h"

namespace {

// Waits for the next message box to open, then runs action on it.
void onNextBox(std::function<void(MessageDialog *)> action)
{
    // Every 5 ms the timer looks for a visible MessageDialog as the active modal widget. It has to
    // be started before the show call, because that call blocks in the box's own event loop and
    // only timers keep running there.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto *box = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The timer is stopped before the action runs, so the action runs once even if it spins
        // the event loop while closing the box.
        timer->stop();
        timer->deleteLater();
        action(box);
    });
    timer->start();
}

QWidget *focused(MessageDialog *box)
{
    QWidget *w = QApplication::focusWidget();
    // Falls back to the box's own focus widget when no widget has application focus, e.g. while
    // the box's window is not active.
    return w ? w : box->focusWidget();
}

// Plays a script of user steps on a box.
void play(MessageDialog *box, const QString &script)
{
    // A step that closes the box ends the script, and any later steps are dropped.
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (!box->isVisible())
            return;
        QWidget *target = focused(box);
        // Keys go to the focused widget only when it lies inside the box; otherwise they go to the
        // box itself.
        if (!target || !box->isAncestorOf(target))
            target = box;
        if (step == QLatin1String("enter"))
            QTest::keyClick(target, Qt::Key_Return);
        else if (step == QLatin1String("escape"))
            QTest::keyClick(target, Qt::Key_Escape);
        else if (step == QLatin1String("tab"))
            QTest::keyClick(target, Qt::Key_Tab);
        else if (step == QLatin1String("close"))
            box->close();
        else if (step == QLatin1String("click:ok"))
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        else if (step == QLatin1String("click:cancel"))
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        else if (step == QLatin1String("click:yes"))
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        else if (step == QLatin1String("click:no"))
            QTest::mouseClick(box->noButton(), Qt::LeftButton);
        else if (step == QLatin1String("tick:mouse"))
            QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(8, box->checkBox()->height() / 2));
        else if (step == QLatin1String("tick:key")) {
            // The check box is given focus first so that Space ticks it rather than pressing the
            // default button.
            box->checkBox()->setFocus();
            QTest::keyClick(box->checkBox(), Qt::Key_Space);
        } else if (step.startsWith(QLatin1String("insert:"))) // text that has no key of its own
            box->inputField()->insert(step.mid(7));
        else if (step.startsWith(QLatin1String("type:")))
            QTest::keyClicks(box->inputField(), step.mid(5));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// kind picks the Util call: 2 is the input box, 10 the yes/no question, 11 the warning with a tick
// box, and any other kind a plain message that answers with an empty string.
QString show(int kind, QWidget *owner, const QString &message)
{
    switch (kind) {
    case 2: {
        const QString s = Util::showInputMessageBox(owner, message, QStringLiteral("Input"));
        return s.isNull() ? QStringLiteral("<none>") : s;
    }
    case 10: return QString::number(Util::showConfirmDialog(owner, message, QStringLiteral("Question"), 0));
    case 11: return QString::number(Util::showAskWarningMessage(owner, message, QStringLiteral("Validate")));
    default: Util::showMessageBox(owner, message, QStringLiteral("Note"), kind); return QString();
    }
}

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void initialFocus_data();
    void initialFocus();
    void rowsAndSize();
    void placedOverMainWindow();
    void askedFromWorkerThread();
    void responderAnswersWithoutBox();
    void looksFinished_data();
    void looksFinished();

private:
    // The main window that owns the boxes; initTestCase registers it with MessageDialog as the
    // main frame.
    QMainWindow frame;
};

void TestMessageDialog::initTestCase()
{
    OrvexIcon::loadIcon();
    frame.setGeometry(100, 80, 640, 480);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Boxes are centred over the registered main frame, which placedOverMainWindow checks.
    MessageDialog::setMainFrame(&frame);
}

void TestMessageDialog::answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("message: Enter") << 0 << "enter" << "";
    QTest::newRow("message: Escape") << 0 << "escape" << "";
    QTest::newRow("message: close box") << 0 << "close" << "";
    QTest::newRow("message: OK") << 0 << "click:ok" << "";
    QTest::newRow("no buttons: Escape") << 1 << "escape" << "";
    QTest::newRow("no buttons: close box") << 1 << "close" << "";
    QTest::newRow("input: typed and Enter") << 2 << "type:abc enter" << "abc";
    QTest::newRow("input: typed and OK") << 2 << "type:a#b.xml click:ok" << "a#b.xml";
    QTest::newRow("input: Korean") << 2 << QString::fromUtf8("insert:한글 enter") << QString::fromUtf8("한글");
    QTest::newRow("input: empty and OK") << 2 << "click:ok" << "<none>";
    QTest::newRow("input: empty and Enter") << 2 << "enter" << "<none>";
    QTest::newRow("input: Escape after typing") << 2 << "type:abc escape" << "<none>";
    QTest::newRow("input: Cancel after typing") << 2 << "type:abc click:cancel" << "<none>";
    QTest::newRow("input: close box after typing") << 2 << "type:abc close" << "<none>";
    // Yes answers 0 and No answers 1; Escape and closing the box count as No.
    QTest::newRow("yes/no: Enter is Yes") << 10 << "enter" << "0";
    QTest::newRow("yes/no: No") << 10 << "click:no" << "1";
    QTest::newRow("yes/no: Tab then Enter is No") << 10 << "tab enter" << "1";
    QTest::newRow("yes/no: Escape") << 10 << "escape" << "1";
    QTest::newRow("yes/no: close box") << 10 << "close" << "1";
    // With the box unticked, Yes gives 0xF000 and Escape gives 0xF001; once ticked, the plain 0
    // for Yes or 1 for No comes back, and closing a ticked box gives 1.
    QTest::newRow("ask: Yes, not ticked") << 11 << "enter" << QString::number(0xF000);
    QTest::newRow("ask: No, ticked") << 11 << "tick:mouse click:no" << "1";
    QTest::newRow("ask: Yes, ticked by keyboard") << 11 << "tick:key click:yes" << "0";
    QTest::newRow("ask: ticked and unticked") << 11 << "tick:mouse tick:mouse click:yes" << QString::number(0xF000);
    QTest::newRow("ask: Escape, not ticked") << 11 << "escape" << QString::number(0xF001);
    QTest::newRow("ask: close box, ticked") << 11 << "tick:mouse close" << "1";
}

void TestMessageDialog::answers()
{
    QFETCH(int, kind);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    int shownKind = -1;
    QString title;
    // The action is queued before show() because show() does not return until the box is answered.
    onNextBox([&](MessageDialog *box) {
        shownKind = box->messageType();
        title = box->windowTitle();
        play(box, script);
    });
    QCOMPARE(show(kind, &frame, QStringLiteral("Is this the question?")), expected);
    QCOMPARE(shownKind, kind);
    QVERIFY(!title.isEmpty());
    // After the answer no message box is still modal.
    QVERIFY(!qobject_cast<MessageDialog *>(QApplication::activeModalWidget()));
}

void TestMessageDialog::initialFocus_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("message") << 0 << "ok";
    QTest::newRow("no buttons") << 1 << "box";
    QTest::newRow("input") << 2 << "input";
    QTest::newRow("yes/no") << 10 << "yes";
    QTest::newRow("ask") << 11 << "yes";
}

void TestMessageDialog::initialFocus()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QString got;
    onNextBox([&](MessageDialog *box) {
        QWidget *w = focused(box);
        // A widget that matches no known control is reported by its class name, so a failing row
        // names what got the focus.
        got = w == box->okButton() && w ? QStringLiteral("ok")
              : w == box->inputField() && w ? QStringLiteral("input")
              : w == box->yesButton() && w ? QStringLiteral("yes")
              : (w == box || !w || !box->isAncestorOf(w)) ? QStringLiteral("box")
                                                             : w->metaObject()->className();
        // closeBox ends the box's loop so that show() returns.
        box->closeBox();
    });
    show(kind, &frame, QStringLiteral("Focus?"));
    QCOMPARE(got, expected);
}

void TestMessageDialog::rowsAndSize()
{
    const QFontMetrics fm(OrvexFont::warningMessageFont);
    const QString w = QStringLiteral("W");
    QString shortText = w, mid = w, longer = w;
    // shortText is the widest run of W narrower than 200 px, mid the narrowest reaching 200 px and
    // longer the narrowest reaching 400 px; these are the widths at which rowsFor steps from 2 to
    // 3 to 4.
    while (fm.horizontalAdvance(shortText + w) < 200)
        shortText += w;
    while (fm.horizontalAdvance(mid) < 200)
        mid += w;
    while (fm.horizontalAdvance(longer) < 400)
        longer += w;
    QCOMPARE(MessageDialog::rowsFor(shortText, fm), 2);
    QCOMPARE(MessageDialog::rowsFor(mid, fm), 3);
    QCOMPARE(MessageDialog::rowsFor(longer, fm), 4);
    // Each line break starts a new line, so two one-letter lines count like a text that wraps
    // once.
    QCOMPARE(MessageDialog::rowsFor(QStringLiteral("a\nb"), fm), 3); // each line counts
    QCOMPARE(MessageDialog::boxSize(0, 2, 14), QSize(300, 103));
    // One more row adds 14 to the height: 103 for two rows of kind 0 becomes 117 for three rows of
    // kind 10.
    QCOMPARE(MessageDialog::boxSize(10, 3, 14), QSize(300, 117));
    QCOMPARE(MessageDialog::boxSize(2, 2, 14), QSize(300, 118));
    // The ask kind is wider, 350 against 300, and taller than the others for the same two rows.
    QCOMPARE(MessageDialog::boxSize(11, 2, 14), QSize(350, 128));
    QCOMPARE(MessageDialog::centredOver(QRect(100, 80, 641, 480), QSize(300, 103)), QPoint(270, 269));

    // Real dialogs must use the same sizes: 300 wide for a message, 350 for the ask kind, and
    // taller for longer text.
    MessageDialog small(&frame, shortText, QStringLiteral("t"), 0);
    MessageDialog big(&frame, longer + QStringLiteral("\n") + longer, QStringLiteral("t"), 0);
    MessageDialog ask(&frame, shortText, QStringLiteral("t"), 11);
    QCOMPARE(small.width(), 300);
    QCOMPARE(ask.width(), 350);
    QVERIFY(small.height() >= 2 * fm.height() + 75);
    QVERIFY(big.height() > small.height());
}

// The box is asked for by another window but is still placed over the main frame.
void TestMessageDialog::placedOverMainWindow()
{
    // Centred over the main window, whichever window asked.
    QWidget other;
    other.setGeometry(0, 0, 200, 100);
    other.show();
    QPoint pos;
    QSize size;
    onNextBox([&](MessageDialog *box) {
        pos = box->pos();
        size = box->size();
        // ok() answers the box so the blocking call below returns.
        box->ok();
    });
    Util::showMessageBox(&other, QStringLiteral("Where am I?"));
    QCOMPARE(pos, MessageDialog::centredOver(frame.geometry(), size));
}

void TestMessageDialog::askedFromWorkerThread()
{
    // Atomic because the worker thread writes the answer while the main thread polls it.
    std::atomic<int> answer{-1};
    QThread *boxThread = nullptr;
    onNextBox([&](MessageDialog *box) {
        boxThread = box->thread();
        play(box, QStringLiteral("click:yes"));
    });
    std::thread worker([&] { answer = Util::showConfirmDialog(&frame, QStringLiteral("From a worker?"), QStringLiteral("Q"), 0); });
    // QTRY_VERIFY_WITH_TIMEOUT keeps the main event loop running, which lets the box be created
    // and answered on the GUI thread while the worker waits.
    QTRY_VERIFY_WITH_TIMEOUT(answer.load() != -1, 20000);
    worker.join();
    QCOMPARE(answer.load(), 0);
    QCOMPARE(boxThread, qApp->thread());

    // The stand-in too is asked on the GUI thread.
    QThread *asked = nullptr;
    // The responder is installed for the rest of this function and is expected to be called on the
    // GUI thread, not on the worker that asked.
    MessageDialog::ScopedResponder r([&](const MessageDialog::Request &) {
        asked = QThread::currentThread();
        return MessageDialog::Answer{QStringLiteral("typed"), 1, true};
    });
    QString typed;
    std::thread worker2([&] { typed = Util::showInputMessageBox(nullptr, QStringLiteral("Name?"), QStringLiteral("Q")); });
    QTRY_VERIFY_WITH_TIMEOUT(asked != nullptr, 20000);
    worker2.join();
    QCOMPARE(typed, QStringLiteral("typed"));
    QCOMPARE(asked, qApp->thread());
}

void TestMessageDialog::responderAnswersWithoutBox()
{
    QList<MessageDialog::Request> asked;
    MessageDialog::Answer next;
    bool boxSeen = false;
    // The responder records each request and checks that no MessageDialog is visible while it
    // answers, then returns whatever next holds.
    MessageDialog::ScopedResponder r([&](const MessageDialog::Request &q) {
        asked << q;
        for (QWidget *w : QApplication::topLevelWidgets())
            boxSeen |= qobject_cast<MessageDialog *>(w) && w->isVisible();
        return next;
    });
    // Message boxes are passed to the responder as well, so all six calls appear in asked.
    Util::showMessageBox(&frame, QStringLiteral("Saved."));
    Util::showMessageBox(&frame, QStringLiteral("Saved."), QStringLiteral("Save"), 1);
    next = {QString(), 0, true};
    QCOMPARE(Util::showConfirmDialog(&frame, QStringLiteral("Go on?"), QStringLiteral("Q"), 0), 0);
    // With the third field true, the ask kind turns button 0 into 0xF000; with it false, button 1
    // comes back unchanged.
    QCOMPARE(Util::showAskWarningMessage(&frame, QStringLiteral("Validate?"), QStringLiteral("V")), 0xF000);
    next = {QString(), 1, false};
    QCOMPARE(Util::showAskWarningMessage(&frame, QStringLiteral("Validate?"), QStringLiteral("V")), 1);
    next = {QString(""), 1, true};
    // An empty typed text still comes back as a null string, as for an empty input box.
    QVERIFY(Util::showInputMessageBox(&frame, QStringLiteral("Name?"), QStringLiteral("N")).isNull());
    QVERIFY(!boxSeen);
    QCOMPARE(asked.size(), 6);
    // A message box shown without a title reaches the responder with "Warning!" and kind 0.
    QCOMPARE(asked[0].title, QStringLiteral("Warning!"));
    QCOMPARE(asked[0].kind, 0);
    QCOMPARE(asked[1].kind, 1);
    QCOMPARE(asked[2].kind, 10); // whatever kind the caller passed
    QCOMPARE(asked[3].kind, 11);
    QCOMPARE(asked[5].kind, 2);
    QCOMPARE(asked[2].message, QStringLiteral("Go on?"));
    QCOMPARE(asked[0].owner.data(), &frame);
}

void TestMessageDialog::looksFinished_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("message") << 0 << "The document has errors. See the Validation tab of the Interaction Manager.";
    QTest::newRow("no buttons") << 1 << "Validating the document...";
    QTest::newRow("input") << 2 << "Name of the new element:";
    QTest::newRow("yes/no") << 10 << "The document has changed.\nDo you want to save it?";
    QTest::newRow("ask") << 11 << "The tree will replace the XML text. Do you want to go on?";
    QTest::newRow("korean") << 0 << QString::fromUtf8("문서를 저장할 수 없습니다: /home/user/문서/a.xml");
    QTest::newRow("long path") << 0 << "File not found: /home/user/projects/documentation/chapters/introduction-and-overview-of-the-system.xml";
}

// Every kind lays out with its text fully visible and its controls inside the box.
void TestMessageDialog::looksFinished()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    MessageDialog box(&frame, message, QStringLiteral("Warning!"), kind);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage shot = box.grab().toImage();
    // When ORVEX_SCREENSHOT_DIR is set, each box is saved as an image named after its data tag,
    // with spaces and slashes turned into dashes.
    if (const QByteArray dir = qgetenv("ORVEX_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/box-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').replace(u'/', u'-') + QStringLiteral(".png"));
    // A hidden vertical scroll bar means the whole text fits in the text area.
    QVERIFY(!box.textArea()->verticalScrollBar()->isVisible());
    const QRect inside = box.rect();
    // Each kind lacks some of these controls, so null ones are skipped; the ones present must be
    // visible and lie fully within the box.
    for (QWidget *w : {static_cast<QWidget *>(box.okButton()), static_cast<QWidget *>(box.cancelButton()),
                       static_cast<QWidget *>(box.yesButton()), static_cast<QWidget *>(box.noButton()),
                       static_cast<QWidget *>(box.inputField()), static_cast<QWidget *>(box.checkBox())}) {
        if (!w)
            continue;
        QVERIFY(w->isVisible());
        QVERIFY2(inside.contains(QRect(w->mapTo(&box, QPoint(0, 0)), w->size())), w->metaObject()->className());
    }
    // Yes must sit to the left of No.
    if (box.yesButton())
        QVERIFY(box.yesButton()->geometry().right() < box.noButton()->geometry().left());
    // The text area holds the message after one leading line break.
    QCOMPARE(box.textArea()->toPlainText(), QStringLiteral("\n") + message);
    box.closeBox();
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
