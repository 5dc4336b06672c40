// The search window's text pages on the source view: where a press starts
// (from the cursor, from the beginning, and the second press from the
// beginning going on from the hit), Replace press by press with blanks, case,
// deleting, and replacements that hold the searched text, going up and down,
// undone again; Skip; and what a search without an occurrence reports.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "editor/TextCanvas.h"
#include "find/FindDialog.h"
#include "find/FindMenu.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"

class TestFindText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void whereAPressStarts_data();
    void whereAPressStarts();
    void replace_data();
    void replace();
    void noOccurrence();

private:
    QString text() const;
    // The start of the selection as "line:column", or "-" without one.
    QString selection() const;

    LoadedOrvex::Window win;
    FindDialog *dialog = nullptr;
    TextCanvas *view = nullptr;
    QStringList boxes;
    std::unique_ptr<MessageDialog::ScopedResponder> responder;
};

void TestFindText::init()
{
    win = LoadedOrvex::open();
    boxes.clear();
    responder = std::make_unique<MessageDialog::ScopedResponder>([this](const MessageDialog::Request &r) {
        boxes << r.message;
        return MessageDialog::Answer{};
    });
    dialog = win.orvex->findMenu->createFindDialog();
    view = win.orvex->getMyEditor();
}

void TestFindText::cleanup()
{
    responder.reset();
    win.frame.reset();
}

QString TestFindText::text() const
{
    QStringList lines;
    for (int i = 0; i < view->getLineCount(); ++i)
        lines << view->getLine(i);
    return lines.join(u'\n');
}

QString TestFindText::selection() const
{
    if (!view->isSelectedText())
        return QStringLiteral("-");
    const TextModel::Caret &k = view->model().caret();
    return QStringLiteral("%1:%2").arg(k.hline).arg(k.hcolumn);
}

void TestFindText::whereAPressStarts_data()
{
    // Steps: B picks "From the beginning", C "From the cursor", N presses
    // Next (or Skip on the Replace page). The caret starts at line 0,
    // column 3; a selection start is noted after each press.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<int>("selector");

    const int string = FindMenu::FINDSTRING, replace = FindMenu::REPLACESTRING;
    const int cursor = FindMenu::FROM_CURSOR, begin = FindMenu::ENTIRE_DOCUMENT;
    QTest::newRow("from the cursor, around the text") << string << "N N N" << "1:0 1:3 0:0" << cursor;
    QTest::newRow("from the beginning twice: the second goes on") << string << "B N N N" << "0:0 1:0 1:3" << cursor;
    QTest::newRow("flip, then the beginning picked again") << string << "B N N B N" << "0:0 1:0 0:0" << begin;
    QTest::newRow("cursor then beginning picked without a press") << string << "B N C B N" << "0:0 0:0" << begin;
    QTest::newRow("a press from the cursor in between") << string << "B N C N B N" << "0:0 1:0 0:0" << begin;
    QTest::newRow("Skip: from the beginning twice") << replace << "B N N N" << "0:0 1:0 1:3" << cursor;
    QTest::newRow("Skip: flip, then the beginning again") << replace << "B N N B N" << "0:0 1:0 0:0" << begin;
}

void TestFindText::whereAPressStarts()
{
    QFETCH(int, page);
    QFETCH(QString, steps);
    QFETCH(QString, starts);
    QFETCH(int, selector);

    view->setText(QStringLiteral("ab x\nab ab"));
    view->setCaretPosition(1, 4);
    dialog->showTab(page);
    (page == FindMenu::FINDSTRING ? dialog->stringFindText : dialog->replaceFindText)->setText(QStringLiteral("ab"));
    QStringList seen;
    for (const QString &step : steps.split(u' ')) {
        if (step == QLatin1String("B"))
            dialog->setSelectedWhere(page, FindMenu::ENTIRE_DOCUMENT);
        else if (step == QLatin1String("C"))
            dialog->setSelectedWhere(page, FindMenu::FROM_CURSOR);
        else if (page == FindMenu::FINDSTRING)
            QTest::keyClick(dialog->stringFindText, Qt::Key_Return);
        else
            dialog->skipNext();
        if (step == QLatin1String("N"))
            seen << selection();
    }
    QCOMPARE(seen.join(u' '), starts);
    QCOMPARE(dialog->getSelectedWhere(page), selector);
    QVERIFY(boxes.isEmpty());
}

void TestFindText::replace_data()
{
    // Replace presses from the cursor: the first selects the first
    // occurrence, each further one replaces the selection and selects the
    // next. Down starts at the top of the text, Up at its end.
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("noMore");

    QTest::newRow("a trailing blank is compared as typed") << "a b a c" << "a " << "X" << false << false << 3
                                                           << "Xb Xc" << 1;
    QTest::newRow("a blank find text does nothing") << "a  b" << "  " << "X" << false << false << 2 << "a  b" << 0;
    QTest::newRow("case off") << "a A" << "A" << "b" << false << false << 3 << "b b" << 1;
    QTest::newRow("case on") << "a A" << "A" << "b" << true << false << 2 << "a b" << 1;
    QTest::newRow("an empty replacement deletes") << "axbx" << "x" << "" << false << false << 3 << "ab" << 1;
    QTest::newRow("a to ba, down") << "a a\na" << "a" << "ba" << false << false << 4 << "ba ba\nba" << 0;
    QTest::newRow("a to ab, down") << "a a\na" << "a" << "ab" << false << false << 4 << "ab ab\nab" << 0;
    QTest::newRow("a to ba, up") << "a a\na" << "a" << "ba" << false << true << 4 << "ba ba\nba" << 0;
    QTest::newRow("a to ab, up") << "a a\na" << "a" << "ab" << false << true << 4 << "ab ab\nab" << 0;
    QTest::newRow("longer text across lines, up") << "xyz\nzxyz" << "xyz" << "xyzxyz" << true << true << 3
                                                  << "xyzxyz\nzxyzxyz" << 0;
}

void TestFindText::replace()
{
    QFETCH(QString, original);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, up);
    QFETCH(int, presses);
    QFETCH(QString, result);
    QFETCH(int, noMore);

    view->setText(original);
    if (up)
        view->setCaretPosition(view->getLineCount(), view->getLine(view->getLineCount() - 1).size() + 1);
    else
        view->setCaretPosition(1, 1);
    dialog->showTab(FindMenu::REPLACESTRING);
    dialog->replaceFindText->setText(find);
    dialog->replaceText->setText(replacement);
    dialog->replaceCaseSensitive->setChecked(caseSensitive);
    (up ? dialog->replaceUp : dialog->replaceDown)->setChecked(true);
    auto *replaceButton = dialog->getTabbedPane()->widget(FindMenu::REPLACESTRING)->findChildren<QPushButton *>().at(0);
    for (int i = 0; i < presses; ++i)
        QTest::mouseClick(replaceButton, Qt::LeftButton);
    QCOMPARE(text(), result);
    QCOMPARE(boxes.size(), noMore);
    for (const QString &b : std::as_const(boxes))
        QCOMPARE(b, FindDialog::NO_MORE);

    // Undo takes every replacement back.
    while (view->model().canUndo())
        view->undo();
    QCOMPARE(text(), original);
}

void TestFindText::noOccurrence()
{
    view->setText(QStringLiteral("abc"));
    StatusBar *status = win.orvex->getStatusBar();
    status->setMessage(QString());

    // Skip: the status text only.
    dialog->showTab(FindMenu::REPLACESTRING);
    dialog->replaceFindText->setText(QStringLiteral("zz"));
    dialog->skipNext();
    QCOMPARE(status->messageCell()->text(), FindDialog::WRAPPED);
    QVERIFY(boxes.isEmpty());
    // Replace: the box too.
    status->setMessage(QString());
    dialog->replaceNext();
    QCOMPARE(status->messageCell()->text(), FindDialog::WRAPPED);
    QCOMPARE(boxes, QStringList{FindDialog::NO_MORE});
    // Next on the String page: the status text; the text stays.
    boxes.clear();
    status->setMessage(QString());
    dialog->showTab(FindMenu::FINDSTRING);
    dialog->stringFindText->setText(QStringLiteral("zz"));
    dialog->find();
    QCOMPARE(status->messageCell()->text(), FindDialog::WRAPPED);
    QVERIFY(boxes.isEmpty());
    QCOMPARE(text(), QStringLiteral("abc"));
    // Enter in the Replace page's find text starts nothing.
    dialog->showTab(FindMenu::REPLACESTRING);
    dialog->replaceFindText->setText(QStringLiteral("b"));
    QTest::keyClick(dialog->replaceFindText, Qt::Key_Return);
    QVERIFY(!view->isSelectedText());
    QCOMPARE(text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestFindText)
#include "tst_findtext.moc"
