// Outside text as a message shows it: control characters, line breaks and
// the characters that turn text around escaped as \uXXXX, and more than 200
// characters cut with an ellipsis, never inside an escape or a pair of
// surrogates; a URL in its encoded form; a box's message of several lines
// escaped and cut line by line, its own line breaks kept.

#include <QTest>

#include "arbolex/om/ErrorMsg.h"
#include "arbolex/util/ShownText.h"

using namespace arbolex;

class TestShownText : public QObject
{
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void urls();
    void rows();
    void boxLines_data();
    void boxLines();
};

void TestShownText::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis = QStringLiteral("\u2026");
    QTest::newRow("plain") << "my doc.dtd" << "my doc.dtd";
    QTest::newRow("letters outside ASCII") << QString::fromUtf8("스키마.dtd") << QString::fromUtf8("스키마.dtd");
    QTest::newRow("a direction override") << QStringLiteral("gone\u202Edtd.exe") << "gone\\u202Edtd.exe";
    QTest::newRow("a line of its own") << "x.dtd\nThe DTD was checked." << "x.dtd\\u000AThe DTD was checked.";
    QTest::newRow("a carriage return, a tab, a delete") << "a\rb\tc\x7F" << "a\\u000Db\\u0009c\\u007F";
    QTest::newRow("isolates and marks") << QStringLiteral("\u2066a\u2069\u200E\u200F\u061C")
                                        << "\\u2066a\\u2069\\u200E\\u200F\\u061C";
    QTest::newRow("a line separator") << QStringLiteral("a\u2028b") << "a\\u2028b";
    QTest::newRow("200 letters") << QString(200, u'a') << QString(200, u'a');
    QTest::newRow("201 letters") << QString(201, u'a') << QString(200, u'a') + ellipsis;
    QTest::newRow("100,000 letters") << QString(100000, u'a') << QString(200, u'a') + ellipsis;
    QTest::newRow("an escape across the cut") << QString(197, u'a') + u'\n' << QString(197, u'a') + ellipsis;
    QTest::newRow("a pair across the cut") << QString(199, u'a') + QStringLiteral("\U0001F600")
                                           << QString(199, u'a') + ellipsis;
    QTest::newRow("a pair before the cut") << QString(198, u'a') + QStringLiteral("\U0001F600")
                                           << QString(198, u'a') + QStringLiteral("\U0001F600");
}

void TestShownText::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText(text), shown);
}

// A URL as a message shows it is encoded, whatever it decodes to.
void TestShownText::urls()
{
    const QUrl url(QStringLiteral("http://example.test/gone%E2%80%AEdtd.exe%0A%20x.dtd"));
    QCOMPARE(shownUrl(url), QStringLiteral("http://example.test/gone%E2%80%AEdtd.exe%0A%20x.dtd"));
    const QUrl file = QUrl::fromLocalFile(QString::fromUtf8("/data/스키마 \u202E.dtd"));
    QCOMPARE(shownUrl(file), QStringLiteral("file:///data/%EC%8A%A4%ED%82%A4%EB%A7%88%20%E2%80%AE.dtd"));
}

// Every row escapes what no row may show, however it was made.
void TestShownText::rows()
{
    const ErrorMsg row(2, 1, QStringLiteral("The DTD \"a\u202E\nb\" cannot be read"));
    QCOMPARE(row.getText(), QStringLiteral("The DTD \"a\\u202E\\u000Ab\" cannot be read"));
    QCOMPARE(row.toString(), QStringLiteral("Line 2, Column 1: The DTD \"a\\u202E\\u000Ab\" cannot be read"));
    const ErrorMsg plain(3, 0, QStringLiteral("Element d is not declared"));
    QCOMPARE(plain.getText(), QStringLiteral("Element d is not declared"));

    // A name quoted whole (as libxml2 quotes it) is cut; a part that was cut
    // as it went in stays as it is, quotes and all.
    const QString ellipsis = QStringLiteral("\u2026");
    const QString name(100000, u'n');
    const ErrorMsg mismatch(4, 2, QStringLiteral("Opening and ending tag mismatch: %1 line 4 and e").arg(name));
    QCOMPARE(mismatch.getText(), QStringLiteral("Opening and ending tag mismatch: %1 line 4 and e")
                                     .arg(QString(200, u'n') + ellipsis));
    const QString quoted = QStringLiteral("The DTD \"%1\": cannot be read").arg(shownText(name));
    QCOMPARE(ErrorMsg(1, 1, quoted).getText(), quoted);
    // An escape is not cut in two.
    const ErrorMsg escapes(1, 1, QString(198, u'a') + QString(10, u'\n'));
    QCOMPARE(escapes.getText(), QString(198, u'a') + ellipsis);
}

void TestShownText::boxLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis = QStringLiteral("\u2026");
    QTest::newRow("plain lines") << "Saving x.xml failed.\n\nTry again." << "Saving x.xml failed.\n\nTry again.";
    QTest::newRow("a character named as itself")
        << QStringLiteral("Line 3, column 6 holds the character \u202E (U+202E), which Shift_JIS cannot represent.\nx")
        << "Line 3, column 6 holds the character \\u202E (U+202E), which Shift_JIS cannot represent.\nx";
    QTest::newRow("isolates and marks") << QStringLiteral("a\u2066b\u2069\u200F\u061C\nc")
                                        << "a\\u2066b\\u2069\\u200F\\u061C\nc";
    QTest::newRow("other line breaks and controls") << "a\r\nb\tc\x1B[2J" << "a\\u000D\nb\\u0009c\\u001B[2J";
    QTest::newRow("a line separator") << QStringLiteral("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
    QTest::newRow("a long name on a line of its own")
        << "The file\n" + QString(300, u'n') + "\nwas not saved."
        << "The file\n" + QString(200, u'n') + ellipsis + "\nwas not saved.";
    QTest::newRow("empty") << "" << "";
}

// A box keeps the line breaks the program wrote and escapes the rest.
void TestShownText::boxLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownLines(text), shown);
}

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_showntext.moc"
