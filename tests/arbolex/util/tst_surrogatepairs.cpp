// Counting characters in UTF-16 text, a pair of code units as one: over a
// range that may start or end inside a pair, beside lone halves and kept
// bytes; and the line and column the parser's input is counted at, fed in
// pieces.

#include <QTest>

#include "arbolex/parser/LibxmlInput.h"
#include "arbolex/util/SurrogatePairs.h"

namespace {
const QString PILE = QStringLiteral("\U0001F4A9"); // U+D83D U+DCA9
const QString KEPT = QString(QChar(0xDCE9));       // the byte E9 kept from a file
const QString HIGH = QString(QChar(0xD83D));
} // namespace

class TestSurrogatePairs : public QObject
{
    Q_OBJECT
private slots:
    void pairEnds_data();
    void pairEnds();
    void parserColumns_data();
    void parserColumns();
};

void TestSurrogatePairs::pairEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: the end
    QTest::addColumn<int>("ends");
    QTest::newRow("none") << QStringLiteral("abc") << 0 << -1 << 0;
    QTest::newRow("one pair") << "a" + PILE + "b" << 0 << -1 << 1;
    QTest::newRow("two pairs side by side") << PILE + PILE << 0 << -1 << 2;
    QTest::newRow("from between the halves") << "a" + PILE + "b" << 2 << -1 << 1;
    QTest::newRow("to between the halves") << "a" + PILE + "b" << 0 << 2 << 0;
    QTest::newRow("from after the pair") << "a" + PILE + "b" << 3 << -1 << 0;
    QTest::newRow("a kept byte is no half") << "a" + KEPT + "b" << 0 << -1 << 0;
    QTest::newRow("a pair, then a kept byte") << PILE + KEPT << 0 << -1 << 1;
    QTest::newRow("a lone first half, then a pair") << HIGH + PILE << 0 << -1 << 1;
    QTest::newRow("halves the wrong way round") << KEPT + HIGH + "x" << 0 << -1 << 0;
    QTest::newRow("a lone first half at the end") << "ab" + HIGH << 0 << -1 << 0;
}

void TestSurrogatePairs::pairEnds()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, ends);
    if (to < 0)
        to = int(text.size());
    QCOMPARE(arbolex::pairEnds(QStringView(text).utf16(), from, to), qsizetype(ends));
    if (from == 0 && to == text.size())
        QCOMPARE(arbolex::characterCount(text), text.size() - ends);
}

void TestSurrogatePairs::parserColumns_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column"); // of the next character, from 1
    QTest::newRow("a pair is one column") << QStringList{"ab" + PILE + "c"} << 1 << 5;
    QTest::newRow("a kept byte is one column") << QStringList{"a" + KEPT + "b"} << 1 << 4;
    QTest::newRow("pairs after a line end") << QStringList{"x\n" + PILE + PILE} << 2 << 3;
    QTest::newRow("pieces add up") << QStringList{"ab", PILE, KEPT} << 1 << 5;
    QTest::newRow("a line end starts the column again") << QStringList{PILE + "a", "\r\n" + KEPT} << 2 << 2;
    QTest::newRow("CR and LF in two pieces are one line end") << QStringList{"a\r", "\nbc"} << 2 << 3;
    QTest::newRow("a lone CR ends a line") << QStringList{"a\rb\r\rc"} << 4 << 2;
}

void TestSurrogatePairs::parserColumns()
{
    QFETCH(QStringList, pieces);
    arbolex::libxmlparse::LineCounter lines;
    for (const QString &piece : pieces)
        lines.add(piece);
    QTEST(lines.line, "line");
    QTEST(lines.column, "column");
}

QTEST_GUILESS_MAIN(TestSurrogatePairs)
#include "tst_surrogatepairs.moc"
