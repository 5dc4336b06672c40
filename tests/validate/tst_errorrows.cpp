// Where the rows of the Validation list point, on both ways to validate a
// file: Open and Validate (the file itself) and Open then Validate (the text
// the source view shows). Both give the same rows, at the lines and columns
// the view shows, whatever the file's line ends, and bytes the file's
// encoding cannot decode get the one row that says so, where they stand.

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/UserWindow.h"
#include "arbolex/util/TextCodec.h"
#include "editor/TextCursor.h"
#include "editor/TextModel.h"
#include "gui/ListErrorBox.h"
#include "support/SystemBytes.h"
#include "validate/DTDErrorDialog.h"

#include <QListWidget>

namespace {

// What one validation showed: the rows, and where a click on the first row
// put the caret.
struct Shown
{
    bool valid = false;
    QStringList rows;
    QPoint caret;      // (column, line), both from 0
    QString caretLine;    // the text of the caret's line
    QString otherFile;    // the file the first row lies in, when not the document
    bool dtdBox = false;  // the rows are those of the DTD's own box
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
    // Problems of the DTD are listed in a box of their own.
    for (DTDErrorDialog *box : w.orvex->getFrame()->findChildren<DTDErrorDialog *>()) {
        if (!box->isVisible())
            continue;
        s.dtdBox = true;
        for (int i = 0; i < box->getList()->count(); ++i)
            s.rows << box->getList()->item(i)->text();
        box->closeDialog();
        return s;
    }
    if (!s.rows.isEmpty()) {
        w.orvex->ErrorBox->clickedRow(0);
        s.caret = w.view()->getCaretPosition();
        s.caretLine = w.view()->getLine(s.caret.y());
        const QList<arbolex::ErrorMsg> &messages = w.orvex->ErrorBox->messages();
        if (const arbolex::ErrorMsg::OtherFile *other = messages.isEmpty() ? nullptr : messages.first().getOtherFile())
            s.otherFile = QFileInfo(QUrl::fromUserInput(other->file).toLocalFile()).fileName();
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

QByteArray utf16be(QStringView text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
    return out;
}

QByteArray utf32le(QStringView text)
{
    QByteArray out;
    for (const QChar c : text)
        out += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    return out;
}

// A document in encoding whose fifth and last line, "<d>" and then last,
// is cut short, with end after it (none, or a line end), as the program
// writes it in that encoding (a byte-order mark in UTF-16 and UTF-32).
QByteArray unfinished(const char *encoding, const QString &last, const QString &end)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<!DOCTYPE d [\n"
                                        "<!ELEMENT d (#PCDATA)>\n]>\n<d>")
                             .arg(QLatin1String(encoding))
                         + last + end;
    const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(encoding);
    if (!codec)
        return QByteArray();
    codec->setWriteByteOrderMark(arbolex::TextCodec::unitSize(arbolex::TextCodec::kindOf(encoding)) > 1);
    const QByteArray bytes = codec->encode(text) + codec->finishEncoding();
    return codec->hasEncodingError() ? QByteArray() : bytes;
}

} // namespace

class TestErrorRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothPathsPointAlike_data();
    void bothPathsPointAlike();
    void correctedDeclarationIsNoFault_data();
    void correctedDeclarationIsNoFault();
    void ebcdicOnBothPaths_data();
    void ebcdicOnBothPaths();

private:
    QTemporaryDir m_dir;
};

void TestErrorRows::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
    // A DTD and external entities whose third line holds an error, with
    // each kind of line end, beside the documents that name them.
    for (const auto &[suffix, end] : {std::pair{"cr", "\r"}, std::pair{"crlf", "\r\n"}}) {
        const QByteArray e(end);
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("%1.dtd").arg(QLatin1String(suffix))),
                         "<!ELEMENT d (e*)>" + e + "<!ELEMENT e (#PCDATA)>" + e + "<!ATTLIST e a CDATA #BAD>" + e));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("%1.ent").arg(QLatin1String(suffix))),
                         "<e>one</e>" + e + "<e>two</e>" + e + "<e>x</f>" + e));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("%1-1252.ent").arg(QLatin1String(suffix))),
                         "<?xml encoding=\"windows-1252\"?>" + e + "<e>caf\xe9</e>" + e + "<e>x</f>" + e));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("%1-utf16.ent").arg(QLatin1String(suffix))),
                         QByteArray::fromHex("fffe")
                             + utf16le(QString::fromLatin1("<e>one</e>" + e + "<e>two</e>" + e + "<e>x</f>" + e))));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("%1-1252.dtd").arg(QLatin1String(suffix))),
                         "<?xml encoding=\"windows-1252\"?>" + e + "<!ELEMENT d (e*)>" + e
                             + "<!ATTLIST d \xe9 CDATA #BAD>" + e));
    }
    // An entity whose text holds U+FFFD itself before bytes that cannot be
    // decoded: the row points at the bytes.
    QVERIFY(writeAll(m_dir.filePath(QStringLiteral("fffd-utf16.ent")),
                     QByteArray::fromHex("fffe") + utf16le(u"<e>\uFFFD</e>\n<e>two</e>\n<e>ab")
                         + QByteArray::fromHex("3dd8") + utf16le(u"c</e>\n")));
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
    // EBCDIC, told by "<?xml" in it, read in the code page its declaration
    // names on both paths (the file's parse and the view's text); 0D 25 is CR LF.
    const auto ebcdic = [](const char *page, const QByteArray &ends) {
        QString text = QString::fromLatin1(mismatched({ends}));
        text.replace(QLatin1String("<?xml version=\"1.0\"?>"),
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(page)));
        text.replace(QLatin1String("<e>one</e>"), QStringLiteral("<e>caf\u00e9 [\u00a2]</e>"));
        return systemBytes(page, text);
    };
    QTest::newRow("IBM037") << ebcdic("IBM037", "\n") << mismatch << 8 << 12;
    QTest::newRow("IBM1047, CR LF") << ebcdic("IBM1047", "\r\n") << mismatch << 8 << 12;
    QTest::newRow("IBM500, a mismatch on line 1")
        << systemBytes("IBM500", u"<?xml version='1.0' encoding='IBM500'?><d><e>\u00e9\u00a2</f></d>\n")
        << QStringLiteral("Opening and ending tag mismatch: e line 1 and f") << 1 << 52;
    QTest::newRow("UTF-32LE, a unit above U+10FFFF")
        << QByteArray::fromHex("fffe0000") + utf32le(u"<d>\n<e>ab") + QByteArray::fromHex("00001100")
               + utf32le(u"c</e>\n</d>\n")
        << invalidIn("UTF-32LE") << 2 << 6;

    // A byte-order mark or bytes that contradict the declaration: the text
    // the view shows would be saved as it was read, under that declaration.
    const auto contradicts = [](const char *in, const char *declared) {
        return QStringLiteral("The input is in %1 but its encoding declaration names %2")
            .arg(QLatin1String(in), QLatin1String(declared));
    };
    QTest::newRow("UTF-8 mark, declares ISO-8859-1")
        << "\xef\xbb\xbf" + declared("ISO-8859-1", "\xc3\xa9") << contradicts("UTF-8", "ISO-8859-1") << 1 << 44;
    QTest::newRow("UTF-16LE mark, declares UTF-8")
        << QByteArray::fromHex("fffe") + utf16le(QString::fromLatin1(declared("UTF-8", "")))
        << contradicts("UTF-16LE", "UTF-8") << 1 << 39;
    QTest::newRow("UTF-16BE mark, declares UTF-16LE")
        << QByteArray::fromHex("feff") + utf16be(QString::fromLatin1(declared("UTF-16LE", "", "\r\n")))
        << contradicts("UTF-16BE", "UTF-16LE") << 1 << 42;
    QTest::newRow("UTF-32LE mark, declares UTF-8")
        << QByteArray::fromHex("fffe0000") + utf32le(QString::fromLatin1(declared("UTF-8", "")))
        << contradicts("UTF-32LE", "UTF-8") << 1 << 39;
    QTest::newRow("UTF-8 without a mark, declares UTF-16")
        << declared("UTF-16", "") << contradicts("UTF-8", "UTF-16") << 1 << 40;
    // An encoding name longer than a piece of the text: judged whole on both
    // paths, and shown cut.
    QTest::newRow("an encoding name of 100,000 letters")
        << declared(QByteArray(100000, 'x'), "")
        << QStringLiteral("Unsupported encoding %1\u2026").arg(QString(200, u'x')) << 1 << 100034;

    // A CR LF pair cut between two of the 64 KB pieces the file is read in:
    // one line end, not two.
    const auto cutPair = [](const QByteArray &head, qsizetype before) {
        // the comment fills the line up to the CR
        const QByteArray start = head + "<d><!--";
        return start + QByteArray(before - start.size() - 3, 'x') + "-->\r\n<e>one</e>\r\n\t<e>two</f>\r\n</d>\r\n";
    };
    const QString mismatchOn3 = QStringLiteral("Opening and ending tag mismatch: e line 3 and f");
    QTest::newRow("CR LF cut between pieces") << cutPair("", 65535) << mismatchOn3 << 3 << 12;
    QTest::newRow("CR LF cut between pieces, windows-1252")
        << cutPair("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", 65535) << mismatchOn3 << 3 << 12;
    // the mark is the first of the piece's 32,768 units
    QTest::newRow("CR LF cut between pieces, UTF-16LE")
        << QByteArray::fromHex("fffe") + utf16le(QString::fromLatin1(cutPair("", 32766))) << mismatchOn3 << 3 << 12;

    // A document cut short, as one still being written, with no line end
    // after its last line: both paths read the text the file holds, and
    // its end is where it stands, not on a line after it; with a line end
    // after it, on the line after it.
    const QString endOfData = QStringLiteral("Premature end of data in tag d line 5");
    const QString cafe = QStringLiteral("caf\u00e9");
    const QString kanji = QStringLiteral("caf\u4e9c");
    for (const char *encoding : {"UTF-8", "windows-1252", "Shift_JIS", "UTF-16", "UTF-32", "ISO-2022-JP", "ISO-2022-KR",
                                 "UTF-7"}) {
        const QString last = QByteArrayView(encoding) == "ISO-2022-KR" ? QStringLiteral("caf\uac00")
                             : QByteArrayView(encoding).startsWith("UTF") || QByteArrayView(encoding) == "windows-1252"
                                 ? cafe
                                 : kanji;
        QTest::addRow("cut short, %s", encoding) << unfinished(encoding, last, {}) << endOfData << 5 << 8;
        QTest::addRow("cut short, %s, with a last line end", encoding)
            << unfinished(encoding, last, QStringLiteral("\n")) << endOfData << 6 << 1;
    }
    QTest::newRow("cut short, windows-1252, a bare CR last")
        << unfinished("windows-1252", cafe, QStringLiteral("\r")) << endOfData << 6 << 1;
    // Bytes after the last line end that read as nothing: the view's last
    // line, an empty one, ends with no line end.
    QTest::newRow("cut short, ISO-2022-JP, back to ASCII after the last line end")
        << unfinished("ISO-2022-JP", QString(), {}) + "\x1b$B\x30\x21\n\x1b(B" << endOfData << 6 << 1;

    // Rows of a DTD and of external entities with bare CR and CR LF line
    // ends: at the line and column that file shows.
    for (const char *suffix : {"cr", "crlf"}) {
        for (const char *dtd : {"", "-1252"}) {
            QTest::addRow("DTD%s, %s", dtd, suffix)
                << "<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"" + QByteArray(suffix) + dtd + ".dtd\">\n<d/>\n"
                << QStringLiteral("AttValue: \" or ' expected") << 3 << 21;
        }
        for (const char *entity : {"", "-1252", "-utf16"}) {
            QTest::addRow("external entity%s, %s", entity, suffix)
                << "<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ELEMENT d (e*)>\n<!ELEMENT e (#PCDATA)>\n"
                   "<!ENTITY x SYSTEM \""
                       + QByteArray(suffix) + entity + ".ent\">\n]>\n<d>&x;</d>\n"
                << QStringLiteral("%1%2.ent: ").arg(QLatin1String(suffix), QLatin1String(entity)) + mismatchOn3 << 3
                << 9;
        }
    }
    QTest::newRow("external entity, U+FFFD before bytes invalid in UTF-16LE")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ELEMENT d (e*)>\n<!ELEMENT e (#PCDATA)>\n"
                      "<!ENTITY x SYSTEM \"fffd-utf16.ent\">\n]>\n<d>&x;</d>\n")
        << QStringLiteral("fffd-utf16.ent: Bytes invalid in the encoding UTF-16LE") << 3 << 6;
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

    QVERIFY2(!file.valid && !text.valid, qPrintable(file.rows.join(u'|') + u'#' + text.rows.join(u'|')));
    QCOMPARE(text.rows, file.rows);
    const QString expected = QStringLiteral("Line %1, Column %2: %3").arg(line).arg(column).arg(first);
    // a row of the DTD's box names the file first
    QVERIFY2(file.dtdBox ? file.rows.first().contains(QStringLiteral(", ") + expected) : file.rows.first().startsWith(expected),
             qPrintable(file.rows.join(u'|')));
    // What the parser would say after such bytes is about what it was
    // handed in their place.
    if (first.startsWith(QLatin1String("Bytes invalid")))
        QCOMPARE(file.rows.size(), 1);
    QCOMPARE(text.caret, file.caret);
    QCOMPARE(text.otherFile, file.otherFile);
    QCOMPARE(text.dtdBox, file.dtdBox);
    // (the end of a text whose last line ends with a line end is on a line
    // after it, which the view does not show)
    if (file.otherFile.isEmpty() && !file.dtdBox && line <= fromFile.view()->getLineCount())
        QCOMPARE(file.caret, QPoint(column - 1, line - 1));
    QCOMPARE(text.caretLine, file.caretLine);
}

void TestErrorRows::correctedDeclarationIsNoFault_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("corrected"); // the declaration's line as the user types it

    const QByteArray latin1Declared = "\xef\xbb\xbf" + declared("ISO-8859-1", "\xc3\xa9");
    QTest::newRow("UTF-8 mark, ISO-8859-1 made UTF-8")
        << latin1Declared << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // the text is then saved in the encoding the declaration names
    QTest::newRow("UTF-8 mark, ISO-8859-1 made windows-1252")
        << latin1Declared << QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    QTest::newRow("UTF-16LE mark, UTF-8 made UTF-16")
        << QByteArray::fromHex("fffe") + utf16le(QString::fromLatin1(declared("UTF-8", "")))
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    QTest::newRow("UTF-8 declaring UTF-16, no encoding named")
        << declared("UTF-16", "") << QStringLiteral("<?xml version=\"1.0\"?>");
}

// Open, then Validate, once the user has corrected a declaration that
// contradicted the file's mark or bytes: it now says how the text is saved.
void TestErrorRows::correctedDeclarationIsNoFault()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, corrected);
    UserWindow w;
    QVERIFY(w.openBytes(m_dir.filePath(QStringLiteral("corrected.xml")), bytes));
    w.record()->setCheckValidation(false);
    TextModel &model = w.view()->model();
    model.clear_line(0);
    model.insertString(0, 0, corrected);
    const Shown shown = shownAfter(w, [&] { w.run("val"); });
    QVERIFY2(shown.valid, qPrintable(shown.rows.join(u'|')));
}

void TestErrorRows::ebcdicOnBothPaths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // how the reason starts; empty: valid on both paths
    const QString valid = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n"
                                         "<!DOCTYPE d [\r\n<!ELEMENT d (#PCDATA)>\r\n]>\r\n<d>caf\u00e9 [\u00a2] {^}</d>\r\n");
    for (const char *page : {"IBM037", "IBM1140"})
        QTest::newRow(page) << systemBytes(page, valid.arg(QLatin1String(page))) << QString();
    // Read in a code page it may not be in, it would show other characters.
    QTest::newRow("no encoding named") << systemBytes("IBM037", u"<?xml version=\"1.0\"?>\n<d/>\n")
                                       << QStringLiteral("The input is in EBCDIC but its XML declaration names no encoding");
    QTest::newRow("UTF-8 named") << systemBytes("IBM037", valid.arg(QLatin1String("UTF-8")))
                                 << QStringLiteral("The input is in EBCDIC but its encoding declaration names UTF-8");
    QTest::newRow("unknown name") << systemBytes("IBM037", valid.arg(QLatin1String("x-nowhere")))
                                  << QStringLiteral("The input is in EBCDIC and its encoding declaration names x-nowhere");
}

// An EBCDIC file is read as one text on both paths: valid on both, or not
// read, with the reason, on both (Open refuses it; Open and Validate has
// a row that says why).
void TestErrorRows::ebcdicOnBothPaths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    const QString path = m_dir.filePath(QStringLiteral("ebcdic.xml"));
    QVERIFY(writeAll(path, bytes));

    UserWindow fromFile;
    fromFile.files << path;
    const Shown file = shownAfter(fromFile, [&] { fromFile.run("openval"); });
    UserWindow fromText;
    fromText.openFile(path);
    if (!refusal.isEmpty()) {
        QVERIFY(!file.valid);
        QVERIFY2(!file.rows.isEmpty() && file.rows.first().contains(refusal), qPrintable(file.rows.join(u'|')));
        QVERIFY2(file.rows.first().startsWith(QLatin1String("Line 1, Column ")), qPrintable(file.rows.first()));
        QVERIFY2(fromText.boxesWith(QStringLiteral("ebcdic.xml is in EBCDIC, but its XML declaration names no EBCDIC "
                                                   "code page known here")) == 1,
                 qPrintable(fromText.boxes().join(u'|')));
        QCOMPARE(fromText.text(), QString());
        return;
    }
    QVERIFY2(file.valid && file.rows.isEmpty(), qPrintable(file.rows.join(u'|')));
    QCOMPARE(fromText.text(), fromFile.text());
    QVERIFY(fromText.text().contains(QStringLiteral("caf\u00e9 [\u00a2] {^}")));
    fromText.record()->setCheckValidation(false);
    const Shown text = shownAfter(fromText, [&] { fromText.run("val"); });
    QVERIFY2(text.valid && text.rows.isEmpty(), qPrintable(text.rows.join(u'|')));
}

QTEST_MAIN(TestErrorRows)
#include "tst_errorrows.moc"
