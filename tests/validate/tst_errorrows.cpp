// Where the rows of the Validation list point, on both ways to validate a
// file: Open and Validate (the file itself) and Open then Validate (the text
// the source view shows). Both give the same rows, at the lines and columns
// the view shows, whatever the file's line ends, and bytes the file's
// encoding cannot decode get the one row that says so, where they stand.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/UserWindow.h"
#include "editor/TextCursor.h"
#include "gui/ListErrorBox.h"

namespace {

// What one validation showed: the rows, and where a click on the first row
// put the caret.
struct Shown
{
    bool valid = false;
    QStringList rows;
    QPoint caret;      // (column, line), both from 0
    QString caretLine;    // the text of the caret's line
};

Shown shownAfter(UserWindow &w, const std::function<void()> &validate)
{
    Shown s;
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    validate();
    if (!done.wait(60000) || !w.settle())
        return s;
    s.valid = done.first().first().toBool();
    s.rows = w.orvex->ErrorBox->rows();
    if (!s.rows.isEmpty()) {
        w.orvex->ErrorBox->clickedRow(0);
        s.caret = w.view()->getCaretPosition();
        s.caretLine = w.view()->getLine(s.caret.y());
    }
    return s;
}

// A document whose end tag does not match on line 8, with the line end
// given after each line.
QByteArray mismatched(const QList<QByteArray> &ends)
{
    const QList<QByteArray> lines{"<?xml version=\"1.0\"?>",
                                  "<!DOCTYPE d [",
                                  "<!ELEMENT d (e*)>",
                                  "<!ELEMENT e (#PCDATA)>",
                                  "]>",
                                  "<d>",
                                  "<e>one</e>",
                                  "\t<e>two</f>",
                                  "</d>"};
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i)
        out += lines[i] + ends[i % ends.size()];
    return out;
}

// A document in encoding whose line 3 holds bad where its sixth character
// would stand.
QByteArray declared(const QByteArray &encoding, const QByteArray &bad, const QByteArray &end = "\n")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + end + "<d>" + end + "<e>ab" + bad + "c</e>" + end
           + "</d>" + end;
}

// The UTF-16LE and UTF-32LE bytes of text (no surrogates in it).
QByteArray utf16le(QStringView text)
{
    QByteArray out;
    for (const QChar c : text)
        out += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    return out;
}

QByteArray utf32le(QStringView text)
{
    QByteArray out;
    for (const QChar c : text)
        out += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    return out;
}

} // namespace

class TestErrorRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothPathsPointAlike_data();
    void bothPathsPointAlike();

private:
    QTemporaryDir m_dir;
};

void TestErrorRows::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
}

void TestErrorRows::bothPathsPointAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first"); // how the first row starts
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    const QString mismatch = QStringLiteral("Opening and ending tag mismatch: e line 8 and f");
    QTest::newRow("LF") << mismatched({"\n"}) << mismatch << 8 << 12;
    QTest::newRow("CR LF") << mismatched({"\r\n"}) << mismatch << 8 << 12;
    QTest::newRow("bare CR") << mismatched({"\r"}) << mismatch << 8 << 12;
    QTest::newRow("mixed") << mismatched({"\r\n", "\n", "\r"}) << mismatch << 8 << 12;
    QTest::newRow("mixed, CR LF last on a line") << mismatched({"\r", "\r\n"}) << mismatch << 8 << 12;

    // After the XML declaration on its own line: its encoding name, longer
    // or shorter than UTF-8's, moves nothing.
    QTest::newRow("Big5, a mismatch on line 1")
        << QByteArray("<?xml version='1.0' encoding='Big5'?><d><e>\xa4\xa4</f></d>\n")
        << QStringLiteral("Opening and ending tag mismatch: e line 1 and f") << 1 << 49;
    QTest::newRow("windows-1252, a mismatch on line 1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><d><e>\xe9</f></d>\n")
        << QStringLiteral("Opening and ending tag mismatch: e line 1 and f") << 1 << 57;

    const auto invalidIn = [](const char *encoding) {
        return QStringLiteral("Bytes invalid in the encoding %1").arg(QLatin1String(encoding));
    };
    QTest::newRow("windows-1252, 81") << declared("windows-1252", "\x81") << invalidIn("windows-1252") << 3 << 6;
    QTest::newRow("windows-1252, 81, bare CR")
        << declared("windows-1252", "\xe9\x81", "\r") << invalidIn("windows-1252") << 3 << 7;
    QByteArray accents;
    for (int i = 0; i < 500; ++i)
        accents += "<e>caf\xe9</e>\n";
    QTest::newRow("windows-1252, long, a mismatch at the end")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<d>\n" + accents + "<e>caf\xe9</f>\n</d>\n"
        << QStringLiteral("Opening and ending tag mismatch: e line 503 and f") << 503 << 12;
    QTest::newRow("Shift_JIS, lead byte without its trail")
        << declared("Shift_JIS", "\x82 ") << invalidIn("Shift_JIS") << 3 << 6;
    QTest::newRow("Big5, 81") << declared("Big5", "\x81\x40") << invalidIn("Big5") << 3 << 6;
    QTest::newRow("EUC-KR, FF") << declared("EUC-KR", "\xb0\xa1\xff") << invalidIn("EUC-KR") << 3 << 7;
    QTest::newRow("GB18030, FF") << declared("GB18030", "\xff") << invalidIn("GB18030") << 3 << 6;
    QTest::newRow("ISO-2022-JP, a byte above 7F")
        << declared("ISO-2022-JP", "\x1b$B\x30\x21\x1b(B\x81") << invalidIn("ISO-2022-JP") << 3 << 7;
    // Bytes below 0x80 that the state of an encoding whose bytes depend on
    // the bytes before them refuses: the text keeps them where they stood,
    // and both paths report the first of them there.
    QTest::newRow("ISO-2022-JP, a pair it has no character for")
        << declared("ISO-2022-JP", "\x1b$B\x22\x2f\x1b(B") << invalidIn("ISO-2022-JP") << 3 << 6;
    QTest::newRow("ISO-2022-KR, 7F in the shifted state")
        << declared("ISO-2022-KR", "\x1b$)C\x0e\x30\x21\x7f\x0f") << invalidIn("ISO-2022-KR") << 3 << 7;
    QTest::newRow("ISO-2022-KR, a pair outside the set")
        << declared("ISO-2022-KR", "\x1b$)C\x0e\x2f\x21\x0f") << invalidIn("ISO-2022-KR") << 3 << 6;
    QTest::newRow("ISO-2022-CN, a pair it has no character for")
        << declared("ISO-2022-CN", "\x1b$)A\x0e\x2a\x21\x0f") << invalidIn("ISO-2022-CN") << 3 << 6;
    QTest::newRow("UTF-7, base64 that ends too soon") << declared("UTF-7", "+ay-") << invalidIn("UTF-7") << 3 << 6;
    QTest::newRow("UTF-7, half a surrogate pair") << declared("UTF-7", "+2D0-") << invalidIn("UTF-7") << 3 << 6;
    QTest::newRow("UTF-7, base64 ended by a byte above 7F")
        << declared("UTF-7", "+AG\x80-") << invalidIn("UTF-7") << 3 << 6;
    QTest::newRow("UTF-8 with its mark, E9 on line 1")
        << QByteArray("\xef\xbb\xbf<d><e>ab\xe9" "c</e></d>\n") << QStringLiteral("Input is not proper UTF-8") << 1 << 9;
    QTest::newRow("UTF-8, E9") << declared("UTF-8", "\xe9") << QStringLiteral("Input is not proper UTF-8") << 3 << 6;
    const QByteArray loneSurrogate = QByteArray::fromHex("3dd8");
    QTest::newRow("UTF-16LE, lone surrogate")
        << QByteArray::fromHex("fffe") + utf16le(u"<d>\n<e>ab") + loneSurrogate + utf16le(u"c</e>\n</d>\n")
        << invalidIn("UTF-16LE") << 2 << 6;
    QTest::newRow("UTF-16LE, lone surrogate, bare CR")
        << QByteArray::fromHex("fffe") + utf16le(u"<d>\r\r<e>ab") + loneSurrogate + utf16le(u"c</e>\r</d>\r")
        << invalidIn("UTF-16LE") << 3 << 6;
    QTest::newRow("UTF-32LE, a unit above U+10FFFF")
        << QByteArray::fromHex("fffe0000") + utf32le(u"<d>\n<e>ab") + QByteArray::fromHex("00001100")
               + utf32le(u"c</e>\n</d>\n")
        << invalidIn("UTF-32LE") << 2 << 6;
}

void TestErrorRows::bothPathsPointAlike()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QFETCH(int, line);
    QFETCH(int, column);
    const QString path = m_dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeAll(path, bytes));

    // Open and Validate: the file is parsed, then shown.
    UserWindow fromFile;
    fromFile.files << path;
    const Shown file = shownAfter(fromFile, [&] { fromFile.run("openval"); });

    // Open, then Validate: the text the view shows is parsed.
    UserWindow fromText;
    QVERIFY(fromText.openFile(path));
    QCOMPARE(fromText.text(), fromFile.text());
    fromText.record()->setCheckValidation(false);
    const Shown text = shownAfter(fromText, [&] { fromText.run("val"); });

    QVERIFY(!file.valid && !text.valid);
    QCOMPARE(text.rows, file.rows);
    const QString expected = QStringLiteral("Line %1, Column %2: %3").arg(line).arg(column).arg(first);
    QVERIFY2(file.rows.first().startsWith(expected), qPrintable(file.rows.join(u'|')));
    // What the parser would say after such bytes is about what it was
    // handed in their place.
    if (first.startsWith(QLatin1String("Bytes invalid")))
        QCOMPARE(file.rows.size(), 1);
    QCOMPARE(text.caret, file.caret);
    QCOMPARE(file.caret, QPoint(column - 1, line - 1));
    QCOMPARE(text.caretLine, file.caretLine);
}

QTEST_MAIN(TestErrorRows)
#include "tst_errorrows.moc"
