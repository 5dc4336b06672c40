// Files whose text is one very long line, opened in the main window as a
// user opens them: the caret is drawn where typing goes, however far right
// it stands, and the next file opened in the window takes clicks.

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/file/FileMenu.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"

#include <QLabel>

namespace {

// One line of about size characters, no line end, made of piece repeated.
QByteArray oneLine(const QByteArray &piece, qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size + piece.size());
    while (bytes.size() < size)
        bytes += piece;
    bytes.truncate(size);
    return bytes;
}

struct Window
{
    LoadedOrvex::Window w = LoadedOrvex::open();
    TextCanvas *view() const { return w.orvex->getMyEditor(); }
    QString column() const { return w.orvex->getStatusBar()->columnCell()->text().simplified(); }

    bool open(const QString &path)
    {
        w.orvex->fileMenu->openFile(path);
        return w.settle();
    }
    void click(QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, view()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            e.setTimestamp(time += 5000);
            QApplication::sendEvent(view()->viewport(), &e);
        }
    }
    quint64 time = 1000;
};

// Whether the row at y holds ink (anything not white) between x0 and x1.
bool inked(const QImage &image, int y0, int height, int x0, int x1)
{
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                return true;
        }
    }
    return false;
}

} // namespace

class TestLongLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typingAtTheEndShowsWhereItGoes_data();
    void typingAtTheEndShowsWhereItGoes();

private:
    QTemporaryDir m_dir;
};

void TestLongLines::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
}

void TestLongLines::typingAtTheEndShowsWhereItGoes_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("size");
    QTest::newRow("5 MB of markup") << QByteArray("<item n=\"1\">some text &amp; more</item>") << 5 * 1024 * 1024;
    QTest::newRow("300,000 characters") << QByteArray("<p>plain words in a paragraph</p>") << 300000;
    QTest::newRow("tabs and Korean") << QByteArray("<p>\t\xed\x95\x9c\xea\xb8\x80 \t</p>") << 400000;
}

void TestLongLines::typingAtTheEndShowsWhereItGoes()
{
    QFETCH(QByteArray, piece);
    QFETCH(int, size);
    const QString first = m_dir.filePath(QStringLiteral("first.xml"));
    QByteArray bytes = oneLine(piece, size);
    // Whole characters only (the Korean piece has 3-byte characters).
    while (!QString::fromUtf8(bytes).toUtf8().startsWith(bytes))
        bytes.chop(1);
    QVERIFY(writeAll(first, bytes));
    const int length = int(QString::fromUtf8(bytes).size());

    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.w.frame.get()));
    QVERIFY(w.open(first));
    TextCanvas *view = w.view();
    QCOMPARE(view->getLineCount(), 1);
    QCOMPARE(view->getLine(0).size(), length);

    // Click the line, press End, type.
    w.click(QPoint(20, view->getFontHeight() / 2));
    QTRY_VERIFY(view->isFocused());
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->getCaretPosition(), QPoint(length, 0));
    QTest::keyClicks(view, QStringLiteral("#"));
    QCOMPARE(view->getCaretPosition(), QPoint(length + 1, 0));
    QCOMPARE(view->getLine(0).size(), length + 1);
    QCOMPARE(view->getLine(0).at(length), QChar(u'#'));
    QTRY_COMPARE(w.column(), QStringLiteral("Col. %1").arg(length + 2));

    // The caret stands in the view, right of the character just typed, with
    // nothing drawn after it (the end of the line).
    const int width = view->viewport()->width();
    const QRect caret = view->getCursorPos();
    QVERIFY2(caret.x() >= 0 && caret.x() < width,
             qPrintable(QStringLiteral("caret x %1, view width %2").arg(caret.x()).arg(width)));
    QCOMPARE(caret.x(), view->pixOf(0, length + 1) - view->getScrollX());
    const QImage shot = view->viewport()->grab().toImage();
    const int h = view->getFontHeight();
    const int typedLeft = view->pixOf(0, length) - view->getScrollX();
    QVERIFY2(typedLeft < caret.x() && typedLeft >= 0, qPrintable(QString::number(typedLeft)));
    QVERIFY2(inked(shot, 0, h, typedLeft, caret.x() - 1), "the typed character is drawn before the caret");
    QVERIFY2(!inked(shot, 0, h, caret.x() + 2, width), "nothing is drawn after the caret, the end of the line");

    // Another long-line file in the same window takes clicks on its first line.
    const QString second = m_dir.filePath(QStringLiteral("second.xml"));
    QVERIFY(writeAll(second, oneLine("<b>second file</b>", 200000)));
    QVERIFY(w.open(second));
    QCOMPARE(view->getLine(0).size(), 200000);
    QTRY_VERIFY(view->isFocused());
    QCOMPARE(view->getCaretPosition(), QPoint(0, 0));
    QCOMPARE(view->getScrollX(), 0);
    const int x = view->pixOf(0, 7) - view->getScrollX() + 1;
    QVERIFY2(x > 0 && x < width, qPrintable(QString::number(x)));
    w.click(QPoint(x, h / 2));
    QCOMPARE(view->getCaretPosition(), QPoint(7, 0));
    QTRY_COMPARE(w.column(), QStringLiteral("Col. 8"));
    QTest::keyClicks(view, QStringLiteral("!"));
    QCOMPARE(view->getLine(0).left(9), QStringLiteral("<b>seco!n"));
}

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
