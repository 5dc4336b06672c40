// The marks the source view shows for direction controls: every control
// has one, one code unit for one; no mark sets a direction of its own or
// is a control itself, so a line laid out with its marks keeps the order it
// is written in; every other character stays as it is.

#include <QTest>
#include <QTextLayout>

#include "base/OrvexFont.h"
#include "editor/DirectionMarks.h"

class TestDirectionMarks : public QObject
{
    Q_OBJECT
private slots:
    void marks_data();
    void marks();
    void lineKeepsItsOrder_data();
    void lineKeepsItsOrder();
};

void TestDirectionMarks::marks_data()
{
    QTest::addColumn<int>("c");
    QTest::addColumn<bool>("control");
    for (int c : {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069})
        QTest::addRow("U+%04X", c) << c << true;
    // Joiners, separators, letters written right to left, and the marks'
    // own glyphs are none.
    for (int c : {0x200B, 0x200D, 0x2028, 0x2029, 0x05D0, 0x0627, 0x2190, 0x2192, int('a'), int('\t')})
        QTest::addRow("U+%04X", c) << c << false;
}

void TestDirectionMarks::marks()
{
    QFETCH(int, c);
    QFETCH(bool, control);
    QCOMPARE(DirectionMarks::isDirectionControl(char16_t(c)), control);
    const QChar mark = DirectionMarks::markFor(char16_t(c));
    const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
    if (!control) {
        QCOMPARE(mark, QChar(c));
        QCOMPARE(DirectionMarks::marked(text), text);
        return;
    }
    QCOMPARE(DirectionMarks::marked(text), QStringLiteral("a") + mark + QStringLiteral("b"));
    QVERIFY(!DirectionMarks::isDirectionControl(mark.unicode()));
    QVERIFY(mark.isPrint());
    QVERIFY2(mark.direction() == QChar::DirON, "neutral");
    QVERIFY2(QFontMetricsF(OrvexFont::textFont).inFont(mark), "drawn in the source font");
}

void TestDirectionMarks::lineKeepsItsOrder_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("an override") << QStringLiteral("<!DOCTYPE a SYSTEM \"gone\u202Edtd.exe\">");
    QTest::newRow("an isolate") << QStringLiteral("<a b=\"x\u2067c d\u2069e\"/>");
    QTest::newRow("an embedding and marks") << QStringLiteral("\u202Bb c\u202C\u200Fd e\u200E\u061Cf");
}

// Laid out with its marks, each character of a line lies right of the one
// before it.
void TestDirectionMarks::lineKeepsItsOrder()
{
    QFETCH(QString, line);
    QTextLayout layout(DirectionMarks::marked(line), OrvexFont::textFont);
    layout.beginLayout();
    const QTextLine row = layout.createLine();
    layout.endLayout();
    for (int i = 0; i < line.size(); ++i)
        QVERIFY2(row.cursorToX(i + 1) > row.cursorToX(i), qPrintable(QString::number(i)));
}

QTEST_MAIN(TestDirectionMarks)
#include "tst_directionmarks.moc"
