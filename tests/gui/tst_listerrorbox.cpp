// The validation error list: rows capped after 101 messages with the
// closing row, texts cut to 300 characters, and clicks that take the source
// view's caret to the message behind the row (the closing row too; for a
// message in another file, to the reference to that file) or do nothing for
// rows that stand for no message.

#include <QListView>
#include <QTabWidget>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/OrvexResource.h"
#include "gui/ContentDialog.h"
#include "gui/ListErrorBox.h"
#include "gui/StatusBar.h"
#include "editor/TextCanvas.h"

namespace {

QList<arbolex::ErrorMsg> messages(int n, int textLength = 10)
{
    QList<arbolex::ErrorMsg> list;
    for (int i = 0; i < n; ++i)
        list << arbolex::ErrorMsg(i + 1, 2, QString(textLength, QChar(u'a' + i % 26)));
    return list;
}

} // namespace

class TestListErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void longTextIsCut();
    void clickTakesTheCaretThere_data();
    void clickTakesTheCaretThere();
    void clickOnAnErrorInAnotherFile_data();
    void clickOnAnErrorInAnotherFile();
    void statusNoteAfterClicks_data();
    void statusNoteAfterClicks();
    void clicksWithoutAMessage();
};

// The cap sits between 101 and 102 messages: 101 messages show as 101 rows, while 102 or more show
// 101 message rows plus the closing row, so the row count stays 102 however many messages there
// are.
void TestListErrorBox::rows_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("closing");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("one") << 1 << 1 << false;
    QTest::newRow("101") << 101 << 101 << false;
    QTest::newRow("102") << 102 << 102 << true;
    QTest::newRow("250") << 250 << 102 << true;
    QTest::newRow("100000") << 100000 << 102 << true;
}

void TestListErrorBox::rows()
{
    QFETCH(int, messages);
    QFETCH(int, rows);
    QFETCH(bool, closing);

    ListErrorBox box(nullptr);
    // The one-line form is set first so the check below also proves that a later list replaces it
    // rather than adding to it.
    box.setErrorMsg(QStringLiteral("earlier"));
    box.setErrorMsg(::messages(messages));
    const QStringList shown = box.rows();
    QCOMPARE(shown.size(), rows);
    // The closing row is recognised only by its text being ListErrorBox::TOO_MANY, and an empty
    // list has no closing row.
    QCOMPARE(!shown.isEmpty() && shown.last() == ListErrorBox::TOO_MANY, closing);
    // messages(1) rebuilds the first message of any longer list, since the generator gives message
    // 1 the same line, column and text whatever n is.
    if (messages > 0)
        QCOMPARE(shown.first(), ::messages(1).first().toString());
    // messages() keeps every message handed in, even when the rows stop at the cap, e.g. all 250
    // for the 250 case.
    QCOMPARE(box.messages().size(), messages);
    box.clear();
    QVERIFY(box.rows().isEmpty());
}

// Each word is 10 characters, so 100 of them give a 1,000-character text and the row must hold
// exactly its first 300 characters.
void TestListErrorBox::longTextIsCut()
{
    ListErrorBox box(nullptr);
    // words, as a message has them: a run of 1,000 letters would be cut by
    // the message itself
    const QList<arbolex::ErrorMsg> list{arbolex::ErrorMsg(3, 4, QStringLiteral("xxxxxxxxx ").repeated(100))};
    box.setErrorMsg(list);
    QCOMPARE(box.rows().first(), list.first().toString().left(300));
    QCOMPARE(box.rows().first().size(), 300);
}

void TestListErrorBox::clickTakesTheCaretThere_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("line"); // 1-based
    QTest::newRow("first") << 20 << 0 << 1;
    QTest::newRow("twelfth") << 20 << 11 << 12;
    QTest::newRow("closing row: the first message not listed") << 150 << 101 << 102;
}

void TestListErrorBox::clickTakesTheCaretThere()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(int, line);

    LoadedOrvex::Window win = LoadedOrvex::open();
    TextCanvas *view = win.orvex->getMyEditor();
    QString text;
    // 200 lines make sure every line a row can point at, up to 102, exists in the text.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 of the text\n").arg(i + 1);
    view->setText(text);
    // Starting in DTD mode makes the later check of DOC_MODE prove that the click itself switches
    // the editor back.
    win.orvex->changeEditingMode(Editor::DTD_MODE);

    ListErrorBox *box = win.orvex->ErrorBox;
    QVERIFY(box);
    box->setErrorMsg(messages(count));
    // The validation tab and the dialog must be visible before visualRect can give a real position
    // to click at.
    win.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
    win.orvex->contentDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.orvex->contentDialog));
    QListView *list = box->getList();
    // Row 101 may lie below the visible part of the list, so it is scrolled into view before its
    // rectangle is taken.
    list->scrollTo(list->model()->index(row, 0));
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());

    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
    QCOMPARE(view->model().caret().line, line - 1);
    QCOMPARE(view->model().caret().column, 1);
    QCOMPARE(view->getErrorLine(), line - 1);
}

void TestListErrorBox::clickOnAnErrorInAnotherFile_data()
{
    // A reference line of 0 means the message carries no place in the document, so the caret must
    // stay where it was put before the click.
    QTest::addColumn<int>("refLine"); // 0: the reference is not known
    QTest::addColumn<int>("refColumn");
    QTest::addColumn<int>("caretLine"); // 1-based, where the caret ends
    QTest::addColumn<int>("caretColumn");
    QTest::newRow("the reference is known") << 30 << 4 << 30 << 4;
    QTest::newRow("the reference is not known") << 0 << 0 << 7 << 2;
}

void TestListErrorBox::clickOnAnErrorInAnotherFile()
{
    // An error at line 3 of an entity's file: the caret never goes to line 3
    // of the document.
    QFETCH(int, refLine);
    QFETCH(int, refColumn);
    QFETCH(int, caretLine);
    QFETCH(int, caretColumn);

    LoadedOrvex::Window win = LoadedOrvex::open();
    TextCanvas *view = win.orvex->getMyEditor();
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("line %1 of the text\n").arg(i + 1);
    view->setText(text);
    view->setCaretPosition(7, 2);
    const QString file = QStringLiteral("/tmp/book/ch1.xml");
    ListErrorBox *box = win.orvex->ErrorBox;
    box->setErrorMsg({arbolex::ErrorMsg(1, 1, QStringLiteral("in the document")),
                      arbolex::ErrorMsg(3, 9, QStringLiteral("ch1.xml: in the entity"),
                                        std::make_shared<const arbolex::ErrorMsg::OtherFile>(
                                            arbolex::ErrorMsg::OtherFile{QUrl::fromLocalFile(file).toString(), refLine,
                                                                         refColumn}))});
    win.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
    win.orvex->contentDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.orvex->contentDialog));
    QListView *list = box->getList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(1, 0)).center());

    QCOMPARE(win.orvex->getEditingMode(), int(Editor::DOC_MODE));
    QCOMPARE(view->model().caret().line, caretLine - 1);
    QCOMPARE(view->model().caret().column, caretColumn - 1);
    // With refLine 0 this expects -1, the value getErrorLine gives when no line is marked.
    QCOMPARE(view->getErrorLine(), refLine - 1);
    // The status line says where the error is.
    QCOMPARE(win.orvex->getStatusBar()->messageCell()->text(),
             OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.status.error.otherfile"), file,
                                       QStringLiteral("3"), QVariant(), QVariant()));
    QVERIFY(win.orvex->getStatusBar()->messageCell()->text().contains(file));

    // A row of the document itself says nothing there.
    win.orvex->getStatusBar()->setMessage(QStringLiteral("before"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(view->model().caret().line, 0);
    QCOMPARE(win.orvex->getStatusBar()->messageCell()->text(), QStringLiteral("before"));
}

void TestListErrorBox::statusNoteAfterClicks_data()
{
    // Clicks on the rows: "o" one in another file, "p" one in a second
    // other file, "d" one of the document; "s" stands for something else
    // writing the status line in between.
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("status"); // afterwards: "o", "p", or the text
    // A document-row click brings back the status text that stood before the first other-file
    // note, unless something else wrote the status line in between; in "o p d" the note for p does
    // not become the text to bring back, and in "o s p d" the "later" text replaces the note and
    // then returns.
    QTest::newRow("document row") << "d" << "Validation failed";
    QTest::newRow("other file") << "o" << "o";
    QTest::newRow("other file, then document") << "o d" << "Validation failed";
    QTest::newRow("two other files, then document") << "o p d" << "Validation failed";
    QTest::newRow("other file twice, then document") << "o o d d" << "Validation failed";
    QTest::newRow("document, other file, document, other") << "d o d p" << "p";
    QTest::newRow("a later status stays") << "o s d" << "later";
    QTest::newRow("a later status is what comes back") << "o s p d" << "later";
}

void TestListErrorBox::statusNoteAfterClicks()
{
    QFETCH(QString, clicks);
    QFETCH(QString, status);

    LoadedOrvex::Window win = LoadedOrvex::open();
    TextCanvas *view = win.orvex->getMyEditor();
    // The document declares entities o and p, so both other-file messages belong to this text.
    view->setText(QStringLiteral("<!DOCTYPE d [<!ENTITY o SYSTEM \"o.xml\"><!ENTITY p SYSTEM \"p.xml\">]>\n"
                                 "<d>&o;\n&p;</d>\n"));
    const auto inFile = [](const QString &file, int refLine) {
        return std::make_shared<const arbolex::ErrorMsg::OtherFile>(
            arbolex::ErrorMsg::OtherFile{QUrl::fromLocalFile(file).toString(), refLine, 4});
    };
    const arbolex::ErrorMsg o(5, 2, QStringLiteral("o.xml: in o"), inFile(QStringLiteral("/tmp/o.xml"), 2));
    const arbolex::ErrorMsg p(9, 1, QStringLiteral("p.xml: in p"), inFile(QStringLiteral("/tmp/p.xml"), 3));
    ListErrorBox *box = win.orvex->ErrorBox;
    // Rows are o, the document message, then p, matching the order of the letters in "odp".
    box->setErrorMsg({o, arbolex::ErrorMsg(2, 3, QStringLiteral("in the document")), p});
    StatusBar *bar = win.orvex->getStatusBar();
    bar->setMessage(QStringLiteral("Validation failed"));
    win.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
    win.orvex->contentDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.orvex->contentDialog));
    QListView *list = box->getList();
    for (const QString &click : clicks.split(u' ')) {
        if (click == u"s") {
            bar->setMessage(QStringLiteral("later"));
            continue;
        }
        // Each click letter maps to its row through its place in "odp": o is 0, d is 1, p is 2.
        const int row = QStringLiteral("odp").indexOf(click);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // "o" and "p" in the table are short names for the note ListErrorBox writes for that message.
    if (status == u"o")
        status = ListErrorBox::otherFileNote(o);
    else if (status == u"p")
        status = ListErrorBox::otherFileNote(p);
    QCOMPARE(bar->messageCell()->text(), status);
}

void TestListErrorBox::clicksWithoutAMessage()
{
    LoadedOrvex::Window win = LoadedOrvex::open();
    TextCanvas *view = win.orvex->getMyEditor();
    view->setText(QStringLiteral("a\nb\nc\n"));
    view->setCaretPosition(2, 1);
    ListErrorBox *box = win.orvex->ErrorBox;

    // An empty list.
    box->clickedRow(-1);
    box->clickedRow(0);
    // The one-line form, after a validation with errors.
    box->setErrorMsg(messages(3));
    // The one-line form replaces the three messages and shows a single row that stands for no
    // message.
    box->setErrorMsg(QStringLiteral("Before do this, You must parse a valid XML document!"));
    QCOMPARE(box->rows().size(), 1);
    box->clickedRow(0);
    QCOMPARE(view->model().caret().line, 1);
    QCOMPARE(view->getErrorLine(), -1);
}

QTEST_MAIN(TestListErrorBox)
#include "tst_listerrorbox.moc"
