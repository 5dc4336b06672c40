/*
 * Tests Ruler, which turns a column of a LineMan line into a pixel width (length) and a pixel x
 * back into a TextPosition of line, column and pixel (position), expanding tabs to stops counted
 * in characters. Most tests plug in fakeWidth through setWidthFunction so expected widths are
 * plain sums of 7s and 11s; others use QFontMetricsF of a Courier font. Widths are cached per
 * line, so tests change the text and check that only invalidate, textChanged or setTabSize make
 * the ruler see it. Lines that isLong calls long are measured in blocks, which must agree with
 * measuring the whole prefix.
 */
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include "editor/LineInfo.h"
#include "editor/LineMan.h"
#include "editor/Ruler.h"

namespace {
// Every character is 7 pixels wide, except 'W' (11) and the zero-width joiner (0).
qreal fakeWidth(const QString &text, int length)
{
    // Only the first length code units count, so each half of a surrogate pair adds 7, which the
    // rows below rely on.
    qreal w = 0;
    for (int i = 0; i < length; ++i)
        w += text.at(i) == u'W' ? 11 : text.at(i) == QChar(0x200D) ? 0 : 7;
    return w;
}
} // namespace

class TestRuler : public QObject
{
    Q_OBJECT
private slots:
    void withoutMetrics();
    void lengths_data();
    void lengths();
    void positions_data();
    void positions();
    void cacheFollowsTheText();
    void detabbed_data();
    void detabbed();
    void realFontMeasuresWholePrefixes();
    void positionNearTheStartOfALongLine();
    void longLinesMeasureLikeWholeLines_data();
    void longLinesMeasureLikeWholeLines();
    void editedLongLineMeasuresItsNewText();
    void farEndOfAVeryLongLineInARealFont();
};

void TestRuler::withoutMetrics()
{
    LineMan lines;
    lines.setString(u"abc", 0);
    Ruler ruler(&lines);
    QVERIFY(!ruler.hasMetrics());
    // With neither a width function nor font metrics, length reports -1 and position falls back to
    // the start of the line.
    QCOMPARE(ruler.length(0, 2), -1);
    QCOMPARE(ruler.position(0, 30), TextPosition(0, 0, 0));
}

void TestRuler::lengths_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("pixels");
    QTest::newRow("start") << "abc" << 0 << 0;
    QTest::newRow("two characters") << "abc" << 2 << 14;
    QTest::newRow("past the end") << "abc" << 99 << 21;
    QTest::newRow("wide letter") << "aWa" << 2 << 18;
    // With tab size 4 the tab at column 1 fills to column 4: 'a' (7) plus three blanks (21) gives
    // 28.
    QTest::newRow("tab at column 1 is three blanks") << "a\tb" << 2 << 28;
    QTest::newRow("tab at column 4 is four blanks") << "abcd\te" << 5 << 56;
    QTest::newRow("two tabs at column 0") << "\t\tx" << 2 << 56;
    // A column past the end clamps to the line: four blanks and 'x' give 35.
    QTest::newRow("whole line with tabs") << "\tx" << 10000000 << 35;
    // Tab stops count characters; a character of two code units is measured as two.
    QTest::newRow("tab after a character of two code units") << QString::fromUtf8("💀\tb") << 3 << 35;
    QTest::newRow("empty line") << "" << 5 << 0;
}

void TestRuler::lengths()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(int, pixels);
    LineMan lines;
    lines.setString(line, 0);
    Ruler ruler(&lines);
    ruler.setWidthFunction(fakeWidth);
    QCOMPARE(ruler.length(0, column), pixels);
}

void TestRuler::positions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("pix");
    QTest::newRow("left of the middle of the first") << "abc" << 3 << 0 << 0;
    // x = 10 gives column 1 at 7 while x = 11 gives column 2 at 14, so the split inside 'b' falls
    // between those two pixels.
    QTest::newRow("halfway goes left") << "abc" << 10 << 1 << 7;
    QTest::newRow("right of the middle") << "abc" << 11 << 2 << 14;
    QTest::newRow("exactly on a boundary") << "abc" << 14 << 2 << 14;
    QTest::newRow("beyond the end") << "abc" << 500 << 3 << 21;
    QTest::newRow("negative") << "abc" << -5 << 0 << 0;
    // The tab spans 7 to 28; x = 20 lies past its middle, so the caret goes after it, while x = 17
    // on the next row stays at column 1.
    QTest::newRow("inside a tab") << "a\tb" << 20 << 2 << 28;
    QTest::newRow("before a tab's middle") << "a\tb" << 17 << 1 << 7;
    // The joiner has zero width, so columns 2 and 3 both sit at 14 and the first of them is
    // returned.
    QTest::newRow("zero-width character") << QString("ab") + QChar(0x200D) + "c" << 14 << 2 << 14;
    QTest::newRow("empty line") << "" << 40 << 0 << 0;
}

void TestRuler::positions()
{
    QFETCH(QString, line);
    QFETCH(int, x);
    QFETCH(int, column);
    QFETCH(int, pix);
    LineMan lines;
    lines.setString(u"other", 0);
    lines.addElement(line);
    Ruler ruler(&lines);
    ruler.setWidthFunction(fakeWidth);
    QCOMPARE(ruler.position(1, x), TextPosition(1, column, pix));
}

void TestRuler::cacheFollowsTheText()
{
    LineMan lines;
    lines.setString(u"abcd", 0);
    Ruler ruler(&lines);
    ruler.setWidthFunction(fakeWidth);
    QCOMPARE(ruler.length(0, 4), 28);
    lines.setString(u"WWWW", 0);
    QCOMPARE(ruler.length(0, 4), 28); // still the cached line
    ruler.invalidate(1, 5);
    QCOMPARE(ruler.length(0, 4), 28); // a range without the line keeps it
    ruler.invalidate(0, 0);
    QCOMPARE(ruler.length(0, 4), 44);
    lines.setString(u"\tx", 0);
    ruler.invalidate();
    QCOMPARE(ruler.length(0, 2), 35);
    // setTabSize drops cached widths itself: eight blanks (56) plus 'x' (7) give 63 with no
    // invalidate call.
    ruler.setTabSize(8);
    QCOMPARE(ruler.length(0, 2), 63);
    ruler.setTabSize(0); // taken as 4
    QCOMPARE(ruler.getTabSize(), 4);
    QCOMPARE(ruler.length(0, 2), 35);
}

void TestRuler::detabbed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tabSize");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("no tab") << "abc" << 4 << "abc";
    QTest::newRow("tab at column 1") << "a\tb" << 4 << "a   b";
    QTest::newRow("tab at column 4") << "abcd\te" << 4 << "abcd    e";
    // With size 8, 'x' sits at column 8 and the second tab, at column 9, gets seven blanks to
    // reach 16.
    QTest::newRow("tab size 8") << "\tx\ty" << 8 << "        x       y";
    // Each character of two code units is one column, so the first tab at column 1 gets three
    // blanks and the second, at column 7, one.
    QTest::newRow("a character of two code units is one column")
        << QString::fromUtf8("💀\tx💀💀\ty") << 4 << QString::fromUtf8("💀   x💀💀 y");
}

void TestRuler::detabbed()
{
    QFETCH(QString, text);
    QFETCH(int, tabSize);
    QFETCH(QString, expanded);
    QCOMPARE(Ruler::detabbed(text, tabSize), expanded);
}

void TestRuler::realFontMeasuresWholePrefixes()
{
    QFont font(QStringLiteral("Courier"));
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    LineMan lines;
    const QString line(200, u'x');
    lines.setString(line, 0);
    Ruler ruler(&lines);
    ruler.setFontMetrics(fm);
    QVERIFY(ruler.hasMetrics());
    // Each width must equal the font's own rounded advance of the same prefix, and position at
    // that width must return the same column and pixel.
    for (int column : {1, 57, 100, 200}) {
        const int w = ruler.length(0, column);
        QCOMPARE(w, qRound(fm.horizontalAdvance(line.left(column))));
        QCOMPARE(ruler.position(0, w), TextPosition(0, column, w));
    }
}

void TestRuler::positionNearTheStartOfALongLine()
{
    LineMan lines;
    lines.setString(QString(1000000, u'a'), 0);
    Ruler ruler(&lines);
    int longest = 0;
    ruler.setWidthFunction([&longest](const QString &text, int length) {
        longest = std::max(longest, length);
        return fakeWidth(text, length);
    });
    // Columns 10 and 11 sit at 70 and 77, so x = 72 goes to column 10.
    QCOMPARE(ruler.position(0, 72), TextPosition(0, 10, 70));
    QVERIFY2(longest < 1000, "the point is found without measuring the whole line");
    QCOMPARE(ruler.position(0, 7000001), TextPosition(0, 1000000, 7000000));
}

void TestRuler::longLinesMeasureLikeWholeLines_data()
{
    // With widths that add up, a line measured block by block must give what
    // the whole prefix gives, at block boundaries as anywhere else.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("columns");
    // 3000 'a' with 40 'W' from column 700, so widths jump inside the line; the columns asked
    // straddle 256 and 512, which these rows treat as block boundaries.
    const QString plain = QString(3000, u'a').replace(700, 40, QString(40, u'W'));
    QTest::newRow("plain, around block boundaries")
        << plain << QList<int>{1, 255, 256, 257, 511, 512, 700, 739, 1500, 2999, 3000};
    QString tabs;
    for (int i = 0; tabs.size() < 2500; ++i)
        tabs += i % 7 ? QStringLiteral("ab\tc") : QStringLiteral("W\t\t");
    QTest::newRow("tabs across blocks") << tabs << QList<int>{3, 254, 255, 256, 257, 1024, 1025, 2499};
    // A surrogate pair and a combining mark where a block would end.
    QString pairs(1200, u'a');
    // The pair takes code units 255 and 256 and the combining mark 512 after 'e'; the columns
    // asked skip 256 and 512 so no question splits either character.
    pairs[255] = QChar(0xD83D);
    pairs[256] = QChar(0xDE00);
    pairs[511] = u'e';
    pairs[512] = QChar(0x0301);
    QTest::newRow("characters kept whole") << pairs << QList<int>{255, 257, 258, 511, 513, 1199};
    // Tabs after characters of two code units, in every block.
    QString mixed;
    for (int i = 0; mixed.size() < 2500; ++i)
        mixed += i % 3 ? QString::fromUtf8("a💀\tb") : QString::fromUtf8("💀💀\t\tW");
    QTest::newRow("pairs and tabs across blocks") << mixed << QList<int>{2, 4, 255, 257, 259, 699, 1500, 2499};
}

void TestRuler::longLinesMeasureLikeWholeLines()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, columns);
    // Every row must be long enough for the block path, or this would only repeat the short-line
    // tests.
    QVERIFY(Ruler::isLong(line.size()));
    LineMan lines;
    lines.setString(line, 0);
    Ruler ruler(&lines);
    ruler.setWidthFunction(fakeWidth);
    const QString expanded = Ruler::detabbed(line, 4);
    const auto whole = [&](int column) {
        // Detabbing a prefix gives a prefix of the detabbed line, so its length says how much of
        // the expanded line to sum; that whole-line width is what blocks must match.
        return qRound(fakeWidth(expanded, int(Ruler::detabbed(QStringView(line).left(column), 4).size())));
    };
    // Far first, then near: blocks measured for one question serve the next.
    for (auto it = columns.crbegin(); it != columns.crend(); ++it)
        QCOMPARE(ruler.length(0, *it), whole(*it));
    for (int column : columns) {
        QCOMPARE(ruler.length(0, column), whole(column));
        // A point on a boundary finds that boundary (after a zero-width
        // character or a tab, the first of equally placed ones).
        const TextPosition p = ruler.position(0, whole(column));
        QCOMPARE(p.pix, whole(column));
        QCOMPARE(whole(p.column), whole(column));
    }
    // A column beyond the end, and an x 50 pixels past it, clamp to the line's end.
    QCOMPARE(ruler.length(0, 10000000), whole(int(line.size())));
    QCOMPARE(ruler.position(0, whole(int(line.size())) + 50), TextPosition(0, int(line.size()), whole(int(line.size()))));

    // The blocks in sight of a few pixels far into the line.
    std::vector<QString> texts;
    const int x = whole(int(line.size()) - 10);
    // Asks for the blocks drawn across a 30-pixel span ten columns before the end; texts receives
    // each block's tab-expanded text.
    const std::vector<Ruler::Block> blocks = ruler.blocksIn(0, x, x + 30, &texts);
    QVERIFY(!blocks.empty());
    QCOMPARE(texts.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A block's column and columns index the expanded text, while start is a column of the
        // line itself, whose prefix width must give x.
        QCOMPARE(texts[i], expanded.mid(blocks[i].column, blocks[i].columns));
        QCOMPARE(qRound(blocks[i].x), whole(blocks[i].start));
        QVERIFY(blocks[i].x < x + 30 && blocks[i].x + blocks[i].width > x);
    }
}

void TestRuler::editedLongLineMeasuresItsNewText()
{
    LineMan lines;
    QString text(5000, u'a');
    lines.setString(text, 0);
    Ruler ruler(&lines);
    ruler.setWidthFunction(fakeWidth);
    // Measuring the whole line first fills the cache, so each edit below must reach it through
    // textChanged.
    QCOMPARE(ruler.length(0, 5000), 35000);
    // Edits in place, far and near, each told with its column.
    const QList<QPair<int, QString>> edits = {{4990, "WW"}, {10, "W"}, {2600, "\t"}, {255, "WWW"}};
    for (const auto &[column, inserted] : edits) {
        // Each edit replaces one character, so "WW" lengthens the line and the tab moves the stops
        // of everything after it; text mirrors the line to give the expected widths.
        lines.replaceText(0, column, 1, inserted);
        text.replace(column, 1, inserted);
        ruler.textChanged(0, column);
        const QString expanded = Ruler::detabbed(text, 4);
        // Checked around the edit and also at 4000 and the end, where widths kept from before the
        // edit would show.
        for (int c : {column - 1, column, column + 1, 4000, int(text.size())}) {
            const int want = qRound(fakeWidth(expanded, int(Ruler::detabbed(QStringView(text).left(c), 4).size())));
            QCOMPARE(ruler.length(0, c), want);
        }
    }
}

void TestRuler::farEndOfAVeryLongLineInARealFont()
{
    // Millions of characters in one line: widths past what the font's own
    // fixed-point sums hold.
    QFont font(QStringLiteral("Courier"));
    font.setPixelSize(16);
    const QFontMetricsF fm(font);
    const int n = 5 * 1000 * 1000;
    LineMan lines;
    lines.setString(QString(n, u'x'), 0);
    Ruler ruler(&lines);
    ruler.setFontMetrics(fm);
    const double advance = fm.horizontalAdvance(u'x');
    // Expected widths multiply one character's advance in double precision, which holds at sums
    // this large.
    QCOMPARE(ruler.length(0, n), qRound(n * advance));
    QCOMPARE(ruler.length(0, n - 1), qRound((n - 1) * advance));
    const int x = qRound((n - 3) * advance);
    // x is the rounded edge of column n - 3, so position must return exactly that column and
    // pixel.
    QCOMPARE(ruler.position(0, x), TextPosition(0, n - 3, x));
    // Near the start the answers are those of the whole prefix.
    QCOMPARE(ruler.length(0, 300), qRound(fm.horizontalAdvance(QString(300, u'x'))));
}

QTEST_MAIN(TestRuler)
#include "tst_ruler.moc"
