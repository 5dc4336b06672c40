/*
 * Drives the text model's caret and editing commands directly, with no view, and checks where the
 * caret lands and what the lines become. A table maps command names to member pointers, so one
 * data-driven slot covers movement, deletion, line breaks and line removal: each row sets the
 * text, puts the caret at one point, runs one command and compares the caret and the lines.
 * Separate slots cover auto-indent and its undo steps, deleting the last line twice, typing over a
 * selection and the read-only command list.
 */
#include <QTest>

#include "editor/ModelLines.h"
#include "editor/TextModel.h"

#include <functional>
#include <map>

namespace {

// Sets the line/column pair and the eline/ecolumn pair to the same place, so each row starts with
// no span between the two.
void place(TextModel &m, int line, int column)
{
    m.caret().line = m.caret().eline = line;
    m.caret().column = m.caret().ecolumn = column;
}

// Built on the first call and shared by every row; the keys are the names used in the op column,
// and at() throws std::out_of_range for a name missing here, so a mistyped row cannot quietly run
// nothing.
const std::map<QString, void (TextModel::*)()> &operations()
{
    static const std::map<QString, void (TextModel::*)()> ops = {
        {"forward", &TextModel::forward},         {"backward", &TextModel::backward},
        {"word forward", &TextModel::_wordForward}, {"word backward", &TextModel::_wordBackward},
        {"next tag", &TextModel::nextTag},        {"previous tag", &TextModel::previousTag},
        {"delete", &TextModel::_pressedDelete},   {"backspace", &TextModel::_pressedBackspace},
        {"newline", &TextModel::_insertNewline},  {"delete line", &TextModel::_deleteLine},
    };
    return ops;
}
} // namespace

class TestEditKeys : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void newlineIndentsAndUndoesInTwoSteps();
    void deleteLineTwiceAtTheEnd();
    void typingReplacesASelection();
    void readOnlyCommandNames();
};

void TestEditKeys::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("op");
    // Points are (column, line), the order getCaretPosition returns: QPoint(5, 0) is the end of
    // "ab cd".
    QTest::addColumn<QPoint>("from"); // (column, line)
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("after"); // the text afterwards, lines joined by "|"; "=" unchanged

    const QString words = QStringLiteral("ab cd\nef");
    QTest::newRow("word forward to the next word") << words << "word forward" << QPoint(1, 0) << QPoint(3, 0) << "=";
    // From the blank at column 2 the caret passes "cd" and stops at 5, while from inside "ab" (the
    // row above) it stops at 3, the start of "cd".
    QTest::newRow("word forward without a word") << words << "word forward" << QPoint(2, 0) << QPoint(5, 0) << "=";
    QTest::newRow("word forward from the end of a line") << words << "word forward" << QPoint(5, 0) << QPoint(0, 1) << "=";
    // '=' is not part of a word: from 0 in "a=b" the caret passes "a" and "=" and lands on "b" at
    // 2.
    QTest::newRow("word forward over =") << "a=b" << "word forward" << QPoint(0, 0) << QPoint(2, 0) << "=";
    QTest::newRow("word forward at the end") << words << "word forward" << QPoint(2, 1) << QPoint(2, 1) << "=";
    QTest::newRow("word backward from the end") << words << "word backward" << QPoint(5, 0) << QPoint(3, 0) << "=";
    QTest::newRow("word backward over a blank") << words << "word backward" << QPoint(3, 0) << QPoint(0, 0) << "=";
    QTest::newRow("word backward inside the first word") << words << "word backward" << QPoint(1, 1) << QPoint(0, 1)
                                                         << "=";
    // The '<' at 2 is passed over too: from the end of "x <tag" the caret stops at 3, the 't'.
    QTest::newRow("word backward after <") << "x <tag" << "word backward" << QPoint(6, 0) << QPoint(3, 0) << "=";
    QTest::newRow("forward inside a line") << words << "forward" << QPoint(1, 0) << QPoint(2, 0) << "=";
    QTest::newRow("forward over a line end") << words << "forward" << QPoint(5, 0) << QPoint(0, 1) << "=";
    QTest::newRow("forward at the end") << words << "forward" << QPoint(2, 1) << QPoint(2, 1) << "=";
    QTest::newRow("backward over a line start") << words << "backward" << QPoint(0, 1) << QPoint(5, 0) << "=";
    QTest::newRow("backward at the start") << words << "backward" << QPoint(0, 0) << QPoint(0, 0) << "=";

    const QString tags = QStringLiteral("<a>\ntext <b/>\n\nend");
    QTest::newRow("next tag passes the one at the caret") << tags << "next tag" << QPoint(0, 0) << QPoint(5, 1) << "=";
    QTest::newRow("next tag without one") << tags << "next tag" << QPoint(6, 1) << QPoint(3, 3) << "=";
    QTest::newRow("previous tag") << tags << "previous tag" << QPoint(2, 3) << QPoint(5, 1) << "=";
    QTest::newRow("previous tag without one") << tags << "previous tag" << QPoint(0, 0) << QPoint(0, 0) << "=";

    QTest::newRow("delete inside a line") << words << "delete" << QPoint(0, 0) << QPoint(0, 0) << "b cd|ef";
    QTest::newRow("delete at a line end joins") << words << "delete" << QPoint(5, 0) << QPoint(5, 0) << "ab cdef";
    // At the very end of the text delete changes nothing, as backspace does at the very start, and
    // the caret stays put.
    QTest::newRow("delete at the end of the text") << words << "delete" << QPoint(2, 1) << QPoint(2, 1) << "ab cd|ef";
    QTest::newRow("backspace inside a line") << words << "backspace" << QPoint(2, 0) << QPoint(1, 0) << "a cd|ef";
    QTest::newRow("backspace at a line start joins") << words << "backspace" << QPoint(0, 1) << QPoint(5, 0)
                                                     << "ab cdef";
    QTest::newRow("backspace at the start of the text") << words << "backspace" << QPoint(0, 0) << QPoint(0, 0)
                                                        << "ab cd|ef";
    QTest::newRow("newline splits") << words << "newline" << QPoint(2, 0) << QPoint(0, 1) << "ab| cd|ef";
    QTest::newRow("delete line") << "a|b|c" << "delete line" << QPoint(1, 1) << QPoint(1, 1) << "a|c";
    // The only line is emptied, not removed, so one empty line remains (joined text "") and the
    // caret goes to column 0.
    QTest::newRow("delete the only line") << "abc" << "delete line" << QPoint(2, 0) << QPoint(0, 0) << "";
    QTest::newRow("delete the last line") << "a|bc" << "delete line" << QPoint(1, 1) << QPoint(1, 0) << "a|";
}

void TestEditKeys::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, op);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, after);
    TextModel m;
    // Rows write line breaks as "|"; the conversion works on a copy, so the row's own string is
    // still intact for the "=" comparison below.
    m.setText(QString(text).replace(u'|', u'\n'));
    place(m, from.y(), from.x());
    (m.*operations().at(op))();
    QCOMPARE(m.getCaretPosition(), to);
    // A "=" row expects the starting text, rejoined with "|" to match how the lines are joined.
    QCOMPARE(linesOf(m).join(u'|'), after == "=" ? QString(text).replace(u'\n', u'|') : after);
}

void TestEditKeys::newlineIndentsAndUndoesInTwoSteps()
{
    TextModel m;
    // The leading "  \t" is three code units, and column 8 is the end of the line.
    m.setText(QStringLiteral("  \tx = 1"));
    place(m, 0, 8);
    m._insertNewline();
    QCOMPARE(linesOf(m), QStringList({"  \tx = 1", "  \t"}));
    QCOMPARE(m.getCaretPosition(), QPoint(3, 1));
    // The indent and the line break are separate undo steps: the first undo leaves the empty new
    // line, the second removes it.
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"  \tx = 1", ""}));
    m.undo();
    QCOMPARE(linesOf(m), QStringList({"  \tx = 1"}));
    m.setAutoIndent(false);
    place(m, 0, 8);
    m._insertNewline();
    QCOMPARE(linesOf(m), QStringList({"  \tx = 1", ""}));
    QCOMPARE(m.getCaretPosition(), QPoint(0, 1));
}

void TestEditKeys::deleteLineTwiceAtTheEnd()
{
    TextModel m;
    m.setText(QStringLiteral("a\nb\nc"));
    place(m, 2, 0);
    m._deleteLine(); // the last line is emptied and kept; the caret goes up
    QCOMPARE(linesOf(m), QStringList({"a", "b", ""}));
    QCOMPARE(m.getCaretPosition(), QPoint(0, 1));
    m._deleteLine(); // now a line with one below: removed
    QCOMPARE(linesOf(m), QStringList({"a", ""}));
    QCOMPARE(m.getCaretPosition(), QPoint(0, 1));
}

void TestEditKeys::typingReplacesASelection()
{
    TextModel m;
    m.setText(QStringLiteral("hello world\nnext"));
    place(m, 0, 6);
    m.caret().eline = 1;
    m.caret().ecolumn = 2;
    m.caret().eactive = true;
    m.setup_h();
    m.save_h();
    // The span is removed before the character goes in, giving "hello " + "W" + "xt" with the
    // caret at column 7 and hactive cleared.
    m.typeChar(u'W');
    QCOMPARE(linesOf(m), QStringList({"hello Wxt"}));
    QCOMPARE(m.getCaretPosition(), QPoint(7, 0));
    QVERIFY(!m.caret().hactive);
    m.typeChar(u'!');
    QCOMPARE(m.getLine(0), QString("hello W!xt"));
    m.undo(); // the run of typing is one step
    QCOMPARE(m.getLine(0), QString("hello xt"));
    m.undo(); // the removed selection
    QCOMPARE(linesOf(m), QStringList({"hello world", "next"}));
}

void TestEditKeys::readOnlyCommandNames()
{
    // QStringList equality depends on order, so this fixes both the names and their order.
    QCOMPARE(TextModel::readonlyActions(),
             QStringList({"line-swap", "line-delete", "line-clone", "character-delete-forward",
                          "character-delete-backward", "replace-dialog", "selection-cut", "buffer-paste", "line-break",
                          "document-save"}));
    TextModel m;
    QVERIFY(!m.isReadOnly());
    m.setReadOnly(true);
    QVERIFY(m.isReadOnly());
}

QTEST_GUILESS_MAIN(TestEditKeys)
#include "tst_editkeys.moc"
