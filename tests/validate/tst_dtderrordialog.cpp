// The DTD error window: its list of messages, its size, and OK and the
// close button ending it alike without touching a sub-document lock.

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "validate/DTDErrorDialog.h"

class TestDTDErrorDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsTheMessages_data();
    void showsTheMessages();
    void okAndCloseAlike_data();
    void okAndCloseAlike();
};

void TestDTDErrorDialog::showsTheMessages_data()
{
    // Each row's list is handed to the dialog and must come back item for item, in order; "none"
    // checks that an empty list shows no rows.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("none") << QStringList();
    QTest::newRow("two") << QStringList{"broken.dtd, Line 1, Column 25: expected '>'",
                                        "broken.dtd, Line 2, Column 1: unknown element"};
}

void TestDTDErrorDialog::showsTheMessages()
{
    QFETCH(QStringList, texts);
    auto *d = new DTDErrorDialog(nullptr, nullptr);
    d->setErrorMessage(texts);
    d->show();
    QCOMPARE(d->windowTitle(), DTDErrorDialog::TITLE);
    QCOMPARE(d->size(), QSize(DTDErrorDialog::WIDTH, DTDErrorDialog::HEIGHT));
    // Equal minimum and maximum sizes mean the window cannot be resized away from WIDTH by HEIGHT.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(!d->isModal());
    QCOMPARE(d->findChild<QLabel *>()->text(), DTDErrorDialog::HEADING);
    QStringList shown;
    for (int i = 0; i < d->getList()->count(); ++i)
        shown << d->getList()->item(i)->text();
    QCOMPARE(shown, texts);
    delete d;
}

void TestDTDErrorDialog::okAndCloseAlike_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("close button") << false;
}

void TestDTDErrorDialog::okAndCloseAlike()
{
    QFETCH(bool, ok);
    LoadedOrvex::Window win = LoadedOrvex::open();
    // The lock is set before the dialog exists, so the check at the end shows that neither way of
    // ending it cleared the lock.
    win.orvex->locked = true;
    // The QPointer turns null once the dialog is destroyed, which lets QTRY_VERIFY below wait,
    // while events run, for the dialog to delete itself on both paths.
    QPointer<DTDErrorDialog> d = new DTDErrorDialog(win.frame.get(), win.orvex);
    d->setErrorMessage({QStringLiteral("x")});
    d->show();
    if (ok)
        QTest::mouseClick(d->getOkButton(), Qt::LeftButton);
    else
        d->close();
    QTRY_VERIFY(!d);
    QVERIFY(win.orvex->isSubDocumentLocked());
}

QTEST_MAIN(TestDTDErrorDialog)
#include "tst_dtderrordialog.moc"
