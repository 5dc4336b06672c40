/*
 * Exercises the text view as a user would. Each test builds a Fixture that shows a TextCanvas in a
 * focused window, drives it with synthetic key, input-method and mouse events, and then checks its
 * lines, caret, selection, status and grabbed pixels. press() turns strings such as "C+S+Right"
 * into key clicks. mouse() and click() stamp every event with a time the test chooses, so whether
 * presses count as double or triple clicks depends only on those times. Carets read back are
 * QPoint(column, line) from zero in code units, while setCaretPosition takes a line and a column
 * from one, counted in characters. The key tables share one column layout, written by
 * addKeyRowColumns() and read by runKeyRow().
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "editor/DirectionMarks.h"
#include "editor/KeyTranslator.h"
#include "editor/LineInfo.h"
#include "editor/RecordingTextCanvasHost.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "support/Screenshot.h"

#include <memory>

namespace {

// The window the view sits in; it sees the keys the view leaves alone.
class Host : public QWidget
{
public:
    // Every key that reached this window, in order. Tests clear it before a press and then compare
    // it, which tells whether the view took a key or passed it on.
    QList<int> keys;

protected:
    // Qt hands a key event the view does not accept on to its parent widget, so this override sees
    // exactly what the view left alone.
    void keyPressEvent(QKeyEvent *e) override
    {
        // Modifier keys pressed on their own are nobody's.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            keys << e->key();
    }
};

// A view in text mode inside a shown window, with the focus.
struct Fixture
{
    // Declared before host so that it is destroyed after host and the view inside it, which was
    // built with a pointer to it. Tests switch its docMode and read its recorded caretPositions.
    RecordingTextCanvasHost editor; // the main panel, in its text mode
    Host host;
    // Parented to host by the layout below, so it is deleted with host. It is never deleted here.
    TextCanvas *view;

    // The window is shown and exposed, activated and focused before the text is set. The caret
    // then goes to the first column of the first line, and processEvents() lets pending layout and
    // paint events run before the test starts.
    explicit Fixture(const QString &text, QSize size = QSize(420, 200))
    {
        view = new TextCanvas(&editor, nullptr, &host);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host.resize(size);
        host.show();
        // A timeout only warns, so the test still runs and fails later on its own checks.
        if (!QTest::qWaitForWindowExposed(&host))
            qWarning("window not exposed");
        host.activateWindow();
        view->setFocus();
        view->setText(text);
        view->setCaretPosition(1, 1);
        QCoreApplication::processEvents();
    }

    // Reads the whole text line by line through getLine(), so comparisons see exactly the lines
    // the view holds.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < view->getLineCount(); ++i)
            out << view->getLine(i);
        return out;
    }
    QPoint caret() const { return view->getCaretPosition(); }
    // The selected text as the view would copy it. Tests expect an empty string when nothing is
    // selected.
    QString selected() const { return view->copy(false, false); }
    // Grabs only the viewport, so pixel coordinates start at the text area's top left corner.
    QImage shot() const { return view->viewport()->grab().toImage(); }
    int top(int line) const { return (line - view->getFirstLine()) * view->getFontHeight(); }
    // The middle of the character at (line, column) in the view.
    QPoint pointAt(int line, int column, int dx = 1) const
    {
        // dx defaults to one pixel right of the column's left boundary, so a click lands in the
        // character's left half and keeps the caret before it. The horizontal scroll is taken off
        // so the point is in viewport coordinates.
        return QPoint(view->pixOf(line, column) - view->getScrollX() + dx, top(line) + view->getFontHeight() / 2);
    }
};

// Names press() understands beyond single characters. The static table is built once, on first
// use.
const QHash<QString, int> &keyNames()
{
    static const QHash<QString, int> names = {
        {"Right", Qt::Key_Right},     {"Left", Qt::Key_Left},       {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},       {"Home", Qt::Key_Home},       {"End", Qt::Key_End},
        {"PgUp", Qt::Key_PageUp},     {"PgDn", Qt::Key_PageDown},   {"Tab", Qt::Key_Tab},
        {"Backtab", Qt::Key_Backtab}, {"Enter", Qt::Key_Return},    {"Backspace", Qt::Key_Backspace},
        {"Delete", Qt::Key_Delete},   {"Insert", Qt::Key_Insert},   {"Escape", Qt::Key_Escape},
        {"F3", Qt::Key_F3},           {"[", Qt::Key_BracketLeft},   {"]", Qt::Key_BracketRight},
    };
    return names;
}

// Presses keys written like "C+S+Right A+D x": C Ctrl, S Shift, A Alt.
void press(QWidget *w, const QString &keys)
{
    // SkipEmptyParts makes repeated spaces in a key string harmless.
    for (const QString &token : keys.split(u' ', Qt::SkipEmptyParts)) {
        QStringList parts = token.split(u'+');
        // The last part after '+' is the key; anything before it is a modifier.
        const QString name = parts.takeLast();
        Qt::KeyboardModifiers m;
        for (const QString &p : parts)
            m |= p == u"C" ? Qt::ControlModifier : p == u"S" ? Qt::ShiftModifier : Qt::AltModifier;
        int key = keyNames().value(name, 0);
        // A single character falls back to its upper-case code, which is the Qt key for ASCII
        // letters and digits ("x" gives 'X', which is Qt::Key_X). An unknown longer name leaves
        // key 0.
        if (!key && name.size() == 1)
            key = name.at(0).toUpper().unicode();
        // keyClick sends both a press and a release to the widget.
        QTest::keyClick(w, Qt::Key(key), m);
    }
}

// The Qt key that gives a key code of the key map.
int qtKeyFor(int code)
{
    using K = KeyTranslator;
    // Letters and digits have the same codes in the key map and in Qt.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    // Treats F1 to F12 as consecutive codes on both sides, so F3 maps to Qt::Key_F1 + 2.
    if (code >= K::VK_F1 && code <= K::VK_F12)
        return Qt::Key_F1 + (code - K::VK_F1);
    static const QHash<int, int> keys = {
        {K::VK_UP, Qt::Key_Up},           {K::VK_DOWN, Qt::Key_Down},         {K::VK_LEFT, Qt::Key_Left},
        {K::VK_RIGHT, Qt::Key_Right},     {K::VK_HOME, Qt::Key_Home},         {K::VK_END, Qt::Key_End},
        {K::VK_PAGE_UP, Qt::Key_PageUp},  {K::VK_PAGE_DOWN, Qt::Key_PageDown}, {K::VK_TAB, Qt::Key_Tab},
        {K::VK_ENTER, Qt::Key_Return},    {K::VK_BACK_SPACE, Qt::Key_Backspace},
        {K::VK_DELETE, Qt::Key_Delete},   {K::VK_INSERT, Qt::Key_Insert},
        {K::VK_OPEN_BRACKET, Qt::Key_BracketLeft}, {K::VK_CLOSE_BRACKET, Qt::Key_BracketRight},
    };
    // 0 for a code the table lacks. everyBindingReachesItsCommand stops on 0 and reports the
    // command's name.
    return keys.value(code, 0);
}

// Maps the key map's Shift, Ctrl and Alt bits onto Qt modifiers; any other bit is dropped.
Qt::KeyboardModifiers qtModifiersFor(int mask)
{
    Qt::KeyboardModifiers m;
    if (mask & KeyTranslator::SHIFT_MASK)
        m |= Qt::ShiftModifier;
    if (mask & KeyTranslator::CTRL_MASK)
        m |= Qt::ControlModifier;
    if (mask & KeyTranslator::ALT_MASK)
        m |= Qt::AltModifier;
    return m;
}

// A mouse event at a point of the view with its own time stamp.
void mouse(TextCanvas *view, QEvent::Type type, QPoint at, quint64 time, Qt::KeyboardModifiers m = {})
{
    // A release holds no button. A press, double click or move holds the left button, so moves
    // sent here act as drags.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The point is in viewport coordinates; its global position is derived from the viewport so
    // both agree.
    QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, held, m);
    // An explicit time stamp makes the view's click counting depend on the times the test passes,
    // not on the clock.
    e.setTimestamp(time);
    // sendEvent delivers at once, so the view has handled the event when this returns.
    QApplication::sendEvent(view->viewport(), &e);
}

// Each click is a press 50 ms after the previous event and a release 20 ms later. The second press
// is sent as a double click, as Qt reports it. Example: time 1000 and clicks 2 give a press at
// 1050, a release at 1070, a double click at 1120 and a release at 1140, after which time is 6140.
void click(TextCanvas *view, QPoint at, quint64 &time, int clicks = 1, Qt::KeyboardModifiers m = {})
{
    for (int i = 0; i < clicks; ++i) {
        time += 50;
        mouse(view, i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, time, m);
        time += 20;
        mouse(view, QEvent::MouseButtonRelease, at, time, m);
    }
    time += 5000; // the next click starts afresh
}

// Colour of tag names and of the error row. The loose thresholds let anti-aliased edges still
// count.
bool isBlue(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215;
}

} // namespace

// Every slot builds its own Fixture, so no view or text carries over from one test to the next.
class TestTextCanvas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Painting.
    void emptyTextPaintsAWhiteRowAndTheCaretAtTheEdge();
    void selectionRowsAndTagColour();
    void errorLineLastsUntilTheNextAction_data();
    void errorLineLastsUntilTheNextAction();
    void caretSitsOnGlyphBoundaries_data();
    void caretSitsOnGlyphBoundaries();
    void scrollBarRanges();
    void rowCutOffAtTheBottomIsColoured();

    // Mouse.
    void clicks_data();
    void clicks();
    void dragScrollsOutsideTheViewAndStops();
    void dragAfterShiftPressLeavesTheSelection();
    void emptyDoubleClickSelectionDoesNotCatchTyping();
    void caretShowsAgainWhenASelectionEnds_data();
    void caretShowsAgainWhenASelectionEnds();

    // Keys.
    void everyBindingReachesItsCommand();
    void boundKeysWinOverWindowShortcuts();
    void typing_data();
    void typing();
    void keyCommands_data();
    void keyCommands();
    void charactersOfTwoUnitsStayWhole_data();
    void charactersOfTwoUnitsStayWhole();
    void clicksNeverSplitACharacter();
    void pageKeysMoveCaretAndView();
    void readOnlyRefusesEditsButPastes();
    void macroRecordAndReplay();
    void clipboardRoundTrip();
    void focusOutsideTextMode();
    void caretPlacementByNumber_data();
    void caretPlacementByNumber();
    void columnsShownAndTakenCountCharacters_data();
    void columnsShownAndTakenCountCharacters();
    void searchScrollsToTheMatch();
    void directionControlsShowAsMarks();
};

void TestTextCanvas::initTestCase()
{
    // Runs before any Fixture, so every view created afterwards starts with this default.
    TextCursor::setBlinkingByDefault(false);
}

// ---------------------------------------------------------------- painting

void TestTextCanvas::emptyTextPaintsAWhiteRowAndTheCaretAtTheEdge()
{
    // An empty text still gives the view one line.
    Fixture f{QString()};
    QCOMPARE(f.view->getLineCount(), 1);
    // EDGE is the left margin: the caret of an empty line sits exactly there.
    QCOMPARE(f.view->getCursorPos().x(), TextCanvas::EDGE);
    const QImage img = f.shot();
    const int mid = f.view->getFontHeight() / 2;
    // Middle of the first row, 40 pixels in: background only.
    QCOMPARE(QColor(img.pixel(40, mid)), QColor(Qt::white));
    QCOMPARE(QColor(img.pixel(TextCanvas::EDGE, mid)), QColor(Qt::black)); // the caret
    // The pixel right of the caret is white again, so the caret is one pixel wide.
    QCOMPARE(QColor(img.pixel(TextCanvas::EDGE + 1, mid)), QColor(Qt::white));
}

void TestTextCanvas::selectionRowsAndTagColour()
{
    // Six lines of 30 dots each, so every row is wider than the selection's ends.
    const QString dots(30, u'.');
    Fixture f(QStringList(6, dots).join(u'\n'));
    f.view->setCaretPosition(2, 5); // (1, 4)
    // Three lines down and two columns right from (4, 1) select from (4, 1) to (6, 4), across five
    // rows.
    press(f.view, "S+Down S+Down S+Down S+Right S+Right");
    QVERIFY(f.view->isSelectedText());
    f.view->getLineInfo(3)->setTagColor(QColor(255, 255, 0));
    // The colour change alone triggers no paint, so an update is asked for before the grab.
    f.view->viewport()->update();

    const QImage img = f.shot();
    // Samples one pixel below a row's top, above most glyph ink.
    const auto px = [&](int line, int x) { return QColor(img.pixel(x, f.top(line) + 1)); };
    const int start = f.view->pixOf(1, 4);
    const int end = f.view->pixOf(4, 6);
    // Two pixels inside the right edge, to show that a selected row is filled to the viewport's
    // end.
    const int right = f.view->viewport()->width() - 2;
    QCOMPARE(px(0, start + 3), QColor(Qt::white));
    QCOMPARE(px(1, start - 3), QColor(Qt::white));  // first row: from the start on
    QCOMPARE(px(1, start + 3), QColor(Qt::black));
    QCOMPARE(px(1, right), QColor(Qt::black));
    QCOMPARE(px(2, 1), QColor(Qt::black));           // rows between: whole
    QCOMPARE(px(2, right), QColor(Qt::black));
    // The complement of (255, 255, 0) is (0, 0, 255).
    QCOMPARE(px(3, 20), QColor(0, 0, 255));          // the tag colour's complement
    QCOMPARE(px(4, end - 3), QColor(Qt::black));     // last row: up to the end
    QCOMPARE(px(4, end + 3), QColor(Qt::white));
    QCOMPARE(px(5, 20), QColor(Qt::white));
    // The text of a whole row is drawn in inverse colours.
    bool whiteInk = false;
    for (int x = TextCanvas::EDGE; x < 100 && !whiteInk; ++x) {
        for (int y = f.top(2); y < f.top(3); ++y)
            whiteInk = whiteInk || qGray(img.pixel(x, y)) > 160;
    }
    QVERIFY(whiteInk);
    // The copy agrees with the painted rows: the first line from column 4, the middle lines whole,
    // the last up to column 6.
    QCOMPARE(f.selected(), QStringList({dots.mid(4), dots, dots, dots.left(6)}).join(u'\n'));
}

void TestTextCanvas::errorLineLastsUntilTheNextAction_data()
{
    // The three kinds of user action the error row must give way to.
    QTest::addColumn<QString>("action");
    QTest::newRow("command key") << "key";
    QTest::newRow("typed character") << "type";
    QTest::newRow("mouse press") << "mouse";
}

void TestTextCanvas::errorLineLastsUntilTheNextAction()
{
    QFETCH(QString, action);
    Fixture f(QStringLiteral("one\ntwo\nthree\nfour"));
    f.view->setCaretPosition(3, 2, true);
    QCOMPARE(f.view->getErrorLine(), 2);
    QCOMPARE(f.caret(), QPoint(1, 2));
    // The error row is painted blue across the row; x 200 lies beyond the text "three".
    QVERIFY(isBlue(f.shot().pixel(200, f.top(2) + 1)));
    if (action == u"key") {
        press(f.view, "Right");
    } else if (action == u"type") {
        QTest::keyClicks(f.view, QStringLiteral("x"));
    } else {
        // Any starting time works; this press is the only click in the test.
        quint64 time = 1000;
        click(f.view, f.pointAt(0, 1), time);
    }
    // After any of the three actions the error mark is gone and the row is painted white again.
    QCOMPARE(f.view->getErrorLine(), -1);
    QCOMPARE(QColor(f.shot().pixel(200, f.top(2) + 1)), QColor(Qt::white));
}

void TestTextCanvas::caretSitsOnGlyphBoundaries_data()
{
    // The line shown and a column counted from zero in code units. Each row's character at that
    // column is replaced by '#'.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    // The value opens after the six units of `<a b="`, so column 6 is its first character, and the
    // 700 characters push later columns well past the view's width.
    const QString attribute = QStringLiteral("<a b=\"") + QString(700, u'.') + QStringLiteral("\">") + QString(40, u'.')
                              + QStringLiteral("</a>");
    QTest::newRow("near the start") << attribute << 3;
    QTest::newRow("first character of a quoted value") << attribute << 6;
    QTest::newRow("inside a long value") << attribute << 333;
    QTest::newRow("after the value, scrolled right") << attribute << 720;
    // Each repeated piece is 15 units long, so this line holds 2253 units.
    QTest::newRow("a line too long to lay out whole")
        << QStringLiteral("<a>") + QStringLiteral("<b c=\"1\">..</b>").repeated(150) << 702;
    const QString blocks = QStringLiteral("<a>") + QStringLiteral("<b c=\"1\">..</b>").repeated(400);
    QTest::newRow("on a block boundary of a long line") << blocks << 256;
    QTest::newRow("far into a long line") << blocks << 5000;
    QTest::newRow("long line with tabs and Korean")
        << QStringLiteral("\t<p>\uD55C\uAE00 .\t</p>").repeated(200) + QString(50, u'.') << 2022;
    QTest::newRow("after tabs") << QStringLiteral("\t.\t\t") + QString(100, u'.') << 60;
    QTest::newRow("after Korean text") << QStringLiteral("<제목>한국어 문서</제목>") + QString(50, u'.') << 20;
    // Direction controls reorder nothing: each shows as a mark of its own
    // in its column, and the text after it stays where it is.
    const QString override = QStringLiteral("<!DOCTYPE a SYSTEM \"gone\u202Edtd.exe\">");
    // indexOf from 20 skips the "d" of DOCTYPE and finds the first character after the override.
    QTest::newRow("after a right-to-left override") << override << int(override.indexOf(u'd', 20));
    QTest::newRow("the end of an overridden line") << override << int(override.size() - 2);
    QTest::newRow("on a right-to-left override") << override << int(override.indexOf(u'\u202E'));
    QTest::newRow("inside a right-to-left isolate") << QStringLiteral("<a b=\"x\u2067c d\u2069e\"/>") << 7;
    QTest::newRow("between right-to-left marks, before a tab") << QStringLiteral("<a>x\u200F.-\u200F\ty</a>") << 5;
    QTest::newRow("inside an embedding") << QStringLiteral("<a>\u202B(b) c\u202Cd e</a>") << 4;
    QTest::newRow("after an override in a long line")
        << QString(1500, u'.') + QStringLiteral("\u202Egnp.exe") + QString(20, u'.') << 1501;
}

// Draws the line twice, plain and with one character changed. The pixels that differ show where
// that glyph is actually drawn, and the test checks that they lie between the boundaries the view
// reports for that column.
void TestTextCanvas::caretSitsOnGlyphBoundaries()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    Fixture f(line);
    f.view->focusLost(); // no caret in the pictures
    // Places the caret at the column in each picture so both scroll alike, then takes the focus
    // away again before the grab.
    const auto render = [&](const QString &text) {
        f.view->setText(text);
        f.view->setCaretPosition(1, column + 1);
        f.view->focusLost();
        return f.shot();
    };
    const QImage plain = render(line);
    // A mark that, like the dot it replaces, takes the script of its
    // neighbours, so the rest of the line keeps its fonts.
    QString marked = line;
    marked[column] = u'#';
    const QImage withMark = render(marked);
    // Read after the second picture. The same caret column is assumed to give the same scroll in
    // both pictures.
    const int sx = f.view->getScrollX();
    // The columns of the row where the two pictures differ: the glyph at column.
    int left = INT_MAX, right = -1;
    // Only the first row, which holds the line, is compared.
    for (int y = 0; y < f.view->getFontHeight(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != withMark.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "the glyph is in sight");
    // The column's boundaries in viewport coordinates, from the view's own pixel mapping.
    const int from = f.view->pixOf(0, column) - sx;
    const int to = f.view->pixOf(0, column + 1) - sx;
    // The caret is drawn at the column's left boundary.
    QCOMPARE(f.view->getCursorPos().x(), from);
    // One pixel of left overhang is allowed for anti-aliasing.
    QVERIFY2(left >= from - 1 && right <= to,
             qPrintable(QStringLiteral("glyph %1..%2, boundaries %3..%4").arg(left).arg(right).arg(from).arg(to)));
}

// The vertical bar counts lines and the horizontal bar counts pixels of a fixed range, until a
// caret or a painted row needs more.
void TestTextCanvas::scrollBarRanges()
{
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("line %1").arg(i);
    Fixture f(many.join(u'\n'));
    // Whole rows that fit in the viewport.
    const int rows = f.view->getVisibleRows();
    QVERIFY(rows > 3);
    QScrollBar *v = f.view->verticalScrollBar();
    QScrollBar *h = f.view->horizontalScrollBar();
    QCOMPARE(v->maximum(), 100 - rows);
    QCOMPARE(v->pageStep(), rows);
    const int width = f.view->viewport()->width();
    QCOMPARE(h->maximum(), TextCanvas::HORIZONTAL_RANGE - width);
    QCOMPARE(h->pageStep(), width);

    // At the bar's end the last line sits on the last whole row.
    v->setValue(v->maximum());
    QCOMPARE(f.view->getFirstLine(), 100 - rows);
    // getHighest is the last line shown.
    QCOMPARE(f.view->getHighest(), 99);

    // A short text: the bar cannot move.
    f.view->setText(QStringLiteral("a\nb\nc"));
    QCOMPARE(v->maximum(), 0);
    // With fewer lines than rows, the page step is the line count: 3 here.
    QCOMPARE(v->pageStep(), 3);

    // A position at the left edge scrolls left by a fifth of the width.
    f.view->setText(QString(2000, u'x'));
    // The horizontal bar sets the pixel scroll directly.
    h->setValue(1000);
    QCOMPARE(f.view->getScrollX(), 1000);
    // 1000 is the pixel at the view's left edge now. Example: with a width of 400 the scroll goes
    // from 1000 to 920.
    QVERIFY(f.view->shiftHoriz(1000));
    QCOMPARE(f.view->getScrollX(), 1000 - width / 5);

    // A caret far to the right is brought into sight: the bar reaches it.
    f.view->setCaretPosition(1, 2000);
    // getCursorPos is in viewport coordinates, so scrolling to the caret puts its x within the
    // width.
    const int caretX = f.view->getCursorPos().x();
    QVERIFY2(caretX >= 0 && caretX < width, qPrintable(QString::number(caretX)));
    // The 2000th column lies beyond the fixed range, so the bar's maximum has grown past it.
    QVERIFY(h->maximum() > TextCanvas::HORIZONTAL_RANGE - width);

    // A long row that is painted lets the bar reach its end.
    f.view->setText(QString(3000, u'y'));
    // grab() paints the view once. QTRY then waits until the bar's range covers the whole row.
    f.view->grab();
    QTRY_VERIFY(h->maximum() + width >= f.view->pixOf(0, 3000));
}

void TestTextCanvas::rowCutOffAtTheBottomIsColoured()
{
    // Every row shown has a tag name, drawn in the tag colour once the row
    // is coloured; a row never coloured is drawn all in the colour of plain
    // text (dark red).
    QStringList book;
    for (int i = 0; i < 200; ++i)
        book << QStringLiteral("<para id=\"p%1\">Text of paragraph %1.</para>").arg(i);
    // Starts empty so the size can be adjusted before the text is opened.
    Fixture f(QString(), QSize(1000, 600));
    const int rowHeight = f.view->getFontHeight();
    // The view's height leaves half a row at the bottom.
    const int extra = rowHeight / 2 - f.view->viewport()->height() % rowHeight;
    // Assumes the viewport's height changes by as much as the window's.
    f.host.resize(1000, 600 + extra);
    // The layout applies the new size later, so QTRY waits for it.
    QTRY_COMPARE(f.view->viewport()->height() % rowHeight, rowHeight / 2);
    // Line numbers of the rows that show blue within their first 300 pixels, where a tag name
    // starts; the last row may be partly cut off.
    const auto tagColouredRows = [&] {
        const QImage img = f.shot();
        QList<int> rows;
        for (int row = 0; row * rowHeight < img.height(); ++row) {
            bool tag = false;
            // The last row is scanned only as far as the picture reaches.
            for (int y = row * rowHeight; y < std::min(img.height(), (row + 1) * rowHeight) && !tag; ++y) {
                for (int x = 0; x < 300 && !tag; ++x)
                    tag = isBlue(img.pixel(x, y));
            }
            if (tag)
                rows << f.view->getFirstLine() + row;
        }
        return rows;
    };
    // Every row that is at least partly shown, rounding up. Example: 584 / 16 is 36.5, which gives
    // 37 rows.
    const auto expected = [&] {
        QList<int> rows;
        const int shown = (f.view->viewport()->height() + rowHeight - 1) / rowHeight;
        for (int row = 0; row < shown; ++row)
            rows << f.view->getFirstLine() + row;
        return rows;
    };
    // Opening a text, scrolling down, going to a line further down.
    f.view->setText(book.join(u'\n'));
    // 200 lines fill more rows than the view shows, so every row shown holds a line starting with
    // a tag.
    QCOMPARE(tagColouredRows(), expected());
    press(f.view, "PgDn");
    QCOMPARE(tagColouredRows(), expected());
    // Goto scrolls to a line further down, showing rows that have not been drawn before.
    f.view->Goto(120);
    QCOMPARE(tagColouredRows(), expected());
    // The cut-off last row's line is scanned too, not just painted.
    QVERIFY(f.view->getLineInfo(f.view->getFirstLine() + expected().size() - 1)->isScanned());
}

// ---------------------------------------------------------------- mouse

void TestTextCanvas::clicks_data()
{
    QTest::addColumn<QString>("text");
    // Column and line counted from zero. A line past the end still lends its row height to the
    // click's y.
    QTest::addColumn<QPoint>("at");     // (column, line) clicked
    QTest::addColumn<int>("dx");        // pixels right of the column's boundary
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QPoint>("shiftAt"); // then a Shift+click there; (-1, -1) none
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QPoint>("caret");

    // Three lines holding words with underscores and digits, double blanks and a tag.
    const QString text = QStringLiteral("abc foo_bar9 x\n  two  words\n<line three/>");
    const QPoint none(-1, -1);
    // Two pixels left of column 0 fall in the margin, and the click still lands in column 0.
    QTest::newRow("left edge is column 0") << text << QPoint(0, 1) << -2 << 1 << none << "" << QPoint(0, 1);
    QTest::newRow("left half of a character") << text << QPoint(2, 0) << 1 << 1 << none << "" << QPoint(2, 0);
    // A click below the text takes the last line and puts the caret at its end; "<line three/>"
    // has 13 units.
    QTest::newRow("below the last line") << text << QPoint(0, 9) << 0 << 1 << none << "" << QPoint(13, 2);
    // An underscore separates words here. A double click selects the word on its side and puts the
    // caret at the word's start (8, where "bar9" begins).
    QTest::newRow("double click right of an underscore") << text << QPoint(9, 0) << 2 << 2 << none << "bar9"
                                                          << QPoint(8, 0);
    QTest::newRow("double click left of an underscore") << text << QPoint(5, 0) << 2 << 2 << none << "foo"
                                                         << QPoint(4, 0);
    // Between two blanks there is no word, so a double click selects nothing and only moves the
    // caret.
    QTest::newRow("double click between two blanks") << text << QPoint(6, 1) << 1 << 2 << none << ""
                                                      << QPoint(6, 1);
    QTest::newRow("triple click takes the line") << text << QPoint(3, 2) << 2 << 3 << none << "<line three/>"
                                                  << QPoint(0, 2);
    // The Shift+click selects from the first click's caret (1, 0) to (4, 1), and the caret
    // reported stays at (1, 0).
    QTest::newRow("shift click extends from the caret") << text << QPoint(1, 0) << 1 << 1 << QPoint(4, 1)
                                                         << "bc foo_bar9 x\n  tw" << QPoint(1, 0);
}

void TestTextCanvas::clicks()
{
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    QFETCH(int, dx);
    QFETCH(int, clicks);
    QFETCH(QPoint, shiftAt);
    QFETCH(QString, selected);
    QFETCH(QPoint, caret);
    Fixture f(text);
    // The x comes from a real line, because pixOf needs one that exists.
    const int line = std::min(at.y(), f.view->getLineCount() - 1);
    QPoint point = f.pointAt(line, at.x(), dx);
    // The y ignores scrolling and uses the requested line, so a line past the end gives a point
    // below the text.
    point.setY(at.y() * f.view->getFontHeight() + 3);
    quint64 time = 1000;
    // Clicks in quick succession at one place count up.
    for (int i = 0; i < clicks; ++i) {
        // Gaps of 40 and 20 ms keep the clicks close enough in time to count up; unlike click(),
        // no long pause follows.
        time += 40;
        mouse(f.view, i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, point, time);
        time += 20;
        mouse(f.view, QEvent::MouseButtonRelease, point, time);
    }
    // The 5000 ms pause keeps the Shift+click from counting as another click of the series.
    if (shiftAt.x() >= 0) {
        time += 5000;
        click(f.view, f.pointAt(shiftAt.y(), shiftAt.x()), time, 1, Qt::ShiftModifier);
    }
    QCOMPARE(f.caret(), caret);
    QCOMPARE(f.selected(), selected);
    // Action 2 is "copy"; it is enabled exactly when something is selected.
    QCOMPARE(f.view->getActions().at(2)->isEnabled(), !selected.isEmpty()); // "copy" follows the selection
}

void TestTextCanvas::dragScrollsOutsideTheViewAndStops()
{
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("line %1").arg(i);
    Fixture f(many.join(u'\n'));
    quint64 time = 1000;
    // The press at (2, 1) fixes the selection's start and the caret.
    mouse(f.view, QEvent::MouseButtonPress, f.pointAt(1, 2), time);
    mouse(f.view, QEvent::MouseMove, f.pointAt(3, 4), time += 30);
    // The selection runs from (2, 1) to (4, 3).
    QCOMPARE(f.selected(), QStringLiteral("ne 1\nline 2\nline"));
    QVERIFY(!f.view->isDragScrolling());

    // Below the view the selection keeps growing while the mouse rests.
    const QPoint below(30, f.view->viewport()->height() + 20);
    // The pointer is below the viewport, where the view keeps extending the selection.
    mouse(f.view, QEvent::MouseMove, below, time += 30);
    QVERIFY(f.view->isDragScrolling());
    const int first = f.view->getFirstLine();
    // QTRY waits while the view scrolls on its own, with no further mouse events.
    QTRY_VERIFY(f.view->getFirstLine() > first + 5);
    const int reached = f.view->getFirstLine();
    QVERIFY(f.view->getHighest() >= reached);

    // Back inside: it stops.
    mouse(f.view, QEvent::MouseMove, QPoint(30, 10), time += 30);
    QVERIFY(!f.view->isDragScrolling());
    QTest::qWait(50);
    QCOMPARE(f.view->getFirstLine(), reached);

    // Out again, then released: it stops for good.
    mouse(f.view, QEvent::MouseMove, below, time += 30);
    QVERIFY(f.view->isDragScrolling());
    // Releasing the button outside the view ends the scrolling too.
    mouse(f.view, QEvent::MouseButtonRelease, below, time += 30);
    QVERIFY(!f.view->isDragScrolling());
    const int after = f.view->getFirstLine();
    QTest::qWait(50);
    QCOMPARE(f.view->getFirstLine(), after);
    QVERIFY(f.selected().startsWith(QStringLiteral("ne 1\nline 2\n")));
    QVERIFY(f.view->isSelectedText());
    // The caret stays where the press was, at the selection's start.
    QCOMPARE(f.caret(), QPoint(2, 1));
}

void TestTextCanvas::dragAfterShiftPressLeavesTheSelection()
{
    Fixture f(QStringLiteral("abcdef\nghijkl"));
    quint64 time = 1000;
    // The plain click puts the caret at (1, 0).
    click(f.view, f.pointAt(0, 1), time);
    // A Shift press extends from the caret to column 4, selecting "bcd".
    mouse(f.view, QEvent::MouseButtonPress, f.pointAt(0, 4), time += 40, Qt::ShiftModifier);
    mouse(f.view, QEvent::MouseMove, f.pointAt(1, 5), time += 40, Qt::ShiftModifier);
    mouse(f.view, QEvent::MouseButtonRelease, f.pointAt(1, 5), time += 40, Qt::ShiftModifier);
    QCOMPARE(f.selected(), QStringLiteral("bcd"));
}

void TestTextCanvas::emptyDoubleClickSelectionDoesNotCatchTyping()
{
    Fixture f(QStringLiteral("ab  cd"));
    quint64 time = 1000;
    // Column 3 lies between the two blanks of "ab  cd".
    click(f.view, f.pointAt(0, 3), time, 2); // between the blanks: nothing selected
    QCOMPARE(f.caret(), QPoint(3, 0));
    press(f.view, "Right");
    QTest::keyClicks(f.view, QStringLiteral("Z"));
    // Right moves from column 3 to 4, and Z goes in there: nothing selected by the double click
    // replaces or catches the typing.
    QCOMPARE(f.lines(), QStringList{"ab  Zcd"});
}

void TestTextCanvas::caretShowsAgainWhenASelectionEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("caret placed by number") << "place";
    QTest::newRow("caret key") << "key";
    QTest::newRow("typing over it") << "type";
    QTest::newRow("cut") << "cut";
    QTest::newRow("click") << "click";
}

void TestTextCanvas::caretShowsAgainWhenASelectionEnds()
{
    QFETCH(QString, how);
    Fixture f(QStringLiteral("first line\nsecond line"));
    quint64 time = 1000;
    // A drag from (2, 0) to (3, 1) leaves a selection.
    mouse(f.view, QEvent::MouseButtonPress, f.pointAt(0, 2), time);
    mouse(f.view, QEvent::MouseMove, f.pointAt(1, 3), time += 30);
    mouse(f.view, QEvent::MouseButtonRelease, f.pointAt(1, 3), time += 30);
    QVERIFY(f.view->isSelectedText());
    // With a selection the caret is not drawn.
    QVERIFY(!f.view->getTextCursor()->isDrawn()); // no caret beside a selection
    if (how == u"place")
        f.view->setCaretPosition(2, 5);
    else if (how == u"key")
        press(f.view, "Left");
    else if (how == u"type")
        QTest::keyClicks(f.view, QStringLiteral("x"));
    else if (how == u"cut")
        press(f.view, "C+X");
    else
        click(f.view, f.pointAt(1, 5), time);
    // Each of the five ways of ending the selection clears it and shows the caret again.
    QVERIFY(!f.view->isSelectedText());
    QVERIFY(f.view->getTextCursor()->isDrawn());
    const QRect caret = f.view->getCursorPos();
    // The caret's pixel, one below its top, is black in a fresh picture.
    QCOMPARE(QColor(f.shot().pixel(caret.x(), caret.y() + 1)), QColor(Qt::black));
}

// ---------------------------------------------------------------- keys

void TestTextCanvas::everyBindingReachesItsCommand()
{
    Fixture f(QStringLiteral("text"));
    // A copy of the key map, from key to command name; one name may be bound to several keys.
    const QHash<KeyObject, QString> bindings = f.view->getKeyMap().copy();
    QHash<QString, int> performed;
    // Each name that has a command gets a counting FunctionAction registered under it. The test
    // then expects a key to run that counter instead of editing the text.
    for (const QString &name : bindings) {
        if (f.view->getAction(name))
            f.view->addToDict(new FunctionAction(name, [&performed, name](const QString &) { ++performed[name]; }));
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        // Qt sends Shift+Tab as Backtab, so that is the key sent for a Shift+Tab binding.
        const int key = it.key().getMod() & KeyTranslator::SHIFT_MASK && it.key().getCode() == KeyTranslator::VK_TAB
                            ? int(Qt::Key_Backtab)
                            : qtKeyFor(it.key().getCode());
        QVERIFY2(key, qPrintable(it.value()));
        // Counts are per name, so the count before the press is kept to see exactly one more run.
        const int before = performed.value(it.value());
        f.host.keys.clear();
        QTest::keyClick(f.view, Qt::Key(key), qtModifiersFor(it.key().getMod()));
        if (f.view->getAction(it.value())) {
            QVERIFY2(performed.value(it.value()) == before + 1, qPrintable(it.value()));
            // A key the view handled must not reach the window.
            QVERIFY2(f.host.keys.isEmpty(), qPrintable(it.value()));
        } else {
            // A name without a command leaves the key to the window.
            QVERIFY2(f.host.keys == QList<int>{key}, qPrintable(it.value()));
        }
    }
    // Every command was replaced by a counter, so no key changed the text.
    QCOMPARE(f.lines(), QStringList{"text"});
}

void TestTextCanvas::boundKeysWinOverWindowShortcuts()
{
    Fixture f(QStringLiteral("one\ntwo"));
    int deleteShortcut = 0, gotoShortcut = 0;
    // Window shortcuts on the same keys as view bindings: Alt+D is bound to a command, Ctrl+G to a
    // name without one.
    auto *alt = new QAction(&f.host);
    alt->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    connect(alt, &QAction::triggered, [&] { ++deleteShortcut; });
    auto *ctrl = new QAction(&f.host);
    ctrl->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(ctrl, &QAction::triggered, [&] { ++gotoShortcut; });
    f.host.addActions({alt, ctrl});

    // The view's binding takes Alt+D, so the window's shortcut does not run.
    press(f.view, "A+D");
    QCOMPARE(deleteShortcut, 0);
    QCOMPARE(f.lines(), QStringList{"two"}); // the view deleted the line
    // The view passes Ctrl+G on, so the window's shortcut runs once.
    press(f.view, "C+G");                    // bound to a name without a command
    QCOMPARE(gotoShortcut, 1);

    // Outside text mode the view keeps none of its keys.
    f.editor.docMode = false;
    // Focus is lost and regained so that the view takes up the new mode.
    f.view->focusLost();
    f.view->focusGained();
    // Alt+D now reaches the window shortcut, and the text stays "two".
    press(f.view, "A+D");
    QCOMPARE(deleteShortcut, 1);
    QCOMPARE(f.lines(), QStringList{"two"});
}

void TestTextCanvas::typing_data()
{
    // Parts separated by spaces: "type:" text is typed, "ime:" text is committed by an input
    // method, anything else goes to press().
    QTest::addColumn<QString>("keys"); // "type:" and text, or key names
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("caret");
    // Every row starts from "ab\ncd" with the caret at (0, 0).
    QTest::newRow("letters") << "type:xy" << "xyab\ncd" << QPoint(2, 0);
    // A letter with Ctrl or Alt held types nothing.
    QTest::newRow("Ctrl held") << "C+Q" << "ab\ncd" << QPoint(0, 0);
    QTest::newRow("Alt held") << "A+Q" << "ab\ncd" << QPoint(0, 0);
    QTest::newRow("Tab types a tab") << "Tab" << "\tab\ncd" << QPoint(1, 0);
    QTest::newRow("Escape types nothing") << "Escape" << "ab\ncd" << QPoint(0, 0);
    QTest::newRow("Enter breaks the line") << "Right Enter" << "a\nb\ncd" << QPoint(0, 1);
    QTest::newRow("Backspace joins lines") << "Down Backspace" << "abcd" << QPoint(2, 0);
    QTest::newRow("typing replaces a selection") << "S+Right S+Right type:Z" << "Z\ncd" << QPoint(1, 0);
    // A committed input-method string is inserted like typing; two characters move the caret by 2.
    QTest::newRow("input method text") << "ime:한국" << "한국ab\ncd" << QPoint(2, 0);
}

void TestTextCanvas::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QPoint, caret);
    Fixture f(QStringLiteral("ab\ncd"));
    for (const QString &part : keys.split(u' ')) {
        if (part.startsWith(u"type:")) {
            QTest::keyClicks(f.view, part.mid(5));
        } else if (part.startsWith(u"ime:")) {
            // Only a commit string, with no preedit, so the text goes in at once.
            QInputMethodEvent e;
            e.setCommitString(part.mid(4));
            // Sent to the view itself rather than its viewport.
            QApplication::sendEvent(f.view, &e);
        } else {
            press(f.view, part);
        }
    }
    QCOMPARE(f.lines().join(u'\n'), after);
    QCOMPARE(f.caret(), caret);
    // The view is dirty exactly when the text changed.
    QCOMPARE(f.view->isDirty(), after != u"ab\ncd");
}

// The columns of a key table, as runKeyRow() reads them.
static void addKeyRowColumns()
{
    QTest::addColumn<QString>("text");
    // The caret's column and line, counted from zero in code units.
    QTest::addColumn<QPoint>("from"); // caret (column, line)
    QTest::addColumn<QString>("keys");
    // The expected selected text, or "-" when there must be no selection at all.
    QTest::addColumn<QString>("selected"); // "-" none shown
    QTest::addColumn<QString>("after");    // the text afterwards; "=" unchanged
    QTest::addColumn<QPoint>("caret");
}

// Runs a row of the key tables: the caret put at "from", the keys pressed
// (words after "type:" typed), then the selection, the text and the caret
// checked.
static void runKeyRow()
{
    QFETCH(QString, text);
    QFETCH(QPoint, from);
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, after);
    QFETCH(QPoint, caret);
    Fixture f(text);
    // from counts code units; the view is placed by characters.
    f.view->setCaretPosition(from.y() + 1, f.view->model().characterColumn(from.y(), from.x()) + 1);
    for (const QString &part : keys.split(u' ')) {
        if (part.startsWith(u"type:"))
            QTest::keyClicks(f.view, part.mid(5));
        else
            press(f.view, part);
    }
    if (selected == u"-")
        QVERIFY(!f.view->isSelectedText());
    else
        QCOMPARE(f.selected(), selected);
    // "=" stands for the starting text.
    QCOMPARE(f.lines().join(u'\n'), after == u"=" ? text : after);
    QCOMPARE(f.caret(), caret);
}

void TestTextCanvas::keyCommands_data()
{
    addKeyRowColumns();

    // Lines of one, two and three characters: "a", "bb", "ccc".
    const QString three = QStringLiteral("a\nbb\nccc");
    // At the text's end Shift+Right selects nothing, and the caret stays.
    QTest::newRow("Shift+Right at the end") << three << QPoint(3, 2) << "S+Right" << "" << "=" << QPoint(3, 2);
    QTest::newRow("Shift+Left at the start") << three << QPoint(0, 0) << "S+Left" << "" << "=" << QPoint(0, 0);
    // While a selection stands, the caret expected in these rows is the end the selection started
    // from, not the end being moved.
    QTest::newRow("Shift+Right over a line end") << three << QPoint(0, 1) << "S+Right S+Right S+Right" << "bb\n"
                                                 << "=" << QPoint(0, 1);
    QTest::newRow("Ctrl+Shift+End") << three << QPoint(1, 1) << "C+S+End" << "b\nccc" << "=" << QPoint(1, 1);
    QTest::newRow("Ctrl+Shift+Home") << three << QPoint(1, 1) << "C+S+Home" << "a\nb" << "=" << QPoint(1, 1);
    QTest::newRow("Shift+End then Shift+Home") << three << QPoint(1, 2) << "S+End S+Home" << "c" << "="
                                               << QPoint(1, 2);
    // Ctrl+Shift with an arrow selects the whole word the caret is in, and the caret expected is
    // the word's end on the side away from the key's direction.
    QTest::newRow("Ctrl+Shift+Right takes the word") << "say hello world" << QPoint(6, 0) << "C+S+Right" << "hello"
                                                     << "=" << QPoint(4, 0);
    QTest::newRow("Ctrl+Shift+Left takes the word") << "say hello world" << QPoint(6, 0) << "C+S+Left" << "hello"
                                                    << "=" << QPoint(9, 0);
    // Column 4 does not exist on "xy", so the selection ends at that line's end.
    QTest::newRow("Shift+Down onto a shorter line") << "abcdef\nxy\nz" << QPoint(4, 0) << "S+Down" << "ef\nxy"
                                                    << "=" << QPoint(4, 0);
    QTest::newRow("a caret key drops the selection") << three << QPoint(0, 1) << "S+Right Right" << "-" << "="
                                                     << QPoint(1, 1);
    // Ctrl+PgDn keeps the caret's column but clamps it to the shorter line: 5 becomes 2.
    QTest::newRow("Ctrl+PgDn on a shorter last line") << "abcdef\nxy" << QPoint(5, 0) << "C+PgDn" << "-" << "="
                                                      << QPoint(2, 1);
    // Column 3 on a line of two: clamped to 2.
    QTest::newRow("Ctrl+PgUp keeps the column") << "ab\nxyz" << QPoint(3, 1) << "C+PgUp" << "-" << "="
                                                << QPoint(2, 0);
    // From the start of "x <a>", the table expects the second Ctrl+Down to land on "<b>" at (0,
    // 1).
    QTest::newRow("Ctrl+Down to the next tag") << "x <a>\n<b>" << QPoint(0, 0) << "C+Down C+Down" << "-" << "="
                                               << QPoint(0, 1);
    QTest::newRow("Alt+] to the closing bracket") << "f(a(b)\n)" << QPoint(1, 0) << "A+]" << "-" << "="
                                                 << QPoint(0, 1);
    QTest::newRow("Alt+[ from the closing bracket") << "f(a(b)\n)" << QPoint(0, 1) << "A+[" << "-" << "="
                                                   << QPoint(1, 0);
    // The lines trade places and the caret stays at (1, 0), now on "bb".
    QTest::newRow("Alt+S swaps with the next line") << three << QPoint(1, 0) << "A+S" << "-" << "bb\na\nccc"
                                                    << QPoint(1, 0);
    QTest::newRow("Alt+S on the last line") << three << QPoint(1, 2) << "A+S" << "-" << "=" << QPoint(1, 2);
    QTest::newRow("Alt+D deletes the line") << three << QPoint(1, 1) << "A+D" << "-" << "a\nccc" << QPoint(1, 1);
    // Alt+J and Ctrl+G leave text and caret as they were.
    QTest::newRow("Alt+J and Ctrl+G do nothing") << three << QPoint(1, 1) << "A+J C+G" << "-" << "="
                                                 << QPoint(1, 1);
    QTest::newRow("Ctrl+Tab indents the selected lines") << three << QPoint(0, 0) << "S+Down S+Down C+Tab"
                                                         << "\ta\n\tbb\n" << "\ta\n\tbb\nccc" << QPoint(0, 0);
    // Each selected line loses one tab or up to four spaces: "      x" keeps two spaces, "  a"
    // loses both, "\tt" loses the tab.
    QTest::newRow("Shift+Tab unindents") << "  a\n  \n      x\n\tt\nq" << QPoint(0, 0)
                                         << "S+Down S+Down S+Down S+Down S+Backtab" << "a\n\n  x\nt\n"
                                         << "a\n\n  x\nt\nq" << QPoint(0, 0);
    QTest::newRow("Shift+Tab without a selection") << "  a" << QPoint(0, 0) << "S+Backtab" << "-" << "="
                                                   << QPoint(0, 0);
    // One undo takes both typed letters away and the second finds nothing, so a single redo brings
    // back "axy".
    QTest::newRow("Ctrl+Z and Ctrl+R") << three << QPoint(1, 0) << "type:xy C+Z C+Z C+R" << "-" << "axy\nbb\nccc"
                                       << QPoint(3, 0);
    // The new line gets the same two spaces as the line above, and the caret sits after them.
    QTest::newRow("Enter indents like the line above") << "  ab" << QPoint(3, 0) << "Enter" << "-" << "  a\n  b"
                                                       << QPoint(2, 1);
    QTest::newRow("Alt+F3 switches indenting off") << "  ab" << QPoint(3, 0) << "A+F3 Enter" << "-" << "  a\nb"
                                                   << QPoint(0, 1);
}

// All the work is in runKeyRow(), which reads this row's data.
void TestTextCanvas::keyCommands()
{
    runKeyRow();
}

void TestTextCanvas::charactersOfTwoUnitsStayWhole_data()
{
    // U+1F480 is stored as the two code units U+D83D U+DC80; its second half
    // alone would read as a byte kept from a file.
    addKeyRowColumns();

    const QString skull = QString::fromUtf8("💀");
    const QString text = QStringLiteral("<a>") + skull + QStringLiteral("</a>\n<b>x") + skull + QStringLiteral("</b>");
    const QString gone = QStringLiteral("<a></a>\n<b>x") + skull + QStringLiteral("</b>");
    QTest::newRow("Right steps over it") << text << QPoint(3, 0) << "Right" << "-" << "=" << QPoint(5, 0);
    QTest::newRow("Left steps back over it") << text << QPoint(5, 0) << "Left" << "-" << "=" << QPoint(3, 0);
    QTest::newRow("Left from the next line") << text << QPoint(0, 1) << "Left Left Left Left Left Left" << "-" << "="
                                             << QPoint(3, 0);
    QTest::newRow("Backspace deletes it") << text << QPoint(5, 0) << "Backspace" << "-" << gone << QPoint(3, 0);
    QTest::newRow("Delete deletes it") << text << QPoint(3, 0) << "Delete" << "-" << gone << QPoint(3, 0);
    QTest::newRow("Backspace, then Undo") << text << QPoint(5, 0) << "Backspace C+Z" << "-" << "=" << QPoint(3, 0);
    QTest::newRow("Shift+Right selects it") << text << QPoint(3, 0) << "S+Right" << skull << "=" << QPoint(3, 0);
    QTest::newRow("Shift+Left selects it") << text << QPoint(5, 0) << "S+Left" << skull << "=" << QPoint(5, 0);
    QTest::newRow("Down onto its middle") << text << QPoint(5, 0) << "Down" << "-" << "=" << QPoint(4, 1);
    QTest::newRow("Up onto its middle") << text << QPoint(4, 1) << "Right Up" << "-" << "=" << QPoint(6, 0);
    QTest::newRow("Shift+Down onto its middle") << text << QPoint(5, 0) << "S+Down" << "</a>\n<b>x" << "="
                                                << QPoint(5, 0);
    QTest::newRow("typing after Right") << text << QPoint(3, 0) << "Right type:y" << "-"
                                        << QStringLiteral("<a>") + skull + QStringLiteral("y</a>\n<b>x") + skull
                                               + QStringLiteral("</b>")
                                        << QPoint(6, 0);
    QTest::newRow("typing after Right, then Undo") << text << QPoint(3, 0) << "Right type:y C+Z" << "-" << "="
                                                   << QPoint(5, 0);
    // The clipboard holds "v", set by the test before this table runs.
    QTest::newRow("pasting after Right, then Undo") << text << QPoint(3, 0) << "Right C+V C+Z" << "-" << "="
                                                    << QPoint(5, 0);
    QTest::newRow("Enter after Right, then Undo") << text << QPoint(3, 0) << "Right Enter C+Z" << "-" << "="
                                                  << QPoint(5, 0);
    QTest::newRow("Enter after Right") << text << QPoint(3, 0) << "Right Enter" << "-"
                                       << QStringLiteral("<a>") + skull + QStringLiteral("\n</a>\n<b>x") + skull
                                              + QStringLiteral("</b>")
                                       << QPoint(0, 1);
}

void TestTextCanvas::charactersOfTwoUnitsStayWhole()
{
    // Gives the paste row known clipboard text.
    QApplication::clipboard()->setText(QStringLiteral("v"));
    runKeyRow();
}

void TestTextCanvas::clicksNeverSplitACharacter()
{
    const QString skull = QString::fromUtf8("💀");
    // The two characters take units 3 to 6, so the only places between them are 3, 5 and 7.
    Fixture f(QStringLiteral("<a>") + skull + skull + QStringLiteral("</a>"));
    const int left = f.view->pixOf(0, 3) - f.view->getScrollX();
    const int right = f.view->pixOf(0, 7) - f.view->getScrollX();
    QVERIFY(right > left);
    quint64 time = 1000;
    QSet<int> columns;
    // A click at every pixel between the ends of the two characters.
    for (int x = left + 1; x < right; ++x) {
        click(f.view, QPoint(x, f.view->getFontHeight() / 2), time);
        columns << f.caret().x();
        // A drag from the start of the line ends on a whole character too.
        f.view->setCaretPosition(1, 1);
        // x 2 is inside column 0, so the drag starts at the line's start.
        mouse(f.view, QEvent::MouseButtonPress, QPoint(2, 3), time += 50);
        mouse(f.view, QEvent::MouseMove, QPoint(x, 3), time += 20);
        mouse(f.view, QEvent::MouseButtonRelease, QPoint(x, 3), time += 20);
        const QString selected = f.selected();
        // The selection holds at least "<a>" and never ends on a first half.
        QVERIFY2(selected.size() >= 3 && !selected.back().isHighSurrogate(), qPrintable(QString::number(x)));
        time += 5000;
    }
    // No pixel puts the caret at 4 or 6, inside a character.
    QCOMPARE(columns, (QSet<int>{3, 5, 7}));
}

void TestTextCanvas::pageKeysMoveCaretAndView()
{
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("line %1").arg(i);
    Fixture f(many.join(u'\n'));
    // A page is one row less than the rows shown.
    const int step = f.view->getPageStep();
    QCOMPARE(step, f.view->getVisibleRows() - 1);
    // Caret (1, 2).
    f.view->setCaretPosition(3, 2);
    press(f.view, "PgDn");
    QCOMPARE(f.caret(), QPoint(1, 2 + step));
    // View and caret move by the same step, so the caret keeps its row on screen.
    QCOMPARE(f.view->getFirstLine(), step); // the caret keeps its row
    press(f.view, "PgUp");
    QCOMPARE(f.caret(), QPoint(1, 2));
    QCOMPARE(f.view->getFirstLine(), 0);
    // Shift+PgUp from the first page reaches line 0, keeping the column.
    f.view->setCaretPosition(6, 3);
    press(f.view, "S+PgUp");
    QCOMPARE(f.selected(), QStringLiteral("ne 0\nline 1\nline 2\nline 3\nline 4\nli"));
    // A selection key that leaves the view scrolls once; only a mouse drag
    // keeps scrolling by itself.
    press(f.view, "Right S+PgDn S+PgDn");
    QVERIFY(!f.view->isDragScrolling());
    const QString twoPages = f.selected();
    QTest::qWait(30);
    // After a pause the selection is unchanged: no scrolling went on by itself.
    QCOMPARE(f.selected(), twoPages);
    QVERIFY(f.view->getHighest() >= 5 + 2 * step);
    press(f.view, "C+Home");
    // After Ctrl+Home the view starts at the caret's line.
    QCOMPARE(f.caret().y(), f.view->getFirstLine());
    press(f.view, "C+End");
    QCOMPARE(f.caret().y(), f.view->getHighest());
}

void TestTextCanvas::readOnlyRefusesEditsButPastes()
{
    Fixture f(QStringLiteral("ab\ncd"));
    QApplication::clipboard()->setText(QStringLiteral("P"));
    // The toggle is run twice, so the second run turns read-only off again.
    f.view->getAction(QStringLiteral("mode-readonly-toggle"))->trigger();
    QVERIFY(f.view->isReadOnly());
    f.view->setCaretPosition(1, 2);
    // None of these edits, nor the typed letters below, change the text.
    press(f.view, "Backspace Delete Enter A+D A+S");
    QTest::keyClicks(f.view, QStringLiteral("xyz"));
    QCOMPARE(f.lines(), QStringList({"ab", "cd"}));
    // Paste still inserts "P" at (2, 0), and the caret goes after it.
    press(f.view, "Right C+V");
    QCOMPARE(f.lines(), QStringList({"abP", "cd"}));
    QCOMPARE(f.caret(), QPoint(3, 0));
    f.view->getAction(QStringLiteral("mode-readonly-toggle"))->trigger();
    // With read-only off, Backspace removes the pasted "P".
    press(f.view, "Backspace");
    QCOMPARE(f.lines(), QStringList({"ab", "cd"}));
}

void TestTextCanvas::macroRecordAndReplay()
{
    Fixture f(QStringLiteral("one two three\nfour five six"));
    Action *toggle = f.view->getAction(QStringLiteral("macro-record-toggle"));
    Action *replay = f.view->getAction(QStringLiteral("macro-replay"));

    // Replay with nothing recorded changes no text and sets the status message "NoMacro".
    replay->trigger(); // nothing recorded yet
    QCOMPARE(f.view->getStatusMessage(), QStringLiteral("NoMacro"));
    QCOMPARE(f.lines(), QStringList({"one two three", "four five six"}));

    toggle->trigger();
    QVERIFY(f.view->isRecordingMacro());
    // Typed at (0, 0); then Ctrl+Right jumps from 2 to the start of "two" at 6.
    QTest::keyClicks(f.view, QStringLiteral("ab"));
    press(f.view, "C+Right");
    // Replay is refused while recording and is not added to the macro.
    replay->trigger(); // refused while recording, and not recorded
    QCOMPARE(f.view->getStatusMessage(), QStringLiteral("ReplayWhenRecording"));
    toggle->trigger();
    QVERIFY(!f.view->isRecordingMacro());
    QStringList names;
    for (Action *a : f.view->getMacro())
        names << a->getName();
    // Each typed letter is recorded as one action, followed by the word step.
    QCOMPARE(names, QStringList({"character-insert", "character-insert", "cursor-word-forward"}));
    QCOMPARE(f.lines().at(0), QStringLiteral("abone two three"));
    QCOMPARE(f.caret(), QPoint(6, 0));

    // Replaying at (6, 0) inserts "ab" before "two", then the word step lands on "three" at 12.
    replay->trigger();
    QCOMPARE(f.lines().at(0), QStringLiteral("abone abtwo three"));
    QCOMPARE(f.caret(), QPoint(12, 0));
}

void TestTextCanvas::clipboardRoundTrip()
{
    Fixture f(QStringLiteral("one\ntwo\nthree"));
    // Caret (1, 0).
    f.view->setCaretPosition(1, 2);
    // Two lines down to (1, 2) and one right to (2, 2).
    press(f.view, "S+Down S+Down S+Right");
    press(f.view, "C+C");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ne\ntwo\nth"));
    QCOMPARE(f.lines(), QStringList({"one", "two", "three"}));

    press(f.view, "C+PgDn End C+V");
    QCOMPARE(f.lines(), QStringList({"one", "two", "threene", "two", "th"}));
    QCOMPARE(f.caret(), QPoint(2, 4));

    f.view->setCaretPosition(1, 1);
    press(f.view, "S+Down C+X");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\n"));
    QCOMPARE(f.lines(), QStringList({"two", "threene", "two", "th"}));
    // Action 3 is "cut"; after the cut nothing is selected.
    QVERIFY(!f.view->getActions().at(3)->isEnabled()); // "cut" without a selection

    // Text from another program with its own line ends.
    QApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    // Shift+Insert pastes. The "\r\n" becomes one line break, not an extra empty line.
    press(f.view, "S+Insert");
    QCOMPARE(f.lines(), QStringList({"x", "ytwo", "threene", "two", "th"}));
}

void TestTextCanvas::focusOutsideTextMode()
{
    Fixture f(QStringLiteral("  abc"));
    QVERIFY(f.view->isFocused());
    // Off text mode, focusLost and focusGained let the view take up the new state.
    f.editor.docMode = false;
    f.view->focusLost();
    f.view->focusGained();
    QVERIFY(!f.view->isFocused());
    QVERIFY(!f.view->isDocMode());
    f.host.keys.clear();
    // The view takes neither key: both reach the window, and caret and text stay.
    press(f.view, "Right");
    QTest::keyClicks(f.view, QStringLiteral("x"));
    QCOMPARE(f.lines(), QStringList{"  abc"});
    QCOMPARE(f.caret(), QPoint(0, 0));
    QCOMPARE(f.host.keys, (QList<int>{Qt::Key_Right, Qt::Key_X}));
    const QImage img = f.shot();
    // Without focus no caret is drawn at the edge.
    QCOMPARE(QColor(img.pixel(TextCanvas::EDGE, f.view->getFontHeight() / 2)), QColor(Qt::white));

    // A locked sub-document counts as editing text; so does the text mode.
    f.editor.docMode = true;
    f.view->focusGained();
    QVERIFY(f.view->isFocused());
    press(f.view, "Right");
    QCOMPARE(f.caret(), QPoint(1, 0));
}

void TestTextCanvas::caretPlacementByNumber_data()
{
    // Line and column are counted from one, as a user or a parser gives them.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QPoint>("caret");
    QTest::newRow("column 0 of line 1: end of line 0") << 1 << 0 << QPoint(3, 0);
    QTest::newRow("column 0 of line 2: end of line 0") << 2 << 0 << QPoint(3, 0);
    // A line past the end clamps to the last line, "x".
    QTest::newRow("beyond the last line") << 5 << 1 << QPoint(0, 2);
    // A column past the end clamps to the end of "three".
    QTest::newRow("beyond the line's end") << 2 << 99 << QPoint(5, 1);
    QTest::newRow("line 0") << 0 << 2 << QPoint(1, 0);
}

void TestTextCanvas::caretPlacementByNumber()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QPoint, caret);
    Fixture f(QStringLiteral("one\nthree\nx"));
    // A selection first, to show that placing the caret drops it.
    press(f.view, "S+Right");
    f.view->setCaretPosition(line, column);
    QCOMPARE(f.caret(), caret);
    QVERIFY(!f.view->isSelectedText());
    QCOMPARE(f.view->getErrorLine(), -1);
    // The same placement with the error flag marks the caret's line as the error line.
    f.view->setCaretPosition(line, column, true);
    QCOMPARE(f.view->getErrorLine(), caret.y());
}

void TestTextCanvas::columnsShownAndTakenCountCharacters_data()
{
    // U+1F480 is one character in two code units: a column shown to the
    // user or given by the user (a line and column number, a parser's error
    // position) counts it once.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");   // the caret placed at line 1, this column
    // Key names for press(), or "click:" with a column in code units.
    QTest::addColumn<QString>("keys"); // then these keys; "click:n" clicks at code unit n
    QTest::addColumn<int>("unit");     // the caret's column in code units
    QTest::addColumn<int>("shown");    // the column shown, 1-based

    const QString skull = QString::fromUtf8("💀");
    // Units: a to d are 0 to 3, the character takes 4 and 5, e is 6, f is 7; seven characters in
    // all.
    const QString line = QStringLiteral("abcd") + skull + QStringLiteral("ef");
    // Column 5 is the fifth character, which starts at unit 4.
    QTest::newRow("placed before it") << line << 5 << "" << 4 << 5;
    QTest::newRow("placed after it") << line << 6 << "" << 6 << 6;
    QTest::newRow("placed further on") << line << 7 << "" << 7 << 7;
    // Past the end the caret goes to unit 8, shown as column 8, one past the seventh character.
    QTest::newRow("placed past the end") << line << 99 << "" << 8 << 8;
    QTest::newRow("Right over it") << line << 5 << "Right" << 6 << 6;
    QTest::newRow("Right over it and on") << line << 5 << "Right Right" << 7 << 7;
    // Left from unit 6 steps back over both units to 4.
    QTest::newRow("Left back over it") << line << 6 << "Left" << 4 << 5;
    QTest::newRow("End of the line") << line << 1 << "End" << 8 << 8;
    QTest::newRow("a click behind it") << line << 1 << "click:6" << 6 << 6;
    // Each of the two characters and the tab count as one column: column 4 is 'x', at unit 5.
    QTest::newRow("two of them and a tab") << skull + u'\t' + skull + u'x' << 4 << "" << 5 << 4;
    // A byte kept from a file is a lone second half: one character.
    QTest::newRow("a kept byte") << QStringLiteral("a") + QChar(0xDCE9) + QStringLiteral("bc") << 3 << "Right"
                                 << 3 << 4;
}

void TestTextCanvas::columnsShownAndTakenCountCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(int, unit);
    QFETCH(int, shown);
    Fixture f(text);
    f.view->setCaretPosition(1, column);
    if (keys.startsWith(u"click:")) {
        quint64 time = 1000;
        // dx 0 clicks right on the boundary before unit 6.
        click(f.view, f.pointAt(0, keys.mid(6).toInt(), 0), time);
    } else if (!keys.isEmpty()) {
        press(f.view, keys);
    }
    QCOMPARE(f.caret().x(), unit);
    // The host records each caret position the view reports; the last is the column shown and the
    // line, both counted from one.
    QVERIFY(!f.editor.caretPositions.isEmpty());
    QCOMPARE(f.editor.caretPositions.last().x(), shown);
    QCOMPARE(f.editor.caretPositions.last().y(), f.caret().y() + 1);
    // The column shown places the caret where it is.
    const QPoint before = f.caret();
    // Putting the shown column back in gives the same caret, so the conversion works both ways.
    f.view->setCaretPosition(before.y() + 1, shown);
    QCOMPARE(f.caret(), before);
}

void TestTextCanvas::searchScrollsToTheMatch()
{
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("line %1").arg(i);
    // The match lies 300 blanks to the right, so it is off screen both down and across.
    many[150] += QString(300, u' ') + QStringLiteral("needle");
    Fixture f(many.join(u'\n'));
    // The upper-case search finds the lower-case text.
    QVERIFY(f.view->find(QStringLiteral("NEEDLE")));
    QCOMPARE(f.selected(), QStringLiteral("needle"));
    QVERIFY(f.view->getFirstLine() <= 150 && f.view->getHighest() >= 150);
    const int end = f.view->pixOf(150, int(many[150].size()));
    // The end of the match is within the horizontal view.
    QVERIFY(end > f.view->getScrollX() && end < f.view->getScrollX() + f.view->viewport()->width());
    // Typing replaces the match.
    QTest::keyClicks(f.view, QStringLiteral("pin"));
    QVERIFY(f.view->getLine(150).endsWith(QStringLiteral(" pin")));
    // After the replacement no "needle" remains.
    QVERIFY(!f.view->find(QStringLiteral("needle")));
}

// A DOCTYPE naming a file through a right-to-left override: the view shows
// the override as a red mark on a box in its own column, the name in the
// order it is written; the text keeps the character, and so does a copy.
void TestTextCanvas::directionControlsShowAsMarks()
{
    const QString line = QStringLiteral("<!DOCTYPE a SYSTEM \"gone\u202Edtd.exe\">");
    const int at = int(line.indexOf(u'\u202E'));
    Fixture f(line + QStringLiteral("\n<a>\u2066x\u2069</a>"));
    f.view->focusLost(); // no caret in the picture
    const QImage shot = f.shot();
    // Saves the picture under the build directory, and fails the test if it cannot be written.
    QVERIFY(saveScreenshot(shot, QStringLiteral(ORVEX_BIN_DIR "/screenshots/direction-marks.png")));

    const int from = f.view->pixOf(0, at) - f.view->getScrollX();
    const int to = f.view->pixOf(0, at + 1) - f.view->getScrollX();
    // The override takes at least four pixels of its own rather than none.
    QVERIFY2(to - from >= 4, "the mark takes room of its own");
    // The box's pixels, and the glyph's (neither box nor frame) inside it.
    int left = INT_MAX, right = -1, glyph = 0;
    for (int y = 2; y < f.view->getFontHeight() - 2; ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Alpha is forced to full so that colours compare with the constants.
            const QRgb c = shot.pixel(x, y) | 0xFF000000;
            if (c == DirectionMarks::BOX) {
                left = std::min(left, x);
                right = std::max(right, x);
            } else if (x > from + 1 && x < to - 2 && c != DirectionMarks::INK) {
                ++glyph;
            }
        }
    }
    QVERIFY2(left >= from - 1 && right <= to && right > left,
             qPrintable(QStringLiteral("box %1..%2, column %3..%4").arg(left).arg(right).arg(from).arg(to)));
    QVERIFY2(glyph > 0, "a glyph on the box");

    // The text still holds the override character.
    QCOMPARE(f.view->getLine(0), line);
    f.view->focusGained();
    f.view->setCaretPosition(1, at + 1);
    // The override has its own column 24, and the caret before it is drawn at that column's left
    // boundary.
    QCOMPARE(f.view->getCaretPosition(), QPoint(at, 0));
    QCOMPARE(f.view->getCursorPos().x(), from);
    press(f.view, QStringLiteral("S+Right S+Right S+Right S+Right"));
    // Selection follows the written order: the override, then "dtd".
    QCOMPARE(f.selected(), QStringLiteral("\u202Edtd"));
}

// QTEST_MAIN starts a full application, because these tests need windows, the clipboard and input
// events.
QTEST_MAIN(TestTextCanvas)
#include "tst_textcanvas.moc"
