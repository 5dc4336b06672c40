// The wizard framework with stub pages: which pages are shown, passed over,
// started and stopped as the user moves, and the state of the buttons.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "app/OrvexResource.h"
#include "app/file/JWizard.h"
#include "app/file/WizardPage.h"

namespace {

// A page that writes what the wizard asks of it into a shared log.
class StubPage : public WizardPage
{
public:
    // log is shared with the wizard's other pages and not owned, so every page writes into one
    // list in call order.
    StubPage(QString name, QStringList *log) : name(std::move(name)), log(log) {}

    void createComponent() override
    {
        // Built after the constructor: the page's own fields are set.
        setComponent(new QLabel(name));
    }
    // Starting always succeeds and is logged as "<name>.start".
    bool start() override
    {
        *log << name + QStringLiteral(".start");
        return true;
    }
    // Leaving is logged even when refused, and a refusal sets the page's error message.
    bool stop() override
    {
        *log << name + QStringLiteral(".stop");
        if (!mayLeave)
            setErrorMsg(name + QStringLiteral(" refuses"));
        return mayLeave;
    }
    bool skip() override { return passOver; }
    bool isLast() override { return last; }

    QString name;
    QStringList *log;
    // Defaults give a page that may be left, is shown and is not the last.
    bool mayLeave = true;
    bool passOver = false;
    bool last = false;
};

struct Wizard
{
    // Declared first, so it is built before the pages are added in the constructor body.
    JWizard dialog{nullptr};
    QStringList log;
    QList<StubPage *> pages;

    // Pages named by the letters of names; a lower-case letter is passed
    // over, a '!' after a letter makes that page the last one.
    explicit Wizard(const QString &names)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i] == u'!') {
                // A '!' marks the page made just before it as last.
                pages.last()->last = true;
                continue;
            }
            // The page's name is its letter in upper case, so "AbC" names pages A, B and C.
            auto *p = new StubPage(QString(names[i].toUpper()), &log);
            p->passOver = names[i].isLower();
            pages << p;
            dialog.addPage(p);
        }
        // Showing the first page does not start it, as openingState checks.
        dialog.showPage();
    }
    // getStep counts from 1, so step 2 is the page at index 1.
    QString shown() const { return pages.at(dialog.getStep() - 1)->name; }
    // The enabled buttons, as "PNFC" with '-' for a disabled one.
    QString buttons() const
    {
        QString s;
        // Each button adds its letter or '-', always in the order P, N, F, C.
        s += dialog.previousButton()->isEnabled() ? u'P' : u'-';
        s += dialog.nextButton()->isEnabled() ? u'N' : u'-';
        s += dialog.finishButton()->isEnabled() ? u'F' : u'-';
        s += dialog.cancelButton()->isEnabled() ? u'C' : u'-';
        return s;
    }
};

} // namespace

class TestJWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { OrvexResource::setLanguage(QStringLiteral("en")); }
    void moves_data();
    void moves();
    void refusedNextChangesNothing();
    void finishAsksTheShownPage();
    void cancelAndEscapeClose();
    void openingState_data();
    void openingState();
    void getWizardPage();
};

void TestJWizard::moves_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("moves"); // N next, P previous
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("buttons");

    // Next stops A, passes over B without starting or stopping it, and starts C; C is last, so
    // next is off and finish on.
    QTest::newRow("next passes over B and starts C")
        << "AbC!" << "N" << "C" << QStringList{"A.stop", "C.start"} << "P-FC";
    // Previous from C neither stops C nor starts A, and next is on again because A is not last.
    QTest::newRow("previous from C shows A, no stop, no start")
        << "AbC!" << "NP" << "A" << QStringList{"A.stop", "C.start"} << "-N-C";
    // With nothing left to start, C is shown but not started, and next stays on.
    QTest::newRow("every later page passed over: the last shown, not started")
        << "Abc" << "N" << "C" << QStringList{"A.stop"} << "PN-C";
    QTest::newRow("previous passes over too")
        << "ABcD" << "NNP" << "B" << QStringList{"A.stop", "B.start", "B.stop", "D.start"} << "PN-C";
    // B is marked last, so next is off and finish on although C follows.
    QTest::newRow("a last page disables next although pages follow")
        << "AB!C" << "N" << "B" << QStringList{"A.stop", "B.start"} << "P-FC";
    // A second Next on the final page calls neither stop nor start.
    QTest::newRow("next on the last position asks nothing")
        << "AB" << "NN" << "B" << QStringList{"A.stop", "B.start"} << "PN-C";
}

void TestJWizard::moves()
{
    QFETCH(QString, pages);
    QFETCH(QString, moves);
    Wizard w(pages);
    for (QChar m : moves) {
        if (m == u'N')
            w.dialog.Next();
        else
            w.dialog.Previous();
    }
    QFETCH(QString, shown);
    QFETCH(QStringList, log);
    QFETCH(QString, buttons);
    QCOMPARE(w.shown(), shown);
    QCOMPARE(w.log, log);
    QCOMPARE(w.buttons(), buttons);
}

void TestJWizard::refusedNextChangesNothing()
{
    Wizard w(QStringLiteral("ABC!"));
    w.dialog.Next();
    const QString before = w.buttons();
    // B now refuses to be left, so the next Next must leave step, buttons and shown page as they
    // were.
    w.pages[1]->mayLeave = false;
    w.dialog.Next();
    QCOMPARE(w.shown(), QStringLiteral("B"));
    QCOMPARE(w.dialog.getStep(), 2);
    QCOMPARE(w.buttons(), before);
    // B.stop is logged once, for the refused attempt, and C is never started.
    QCOMPARE(w.log, (QStringList{"A.stop", "B.start", "B.stop"}));
}

void TestJWizard::finishAsksTheShownPage()
{
    Wizard w(QStringLiteral("AB!"));
    w.dialog.show();
    w.dialog.Next();
    // Finish asks the shown page to stop; while it refuses, the dialog stays open.
    w.pages[1]->mayLeave = false;
    w.dialog.Finish();
    QVERIFY(w.dialog.isVisible());
    w.pages[1]->mayLeave = true;
    w.dialog.Finish();
    QVERIFY(!w.dialog.isVisible());
    // Once the page agrees, Finish closes the dialog as accepted.
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
}

void TestJWizard::cancelAndEscapeClose()
{
    // The loop runs the same checks for the Cancel button and for the Escape key.
    for (bool escape : {false, true}) {
        Wizard w(QStringLiteral("AB!"));
        // A refuses to be left, yet Cancel and Escape still close the dialog without asking it.
        w.pages[0]->mayLeave = false;
        w.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        if (escape)
            QTest::keyClick(&w.dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(w.dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!w.dialog.isVisible());
        QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
        QVERIFY(w.log.isEmpty()); // no page is told
    }
}

void TestJWizard::openingState_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("buttons");
    // A first page that is not last enables only next and cancel; one marked last enables finish
    // instead of next.
    QTest::newRow("first page not last") << "AB!" << "-N-C";
    QTest::newRow("first page last") << "A!B" << "--FC";
}

void TestJWizard::openingState()
{
    QFETCH(QString, pages);
    QFETCH(QString, buttons);
    Wizard w(pages);
    QCOMPARE(w.buttons(), buttons);
    QVERIFY(w.log.isEmpty()); // the first page is not started
    w.dialog.show();
    // The window must be active before the focus widget can be compared.
    QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
    // Next has the focus while it can take it.
    if (w.dialog.nextButton()->isEnabled())
        QCOMPARE(QApplication::focusWidget(), w.dialog.nextButton());
}

void TestJWizard::getWizardPage()
{
    Wizard w(QStringLiteral("AB"));
    // Steps count from 1, so 0 and a step past the page count give null.
    QVERIFY(!w.dialog.getWizardPage(0));
    QCOMPARE(w.dialog.getWizardPage(2), w.pages[1]);
    QVERIFY(!w.dialog.getWizardPage(3));
    // Each page built its component once, after its own constructor.
    QCOMPARE(qobject_cast<QLabel *>(w.pages[1]->getComponent())->text(), QStringLiteral("B"));
}

QTEST_MAIN(TestJWizard)
#include "tst_jwizard.moc"
