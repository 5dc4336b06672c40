/*
 * Checks the XML highlighter: how it splits a line into typed runs, carries the open-tag state
 * from one line to the next, and keeps that colouring current while a text model is edited. runsOf
 * and allRuns print each line's runs and end state as strings. freshScan builds the reference by
 * copying the model's lines into a separate line store and scanning all of them from the top.
 * WindowView stands in for the visible window: its last row sets how far the model must scan, and
 * it records the line ranges reported as changed. The edit tests, whether fixed, random or on a
 * long line, end by comparing the model's runs with freshScan.
 */
#include <QRandomGenerator>
#include <QTest>

#include "editor/HiliteXML.h"
#include "editor/LineInfo.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/TextModel.h"
#include "editor/TextModelView.h"

namespace {
// "T1-2 C12-16 | data": the runs of a line (type letter, start, end) and
// the state at its end.
QString runsOf(const LineInfo *li)
{
    // A run's keyType number picks its letter by position in this string; the end state comes from
    // inComment(), printed "data" when true and "markup" while a tag is still open.
    static const char letters[] = "PKCQ2T";
    QStringList parts;
    for (int k = 0; k < li->keyCt(); ++k)
        parts << QStringLiteral("%1%2-%3").arg(QChar(letters[li->keyType(k)])).arg(li->keyStart(k)).arg(li->keyEnd(k));
    return parts.join(u' ') + (li->inComment() ? " | data" : " | markup");
}

QStringList allRuns(const LineMan &lines)
{
    QStringList out;
    for (int i = 0; i < lines.size(); ++i)
        out << runsOf(lines.getLineInfo(i));
    return out;
}

QStringList freshScan(const TextModel &m)
{
    // A separate store, so scanning it leaves the model's own runs and highest scanned line
    // untouched.
    LineMan copy;
    LineList list;
    for (int i = 0; i < m.getLineCount(); ++i)
        list.append(m.getLine(i));
    copy.setLines(std::move(list));
    // Uses the model's tab size, since tabs widen runs and a different size would shift every
    // column after them.
    HiliteXML scanner(&copy, m.getRuler().getTabSize(), false);
    scanner.scan(copy.size() - 1);
    return allRuns(copy);
}

class WindowView : public TextModelView
{
public:
    int getHighest() const override { return top + rows - 1; }
    void linesChanged(int first, int last) override { changed << qMakePair(first, last); }
    int top = 0;
    int rows = 20;
    QList<QPair<int, int>> changed;
};
} // namespace

class TestHilite : public QObject
{
    Q_OBJECT
private slots:
    void scanLine_data();
    void scanLine();
    void keywords_data();
    void keywords();
    void stateCarriesToTheNextLine();
    void linesBelowTheViewWaitUntilShown();
    void editNearTheTopKeepsTheRestCurrent();
    void incrementalEqualsFullScan();
    void insertedLinesAreRescanned();
    void longLineRescanEqualsFullScan_data();
    void longLineRescanEqualsFullScan();
    void randomEditsOnALongLine();
    void colours();
};

void TestHilite::scanLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("tabSize");
    QTest::addColumn<QString>("runs");
    // Only names get runs: "a" at 1-2 and "href" at 3-7. The quoted value gets none, and "text"
    // from 12 is a C run; the tag is closed, so the line ends in data.
    QTest::newRow("tag, attribute, text") << "<a href=\"x\">text" << 4 << "T1-2 T3-7 C12-16 | data";
    QTest::newRow("plain text") << "plain text" << 4 << "C0-10 | data";
    QTest::newRow("end tag and start tag") << "x</b><c>" << 4 << "C0-1 T3-4 T6-7 | data";
    QTest::newRow("open tag at the end") << "text <elem" << 4 << "C0-5 T6-10 | markup";
    // The backslash keeps '<' from opening a tag, so the whole line is one text run.
    QTest::newRow("escaped <") << "a \\<b" << 4 << "C0-5 | data";
    // Escaped, the quote opens no value and the '>' closes nothing, so "c" at 7 and "d" at 10
    // become names and the tag stays open.
    QTest::newRow("escaped > and quote") << "<a b=\\\"c\\>d" << 4 << "T1-2 T3-4 T7-8 T10-11 | markup";
    QTest::newRow("apostrophe inside double quotes") << "<a t=\"it's\">x" << 4 << "T1-2 T3-4 | markup";
    // A name followed directly by a quote gets no run: only "a" is marked, then the text "d" after
    // the '>' at 7.
    QTest::newRow("word before a quote") << "<a b\"c\">d" << 4 << "T1-2 C8-9 | data";
    // The first tab fills columns 0-3, so '<' is at 4 and "a" at 5; the second tab, at column 7,
    // fills one column up to 8, and the text run covers it and "b": 7-9.
    QTest::newRow("tabs shift runs") << "\t<a>\tb" << 4 << "C0-4 T5-6 C7-9 | data";
    QTest::newRow("tab after text") << "ab\t<x>" << 8 << "C0-8 T9-10 | data";
    // Tab stops count characters; runs count the code units of the expanded line.
    QTest::newRow("tab after a character of two code units")
        << QString::fromUtf8("💀\t<a>") << 4 << "C0-5 T6-7 | data";
    // The tab stands at character column 8 (the emoji counts as one character) and fills to 12; in
    // code units the emoji takes two, so "c" lands at 13: T13-14.
    QTest::newRow("tab after one in markup") << QString::fromUtf8("<a b='💀'\tc>") << 4 << "T1-2 T3-4 T13-14 | data";
    QTest::newRow("unicode names") << QString::fromUtf8("<été a1=\"v\">ü") << 4 << "T1-4 T5-7 C12-13 | data";
    QTest::newRow("empty line") << "" << 4 << " | data";
}

void TestHilite::scanLine()
{
    QFETCH(QString, line);
    QFETCH(int, tabSize);
    QFETCH(QString, runs);
    LineMan lines;
    lines.setString(line, 0);
    HiliteXML scanner(&lines, tabSize, false);
    scanner.scan(0);
    QCOMPARE(runsOf(lines.getLineInfo(0)), runs);
    QCOMPARE(scanner.getHighestEver(), 0);
}

void TestHilite::keywords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("keyword");
    // By these rows, keywords match in any case but only as whole words: "NOTATIONS" is one, while
    // "NOTATION" and "ENTITYX" are not.
    QTest::newRow("entity") << "entity" << true;
    QTest::newRow("Xml") << "Xml" << true;
    QTest::newRow("NOTATIONS") << "NOTATIONS" << true;
    QTest::newRow("ENTITY") << "ENTITY" << true;
    QTest::newRow("NOTATION") << "NOTATION" << false;
    QTest::newRow("ENTITYX") << "ENTITYX" << false;
    QTest::newRow("xm") << "xm" << false;
    QTest::newRow("element") << "element" << false;
}

void TestHilite::keywords()
{
    QFETCH(QString, word);
    QFETCH(bool, keyword);
    LineMan lines;
    HiliteXML scanner(&lines, 4, false);
    QCOMPARE(scanner.matchKeys(word), keyword);
    // After "<!" the same word must make the first run KEYWORD when matchKeys accepts it, and TAG
    // otherwise.
    lines.setString(QStringLiteral("<!") + word + QStringLiteral(" x>"), 0);
    scanner.scan(0);
    QCOMPARE(lines.getLineInfo(0)->keyType(0), int(keyword ? Hilite::KEYWORD : Hilite::TAG));
}

void TestHilite::stateCarriesToTheNextLine()
{
    TextModel m;
    WindowView view;
    m.setView(&view);
    m.setText(QStringLiteral("<a\nb=\"1\">c\nd"));
    QCOMPARE(allRuns(m.getLineMan()), QStringList({"T1-2 | markup", "T0-1 C6-7 | data", "C0-1 | data"}));
    // Removing the '>' turns the next line's text into markup, and redraws it.
    view.changed.clear();
    m.delete_char(1, 5);
    QCOMPARE(allRuns(m.getLineMan()), QStringList({"T1-2 | markup", "T0-1 T5-6 | markup", "T0-1 | markup"}));
    QVERIFY(!view.changed.isEmpty());
    QVERIFY(view.changed.last().second >= 2);
}

void TestHilite::linesBelowTheViewWaitUntilShown()
{
    TextModel m;
    WindowView view;
    view.rows = 10;
    m.setView(&view);
    QStringList text;
    for (int i = 0; i < 1000; ++i)
        text << QStringLiteral("<p n=\"%1\">text</p>").arg(i);
    m.setText(text.join(u'\n'));
    QCOMPARE(m.getHilite().getHighestEver(), 9);
    QCOMPARE(m.getLineInfo(500)->keyCt(), 0);
    m.extendHilite(5000);
    QCOMPARE(m.getHilite().getHighestEver(), 999);
    QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
}

void TestHilite::editNearTheTopKeepsTheRestCurrent()
{
    TextModel m;
    WindowView view;
    m.setView(&view);
    QStringList text;
    for (int i = 0; i < 5000; ++i)
        text << QStringLiteral("  <item id=\"%1\">some text</item>").arg(i);
    m.setText(text.join(u'\n'));
    view.top = 4980; // the end is in view and coloured
    m.extendHilite(4999);
    // The check below needs the highest scanned line to still be the last line, which the inserted
    // lines have moved down.
    view.top = 0; // back at the top: typing there does not undo the colouring below
    for (int i = 0; i < 50; ++i)
        m.insert_char(3, 2, u'x');
    m.split_line(5, 4);
    m.insert_section(7, 0, QStringLiteral("<a>\n<b>\n"), true);
    QCOMPARE(m.getHilite().getHighestEver(), m.getLineCount() - 1);
    QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
}

void TestHilite::incrementalEqualsFullScan()
{
    // A fixed seed gives every run the same edits, so a failure repeats.
    QRandomGenerator rng(99);
    TextModel m;
    WindowView view;
    m.setView(&view);
    QStringList text;
    // Five line kinds in turn; "<multi" leaves a tag open that the next line's '>' closes, so end
    // states matter across lines.
    for (int i = 0; i < 300; ++i) {
        switch (i % 5) {
        case 0: text << QStringLiteral("<sect title=\"a 'q' b\">"); break;
        case 1: text << QStringLiteral("\tplain text & more"); break;
        case 2: text << QStringLiteral("<!ENTITY e \"v\"><?xml x?>"); break;
        case 3: text << QStringLiteral("<multi"); break;
        default: text << QStringLiteral("  line=\"x\">end</sect>"); break;
        }
    }
    m.setText(text.join(u'\n'));
    const QString alphabet = QStringLiteral("<>\"' a\\=\t");
    for (int step = 0; step < 1500; ++step) {
        // A random window each step, scanned before the edit as showing it would be.
        view.top = rng.bounded(m.getLineCount());
        view.rows = 1 + rng.bounded(40);
        m.extendHilite(view.getHighest());
        const int line = rng.bounded(m.getLineCount());
        const int len = m.getLine(line).size();
        const int column = rng.bounded(len + 1);
        switch (rng.bounded(6)) {
        case 0:
        case 1: m.insert_char(line, column, alphabet.at(rng.bounded(alphabet.size()))); break;
        case 2:
            if (len > 0)
                m.delete_char(line, rng.bounded(len));
            break;
        case 3: m.split_line(line, column); break;
        case 4:
            if (line + 1 < m.getLineCount())
                m.join_line(line, len);
            break;
        case 5:
            if (m.canUndo())
                m.undo();
            break;
        }
        // What is current must be what a scan from the top gives.
        const int current = m.getHilite().getHighestEver();
        // After any edit the scan must still cover the window's last row, or the last line when
        // the window runs past the text.
        QVERIFY(current >= std::min(view.getHighest(), m.getLineCount() - 1));
        if (step % 50 == 0) {
            const QStringList expected = freshScan(m);
            const QStringList actual = allRuns(m.getLineMan());
            // Lines past current need not be up to date yet, so only lines up to it are compared.
            for (int i = 0; i <= current; ++i)
                QCOMPARE(actual.at(i), expected.at(i));
        }
    }
    // Scanning up to the line count covers every line, so the full comparison may include them
    // all.
    m.extendHilite(m.getLineCount());
    QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
}

void TestHilite::insertedLinesAreRescanned()
{
    // A record inserted straight into the store has no end state yet; the
    // rescan must not take its blank state for the old one.
    LineMan lines;
    lines.setString(u"x", 0);
    lines.addElement(u"y");
    HiliteXML scanner(&lines, 4, false);
    scanner.scan(1);
    QCOMPARE(runsOf(lines.getLineInfo(1)), QString("C0-1 | data"));
    // The new line goes between "x" and "y" and pushes "y" to index 2, which is still counted as
    // scanned.
    lines.insertElementAt(u"<z", 1);
    QCOMPARE(scanner.getHighestEver(), 2);
    scanner.update(0, 0, -1);
    // "<z" ends in markup, so the rescan must carry that state down and turn "y" into a tag name.
    QCOMPARE(allRuns(lines), QStringList({"C0-1 | data", "T1-2 | markup", "T0-1 | markup"}));
}

void TestHilite::longLineRescanEqualsFullScan_data()
{
    // One edit on a long line (rescanned only around the edit), then the
    // line and the lines below it compared with a scan from the top.
    QTest::addColumn<QString>("piece");    // repeated into a line of about 6000 characters
    QTest::addColumn<QString>("anchor");   // the edit is at its first place after the middle ("": the line's start)
    QTest::addColumn<int>("offset");       // ... and this many characters on (-1 with no anchor: the end)
    QTest::addColumn<QString>("inserted"); // one character; empty: delete the one there
    const QString markup = QStringLiteral("<item n=\"1\">some text &amp; more</item>");
    QTest::newRow("letter in text") << markup << "some" << 2 << "x";
    QTest::newRow("letter in a name") << markup << "item" << 2 << "q";
    QTest::newRow("blank in a name") << markup << "item" << 2 << " ";
    QTest::newRow("< in text") << markup << "text" << 0 << "<";
    QTest::newRow("> in a start tag") << markup << "n=" << 0 << ">";
    QTest::newRow("quote in a value") << markup << "\"1" << 1 << "\"";
    QTest::newRow("backslash before <") << markup << "</item" << 0 << "\\";
    QTest::newRow("at the start") << markup << "" << 0 << "<";
    QTest::newRow("at the end") << markup << "" << -1 << "z";
    QTest::newRow("delete in text") << markup << "text" << 1 << "";
    QTest::newRow("delete a <") << markup << "</item" << 0 << "";
    QTest::newRow("delete the last >") << markup << "" << -2 << "";
    QTest::newRow("keyword") << QStringLiteral("<!ENTITY e \"v\"> text ") << "ENTITY" << 3 << "X";
    QTest::newRow("markup without text") << QStringLiteral("<a/><b c='d'/>") << "c=" << 1 << "e";
    QTest::newRow("wide characters") << QStringLiteral("<p>\u6f22\u5b57 text</p>") << "text" << 1 << "\u00e9";
}

void TestHilite::longLineRescanEqualsFullScan()
{
    QFETCH(QString, piece);
    QFETCH(QString, anchor);
    QFETCH(int, offset);
    QFETCH(QString, inserted);
    TextModel m;
    WindowView view;
    m.setView(&view);
    QString line;
    while (line.size() < 6000)
        line += piece;
    // Two short lines follow, so a change in the long line's end state shows up in the lines below
    // it.
    m.setText(line + QStringLiteral("\nnext line> <b>\n<c>last"));
    // Makes sure the line is long enough to take the rescan-around-the-edit path this test is
    // about.
    QVERIFY(m.getLine(0).size() >= HiliteXML::RESCAN_LENGTH);
    // With no anchor, offset -1 gives line.size(), the end, and -2 the last character, the final
    // '>'. Otherwise the anchor is searched for from the middle, so the edit falls in the second
    // half.
    const int column = anchor.isEmpty() ? (offset < 0 ? int(line.size()) + 1 + offset : offset)
                                        : int(line.indexOf(anchor, line.size() / 2)) + offset;
    if (inserted.isEmpty())
        m.delete_char(0, column);
    else
        m.insert_char(0, column, inserted.at(0));
    QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
}

void TestHilite::randomEditsOnALongLine()
{
    QRandomGenerator rng(2024);
    TextModel m;
    WindowView view;
    m.setView(&view);
    QString line;
    for (int i = 0; line.size() < 8000; ++i)
        line += i % 3 ? QStringLiteral("<i a=\"%1\">t'x</i>").arg(i) : QStringLiteral("text \\ <!ENTITY \"q\">");
    m.setText(line + QStringLiteral("\n<tail x=\"y\">z"));
    const QString alphabet = QStringLiteral("<>\"' a\\=x");
    for (int step = 0; step < 600; ++step) {
        const int len = m.getLine(0).size();
        // Mostly near the middle, where the rescan must find its way back.
        const int column = rng.bounded(4) ? len / 2 + rng.bounded(200) - 100 : rng.bounded(len + 1);
        // About one step in three deletes, when there is a character at the column.
        if (rng.bounded(3) == 0 && column < len)
            m.delete_char(0, column);
        else
            m.insert_char(0, column, alphabet.at(rng.bounded(alphabet.size())));
        // A comparison every 20 steps narrows down which edit broke the colouring; one more
        // follows the last step.
        if (step % 20 == 0)
            QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
    }
    QCOMPARE(allRuns(m.getLineMan()), freshScan(m));
}

void TestHilite::colours()
{
    LineMan lines;
    HiliteXML xml(&lines, 0, false);
    QCOMPARE(xml.getTabSize(), 4); // a tab size below 1 is taken as 4
    QCOMPARE(xml.getTextColor(), QColor(192, 0, 0));
    QCOMPARE(xml.getTextXColor(), QColor(63, 255, 255));
    QCOMPARE(xml.getCommentColor(), QColor(0, 0, 0));
    QCOMPARE(xml.getKeywordColor(), QColor(255, 0, 255));
    QCOMPARE(xml.getKeywordXColor(), QColor(0, 255, 0));
    QCOMPARE(xml.getKeyword2Color(), QColor(128, 0, 176));
    QCOMPARE(xml.getQuoteColor(), QColor(128, 128, 128));
    QCOMPARE(xml.getTagColor(), QColor(0, 0, 255));
    QCOMPARE(xml.getTagXColor(), QColor(255, 255, 0));
    // With true, colorOf gives a type's X colour, here the same as getTagXColor.
    QCOMPARE(xml.colorOf(Hilite::TAG, true), QColor(255, 255, 0));
    // The base highlighter has its own comment and tag colours.
    Hilite plain(&lines, 8, false);
    QCOMPARE(plain.getCommentColor(), QColor(0, 144, 0));
    QCOMPARE(plain.getTagColor(), QColor(160, 0, 0));
    Hilite inactive(&lines, 4, true);
    QCOMPARE(inactive.update(0, 7, 10), 7);
}

QTEST_GUILESS_MAIN(TestHilite)
#include "tst_hilite.moc"
