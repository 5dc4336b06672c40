#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "editor/LineInfo.h"
#include "editor/OrvexTextEditor.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "gui/ListErrorBox.h"
#include "gui/StatusBar.h"
#include "support/DocBookGenerator.h"
#include "validate/ValMenu.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs work on a thread of its own while the GUI thread goes on handling
// events, as a load or save worker does.
void onWorker(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    t.join();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSourceView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theXmlTabEditsThroughTheView();
    void readAndWriteOnWorkers();
    void openedBookIsColouredToTheLastRowShown();
    void errorColumnsCountCharacters_data();
    void errorColumnsCountCharacters();
};

void TestSourceView::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
}

void TestSourceView::theXmlTabEditsThroughTheView()
{
    auto w = LoadedOrvex::open();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    LoadedOrvex *orvex = w.orvex;
    TextCanvas *view = orvex->getMyEditor();
    QVERIFY(view);
    auto *panel = qobject_cast<OrvexTextEditor *>(orvex->myEditor);
    QVERIFY(panel && panel->getEditor() == view && panel->getCanvas() == view);
    QCOMPARE(orvex->tpane->widget(Editor::DOC_MODE), panel);

    // The view's five commands are the table's, in the order of the list.
    const QStringList names{"Undo", "Redo", "copy", "cut", "paste"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(orvex->getAction(names.at(i)), view->getActions().at(i));
    QCOMPARE(view->getActions(), view->getActions());

    orvex->focusSourceView();
    QTRY_VERIFY(view->isFocused());
    QAction *undoItem = orvex->getMenuItem(QStringLiteral("undo"));
    QAction *copyItem = orvex->getMenuItem(QStringLiteral("copy"));
    QVERIFY(undoItem && copyItem);
    QVERIFY(!undoItem->isEnabled());
    QVERIFY(!copyItem->isEnabled());

    StatusBar *bar = orvex->getStatusBar();
    bar->setValidated(true);
    bar->setSynchronized(true);
    QTest::keyClicks(view, QStringLiteral("<a>"));
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));
    // The changed mark, the indicators, the menu and the caret's place follow.
    QVERIFY(orvex->xman->getTop()->isUpdated(Editor::DOC_MODE));
    QTRY_VERIFY(orvex->tpane->tabText(Editor::DOC_MODE).endsWith(QStringLiteral(" *")));
    QVERIFY(!bar->isValidated() && !bar->isSynchronized());
    QVERIFY(undoItem->isEnabled());
    QTRY_COMPARE(bar->lineCell()->text().simplified(), QStringLiteral("Line 1"));
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. 4"));
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(copyItem->isEnabled());

    // The window's Ctrl+Z and the menu item reach the same journal.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->getLine(0), QString());
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));
    undoItem->trigger();
    QCOMPARE(view->getLine(0), QString());

    // Outside the text mode the menu commands leave the text alone and the
    // view no longer edits.
    orvex->setEnableTab(Editor::TREE_MODE, true);
    orvex->changeEditingMode(Editor::TREE_MODE);
    QTRY_COMPARE(orvex->getEditingMode(), int(Editor::TREE_MODE));
    QVERIFY(!view->isFocused());
    QVERIFY(!view->isDocMode());
    orvex->getAction(QStringLiteral("Redo"))->trigger();
    QCOMPARE(view->getLine(0), QString());
    orvex->changeEditingMode(Editor::DOC_MODE);
    QTRY_VERIFY(view->isFocused());
    orvex->getAction(QStringLiteral("Redo"))->trigger();
    QCOMPARE(view->getLine(0), QStringLiteral("<a>"));

    // A sub-document lock makes the view edit whatever tab is in front.
    orvex->changeEditingMode(Editor::TREE_MODE);
    orvex->locked = true;
    QVERIFY(view->isDocMode());
    view->focusGained();
    QVERIFY(view->isFocused());
    orvex->locked = false;

    // Starting a new document empties the view.
    orvex->changeEditingMode(Editor::DOC_MODE);
    view->setCaretPosition(1, 2, true);
    orvex->xman->getTop()->initNewFile();
    QCOMPARE(view->getLineCount(), 1);
    QCOMPARE(view->getLine(0), QString());
    QCOMPARE(view->getErrorLine(), -1);
    QCOMPARE(view->getCaretPosition(), QPoint(0, 0));
    QVERIFY(!undoItem->isEnabled());
}

void TestSourceView::readAndWriteOnWorkers()
{
    auto w = LoadedOrvex::open();
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    TextCanvas *view = w.orvex->getMyEditor();
    StatusBar *bar = w.orvex->getStatusBar();
    XMLDocument *record = w.orvex->xman->getTop();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    for (int i = 0; i < 200; ++i)
        bytes += "  <item n=\"" + QByteArray::number(i) + "\">caf\xc3\xa9 \xed\x95\x9c</item>\n";
    bytes += "</list>\n";
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    bar->setProgressBar(0, bytes.size());
    TextFile::ReadResult read;
    onWorker([&] {
        read = view->read(path, bar);
        view->setCaretPosition(3, 5);
    });
    bar->removeProgressBar();
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.bytes, qint64(bytes.size()));
    QCOMPARE(view->getLineCount(), 203);
    QCOMPARE(view->getLine(2), QStringLiteral("  <item n=\"0\">caf\u00e9 \ud55c</item>"));
    QCOMPARE(view->getCaretPosition(), QPoint(4, 2));
    QCOMPARE(bar->getProgressValue(), qint64(bytes.size()));

    // A file that cannot be read: said so, the text stays.
    TextFile::ReadResult missing;
    onWorker([&] { missing = view->read(dir.filePath(QStringLiteral("none.xml")), bar); });
    QVERIFY(!missing.ok);
    QVERIFY(!missing.error.isEmpty());
    QCOMPARE(view->getLineCount(), 203);

    // An unchanged text is saved byte for byte; the changed mark goes.
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(record->isUpdated(Editor::DOC_MODE));
    const QString copy = dir.filePath(QStringLiteral("copy.xml"));
    TextFile::WriteResult written;
    onWorker([&] { written = view->write(copy, bar); });
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(readFile(copy), bytes);
    QVERIFY(!record->isUpdated(Editor::DOC_MODE));
    QVERIFY(!view->isDirty());

    // A failed save keeps the mark and says so.
    QTest::keyClicks(view, QStringLiteral("y"));
    TextFile::WriteResult failed;
    onWorker([&] { failed = view->write(dir.path(), bar); });
    QVERIFY(!failed.ok);
    QVERIFY(!failed.error.isEmpty());
    QVERIFY(record->isUpdated(Editor::DOC_MODE));
    QVERIFY(view->isDirty());
}

void TestSourceView::openedBookIsColouredToTheLastRowShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("book.xml"));
    QVERIFY(DocBookGenerator::writeFile(path, 40000));
    UserWindow w;
    w.frame->resize(1000, 600);
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    QVERIFY(w.openFile(path));
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    TextCanvas *view = w.view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->getLineCount() > 100);
    // Every row shown, the one cut off at the bottom too, is coloured: each
    // has a tag name in the tag colour; a row never coloured is all dark red.
    const int rowHeight = view->getFontHeight();
    const int shown = (view->viewport()->height() + rowHeight - 1) / rowHeight;
    const QImage img = view->viewport()->grab().toImage();
    for (int row = 0; row < shown; ++row) {
        const int line = view->getFirstLine() + row;
        if (!view->getLine(line).contains(u'<'))
            continue;
        bool tag = false;
        for (int y = row * rowHeight; y < std::min(img.height(), (row + 1) * rowHeight) && !tag; ++y) {
            for (int x = 0; x < img.width() && !tag; ++x) {
                const QRgb c = img.pixel(x, y);
                tag = qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215;
            }
        }
        QVERIFY2(tag, qPrintable(QStringLiteral("row %1 of %2: %3").arg(row).arg(shown).arg(view->getLine(line))));
        QVERIFY(view->getLineInfo(line)->isScanned());
    }
}

void TestSourceView::errorColumnsCountCharacters_data()
{
    // libxml2 counts characters in its error positions: U+1F480, two code
    // units in the view, is one column for the error list and the status
    // line alike.
    QTest::addColumn<QString>("line2"); // the line with the error
    QTest::addColumn<int>("column");    // the error's column
    QTest::addColumn<QString>("before"); // the text before the caret after a click on the error

    const QString skull = QString::fromUtf8("💀");
    QTest::newRow("not well-formed") << QStringLiteral("<p>") + skull + skull + QStringLiteral(" & x</p>") << 8
                                     << QStringLiteral("<p>") + skull + skull + QStringLiteral(" &");
    QTest::newRow("not valid") << QStringLiteral("<p>") + skull + skull + QStringLiteral("<q/></p>") << 10
                               << QStringLiteral("<p>") + skull + skull + QStringLiteral("<q/>");
}

void TestSourceView::errorColumnsCountCharacters()
{
    QFETCH(QString, line2);
    QFETCH(int, column);
    QFETCH(QString, before);
    UserWindow w;
    w.answers = {0, 0, 0};
    QVERIFY(QTest::qWaitForWindowExposed(w.frame.get()));
    TextCanvas *view = w.view();
    StatusBar *bar = w.orvex->getStatusBar();
    view->setText(QStringLiteral("<!DOCTYPE doc [<!ELEMENT doc (p)*><!ELEMENT p (#PCDATA)>]>\n<doc>\n") + line2
                  + QStringLiteral("\n</doc>\n"));
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    w.run("val");
    QVERIFY(done.wait(60000));
    const QList<arbolex::ErrorMsg> errors = w.orvex->ErrorBox->messages();
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().getLine(), 3);
    QCOMPARE(errors.first().getColumn(), column);

    // A click on the error: the caret where the error is, the same column shown.
    w.orvex->ErrorBox->clickedRow(0);
    const QPoint caret = view->getCaretPosition();
    QCOMPARE(caret.y(), 2);
    QCOMPARE(view->getLine(2).left(caret.x()), before);
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. %1").arg(column));
    QCOMPARE(bar->lineCell()->text().simplified(), QStringLiteral("Line 3"));

    // Moving over the characters counts one column for each.
    view->setFocus();
    view->setCaretPosition(3, 4);
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. 4"));
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. 5"));
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_COMPARE(bar->columnCell()->text().simplified(), QStringLiteral("Col. 6"));
    QCOMPARE(view->getCaretPosition(), QPoint(7, 2));
}

QTEST_MAIN(TestSourceView)
#include "tst_sourceview.moc"
