/*
 * Checks the undo journal of TextModel through its editing functions. A run of character edits on
 * one line becomes one undo step, and inserted text is split at CR, LF and CRLF. Undo and redo
 * must restore the text, the caret and the dirty flag. RecordingView is handed to the model with
 * setView and captures what it reports to its view, so tests can assert on undo and redo
 * availability and on update flags. Each test builds its own model with setText, edits it, and
 * compares lines through linesOf. The last test drives thousands of random edits and checks every
 * undo and redo against texts recorded after each journal step.
 */
#include <QRandomGenerator>
#include <QTest>

#include "editor/ModelLines.h"
#include "editor/LineInfo.h"
#include "editor/TextModel.h"
#include "editor/TextModelView.h"

#include <stdexcept>

namespace {

// Keeps the latest undo and redo availability and appends every update flag and changed line
// range, so a test can read back what the model told its view.
class RecordingView : public TextModelView
{
public:
    void updateUndoActions(bool u, bool r) override
    {
        undo = u;
        redo = r;
    }
    void setUpdated(bool changed) override { updated << changed; }
    void linesChanged(int first, int last) override { changes << qMakePair(first, last); }
    bool undo = false;
    bool redo = false;
    QList<bool> updated;
    QList<QPair<int, int>> changes;
};
} // namespace

class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    void lineEditsOnOneLineAreOneStep();
    void editsOfOtherLinesEndARun();
    void insertWithLineEnds_data();
    void insertWithLineEnds();
    void undoAndRedoOfInsertPlaceTheCaret();
    void deleteLineAndUndo_data();
    void deleteLineAndUndo();
    void deleteSectionOverLines();
    void undoAndRedoMarkChanged();
    void setTextSplitsLinesAndEmptiesJournal_data();
    void setTextSplitsLinesAndEmptiesJournal();
    void emptyJournal();
    void caretLandsOnACharacterWhenItsLineGoes_data();
    void caretLandsOnACharacterWhenItsLineGoes();
    void positionsOutsideTheTextChangeNothing();
    void bigRangesMoveInOneStep();
    void randomEditsUndoAndRedoExactly_data();
    void randomEditsUndoAndRedoExactly();
};

void TestJournal::lineEditsOnOneLineAreOneStep()
{
    TextModel m;
    m.setText(QStringLiteral("l0\nl1\nl2\nabcdef\nl4"));
    m.insert_char(3, 2, u'X');
    m.insert_char(3, 3, u'Y');
    m.insert_char(3, 4, u'Z');
    m.caret().column = 0; // moving the caret does not end the run
    m.delete_char(3, 0);
    // One entry for the whole run: inserting X, Y and Z at columns 2, 3 and 4 turns "abcdef" into
    // "abXYZcdef", and deleting column 0 then gives "bXYZcdef".
    QCOMPARE(m.undoCount(), 1);
    QCOMPARE(m.getLine(3), QString("bXYZcdef"));
    m.undo();
    QCOMPARE(m.getLine(3), QString("abcdef"));
    QCOMPARE(m.getCaretPosition(), QPoint(2, 3)); // the column of the first change
    m.redo();
    QCOMPARE(m.getLine(3), QString("bXYZcdef"));
    QCOMPARE(m.getCaretPosition(), QPoint(8, 3)); // the end of the text the line receives
}

void TestJournal::editsOfOtherLinesEndARun()
{
    TextModel m;
    m.setText(QStringLiteral("0\n1\n2\n3\n4"));
    m.insert_char(3, 0, u'a');
    m.insert_char(4, 0, u'b');
    m.insert_char(3, 0, u'c');
    QCOMPARE(m.undoCount(), 3);
    m.split_line(0, 1);
    m.insert_char(4, 0, u'd'); // line 4 is the old line 3: a new run after the split
    // Three inserts, the split and the last insert make five entries.
    QCOMPARE(m.undoCount(), 5);
}

void TestJournal::insertWithLineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("crlf pair") << QStringLiteral("a\r\nb") << QStringList{"xa", "by"} << QPoint(1, 1);
    QTest::newRow("two lf") << QStringLiteral("\n\n") << QStringList{"x", "", "y"} << QPoint(0, 2);
    // Here LF followed by CR counts as one line end, unlike setText, which splits "a\n\rb" into
    // three lines.
    QTest::newRow("lf cr pair") << QStringLiteral("a\n\rb") << QStringList{"xa", "by"} << QPoint(1, 1);
    QTest::newRow("cr alone") << QStringLiteral("a\rb\rc") << QStringList{"xa", "b", "cy"} << QPoint(1, 2);
    QTest::newRow("no line end") << QStringLiteral("abc") << QStringList{"xabcy"} << QPoint(4, 0);
    QTest::newRow("ends with line end") << QStringLiteral("abc\n") << QStringList{"xabc", "y"} << QPoint(0, 1);
}

void TestJournal::insertWithLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QPoint, end);
    TextModel m;
    m.setText(QStringLiteral("xy"));
    const TextPosition p = m.insert_section(0, 1, text, true);
    QCOMPARE(linesOf(m), lines);
    QCOMPARE(QPoint(p.getColumn(), p.getLine()), end);
    // One undo removes the whole inserted text, whatever line ends it held.
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"xy"}));
}

void TestJournal::undoAndRedoOfInsertPlaceTheCaret()
{
    TextModel m;
    m.setText(QStringLiteral("xy"));
    m.insert_section(0, 1, QStringLiteral("a\r\nb"), true);
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"xy"}));
    QCOMPARE(m.getCaretPosition(), QPoint(1, 0));
    m.redo();
    QCOMPARE(linesOf(m), QStringList({"xa", "by"}));
    QCOMPARE(m.getCaretPosition(), QPoint(1, 1));
}

void TestJournal::deleteLineAndUndo_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("middle") << 1 << QStringList{"a", "c"};
    QTest::newRow("first") << 0 << QStringList{"b", "c"};
    QTest::newRow("last") << 2 << QStringList{"a", "b"};
}

// delete_line returns the removed line with a line end, and undo restores it with the caret at
// column 0 of that line. Deleting the only line leaves one empty line, not none.
void TestJournal::deleteLineAndUndo()
{
    QFETCH(int, line);
    QFETCH(QStringList, after);
    TextModel m;
    m.setText(QStringLiteral("a\nb\nc"));
    const QStringList before = linesOf(m);
    QCOMPARE(m.delete_line(line), before.at(line) + "\n");
    QCOMPARE(linesOf(m), after);
    m.undo();
    QCOMPARE(linesOf(m), before);
    QCOMPARE(m.getCaretPosition(), QPoint(0, line));
    m.redo();
    QCOMPARE(linesOf(m), after);

    // The only line is emptied, and comes back with undo.
    TextModel single;
    single.setText(QStringLiteral("only"));
    QCOMPARE(single.delete_line(0), QString("only\n"));
    QCOMPARE(linesOf(single), QStringList({""}));
    single.undo();
    QCOMPARE(linesOf(single), QStringList({"only"}));
}

void TestJournal::deleteSectionOverLines()
{
    TextModel m;
    m.setText(QStringLiteral("abc\ndef\nghi\njkl"));
    QCOMPARE(m.delete_section(0, 1, 2, 2, false), QString("bc\ndef\ngh"));
    QCOMPARE(m.getLineCount(), 4); // a copy changes nothing
    QVERIFY(!m.canUndo());
    QCOMPARE(m.delete_section(0, 1, 2, 2, true), QString("bc\ndef\ngh"));
    QCOMPARE(linesOf(m), QStringList({"ai", "jkl"}));
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"abc", "def", "ghi", "jkl"}));
    // An end past its line or past the text is taken at the end.
    QCOMPARE(m.delete_section(1, 1, 1, 99, true), QString("ef"));
    QCOMPARE(m.delete_section(2, 1, 99, 0, true), QString("hi\njkl"));
    QCOMPARE(linesOf(m), QStringList({"abc", "d", "g"}));
    m.undo();
    // Two undos, one for each of the two deletes.
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"abc", "def", "ghi", "jkl"}));
    // clear_line empties the line but keeps it, and returns its text without a line end.
    QCOMPARE(m.clear_line(3), QString("jkl"));
    QCOMPARE(linesOf(m), QStringList({"abc", "def", "ghi", ""}));
}

// Undo and redo set the dirty flag again even when it was cleared in between, and each journal
// change reaches the view through updateUndoActions.
void TestJournal::undoAndRedoMarkChanged()
{
    TextModel m;
    RecordingView view;
    m.setView(&view);
    m.setText(QStringLiteral("one\ntwo"));
    QVERIFY(!m.isDirty());
    m.split_line(0, 1);
    QVERIFY(view.undo && !view.redo);
    m.setDirty(false); // as after a save
    // Cleared so that only what undo reports is compared: exactly one true.
    view.updated.clear();
    m.undo();
    QVERIFY(m.isDirty());
    QCOMPARE(view.updated, QList<bool>({true}));
    QVERIFY(!view.undo && view.redo);
    m.setDirty(false);
    m.redo();
    QVERIFY(m.isDirty());
    QVERIFY(view.undo && !view.redo);
    m.insert_char(0, 0, u'z'); // a new edit empties the redo stack
    m.undo();
    QVERIFY(view.redo);
    m.insert_char(0, 0, u'q');
    QVERIFY(!view.redo);
    QVERIFY(!m.canRedo());
}

// A final line end adds no empty line: "\n" gives one empty line and "a\r\n\r\nb\n" gives a, an
// empty line, b. An empty string still gives one empty line.
void TestJournal::setTextSplitsLinesAndEmptiesJournal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{""};
    QTest::newRow("crlf pairs") << QStringLiteral("a\r\n\r\nb\n") << QStringList{"a", "", "b"};
    QTest::newRow("cr") << QStringLiteral("a\rb") << QStringList{"a", "b"};
    QTest::newRow("lf cr is two") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("just a line end") << QStringLiteral("\n") << QStringList{""};
}

// An edit made before setText, with the dirty flag cleared afterwards, must leave no undo or redo
// once the new text is set.
void TestJournal::setTextSplitsLinesAndEmptiesJournal()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TextModel m;
    RecordingView view;
    m.setView(&view);
    m.insert_char(0, 0, u'x');
    m.setDirty(false);
    m.setText(text);
    QCOMPARE(linesOf(m), lines);
    QVERIFY(!m.canUndo() && !m.canRedo());
    QVERIFY(!view.undo && !view.redo);
    QVERIFY(!m.isDirty());
}

// Undo and redo with an empty journal change neither the text, nor the view's undo and redo flags,
// nor the dirty flag.
void TestJournal::emptyJournal()
{
    TextModel m;
    RecordingView view;
    m.setView(&view);
    m.setText(QStringLiteral("abc"));
    m.undo();
    m.redo();
    QCOMPARE(linesOf(m), QStringList({"abc"}));
    QVERIFY(!view.undo && !view.redo);
    QVERIFY(!m.isDirty());
}

void TestJournal::caretLandsOnACharacterWhenItsLineGoes_data()
{
    // The caret's line is gone (a shorter text, its line joined to the one
    // above); the line that takes its place holds U+1F480, two code units,
    // where the caret's column falls.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("caret"); // (column, line)
    QTest::addColumn<QPoint>("end");   // the selection's free end; the caret: no selection
    QTest::addColumn<QString>("change");
    QTest::addColumn<QPoint>("after");
    QTest::addColumn<QString>("typed"); // the caret's line after typing y there

    const QString skull = QString::fromUtf8("💀");
    const QString two = skull + skull;
    QTest::newRow("setText with fewer lines")
        << QStringLiteral("0\n1\n2\nabcdef") << QPoint(3, 3) << QPoint(3, 3) << two << QPoint(2, 0)
        << skull + u'y' + skull;
    QTest::newRow("setText, the selection within the line that goes")
        << QStringLiteral("0\n1\n2\nabcdef") << QPoint(3, 3) << QPoint(1, 3) << two << QPoint(2, 0)
        << skull + u'y' + skull;
    // The new text "x" plus a skull is three units long, and column 2 would split the skull, so
    // the caret lands at column 1.
    QTest::newRow("setText, the selection's free end on a line that goes")
        << QStringLiteral("abc\n1\n2\nabcdef") << QPoint(2, 0) << QPoint(4, 3) << QStringLiteral("x") + skull
        << QPoint(1, 0) << QStringLiteral("xy") + skull;
    // After the join, column 1 would fall inside the skull, so the expected position is (0, 0),
    // before it.
    QTest::newRow("join_line of the caret's line into the one above")
        << skull + QStringLiteral("\nabcd") << QPoint(1, 1) << QPoint(1, 1) << "join" << QPoint(0, 0)
        << QStringLiteral("y") + skull + QStringLiteral("abcd");
    QTest::newRow("join_line, the selection's free end on the joined line")
        << skull + QStringLiteral("\nabcd") << QPoint(1, 1) << QPoint(3, 1) << "join" << QPoint(0, 0)
        << QStringLiteral("y") + skull + QStringLiteral("abcd");
}

// Sets the caret and the selection's free end directly. eactive and hactive mark a selection only
// when the two points differ, and in that case setup_h is called before the change.
void TestJournal::caretLandsOnACharacterWhenItsLineGoes()
{
    QFETCH(QString, text);
    QFETCH(QPoint, caret);
    QFETCH(QPoint, end);
    QFETCH(QString, change);
    QFETCH(QPoint, after);
    QFETCH(QString, typed);
    TextModel m;
    m.setText(text);
    TextModel::Caret &k = m.caret();
    k.line = caret.y();
    k.column = caret.x();
    k.eline = end.y();
    k.ecolumn = end.x();
    k.eactive = k.hactive = end != caret;
    if (k.eactive)
        m.setup_h();
    if (change == u"join")
        m.join_line(0, m.getLine(0).size());
    else
        m.setText(change);
    QCOMPARE(m.getCaretPosition(), after);
    // Both ends collapse to one point, so no selection remains.
    QCOMPARE(QPoint(k.ecolumn, k.eline), after);
    QVERIFY(!m.isSelectedText());
    // Typing there keeps the character whole.
    m.typeChar(u'y');
    QCOMPARE(m.getLine(after.y()), typed);
}

void TestJournal::positionsOutsideTheTextChangeNothing()
{
    TextModel m;
    m.setText(QStringLiteral("abc\ndef"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.insert_char(2, 0, u'x'));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.insert_char(0, 4, u'x'));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.delete_char(0, 3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.split_line(-1, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.join_line(1, 3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.insert_section(0, 9, QStringLiteral("x"), true));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.delete_line(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.swap_lines(0, 2));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m.insert_char(0, 0, u'\n'));
    QCOMPARE(linesOf(m), QStringList({"abc", "def"}));
    QVERIFY(!m.canUndo());
    QVERIFY(!m.isDirty());
}

void TestJournal::bigRangesMoveInOneStep()
{
    TextModel m;
    QStringList original;
    for (int i = 0; i < 30000; ++i)
        original << QStringLiteral("<line n=\"%1\">text</line>").arg(i);
    m.setText(original.join(u'\n'));
    QStringList block;
    for (int i = 0; i < 10000; ++i)
        block << QStringLiteral("pasted %1").arg(i);
    m.caret().line = 10;
    m.caret().column = 0;
    m.paste(block.join(u'\n') + u'\n');
    QCOMPARE(m.getLineCount(), 40000);
    QCOMPARE(m.getLine(10), QString("pasted 0"));
    QCOMPARE(m.getLine(10010), original.at(10));
    QCOMPARE(m.getCaretPosition(), QPoint(0, 10010));
    QCOMPARE(m.delete_section(10, 0, 10010, 0, true), block.join(u'\n') + u'\n');
    QCOMPARE(linesOf(m), original);
    // The first undo brings back the deleted block and the second removes the paste, so each large
    // change is one journal entry.
    m.undo();
    QCOMPARE(m.getLineCount(), 40000);
    m.undo();
    QCOMPARE(linesOf(m), original);
    m.redo();
    m.redo();
    QCOMPARE(linesOf(m), original);
}

void TestJournal::randomEditsUndoAndRedoExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alphabet"); // what edits type and insert
    const QString lines = QStringLiteral("<?xml version=\"1.0\"?>\n<doc>\n\t<p a=\"1\">text &amp; more</p>\n  <q/>\n</doc>");
    const QString plain = QString::fromUtf8("ab <>\"'=/&\té漢");
    QTest::newRow("short lines") << lines << plain;
    // A line long enough to be kept in the journal without a copy, edited
    // in place and recoloured around each edit.
    const QString longLine = QStringLiteral("<i n=\"1\">text</i>").repeated(400);
    QTest::newRow("a line of 6,000 characters") << lines + u'\n' + longLine + QStringLiteral("\n<last/>") << plain;
    // Characters of two code units (U+1F480's second half is U+DC80, the
    // form of a byte kept from a file) beside a kept byte: the edits land at
    // random columns, also between the two halves of a character.
    const QString wide = plain + QString::fromUtf8("💀😀") + QChar(0xDCE9);
    QTest::newRow("characters beyond U+FFFF") << lines + QString::fromUtf8("\n<e>💀😀💀</e>") << wide;
    QTest::newRow("characters beyond U+FFFF, long line")
        << lines + u'\n' + QString::fromUtf8("<e>💀</e>").repeated(800) << wide;
}

namespace {
// A character of two code units is never cut: no half stands alone (a
// byte kept from a file, U+DC80-U+DCFF with no first half before it,
// aside), and no half was replaced by U+FFFD.
bool wholeCharacters(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QChar(0xFFFD))
            return false;
        // A high half must be followed at once by a low half, so one at the end of the line fails.
        if (c.isHighSurrogate() && !(i + 1 < line.size() && line.at(i + 1).isLowSurrogate()))
            return false;
        if (c.isLowSurrogate() && !(i > 0 && line.at(i - 1).isHighSurrogate())
            && !(c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF))
            return false;
    }
    return true;
}

} // namespace

// A fixed seed makes a failure repeat. states keeps one text per journal entry, and every undo or
// redo is compared to the state of the entry it moves to.
void TestJournal::randomEditsUndoAndRedoExactly()
{
    QFETCH(QString, text);
    QFETCH(QString, alphabet);
    QRandomGenerator rng(20240613);
    TextModel m;
    m.setText(text);
    // One character of the alphabet (both halves of a pair).
    auto randomChar = [&]() -> QString {
        qsizetype i = rng.bounded(alphabet.size());
        // If the index falls on the second half of a pair, it steps back so both halves are taken.
        if (alphabet.at(i).isLowSurrogate() && i > 0 && alphabet.at(i - 1).isHighSurrogate())
            --i;
        return alphabet.mid(i, alphabet.at(i).isHighSurrogate() ? 2 : 1);
    };
    auto randomText = [&](int maxLen) {
        QString s;
        // Up to maxLen pieces. Each piece is CRLF, LF or CR with a chance of 1 in 20 each, and
        // otherwise one character of the alphabet.
        const int n = rng.bounded(maxLen + 1);
        for (int i = 0; i < n; ++i) {
            const int r = rng.bounded(20);
            if (r == 0)
                s += QStringLiteral("\r\n");
            else if (r == 1)
                s += u'\n';
            else if (r == 2)
                s += u'\r';
            else
                s += randomChar();
        }
        return s;
    };
    // states[k] is the text with the first k journal entries applied.
    QList<QStringList> states{linesOf(m)};
    // Drops states past the entry count from before the edit, since an edit empties redo. If the
    // journal grew, the new text is appended as a new state. Otherwise the edit joined the last
    // entry's run or changed nothing, and that state is overwritten: with before 5 and now 5,
    // states[5] is replaced.
    auto afterEdit = [&](int before) {
        const int now = m.undoCount();
        states.resize(std::min<qsizetype>(states.size(), before + 1));
        if (now > before)
            states.append(linesOf(m));
        else
            states[now] = linesOf(m);
        QCOMPARE(states.size(), now + 1);
    };
    int undone = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = m.getLineCount();
        const int line = rng.bounded(n);
        const int len = m.getLine(line).size();
        const int column = rng.bounded(len + 1);
        const int before = m.undoCount();
        // Cases 0 to 2 make typing three times as likely as any other edit.
        switch (rng.bounded(13)) {
        case 0:
        case 1:
        case 2: {
            const QString c = randomChar();
            // A character of two units goes through insert_section, because insert_char takes a
            // single unit.
            if (c.size() == 1)
                m.insert_char(line, column, c.at(0));
            else
                m.insert_section(line, column, c, true);
            break;
        }
        case 3:
            if (len > 0)
                m.delete_char(line, rng.bounded(len));
            break;
        case 4: m.split_line(line, column); break;
        case 5:
            if (line + 1 < n)
                m.join_line(line, len);
            break;
        case 6: m.insert_section(line, column, randomText(12), true); break;
        case 7: {
            // The end line is up to three lines further on, kept inside the text. A range that
            // would end before its start on the same line is skipped.
            const int eline = std::min(n - 1, line + rng.bounded(4));
            const int ecolumn = rng.bounded(m.getLine(eline).size() + 1);
            if (eline > line || ecolumn >= column)
                m.delete_section(line, column, eline, ecolumn, true);
            break;
        }
        case 8: m.delete_line(line); break;
        case 9: m.swap_lines(line, rng.bounded(n)); break;
        case 10: m.insert_line(line, randomText(6)); break;
        case 11: {
            // Undo and redo skip afterEdit and the checks below: they add no state and are
            // compared with the recorded text directly.
            const int k = m.undoCount();
            if (k > 0) {
                m.undo();
                QCOMPARE(linesOf(m), states.at(k - 1));
                ++undone;
            }
            continue;
        }
        case 12: {
            const int k = m.undoCount();
            if (m.canRedo()) {
                m.redo();
                QCOMPARE(linesOf(m), states.at(k + 1));
            }
            continue;
        }
        }
        afterEdit(before);
        QVERIFY(m.caret().line < m.getLineCount());
        QVERIFY(m.caret().column <= m.getLine(m.caret().line).size());
        const QString caretLine = m.getLine(m.caret().line);
        // Column 0 and the line end have no pair around them. Any other column must not stand
        // between a high and a low half.
        QVERIFY2(m.caret().column == 0 || m.caret().column == caretLine.size()
                     || !(caretLine.at(m.caret().column - 1).isHighSurrogate()
                          && caretLine.at(m.caret().column).isLowSurrogate()),
                 "the caret stands between the two halves of a character");
        for (const QString &l : linesOf(m))
            QVERIFY2(wholeCharacters(l), qPrintable(QStringLiteral("step %1: a character was cut").arg(step)));
    }
    // Afterwards every entry is undone back to the first state and redone to the last, with each
    // step compared along the way.
    QVERIFY(undone > 0);
    QVERIFY(m.undoCount() > 1000); // the journal grew long enough to mean something
    while (m.canUndo()) {
        const int k = m.undoCount();
        m.undo();
        QCOMPARE(linesOf(m), states.at(k - 1));
    }
    QCOMPARE(linesOf(m), states.first());
    while (m.canRedo()) {
        const int k = m.undoCount();
        m.redo();
        QCOMPARE(linesOf(m), states.at(k + 1));
    }
    QCOMPARE(m.undoCount(), states.size() - 1);
    QCOMPARE(linesOf(m), states.last());
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
