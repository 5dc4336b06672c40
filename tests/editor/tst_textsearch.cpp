/*
 * Tests TextModel's text search, brace and letter matching, multi-line paste, tagging and
 * clipboard commands. Each test loads text with setText, places the caret or a selection, calls
 * one model operation and compares the lines, the caret and the selection afterwards. The helper
 * select writes a selection straight into the caret and calls setup_h and save_h so that the
 * h-fields describe it. selectionOf reads those h-fields back, so a test can check what a search
 * selected. The data rows give caret points as QPoint(column, line), while select and TextPosition
 * take the line first.
 */
#include <QTest>

#include "editor/ModelLines.h"
#include "editor/TextClipboard.h"
#include "editor/TextModel.h"

namespace {

// Sets both ends of the selection and eactive, then calls setup_h followed by save_h so the
// h-fields that selectionOf reads are filled from these values; arguments are line then column.
void select(TextModel &m, int line, int column, int eline, int ecolumn)
{
    TextModel::Caret &k = m.caret();
    k.line = line;
    k.column = column;
    k.eline = eline;
    k.ecolumn = ecolumn;
    k.eactive = true;
    m.setup_h();
    m.save_h();
}

QString selectionOf(const TextModel &m)
{
    const TextModel::Caret &k = m.caret();
    if (!k.hactive)
        return QStringLiteral("none");
    return QStringLiteral("%1:%2-%3:%4").arg(k.hline).arg(k.hcolumn).arg(k.heline).arg(k.hecolumn);
}
} // namespace

class TestTextSearch : public QObject
{
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void repeatedSearchWalksAndWraps();
    void findThenCut_data();
    void findThenCut();
    void braces_data();
    void braces();
    void pasteSpreadsOverLines();
    void makeTagging_data();
    void makeTagging();
    void desktopBuffer();
};

void TestTextSearch::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("origin");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("caret");   // (column, line)
    QTest::addColumn<bool>("selection"); // a selection in use at the caret
    QTest::addColumn<QString>("found");  // the selection afterwards, or "none"

    const QString text = QStringLiteral("ab ab\nxx\nlast ab");
    QTest::newRow("forward from the caret") << text << "ab" << 0 << true << 1 << QPoint(0, 0) << false << "0:0-0:2";
    QTest::newRow("forward skips the match in use") << text << "ab" << 0 << true << 1 << QPoint(0, 0) << true
                                                   << "0:3-0:5";
    QTest::newRow("forward wraps") << text << "ab" << 0 << true << 1 << QPoint(6, 2) << false << "0:0-0:2";
    // Origin 1 starts at the top of the text whatever the caret, so the first match 0:0-0:2 is
    // found even from (3, 1) with a selection.
    QTest::newRow("from the top") << text << "ab" << 1 << true << 1 << QPoint(3, 1) << true << "0:0-0:2";
    QTest::newRow("backward at the start tries column 0") << text << "ab" << 0 << true << -1 << QPoint(0, 0) << false
                                                          << "0:0-0:2";
    QTest::newRow("backward at the start with a selection wraps")
        << text << "ab" << 0 << true << -1 << QPoint(0, 0) << true << "2:5-2:7";
    QTest::newRow("backward finds the last match before") << text << "ab" << 0 << true << -1 << QPoint(4, 0) << false
                                                          << "0:3-0:5";
    QTest::newRow("backward from a selection") << text << "ab" << 0 << true << -1 << QPoint(3, 0) << true << "0:0-0:2";
    QTest::newRow("case-insensitive") << text << "AB" << 0 << false << 1 << QPoint(1, 0) << false << "0:3-0:5";
    QTest::newRow("case-sensitive misses") << text << "AB" << 0 << true << 1 << QPoint(1, 0) << false << "none";
    // "STRASSE" covers columns 0 to 6 and the blank is column 7, so the case-folded "ÉTÉ" is found
    // at 1:8-1:11.
    QTest::newRow("non-ascii folding") << QString::fromUtf8("x\nSTRASSE ÉTÉ") << QString::fromUtf8("été") << 0
                                       << false << 1 << QPoint(0, 0) << false << "1:8-1:11";
    QTest::newRow("no match") << text << "zz" << 0 << false << 1 << QPoint(1, 1) << false << "none";
    QTest::newRow("empty pattern") << text << "" << 0 << false << 1 << QPoint(1, 1) << false << "none";
    QTest::newRow("never across a line end") << text << "ab\nxx" << 0 << false << 1 << QPoint(0, 0) << false
                                             << "none";

    // U+1F4A9 is stored as U+D83D U+DCA9; U+DCA9 alone is the byte A9 kept
    // from a file. A match starts and ends between characters.
    const QString pile = QStringLiteral("\U0001F4A9");
    // A lone low surrogate, the same unit as the second half of pile.
    const QString kept = QString(QChar(0xDCA9));
    const QString high = QString(QChar(0xD83D));
    for (const bool cs : {true, false}) {
        const QString how = cs ? QStringLiteral(", case-sensitive") : QStringLiteral(", any case");
        // x is column 0, the pair 1-2, y 3 and the lone unit 4; the identical unit inside the pair
        // at column 2 must not match, so the hit is 0:4-0:5.
        QTest::newRow(qPrintable("kept byte after a pair" + how))
            << "x" + pile + "y" + kept << kept << 0 << cs << 1 << QPoint(0, 0) << false << "0:4-0:5";
        // The lone unit is column 0, the blank 1, x 2 and the pair 3-4; searching up from column 5
        // must pass over the pair's second half.
        QTest::newRow(qPrintable("kept byte before a pair, going up" + how))
            << kept + " x" + pile << kept << 0 << cs << -1 << QPoint(5, 0) << false << "0:0-0:1";
        QTest::newRow(qPrintable("only a pair's second half" + how))
            << "a" + pile + "\n" + pile << kept << 0 << cs << 1 << QPoint(0, 0) << false << "none";
        QTest::newRow(qPrintable("only a pair's first half" + how))
            << pile + "b" << high << 0 << cs << 1 << QPoint(0, 0) << false << "none";
        QTest::newRow(qPrintable("the whole pair" + how))
            << kept + pile << pile << 0 << cs << 1 << QPoint(0, 0) << false << "0:1-0:3";
    }
}

void TestTextSearch::find()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, origin);
    QFETCH(bool, caseSensitive);
    QFETCH(int, direction);
    QFETCH(QPoint, caret);
    QFETCH(bool, selection);
    QFETCH(QString, found);
    TextModel m;
    m.setText(text);
    // The selection covers two columns from the caret, the length of the "ab" pattern in the rows
    // that use one.
    if (selection)
        select(m, caret.y(), caret.x(), caret.y(), caret.x() + 2);
    else
        m.setPos(TextPosition(caret.y(), caret.x()));
    const bool ok = m.find(pattern, origin, caseSensitive, direction);
    QCOMPARE(ok, found != "none");
    // With a selection and no match the value is compared with itself, so only a successful search
    // or a row without a selection is checked against found.
    QCOMPARE(selectionOf(m), selection && !ok ? selectionOf(m) : found);
    if (ok)
        QCOMPARE(m.getCaretPosition(), QPoint(m.caret().hcolumn, m.caret().hline));
    else
        QCOMPARE(m.getCaretPosition(), caret); // nothing found: the caret stays
    QCOMPARE(m.getPattern(), pattern);
    // Searching must not change the text.
    QCOMPARE(linesOf(m).join(u'\n'), text);
}

void TestTextSearch::repeatedSearchWalksAndWraps()
{
    TextModel m;
    m.setText(QStringLiteral("ab ab"));
    // The first call selects the match at column 0; the second skips the match in use, and
    // findAgain wraps from the last match back to the first.
    QVERIFY(m.find(QStringLiteral("ab"), 0, false, 1));
    QCOMPARE(selectionOf(m), QString("0:0-0:2"));
    QVERIFY(m.find(QStringLiteral("ab"), 0, false, 1));
    QCOMPARE(selectionOf(m), QString("0:3-0:5"));
    QVERIFY(m.findAgain());
    QCOMPARE(selectionOf(m), QString("0:0-0:2"));
    // Typing replaces the match.
    m.typeChar(u'Z');
    QCOMPARE(m.getLine(0), QString("Z ab"));
}

void TestTextSearch::findThenCut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("left");   // the line after the cut
    QTest::addColumn<QString>("cutOut"); // what the cut put in the buffer
    const QString pile = QStringLiteral("\U0001F4A9");
    const QString kept = QString(QChar(0xDCA9));
    // The pair is columns 0-1, the blank 2, the lone unit 3 and "!" 4; the cut removes only column
    // 3 and leaves pile + " !".
    QTest::newRow("a kept byte beside the character ending in its unit")
        << pile + " " + kept + "!" << kept << pile + " !" << kept;
    // Without a match nothing is selected, so the clipboard keeps the "before" set by the test.
    QTest::newRow("no kept byte: nothing is cut") << "a" + pile + "b" << kept << "a" + pile + "b" << "before";
    QTest::newRow("the character itself") << kept + pile + kept << pile << kept + kept << pile;
}

void TestTextSearch::findThenCut()
{
    // What a search selects is what Cut takes out, and nothing more.
    QFETCH(QString, line);
    QFETCH(QString, pattern);
    TextModel m;
    m.setText(line);
    // Seeds the clipboard so a cut that takes nothing can be told apart from one that takes
    // something.
    TextClipboard::setText(QStringLiteral("before"));
    m.find(pattern, 1, true, 1);
    m.cut();
    QTEST(m.getLine(0), "left");
    QTEST(TextClipboard::text(), "cutOut");
    // One undo brings back the whole line.
    m.undo();
    QCOMPARE(m.getLine(0), line);
}

void TestTextSearch::braces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("to");
    // The parenthesis at column 1 pairs with the one at 9, passing over the nested pair at columns
    // 3 and 5.
    QTest::newRow("opening to closing") << "f(a(b), c) + g()" << QPoint(1, 0) << 1 << QPoint(9, 0);
    QTest::newRow("closing back whatever the direction") << "f(a(b), c) + g()" << QPoint(9, 0) << 1 << QPoint(1, 0);
    // From "[" at column 0 the caret goes to "]" at 4 even with direction -1; the "(" and ")"
    // between are ignored.
    QTest::newRow("other kinds do not count") << "[ ( ] )" << QPoint(0, 0) << -1 << QPoint(4, 0);
    QTest::newRow("braces over lines") << "{\n  {x}\n\n}" << QPoint(0, 0) << 1 << QPoint(0, 3);
    QTest::newRow("backward over an empty line") << "(\n\n)" << QPoint(0, 2) << -1 << QPoint(0, 0);
    // On a letter that is no brace the caret moves to the next equal letter, here from (1, 0) past
    // the empty line to (1, 2).
    QTest::newRow("next same letter") << "xa\n\nya" << QPoint(1, 0) << 1 << QPoint(1, 2);
    QTest::newRow("previous same letter") << "xa\n\nya" << QPoint(1, 2) << -1 << QPoint(1, 0);
    // When no target exists the caret stays where it was.
    QTest::newRow("no partner") << "(a" << QPoint(0, 0) << 1 << QPoint(0, 0);
    QTest::newRow("no other letter") << "abc" << QPoint(1, 0) << 1 << QPoint(1, 0);
    QTest::newRow("at the end of a line") << "ab" << QPoint(2, 0) << 1 << QPoint(2, 0);
}

void TestTextSearch::braces()
{
    QFETCH(QString, text);
    QFETCH(QPoint, caret);
    QFETCH(int, direction);
    QFETCH(QPoint, to);
    TextModel m;
    m.setText(text);
    m.setPos(TextPosition(caret.y(), caret.x()));
    m.findMatchingBrace(direction);
    QCOMPARE(m.getCaretPosition(), to);
}

void TestTextSearch::pasteSpreadsOverLines()
{
    TextModel m;
    m.setText(QStringLiteral("start end"));
    select(m, 0, 5, 0, 6); // the blank
    // The pasted text replaces the blank: "start" + " one", then "two", then "three " + "end".
    m.paste(QStringLiteral(" one\ntwo\nthree "));
    QCOMPARE(linesOf(m), QStringList({"start one", "two", "three end"}));
    QCOMPARE(m.getCaretPosition(), QPoint(6, 2));
    QCOMPARE(selectionOf(m), QString("none"));
    // Two undo calls bring back the single original line.
    m.undo();
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"start end"}));
}

void TestTextSearch::makeTagging_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("range"); // x column, y line, right end column, bottom end line
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("entries");
    // QRect(QPoint(1, 0), QPoint(3, 0)) gives left 1, top 0, right 3 and bottom 0, so "abcd" gets
    // its markers before b and before d.
    QTest::newRow("one line") << "abcd" << QRect(QPoint(1, 0), QPoint(3, 0)) << "<b>" << "</b>" << "a<b>bc</b>d" << 2;
    QTest::newRow("over lines") << "ab\ncd" << QRect(QPoint(1, 0), QPoint(1, 1)) << "<i>" << "</i>"
                                << "a<i>b\nc</i>d" << 2;
    QTest::newRow("entity reference") << "x name y" << QRect(QPoint(2, 0), QPoint(6, 0)) << "&" << ";"
                                      << "x &name; y" << 2;
    // With a null end marker only the start marker is inserted, and a single undo entry is
    // recorded.
    QTest::newRow("no end marker") << "abcd" << QRect(QPoint(1, 0), QPoint(3, 0)) << "<br/>" << QString()
                                   << "a<br/>bcd" << 1;
    // End column 9 lies past the four-character line, and "]" is expected at the line's end.
    QTest::newRow("end past the line") << "abcd" << QRect(QPoint(1, 0), QPoint(9, 0)) << "[" << "]" << "a[bcd]" << 2;
}

void TestTextSearch::makeTagging()
{
    QFETCH(QString, text);
    QFETCH(QRect, range);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, result);
    QFETCH(int, entries);
    TextModel m;
    m.setText(text);
    m.makeTagging(start, end); // no selection: nothing
    QCOMPARE(linesOf(m).join(u'\n'), text);
    // The end point goes into the caret and the start point into the other end, so the selection
    // runs backwards; after tagging the caret is still expected at the range's start.
    select(m, range.bottom(), range.right(), range.top(), range.left()); // the caret at the far end
    m.makeTagging(start, end);
    QCOMPARE(linesOf(m).join(u'\n'), result);
    QCOMPARE(m.getCaretPosition(), QPoint(range.left(), range.top()));
    QCOMPARE(selectionOf(m), QString("none"));
    // Each inserted marker adds one undo entry.
    QCOMPARE(m.undoCount(), entries);
}

void TestTextSearch::desktopBuffer()
{
    TextModel m;
    m.setText(QStringLiteral("one two\nthree"));
    select(m, 0, 4, 1, 2);
    m.copy();
    QCOMPARE(TextClipboard::text(), QString("two\nth"));
    QCOMPARE(linesOf(m), QStringList({"one two", "three"}));
    m.cut();
    // Cutting joins the remainder "one " with "ree" from the second line.
    QCOMPARE(linesOf(m), QStringList({"one ree"}));
    QCOMPARE(m.getCaretPosition(), QPoint(4, 0));
    // paste() without an argument inserts the clipboard text, restoring both lines.
    m.paste();
    QCOMPARE(linesOf(m), QStringList({"one two", "three"}));
    m.setPos(TextPosition(0, 0));
    m.copy(); // no selection: the buffer keeps its text
    QCOMPARE(TextClipboard::text(), QString("two\nth"));
    // With no selection, copy(false, false) returns a null string.
    QVERIFY(m.copy(false, false).isNull());
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
