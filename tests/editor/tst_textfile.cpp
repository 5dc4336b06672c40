#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "editor/ModelLines.h"
#include "editor/LineMan.h"
#include "editor/ProgressSink.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/SystemBytes.h"
#include "support/Xmllint.h"

#include "arbolex/util/TextCodec.h"

#include <functional>

namespace {

// A text of the code units given.
QString units(std::initializer_list<char16_t> u)
{
    return QString(reinterpret_cast<const QChar *>(u.begin()), qsizetype(u.size()));
}

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/editor/") + name;
}

class RecordingSink : public ProgressSink
{
public:
    void setProgressMaxValue(qint64 max) override { maxima << max; }
    void setProgressValue(qint64 value) override
    {
        values << value;
        if (onValue)
            onValue();
    }
    QList<qint64> maxima;
    QList<qint64> values;
    std::function<void()> onValue;
};

// A device that hands out at most a few bytes per read.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_pos >= m_data.size(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>({max, m_data.size() - m_pos, 1 + (m_pos % 7)});
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};
// Gives its bytes, then fails once it has given failAt of them.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray data, qint64 failAt) : m_data(std::move(data)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_pos >= m_failAt) {
            setErrorString(QStringLiteral("the disk went away"));
            return -1;
        }
        const qint64 n = std::min<qint64>({max, m_data.size() - m_pos, m_failAt - m_pos});
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_failAt;
    qint64 m_pos = 0;
};
} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reading_data();
    void reading();
    void fixturesRoundTripByteForByte_data();
    void fixturesRoundTripByteForByte();
    void shortReadsAreNotTheEnd();
    void failedReadKeepsTheText();
    void readFailingPartwayGivesNoLines_data();
    void readFailingPartwayGivesNoLines();
    void bytesNotInTheEncodingAreKept_data();
    void bytesNotInTheEncodingAreKept();
    void editsNeverJoinAKeptByte_data();
    void editsNeverJoinAKeptByte();
    void failedWriteKeepsTheOldFile();
    void sizeLimitKeepsTheOldFile_data();
    void sizeLimitKeepsTheOldFile();
    void writingFollowsTheDeclaration_data();
    void writingFollowsTheDeclaration();
    void declarationAgainstTheMarkAndTheBytes_data();
    void declarationAgainstTheMarkAndTheBytes();
    void changedDeclarationDecidesTheSave_data();
    void changedDeclarationDecidesTheSave();
    void editNextToAKeptByte_data();
    void editNextToAKeptByte();
    void unchangedLinesKeepTheirBytes_data();
    void unchangedLinesKeepTheirBytes();
    void savedTextReadsBackOrIsRefused_data();
    void savedTextReadsBackOrIsRefused();
    void koreanSavesReadElsewhereAsHere_data();
    void koreanSavesReadElsewhereAsHere();
    void ucs2SavesNoPair_data();
    void ucs2SavesNoPair();
    void startOfTheFileReadsBack_data();
    void startOfTheFileReadsBack();
    void statefulFilesSaveAsRead_data();
    void statefulFilesSaveAsRead();
    void statefulLinesCutBetweenPieces_data();
    void statefulLinesCutBetweenPieces();
    void editedRunsReadBackInTheStateBeforeThem_data();
    void editedRunsReadBackInTheStateBeforeThem();
    void designationStandsOnceAfterTheDeclaration_data();
    void designationStandsOnceAfterTheDeclaration();
    void ebcdicIsReadInTheCodePageItNames_data();
    void ebcdicIsReadInTheCodePageItNames();
    void newTextGetsALineEndAfterEveryLine();
    void progress();
    void saveKeepsTheChangedMarkWhenTheTextMovedOn();

private:
    QTemporaryDir m_dir;
};

void TestTextFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestTextFile::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("finalLineEnd");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("empty file") << QByteArray() << QStringList{""} << "\n" << false << QByteArray("UTF-8");
    QTest::newRow("one line without end") << QByteArray("abc") << QStringList{"abc"} << "\n" << false
                                          << QByteArray("UTF-8");
    QTest::newRow("one line with crlf") << QByteArray("abc\r\n") << QStringList{"abc"} << "\r\n" << true
                                        << QByteArray("UTF-8");
    QTest::newRow("blank line crlf") << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"} << "\r\n" << false
                                     << QByteArray("UTF-8");
    QTest::newRow("blank line lf") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"} << "\n" << true
                                   << QByteArray("UTF-8");
    QTest::newRow("cr") << QByteArray("a\rb\r") << QStringList{"a", "b"} << "\r" << true << QByteArray("UTF-8");
    QTest::newRow("only a line end") << QByteArray("\n") << QStringList{""} << "\n" << true << QByteArray("UTF-8");
    QTest::newRow("long line") << QByteArray(20000, 'q') << QStringList{QString(20000, u'q')} << "\n" << false
                               << QByteArray("UTF-8");

    // A CR as the last byte of one read piece and an LF as the first of the next.
    QByteArray crlf = QByteArray(8191, 'x') + "\r\n" + "y";
    QTest::newRow("cr lf across pieces") << crlf << QStringList{QString(8191, u'x'), "y"} << "\r\n" << false
                                         << QByteArray("UTF-8");
    QByteArray lone = QByteArray(8191, 'x') + "\rz";
    QTest::newRow("cr alone at a piece end") << lone << QStringList{QString(8191, u'x'), "z"} << "\r" << false
                                             << QByteArray("UTF-8");
    // Characters of two, three and four bytes cut by the end of a piece.
    for (const char *c : {"\xc3\xa9", "\xe6\xbc\xa2", "\xf0\x9f\x98\x80"}) {
        const QByteArray ch(c);
        for (int before = 8192 - int(ch.size()) + 1; before < 8192; ++before) {
            const QByteArray bytes = QByteArray(before, 'a') + ch + "\nb";
            QTest::addRow("%d-byte character at %d", int(ch.size()), before)
                << bytes << QStringList{QString(before, u'a') + QString::fromUtf8(ch), "b"} << "\n" << false
                << QByteArray("UTF-8");
        }
    }
    QTest::newRow("latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe9\xe8</a>")
                                      << QStringList{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                                     QString::fromUtf8("<a>éè</a>")}
                                      << "\n" << false << QByteArray("ISO-8859-1");
    QTest::newRow("utf-16 without mark") << QByteArray::fromHex("3c003f0078006d006c003f003e000a00ac00")
                                         << QStringList{"<?xml?>", QString(QChar(0xAC))} << "\n" << false
                                         << QByteArray("UTF-16LE");
    // A declaration is found up to its end, its line ends counted as they
    // stand, however far that is: in the first read piece and past it.
    for (int breaks : {300, 5000}) {
        const QByteArray bytes = "<?xml version=\"1.0\"" + QByteArray("\r\n").repeated(breaks)
                                 + "encoding=\"ISO-8859-1\"?>\r\n<d>caf\xc3\xa9</d>";
        QStringList lines{"<?xml version=\"1.0\""};
        for (int i = 1; i < breaks; ++i)
            lines << QString();
        lines << "encoding=\"ISO-8859-1\"?>" << QString::fromUtf8("<d>caf\xc3\x83\xc2\xa9</d>");
        QTest::addRow("declaration over %d CR LF line ends", breaks)
            << bytes << lines << "\r\n" << false << QByteArray("ISO-8859-1");
    }
    QTest::newRow("declaration with a line end right after <?xml")
        << QByteArray("<?xml\nversion=\"1.0\" encoding=\"ISO-8859-1\"?>\n<d>caf\xe9</d>")
        << QStringList{"<?xml", "version=\"1.0\" encoding=\"ISO-8859-1\"?>", QString::fromUtf8("<d>caf\xc3\xa9</d>")}
        << "\n" << false << QByteArray("ISO-8859-1");
    // EBCDIC, told by "<?xm" in it: CR LF is 0D 25; its NEL (15) and 0A
    // (U+008E) end no line.
    const QStringList ebcdic{"<?xml version=\"1.0\" encoding=\"IBM037\"?>", QStringLiteral("<a>caf\u00e9 [\u0085\u008e]</a>")};
    QTest::newRow("IBM037, CR LF") << systemBytes("IBM037", ebcdic.join(u"\r\n") + QStringLiteral("\r\n")) << ebcdic << "\r\n" << true
                                   << QByteArray("IBM037");
    // Only "<?xml" and a blank start a declaration: without one it is UTF-8.
    QTest::newRow("stylesheet instruction naming an encoding")
        << QByteArray("<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\" encoding=\"ISO-8859-1\"?>\n<d>caf\xe9</d>\n")
        << QStringList{"<?xml-stylesheet href=\"s.xsl\" type=\"text/xsl\" encoding=\"ISO-8859-1\"?>",
                       QStringLiteral("<d>caf") + QChar(0xDCE9) + QStringLiteral("</d>")}
        << "\n" << true << QByteArray("UTF-8");
}

void TestTextFile::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QString, lineEnd);
    QFETCH(bool, finalLineEnd);
    QFETCH(QByteArray, encoding);
    const QString path = m_dir.filePath(QStringLiteral("read.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.decodingErrors);
    QCOMPARE(linesOf(m), lines);
    QCOMPARE(m.getFormat().lineEnd, lineEnd);
    QCOMPARE(m.getFormat().finalLineEnd, finalLineEnd);
    QCOMPARE(m.getFormat().encoding, encoding);
    // Written back unchanged: the same bytes.
    const QString out = m_dir.filePath(QStringLiteral("written.xml"));
    const TextFile::WriteResult w = m.write(out);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(out), bytes);
}

void TestTextFile::fixturesRoundTripByteForByte_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bom");
    QTest::newRow("utf-8") << "utf8.xml" << 4 << QString::fromUtf8(
        "<note lang=\"fr\">Crème brûlée, naïve façade — “quoted” 日本語 한국어 😀</note>") << false;
    QTest::newRow("latin-1, crlf, no final line end")
        << "latin1-crlf-nofinal.xml" << 3 << QString::fromUtf8("  <dish>Smørrebrød, Ærøskøbing, Straße</dish>")
        << false;
    QTest::newRow("euc-kr") << "euckr.xml" << 2 << QString::fromUtf8("  <제목>한국어 문서</제목>") << false;
    QTest::newRow("utf-16 with mark") << "utf16le-bom.xml" << 1 << QString::fromUtf8("<a>Grüße 漢字</a>") << true;
    QTest::newRow("cr line ends") << "cr.xml" << 3 << QString() << false;
    QTest::newRow("utf-8 mark, no final line end") << "utf8-bom-nofinal.xml" << 1 << QString::fromUtf8("<r>é</r>")
                                                    << true;
}

void TestTextFile::fixturesRoundTripByteForByte()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(bool, bom);
    TextModel m;
    const TextFile::ReadResult r = m.read(fixture(file));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.decodingErrors && !r.unknownEncoding);
    QVERIFY(!r.bomDisagrees && !r.bytesDisagree);
    QCOMPARE(m.getLine(line), text);
    QCOMPARE(m.getFormat().byteOrderMark, bom);
    const QString out = m_dir.filePath(QStringLiteral("copy-") + file);
    const TextFile::WriteResult w = m.write(out);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(out), readAll(fixture(file)));
}

void TestTextFile::shortReadsAreNotTheEnd()
{
    const QByteArray bytes = readAll(fixture(QStringLiteral("euckr.xml"))) + QByteArray(20000, 'x') + "\r\nend";
    TrickleDevice device(bytes);
    TextFile::ReadResult r = TextFile::read(device, bytes.size());
    QVERIFY(r.ok);
    QCOMPARE(r.bytes, bytes.size());
    LineMan lines;
    lines.setLines(std::move(r.lines));
    QCOMPARE(lines.getString(2), QString::fromUtf8("  <제목>한국어 문서</제목>"));
    QCOMPARE(lines.getString(lines.size() - 1), QString("end"));
    QCOMPARE(lines.getString(lines.size() - 2), QString(20000, u'x'));
    QCOMPARE(lines.getString(lines.size() - 3), QString::fromUtf8("</문서>"));
}

void TestTextFile::readFailingPartwayGivesNoLines_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<qint64>("failAt");
    // At the start, inside the first batch handed on, and well after many.
    for (const char *encoding : {"UTF-8", "Shift_JIS", "ISO-2022-JP", "windows-1252"})
        for (const qint64 at : {qint64(0), qint64(100), qint64(1 << 20)})
            QTest::addRow("%s at %lld", encoding, at) << QByteArray(encoding) << at;
}

void TestTextFile::readFailingPartwayGivesNoLines()
{
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, failAt);
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<a>\n";
    while (bytes.size() < 4 * 1024 * 1024)
        bytes += "  <b>line of text</b>\n";
    FailingDevice device(bytes, failAt);
    const TextFile::ReadResult r = TextFile::read(device, bytes.size());
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("the disk went away"));
    QCOMPARE(r.lines.size(), 0);
}

void TestTextFile::failedReadKeepsTheText()
{
    TextModel m;
    m.setText(QStringLiteral("kept\ntext"));
    m.insert_char(0, 0, u'!');
    for (const QString &path : {m_dir.filePath(QStringLiteral("missing.xml")), m_dir.path()}) {
        const TextFile::ReadResult r = m.read(path);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(linesOf(m), QStringList({"!kept", "text"}));
        QVERIFY(m.canUndo());
    }
}

void TestTextFile::bytesNotInTheEncodingAreKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");         // where the first such byte stands
    QTest::addColumn<QString>("text");     // that line as read
    QTest::addColumn<bool>("kept");        // the read says bytes were kept
    QTest::addColumn<QByteArray>("edited"); // the file after "<!--x-->" is typed at the end of the first line

    const QChar e9(0xDCE9), e8(0xDCE8);
    QTest::newRow("undeclared latin-1") << QByteArray("<a>\n<b>caf\xe9 cr\xe8me</b>\n</a>\n") << 1
                                        << QStringLiteral("<b>caf") + e9 + QStringLiteral(" cr") + e8
                                               + QStringLiteral("me</b>")
                                        << true << QByteArray("<a><!--x-->\n<b>caf\xe9 cr\xe8me</b>\n</a>\n");
    // Two stray bytes on either side of the 8192-byte pieces the file is read in.
    const QByteArray longLine = QByteArray(8188, 'y');
    QTest::newRow("stray bytes across read pieces")
        << QByteArray("<a>\n" + longLine + "\xe9\xe8z</a>") << 1 << QString::fromLatin1(longLine) + e9 + e8 + "z</a>"
        << true << QByteArray("<a><!--x-->\n" + longLine + "\xe9\xe8z</a>");
    QTest::newRow("a character cut off by the end") << QByteArray("<a/>\n\xe6\xbc") << 1
                                                    << units({0xDCE6, 0xDCBC}) << true
                                                    << QByteArray("<a/><!--x-->\n\xe6\xbc");
    QTest::newRow("overlong form and a surrogate in utf-8") << QByteArray("<a/>\n\xc0\xaf\xed\xa0\x80")
                                                              << 1
                                                              << units({0xDCC0, 0xDCAF, 0xDCED, 0xDCA0, 0xDC80})
                                                              << true
                                                              << QByteArray("<a/><!--x-->\n\xc0\xaf\xed\xa0\x80");
    QTest::newRow("shift_jis") << QByteArray("<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x82\xa0\x80\xfd</a>")
                               << 1 << QString::fromUtf8("<a>あ") + QChar(0xDC80) + QChar(0xDCFD) + "</a>" << true
                               << QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><!--x-->\n"
                                             "<a>\x82\xa0\x80\xfd</a>");
    QTest::newRow("euc-kr") << QByteArray("<?xml version='1.0' encoding='EUC-KR'?>\n<a>\xff\xb0\xa1</a>") << 1
                            << QString::fromUtf8("<a>") + QChar(0xDCFF) + QString::fromUtf8("가</a>") << true
                            << QByteArray("<?xml version='1.0' encoding='EUC-KR'?><!--x-->\n<a>\xff\xb0\xa1</a>");
    QTest::newRow("windows-1252") << QByteArray("<?xml version='1.0' encoding='windows-1252'?>\n<a>\x81\x80</a>")
                                  << 1 << QStringLiteral("<a>") + QChar(0xDC81) + QChar(0x20AC) + "</a>" << true
                                  << QByteArray("<?xml version='1.0' encoding='windows-1252'?><!--x-->\n"
                                                "<a>\x81\x80</a>");
    // A lone surrogate in UTF-16 is no character: its two bytes are kept.
    QTest::newRow("utf-16 lone surrogate") << QByteArray::fromHex("fffe3c0061003e000a0080dc0a00") << 1
                                           << units({0xDC80, 0xDCDC}) << true
                                           << QByteArray::fromHex("fffe3c0061003e00"
                                                                  "3c0021002d002d0078002d002d003e00"
                                                                  "0a0080dc0a00");
}

void TestTextFile::bytesNotInTheEncodingAreKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(bool, kept);
    QFETCH(QByteArray, edited);
    const QString path = m_dir.filePath(QStringLiteral("kept.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.keptBytes, kept);
    QVERIFY(!r.decodingErrors);
    QCOMPARE(m.getLine(line), text);

    TextFile::WriteResult w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path), bytes);
    m.insertString(0, m.getLine(0).size(), QStringLiteral("<!--x-->"));
    w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path), edited);
}

void TestTextFile::editsNeverJoinAKeptByte_data()
{
    // A lone high surrogate put right before a byte kept from the file
    // (U+DC80 + byte) would make one character of the two and lose the byte.
    // Each edit also on a long line, whose edits are journalled step by step.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("lead");
    QTest::addColumn<QString>("line");
    const struct
    {
        const char *name;
        const char *edit;
        QString line;
    } cases[] = {
        {"typing the first half alone", "type high", QStringLiteral("a") + QChar(0xDCE9)},
        {"typing a whole character", "type pair", QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QChar(0xDCE9)},
        {"pasting a lone half", "paste high", QStringLiteral("a") + QChar(0xFFFD) + QChar(0xDCE9)},
        {"deleting what stood between", "delete between", QStringLiteral("a") + QChar(0xFFFD) + QChar(0xDCE9)},
        {"joining two lines", "join lines", QStringLiteral("a") + QChar(0xFFFD) + QChar(0xDCE9)},
    };
    for (const auto &c : cases) {
        for (int lead : {0, 6000})
            QTest::addRow("%s%s", c.name, lead ? ", long line" : "") << QString::fromLatin1(c.edit) << lead << c.line;
    }
}

void TestTextFile::editsNeverJoinAKeptByte()
{
    QFETCH(QString, edit);
    QFETCH(int, lead);
    QFETCH(QString, line);
    const QString path = m_dir.filePath(QStringLiteral("join.xml"));
    const QString before(lead, u'x');
    QVERIFY(writeAll(path, before.toLatin1() + "a\xe9\n"));
    TextModel m;
    QVERIFY(m.read(path).ok);
    const QString original = before + QStringLiteral("a") + QChar(0xDCE9);
    QCOMPARE(m.getLine(0), original);
    const QChar high(0xD83D), low(0xDE00);
    const int a = lead; // the column of the a
    if (edit == QLatin1String("type high") || edit == QLatin1String("type pair")) {
        m.setCaretPosition(1, a + 2);
        m.typeChar(high);
        if (edit == QLatin1String("type pair"))
            m.typeChar(low);
    } else if (edit == QLatin1String("paste high")) {
        m.insertString(0, a + 1, QString(high));
    } else if (edit == QLatin1String("delete between")) {
        // The half came in away from the byte: it is left alone there.
        m.insertString(0, a + 1, QString(high) + u'x');
        QCOMPARE(m.getLine(0), before + QStringLiteral("a") + high + u'x' + QChar(0xDCE9));
        m.delete_char(0, a + 2);
    } else {
        m.setText(before + QStringLiteral("a") + high + u'\n' + QChar(0xDCE9));
        m.join_line(0, a + 2);
    }
    const QString edited = before + line;
    QCOMPARE(m.getLine(0), edited);
    if (edit != QLatin1String("join lines")) {
        // Undo gives the line back as it was read, redo the edit.
        while (m.canUndo())
            m.undo();
        QCOMPARE(m.getLine(0), original);
        while (m.canRedo())
            m.redo();
        QCOMPARE(m.getLine(0), edited);
    }
    // Written back, the byte is the byte it was.
    const TextFile::WriteResult w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    QVERIFY(readAll(path).endsWith("\xe9\n"));
}

void TestTextFile::failedWriteKeepsTheOldFile()
{
    const QString path = m_dir.filePath(QStringLiteral("old.xml"));
    const QByteArray old("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe9</a>\n");
    QVERIFY(writeAll(path, old));
    TextModel m;
    QVERIFY(m.read(path).ok);
    m.insertString(1, 4, QString::fromUtf8("漢")); // not in ISO-8859-1
    QVERIFY(m.isDirty());
    TextFile::WriteResult w = m.write(path);
    QVERIFY(!w.ok);
    QCOMPARE(w.badLine, 2);
    QCOMPARE(readAll(path), old);
    QVERIFY(m.isDirty());
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).contains(QStringLiteral("old.xml")));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("old.xml*")}, QDir::Files).size(), 1); // no leftovers

    m.delete_char(1, 4);
    w = m.write(m_dir.filePath(QStringLiteral("no/such/dir/x.xml")));
    QVERIFY(!w.ok);
    QVERIFY(m.isDirty());
    w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path), old);
    QVERIFY(!m.isDirty());
}

void TestTextFile::sizeLimitKeepsTheOldFile_data()
{
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<int>("lines"); // of 100 bytes each
    QTest::newRow("crossed by a full block") << 100000 << 2010;
    // The end of the text waits in the file's write buffer until it is closed.
    QTest::newRow("crossed by the buffered end") << 200000 << 2010;
    QTest::newRow("a small file") << 1000 << 20;
}

void TestTextFile::sizeLimitKeepsTheOldFile()
{
    QFETCH(int, sizeLimit);
    QFETCH(int, lines);
    const QString path = m_dir.filePath(QStringLiteral("limited.xml"));
    const QByteArray old("<old/>\n");
    QVERIFY(writeAll(path, old));
    TextModel m;
    QVERIFY(m.read(path).ok);
    m.setText(QString(99, u'x').append(u'\n').repeated(lines));
    m.setDirty(true);
    TextFile::WriteResult w;
    {
        FileSizeLimit limit{rlim_t(sizeLimit)};
        QVERIFY(limit.ok());
        w = m.write(path);
    }
    QVERIFY(!w.ok);
    QVERIFY(!w.error.isEmpty());
    QCOMPARE(readAll(path), old);
    QVERIFY(m.isDirty());
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("limited.xml*")}, QDir::Files).size(), 1); // no leftovers
}

void TestTextFile::writingFollowsTheDeclaration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("no declaration") << QString::fromUtf8("<a>é</a>") << QByteArray("<a>\xc3\xa9</a>\n") << false;
    QTest::newRow("latin-1") << QString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>é</a>")
                             << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>\xe9</a>\n") << false;
    QTest::newRow("declaration over two lines")
        << QString::fromUtf8("<?xml version='1.0'\n  encoding='windows-1252'?><a>€</a>")
        << QByteArray("<?xml version='1.0'\n  encoding='windows-1252'?><a>\x80</a>\n") << false;
    // The designation goes after the declaration, where a read finds the declaration first.
    QTest::newRow("ISO-2022-KR") << QString::fromUtf8("<?xml version='1.0' encoding='ISO-2022-KR'?>\n<a>\xed\x95\x9c</a>")
                                 << QByteArray("<?xml version='1.0' encoding='ISO-2022-KR'?>\x1b$)C\n<a>\x0e\x47\x51\x0f</a>\n")
                                 << false;
    // UTF-7 writes what ASCII says on its own as itself: the declaration
    // and the markup read as ASCII.
    QTest::newRow("UTF-7") << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<a t=\"x+y\">\xed\x95\x9c\xea\xb8\x80 \\~</a>")
                           << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<a t=\"x+-y\">+1VyuAA +AFwAfg</a>\n")
                           << false;
    const QString ebcdic = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"IBM1047\"?>\n<a>caf\xc3\xa9 [\xc2\xa2]</a>");
    QTest::newRow("IBM1047") << ebcdic << systemBytes("IBM1047", ebcdic + u'\n') << false;
    // Written as anything else, the file would claim one encoding and hold another.
    QTest::newRow("unknown encoding: refused") << QString::fromUtf8("<?xml version='1.0' encoding='x-nowhere'?><a>é</a>")
                                               << QByteArray() << true;
}

void TestTextFile::writingFollowsTheDeclaration()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unknown);
    TextModel m;
    m.setText(text);
    const QString path = m_dir.filePath(QStringLiteral("declared.xml"));
    QVERIFY(writeAll(path, "old"));
    m.setDirty(true);
    const TextFile::WriteResult w = m.write(path);
    QCOMPARE(w.unknownEncoding, unknown);
    if (unknown) {
        QVERIFY(!w.ok);
        QVERIFY2(w.error.contains(QLatin1String("\"x-nowhere\"")), qPrintable(w.error));
        QCOMPARE(readAll(path), QByteArray("old"));
        QVERIFY(m.isDirty());
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path), bytes);
    TextModel back;
    const TextFile::ReadResult r = back.read(path);
    QVERIFY(r.ok);
    QCOMPARE(r.unknownEncoding, unknown);
    QCOMPARE(linesOf(back).join(u'\n'), text);
    // and saved unchanged, it stays as it is
    QVERIFY(back.write(path).ok);
    QCOMPARE(readAll(path), bytes);
}

void TestTextFile::declarationAgainstTheMarkAndTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bomDisagrees");
    QTest::addColumn<bool>("bytesDisagree");
    const auto declaring = [](const char *encoding) {
        return QStringLiteral("<?xml version='1.0' encoding='%1'?>\n<a>\u00e9</a>\n").arg(QLatin1String(encoding));
    };
    const auto le16 = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    const auto be16 = [&](const QString &s) {
        QByteArray b = le16(s);
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            std::swap(b[i], b[i + 1]);
        return b;
    };
    const auto le32 = [](const QString &s) {
        QByteArray b;
        for (const uint c : s.toUcs4())
            b += QByteArray(1, char(c & 0xFF)) + char((c >> 8) & 0xFF) + char((c >> 16) & 0xFF) + char(c >> 24);
        return b;
    };
    QTest::newRow("utf-16 mark, UTF-16 declared") << "\xff\xfe" + le16(declaring("UTF-16")) << false << false;
    QTest::newRow("utf-16 mark, ISO-10646-UCS-2 declared")
        << "\xff\xfe" + le16(declaring("ISO-10646-UCS-2")) << false << false;
    QTest::newRow("utf-16le mark, UTF-16LE declared") << "\xff\xfe" + le16(declaring("UTF-16LE")) << false << false;
    QTest::newRow("utf-16be mark, UTF-16LE declared") << "\xfe\xff" + be16(declaring("UTF-16LE")) << true << false;
    QTest::newRow("utf-16 mark, UTF-8 declared") << "\xff\xfe" + le16(declaring("UTF-8")) << true << false;
    // Other names of 16-bit encodings agree with UTF-16 found from a mark or
    // the first bytes, in either byte order.
    QTest::newRow("utf-16 mark, CSUNICODE declared") << "\xff\xfe" + le16(declaring("CSUNICODE")) << false << false;
    QTest::newRow("utf-16be mark, UCS-2 declared") << "\xfe\xff" + be16(declaring("UCS-2")) << false << false;
    QTest::newRow("utf-16be without a mark, UCS2 declared") << be16(declaring("UCS2")) << false << false;
    QTest::newRow("utf-16le without a mark, UCS-2 declared") << le16(declaring("UCS-2")) << false << false;
    QTest::newRow("utf-16 without a mark, UTF-16 declared") << le16(declaring("UTF-16")) << false << false;
    QTest::newRow("utf-16 without a mark, ISO-8859-1 declared") << le16(declaring("ISO-8859-1")) << false << true;
    QTest::newRow("utf-32 mark, UCS-4 declared")
        << QByteArray("\xff\xfe\0\0", 4) + le32(declaring("UCS-4")) << false << false;
    QTest::newRow("utf-8 mark, utf8 declared") << "\xef\xbb\xbf" + declaring("utf8").toUtf8() << false << false;
    QTest::newRow("utf-8 mark, US-ASCII declared") << "\xef\xbb\xbf" + declaring("US-ASCII").toUtf8() << true << false;
    QTest::newRow("8-bit bytes, UTF-32 declared") << declaring("UTF-32").toUtf8() << false << true;
    QTest::newRow("8-bit bytes, EUC-KR declared") << declaring("EUC-KR").toUtf8() << false << false;
    // A declaration read as ASCII cannot name EBCDIC truthfully.
    QTest::newRow("8-bit bytes, IBM037 declared") << declaring("IBM037").toUtf8() << false << true;
    // An unknown encoding is said otherwise, and the text is not saved until it changes.
    QTest::newRow("unknown encoding") << declaring("x-nowhere").toUtf8() << false << false;
    // Qt takes this name for UTF-8, the table of names does not: read as
    // UTF-8 with the stray byte kept, and not saved under that name.
    QTest::newRow("UTF--8 declared, a stray byte") << declaring("UTF--8").toUtf8() + "<b>\xe9</b>\n" << false << false;
}

void TestTextFile::declarationAgainstTheMarkAndTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bomDisagrees);
    QFETCH(bool, bytesDisagree);
    const QString path = m_dir.filePath(QStringLiteral("against.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.bomDisagrees, bomDisagrees);
    QCOMPARE(r.bytesDisagree, bytesDisagree);
    QCOMPARE(m.getLine(0).left(5), QStringLiteral("<?xml"));
    // Unchanged, the text is written as it was read.
    const TextFile::WriteResult w = m.write(path);
    QCOMPARE(w.ok, !r.unknownEncoding);
    QCOMPARE(readAll(path), bytes);
}

void TestTextFile::changedDeclarationDecidesTheSave_data()
{
    QTest::addColumn<QByteArray>("bytes");    // the file as read
    QTest::addColumn<QString>("declared");    // the encoding the declaration is made to name
    QTest::addColumn<QByteArray>("saved");    // the file saved; empty: the save is refused
    QTest::addColumn<int>("refusedLine");     // the refusal names this line
    QTest::addColumn<bool>("unknown");        // the refusal says the encoding is unknown
    const auto declaring = [](const char *encoding, const QByteArray &rest) {
        return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>\n" + rest;
    };
    const auto le16 = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    const auto be16 = [&](const QString &s) {
        QByteArray b = le16(s);
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            std::swap(b[i], b[i + 1]);
        return b;
    };

    // Latin-1 bytes in a file read as UTF-8 are kept. In an encoding of
    // several bytes a character they would join the next byte when read
    // back ("M\xC4rz" would read "M\uD6A3z" in EUC-KR), and in a byte
    // encoding they would read back as characters, not as the bytes kept:
    // the save is refused.
    const QByteArray stray = "<d>M\xc4rz caf\xe9\xe9</d>\n";
    for (const char *multi : {"EUC-KR", "Shift_JIS", "GBK", "Big5"})
        QTest::addRow("kept bytes, made %s", multi) << declaring("UTF-8", stray) << QString::fromLatin1(multi)
                                                   << QByteArray() << 2 << false;
    for (const char *single : {"ISO-8859-1", "windows-1252"})
        QTest::addRow("kept bytes, made %s", single) << declaring("UTF-8", stray) << QString::fromLatin1(single)
                                                    << QByteArray() << 2 << false;
    // The same encoding under another letter case: the bytes stand as they stood.
    const QByteArray euc = "<d>\xff\xb0\xa1</d>\n";
    QTest::newRow("kept byte in EUC-KR, made euc-kr")
        << declaring("EUC-KR", euc) << "euc-kr" << declaring("euc-kr", euc) << 0 << false;
    // CP949 bytes labelled EUC-KR: declared CP949 or UTF-8, the syllable
    // EUC-KR lacks is written, also on the declaration's line, which the
    // edit writes anew; the other way, CP949 made EUC-KR, it is not.
    const QByteArray extended = "<d>\x8c\x63</d>\n";
    const auto oneLine = [&](const char *encoding) { return declaring(encoding, QByteArray()).chopped(1) + extended; };
    QTest::newRow("CP949 bytes labelled EUC-KR, made CP949")
        << oneLine("EUC-KR") << "CP949" << oneLine("CP949") << 0 << false;
    QTest::newRow("CP949 bytes labelled EUC-KR, made UTF-8")
        << declaring("EUC-KR", extended) << "UTF-8" << declaring("UTF-8", "<d>\xeb\x98\xa0</d>\n") << 0 << false;
    QTest::newRow("CP949, made EUC-KR") << declaring("CP949", extended) << "EUC-KR" << QByteArray() << 2 << false;
    // A name Qt would take for UTF-8 (and then write U+FFFD for a kept
    // byte) is unknown here, as on reading.
    QTest::newRow("kept bytes, made UTF--8") << declaring("UTF-8", stray) << "UTF--8" << QByteArray() << 0 << true;
    // A 16-bit name is plain UTF-16: a mark, in the machine's byte order.
    QTest::newRow("made CSUNICODE") << declaring("UTF-8", "<d/>\n") << "CSUNICODE"
                                    << "\xff\xfe" + le16(QString::fromLatin1(declaring("CSUNICODE", "<d/>\n"))) << 0
                                    << false;
    // UTF-32 without a mark is read in either byte order by one reader or
    // another: it gets one, unless the declaration names the order.
    const auto le32 = [](const QString &s) {
        QByteArray b;
        for (const uint c : s.toUcs4())
            b += QByteArray(1, char(c & 0xFF)) + char((c >> 8) & 0xFF) + char((c >> 16) & 0xFF) + char(c >> 24);
        return b;
    };
    const auto be32 = [&](const QString &s) {
        QByteArray b = le32(s);
        for (qsizetype i = 0; i + 3 < b.size(); i += 4) {
            std::swap(b[i], b[i + 3]);
            std::swap(b[i + 1], b[i + 2]);
        }
        return b;
    };
    const QByteArray plain = "<d>caf\xc3\xa9</d>\n";
    QTest::newRow("made UTF-32LE") << declaring("UTF-8", plain) << "UTF-32LE"
                                   << le32(QString::fromUtf8(declaring("UTF-32LE", plain))) << 0 << false;
    QTest::newRow("made UTF-32") << declaring("UTF-8", plain) << "UTF-32"
                                 << QByteArray("\xff\xfe\0\0", 4) + le32(QString::fromUtf8(declaring("UTF-32", plain)))
                                 << 0 << false;
    QTest::newRow("made UTF-32BE") << declaring("UTF-8", plain) << "UTF-32BE"
                                   << be32(QString::fromUtf8(declaring("UTF-32BE", plain))) << 0 << false;

    // UTF-7's declaration and markup stand in ASCII.
    QTest::newRow("made UTF-7") << declaring("UTF-8", "<d a=\"+\">caf\xc3\xa9</d>\n") << "UTF-7"
                                << declaring("UTF-7", "<d a=\"+-\">caf+AOk</d>\n") << 0 << false;
    // EBCDIC both ways: its declaration is found in EBCDIC.
    QTest::newRow("made IBM037") << declaring("UTF-8", plain) << "IBM037"
                                 << systemBytes("IBM037", QString::fromUtf8(declaring("IBM037", plain))) << 0 << false;
    QTest::newRow("IBM500, made UTF-8") << systemBytes("IBM500", QString::fromUtf8(declaring("IBM500", plain))) << "UTF-8"
                                        << declaring("UTF-8", plain) << 0 << false;
    // A UTF-16 file follows its changed declaration as other files do.
    const QString text = QString::fromUtf8("<d>caf\xc3\xa9</d>\n");
    const auto utf16 = [&](const char *encoding) {
        return QString::fromLatin1(declaring(encoding, QByteArray())) + text;
    };
    QTest::newRow("utf-16 mark, made ISO-8859-1")
        << "\xff\xfe" + le16(utf16("UTF-16")) << "ISO-8859-1" << declaring("ISO-8859-1", "<d>caf\xe9</d>\n") << 0
        << false;
    QTest::newRow("utf-16le mark, made UTF-16BE")
        << "\xff\xfe" + le16(utf16("UTF-16LE")) << "UTF-16BE" << "\xfe\xff" + be16(utf16("UTF-16BE")) << 0 << false;
    QTest::newRow("utf-16le mark, made UTF-16: the order stays")
        << "\xff\xfe" + le16(utf16("UTF-16LE")) << "UTF-16" << "\xff\xfe" + le16(utf16("UTF-16")) << 0 << false;
    QTest::newRow("utf-16 mark, made UTF-8")
        << "\xff\xfe" + le16(utf16("UTF-16")) << "UTF-8" << "\xef\xbb\xbf" + declaring("UTF-8", text.toUtf8()) << 0
        << false;
    QTest::newRow("utf-16 mark, made an unknown name")
        << "\xff\xfe" + le16(utf16("UTF-16")) << "x-nowhere" << QByteArray() << 0 << true;
    // A unit of UTF-16 that is no character is kept byte by byte; another
    // byte order has no place for such bytes.
    QTest::newRow("utf-16le lone surrogate, made UTF-16BE")
        << "\xff\xfe" + le16(utf16("UTF-16LE")) + QByteArray("\x41\xdc", 2) << "UTF-16BE" << QByteArray() << 3
        << false;
}

// The declaration changed, the save writes what it names, or says why not;
// what it writes reads back as the text that was saved.
void TestTextFile::changedDeclarationDecidesTheSave()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, declared);
    QFETCH(QByteArray, saved);
    QFETCH(int, refusedLine);
    QFETCH(bool, unknown);
    const QString path = m_dir.filePath(QStringLiteral("redeclared.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QString first = m.getLine(0);
    const int start = int(first.indexOf(QLatin1String("encoding=\""))) + 10;
    m.delete_section(0, start, 0, int(first.indexOf(u'"', start)), true);
    m.insertString(0, start, declared);
    const QStringList edited = linesOf(m);

    const TextFile::WriteResult w = m.write(path);
    if (saved.isEmpty()) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, refusedLine);
        QCOMPARE(w.unknownEncoding, unknown);
        QVERIFY2(w.error.contains(declared), qPrintable(w.error));
        QCOMPARE(readAll(path), bytes);
        QVERIFY(m.isDirty());
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path).toHex(' '), saved.toHex(' '));
    TextModel back;
    const TextFile::ReadResult again = back.read(path);
    QVERIFY(again.ok);
    QVERIFY(!again.bomDisagrees && !again.bytesDisagree && !again.unknownEncoding);
    // Read back as the text saved, kept bytes as kept bytes.
    QCOMPARE(linesOf(back), edited);
}

void TestTextFile::editNextToAKeptByte_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("line");   // the second line of the file, holding a kept byte
    QTest::addColumn<int>("at");            // where the edit goes in, in code units; -1: no edit
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // A lead byte followed by '<' is not a character: it is kept. What is
    // typed right after it may complete it into one.
    QTest::newRow("Shift_JIS, '@' after a lead byte") << QByteArray("Shift_JIS") << QByteArray("<d>\x81</d>") << 4
                                                      << "@" << true;
    QTest::newRow("Big5, 'A' after a lead byte") << QByteArray("Big5") << QByteArray("<d>\xa4</d>") << 4 << "A"
                                                 << true;
    QTest::newRow("GBK, 'A' after a lead byte") << QByteArray("GBK") << QByteArray("<d>\x81</d>") << 4 << "A" << true;
    // EUC-KR is read as CP949, which has no A2 E8; libxml2 reads EUC-KR
    // strictly, where A2 E8 is U+327E: U+70CF (E8 A1) typed after a kept
    // A2 would read as it and A1.
    QTest::newRow("EUC-KR, U+70CF after A2") << QByteArray("EUC-KR") << QByteArray("<d>\xa2</d>") << 4
                                             << QStringLiteral("\u70CF") << true;
    // An edit that leaves the kept byte's neighbours alone, a blank that
    // completes nothing, and no edit at all: saved, and read back the same.
    QTest::newRow("Shift_JIS, edit away from it") << QByteArray("Shift_JIS") << QByteArray("<d>\x81</d>") << 1
                                                  << "x" << false;
    QTest::newRow("Big5, a blank after it") << QByteArray("Big5") << QByteArray("<d>\xa4</d>") << 4 << " " << false;
    QTest::newRow("EUC-KR, kept byte at the end of the line, no edit")
        << QByteArray("EUC-KR") << QByteArray("<d>x</d>\xb0") << -1 << "" << false;
}

// A save never writes a kept byte beside a byte it joins with: the file
// would read back as another character. It is refused instead.
void TestTextFile::editNextToAKeptByte()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, line);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + line + "\n";
    const QString path = m_dir.filePath(QStringLiteral("kept-next.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.keptBytes);
    if (at >= 0)
        m.insertString(1, at, typed);
    const QStringList edited = linesOf(m);

    const TextFile::WriteResult w = m.write(path);
    if (refused) {
        QVERIFY(!w.ok);
        // The kept byte that the typed character would join names the place.
        QCOMPARE(w.badLine, 2);
        QCOMPARE(w.badColumn, at);
        QCOMPARE(w.badByte, int(uchar(line.at(at - 1))));
        QVERIFY(w.readsBackOther);
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    if (at < 0)
        QCOMPARE(readAll(path), bytes);
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
}

namespace {
QByteArray utf16le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

QByteArray declared(const char *encoding, const QByteArray &rest)
{
    return "<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) + "\"?>\n" + rest;
}
} // namespace

void TestTextFile::unchangedLinesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding"); // the encoding read
    QTest::addColumn<bool>("stateful");    // opening says its bytes depend on the bytes before them
    // Two byte sequences that decode to one character: each line keeps the
    // one it was read from, also where two lines hold the same text.
    QTest::newRow("Big5 A2 CC and A4 51") << declared("Big5", "<a>\xa2\xcc</a>\n<a>\xa4\x51</a>\n<a>\xa2\xcc</a>\n")
                                          << "Big5" << false;
    QTest::newRow("BIG5-HKSCS A2 A6") << declared("BIG5-HKSCS", "<a>\xa2\xa6 \xf9\xea</a>\n") << "BIG5-HKSCS" << false;
    QTest::newRow("CP932 ED 40") << declared("CP932", "<a>\xed\x40</a>\n<a>\xfa\x5c</a>\n") << "CP932" << false;
    QTest::newRow("Windows-31J ED 40") << declared("Windows-31J", "<a>\xed\x40</a>\n") << "Windows-31J" << false;
    QTest::newRow("EUC-TW 8E A1 FA A1") << declared("EUC-TW", "<a>\x8e\xa1\xfa\xa1</a>\n") << "EUC-TW" << false;
    // A CR LF pair cut between two of the pieces a file is read in: the
    // lines after it still keep their own bytes.
    QByteArray crlf = "<?xml version=\"1.0\" encoding=\"Big5\"?>\r\n<a>";
    crlf += QByteArray(8191 - crlf.size() - 4, 'x') + "</a>\r\n<a>\xa2\xcc</a>\r\n<a>\xa4\x51</a>\r\n";
    QTest::newRow("Big5, CR LF cut between two pieces") << crlf << "Big5" << false;
    // Only the bytes that cannot be decoded are kept: the byte after them
    // starts the next character, and a character held back comes first.
    QTest::newRow("GB18030 sequence cut short at the end")
        << declared("GB18030", "<a/>\xa6\x35") << "GB18030" << false;
    QTest::newRow("GB18030 sequence cut short by a line end")
        << declared("GB18030", "<a>\xa6\x35\n</a>\n") << "GB18030" << false;
    QTest::newRow("EUC-KR A2 E8 before <") << declared("EUC-KR", "<a>\xa2\xe8</a>\n") << "EUC-KR" << false;
    QTest::newRow("windows-1255 F0 9F") << declared("windows-1255", "<a>\xf0\x9f</a>\n") << "windows-1255" << false;
    QTest::newRow("windows-1258 41 81") << declared("windows-1258", "<a>A\x81</a>\n") << "windows-1258" << false;
    QTest::newRow("windows-1258 letter at the very end") << declared("windows-1258", "<a/>A") << "windows-1258"
                                                         << false;
    // A U+FEFF where a read piece starts is a character, and no mark.
    QTest::newRow("U+FEFF at a piece boundary")
        << "<a>" + QByteArray(8189, 'x') + "\xef\xbb\xbf</a>\n" << "UTF-8" << false;
    // A '>' inside the quoted name does not end the declaration.
    QTest::newRow("'>' in the encoding name, UTF-16LE without a mark")
        << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"a>b\"?><a/>\n")) << "UTF-16LE" << false;
    // Encodings whose bytes depend on the bytes before them.
    QTest::newRow("ISO-2022-JP escapes") << declared("ISO-2022-JP", "<a>\x1b(J\\x\x1b(B \x1b$@\x30\x21\x1b(B</a>\n<b/>\n")
                                         << "ISO-2022-JP" << true;
    QTest::newRow("ISO-2022-KR") << declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x47\x51\x0f</a>\n<a>\x0e\x47\x51\x0f</a>\n")
                                 << "ISO-2022-KR" << true;
    QTest::newRow("UTF-7") << declared("UTF-7", "<a>caf+AOk-</a>\n<b a=\"x\"/>\n") << "UTF-7" << true;
    // EBCDIC: CR LF is 0D 25; IBM1132 reads 70 as 'k', which it writes 92:
    // the line keeps its byte, and its line end is EBCDIC's.
    QTest::newRow("IBM037, CR LF")
        << systemBytes("IBM037", u"<?xml version=\"1.0\" encoding=\"IBM037\"?>\r\n<a>caf\u00e9</a>\r\n<b/>\r\n") << "IBM037"
        << false;
    QTest::newRow("IBM1132 70") << systemBytes("IBM1132", u"<?xml version=\"1.0\" encoding=\"IBM1132\"?>\n<a>") + "\x70"
                                       + systemBytes("IBM1132", u"</a>\n<b/>\n")
                                << "IBM1132" << false;
}

namespace {
// Saved unchanged, the text read from path is written as the bytes it was
// read from; then text put in on a line (-1 the last) at a column (-1 the
// line's end) is saved and reads back as the text.
void savedAsReadThenEdited(TextModel &m, const QString &path, const QByteArray &bytes, int line, int column,
                           const QString &text)
{
    TextFile::WriteResult w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(readAll(path).toHex(' '), bytes.toHex(' '));

    if (line < 0)
        line = m.getLineCount() - 1;
    m.insertString(line, column < 0 ? m.getLine(line).size() : column, text);
    const QStringList edited = linesOf(m);
    w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
}

} // namespace

// Saved unchanged, every line is written as the bytes it was read from;
// then an edit on one line is saved and reads back as the text.
void TestTextFile::unchangedLinesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(bool, stateful);
    const QString path = m_dir.filePath(QStringLiteral("unchanged.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.format.encoding, encoding.toLatin1());
    QCOMPARE(r.stateful, stateful);
    QVERIFY(!r.decodingErrors);
    QVERIFY(!r.format.byteOrderMark);
    savedAsReadThenEdited(m, path, bytes, -1, 0, QStringLiteral("<!--x-->"));
}

void TestTextFile::savedTextReadsBackOrIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");     // the edit, 0-based
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");  // code units taken out there
    QTest::addColumn<QString>("typed"); // and text put in
    // The refusal: 1-based line and column, and what stands there (a
    // character, or a kept byte); line 0: saved and read back as the text.
    QTest::addColumn<int>("badLine");
    QTest::addColumn<int>("badColumn");
    QTest::addColumn<uint>("badCharacter");
    QTest::addColumn<int>("badByte");
    const QByteArray sjis = declared("Shift_JIS", "<a>x</a>\n");
    QTest::newRow("Shift_JIS, a typed backslash reads as a yen sign")
        << sjis << 1 << 4 << 0 << "\\" << 2 << 5 << uint('\\') << -1;
    QTest::newRow("Shift_JIS, a typed tilde reads as an overline")
        << sjis << 1 << 3 << 0 << "~" << 2 << 4 << uint('~') << -1;
    QTest::newRow("CP932, U+301C reads as U+FF5E")
        << declared("CP932", "<a>x</a>\n") << 1 << 3 << 0 << QString(QChar(0x301C)) << 2 << 4 << 0x301Cu << -1;
    QTest::newRow("EUC-JP, a yen sign reads as a backslash")
        << declared("EUC-JP", "<a>x</a>\n") << 1 << 3 << 0 << QString(QChar(0xA5)) << 2 << 4 << 0xA5u << -1;
    // On a line that holds a kept byte, the character that would change is named, not the byte.
    QTest::newRow("Shift_JIS, a backslash beside a kept byte")
        << declared("Shift_JIS", "<a>\x80</a>\n") << 1 << 5 << 0 << "\\" << 2 << 6 << uint('\\') << -1;
    QTest::newRow("Shift_JIS, an edit away from a kept byte")
        << declared("Shift_JIS", "<a>\x80</a>\n") << 1 << 0 << 0 << "x" << 0 << 0 << 0u << -1;
    // Two kept bytes that an edit brings together would read as one character.
    QTest::newRow("UTF-8, the blank between two kept bytes deleted")
        << QByteArray("<a>\xc3 \xa9</a>\n") << 0 << 4 << 1 << "" << 1 << 4 << 0u << 0xC3;
    QTest::newRow("UTF-16LE, the halves of a surrogate pair joined")
        << QByteArray::fromHex("fffe3c0061003e003dd85a0000de3c002f0061003e000a00") << 0 << 5 << 1 << "" << 1 << 4
        << 0u << 0x3D;
    QTest::newRow("UTF-8, a character typed between two kept bytes")
        << QByteArray("<a>\xc3 \xa9</a>\n") << 0 << 4 << 1 << "y" << 0 << 0 << 0u << -1;
    // A byte the state of the encoding refused, kept on an edited line: it
    // is written as it stands, and the save is refused where it would not
    // read back so (the state that refused it is gone), naming the byte.
    QTest::newRow("ISO-2022-JP, an edit beside a pair it has no character for")
        << declared("ISO-2022-JP", "<a>\x1b$B\x22\x2f\x1b(B</a>\n") << 1 << 0 << 0 << "x" << 2 << 5 << 0u << 0x22;
    QTest::newRow("ISO-2022-KR, an edit beside 7F in the shifted state")
        << declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x30\x21\x7f\x0f</a>\n") << 1 << 0 << 0 << "x" << 2 << 6 << 0u
        << 0x7F;
    QTest::newRow("UTF-7, an edit beside base64 that ends too soon")
        << declared("UTF-7", "<a>+ay-</a>\n") << 1 << 0 << 0 << "x" << 0 << 0 << 0u << -1;
    // The declaration's line written again: the designation follows it.
    const QByteArray kr = declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x47\x51\x0f</a>\n");
    QTest::newRow("ISO-2022-KR, the declaration's line edited")
        << kr << 0 << int(kr.indexOf("?>")) << 0 << " " << 0 << 0 << 0u << -1;
    // UTF-7's declaration written again stays ASCII: the file is read as UTF-7.
    const QByteArray utf7 = declared("UTF-7", "<a>+1Vw-</a>\n");
    QTest::newRow("UTF-7, the declaration's line edited")
        << utf7 << 0 << int(utf7.indexOf("?>")) << 0 << " " << 0 << 0 << 0u << -1;
    // A character the encoding has no bytes for.
    QTest::newRow("ISO-8859-1, a character it lacks")
        << declared("ISO-8859-1", "<a>x</a>\n") << 1 << 4 << 0 << QString::fromUtf8("\xf0\x9f\x98\x80") << 2 << 5
        << 0x1F600u << -1;
}

// Every save writes bytes that read back as the text in the view, kept
// bytes as kept bytes, or is refused naming the first character that would
// not, with its line and column; the file stays as it was.
void TestTextFile::savedTextReadsBackOrIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(int, badLine);
    QFETCH(int, badColumn);
    QFETCH(uint, badCharacter);
    QFETCH(int, badByte);
    const QString path = m_dir.filePath(QStringLiteral("reads-back.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    QVERIFY(m.read(path).ok);
    if (removed > 0)
        m.delete_section(line, column, line, column + removed, true);
    if (!typed.isEmpty())
        m.insertString(line, column, typed);
    const QStringList edited = linesOf(m);
    const TextFile::WriteResult w = m.write(path);
    if (badLine > 0) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, badLine);
        QCOMPARE(w.badColumn, badColumn);
        QCOMPARE(uint(w.badCharacter), badCharacter);
        QCOMPARE(w.badByte, badByte);
        QVERIFY(!w.error.isEmpty());
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
}

void TestTextFile::koreanSavesReadElsewhereAsHere_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");      // where text is typed (0-based); -1: no edit
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("badColumn"); // the refusal's column on that line (1-based); 0: saved
    QTest::addColumn<int>("libxml");    // a line (0-based) libxml2 must read as the program does; -1: none
    const QString extended = QStringLiteral("\uB620"); // 8C 63 in CP949, not in EUC-KR
    const QString han = QStringLiteral("\uD55C");      // C7 D1
    const QByteArray hangul = "<d>\xc7\xd1</d>\n";
    // libxml2 reads EUC-KR with iconv's EUC-KR, which reads 8C 63 as
    // U+008C and 'c': the character is refused as one EUC-KR cannot hold.
    QTest::newRow("EUC-KR, a syllable only CP949 has") << declared("EUC-KR", hangul) << 1 << 3 << extended << 4 << -1;
    QTest::newRow("euckr, a syllable only CP949 has") << declared("euckr", hangul) << 1 << 3 << extended << 4 << -1;
    QTest::newRow("EUC-KR, Hangul it has") << declared("EUC-KR", hangul) << 1 << 3 << han << 0 << 1;
    // The names read as CP949 everywhere hold it.
    QTest::newRow("CP949, a syllable only it has") << declared("CP949", hangul) << 1 << 3 << extended << 0 << 1;
    QTest::newRow("UHC, a syllable only CP949 has") << declared("UHC", hangul) << 1 << 3 << extended << 0 << 1;
    QTest::newRow("KS_C_5601-1987, a syllable only CP949 has")
        << declared("KS_C_5601-1987", hangul) << 1 << 3 << extended << 0 << 1;
    // CP949 bytes labelled EUC-KR: shown as CP949 reads them, and saved as
    // they are while their line is not edited; edited, the line is written
    // anew, and EUC-KR has no bytes for the syllable.
    const QByteArray labelled = declared("EUC-KR", "<r>\n<d>\x8c\x63\xc7\xd1</d>\n<e>x</e>\n</r>\n");
    QTest::newRow("CP949 bytes labelled EUC-KR, no edit") << labelled << -1 << 0 << QString() << 0 << -1;
    QTest::newRow("CP949 bytes labelled EUC-KR, another line edited") << labelled << 3 << 4 << han << 0 << 3;
    QTest::newRow("CP949 bytes labelled EUC-KR, that line edited") << labelled << 2 << 3 << han << 5 << -1;
}

// A save under a Korean name writes what libxml2, reading under that name,
// reads as the text; a character it cannot write so is refused, naming its
// line, column and the character. Lines not edited keep their bytes.
void TestTextFile::koreanSavesReadElsewhereAsHere()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, badColumn);
    QFETCH(int, libxml);
    const QString path = m_dir.filePath(QStringLiteral("korean.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.decodingErrors && !r.keptBytes);
    // CP949 bytes show as CP949 reads them, whatever the label.
    if (bytes.contains("\x8c\x63"))
        QCOMPARE(m.getLine(2), QStringLiteral("<d>\uB620\uD55C</d>"));
    if (line >= 0)
        m.insertString(line, column, typed);
    const QStringList edited = linesOf(m);

    const TextFile::WriteResult w = m.write(path);
    if (badColumn > 0) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, line + 1);
        QCOMPARE(w.badColumn, badColumn);
        QCOMPARE(uint(w.badCharacter), 0xB620u);
        QVERIFY(!w.readsBackOther);
        // the way out: what the text is read as here holds it
        QCOMPARE(w.superset, QByteArray("CP949"));
        QCOMPARE(readAll(path), bytes);
        QVERIFY(m.isDirty());
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    if (line < 0)
        QCOMPARE(readAll(path).toHex(' '), bytes.toHex(' '));
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
    if (libxml >= 0 && haveXmllint()) {
        QProcess p;
        p.start(xmllintPath(), {QStringLiteral("--nonet"), QStringLiteral("--encode"), QStringLiteral("UTF-8"), path});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString read = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(read.contains(edited.at(libxml)), qPrintable(read));
    }
}

void TestTextFile::ucs2SavesNoPair_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");      // where text is typed (0-based); -1: no edit
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("badColumn"); // the refusal's column on that line (1-based); 0: saved
    QTest::addColumn<bool>("libxml");   // libxml2 must read the saved file as the program does
    const QString face = QStringLiteral("\U0001F600");
    const auto file = [](const char *encoding, const QString &rest, bool bigEndian, bool mark) {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding)) + rest;
        if (mark)
            text.prepend(QChar(0xFEFF));
        QByteArray out(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        for (qsizetype i = 0; bigEndian && i < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
        return out;
    };
    const QString plain = QStringLiteral("<r>\n<d>x</d>\n</r>\n");
    // The system's converter reads UCS-2 under its names and refuses a
    // surrogate (libxml2 reads CSUNICODE through it): a character beyond
    // U+FFFF typed under one of them is refused. (This libxml2 misreads
    // big-endian UCS-2 whatever it holds.)
    QTest::newRow("UCS-2, a character beyond U+FFFF typed") << file("UCS-2", plain, false, true) << 2 << 3 << face << 4
                                                          << false;
    QTest::newRow("CSUNICODE, a character beyond U+FFFF typed")
        << file("CSUNICODE", plain, false, true) << 2 << 3 << face << 4 << false;
    QTest::newRow("ISO-10646-UCS-2 big-endian, a character beyond U+FFFF typed")
        << file("ISO-10646-UCS-2", plain, true, true) << 2 << 3 << face << 4 << false;
    QTest::newRow("UCS2 without a mark, a character beyond U+FFFF typed")
        << file("UCS2", plain, false, false) << 2 << 3 << face << 4 << false;
    QTest::newRow("CSUNICODE, a character UCS-2 has typed")
        << file("CSUNICODE", plain, false, true) << 2 << 3 << QStringLiteral("\u4E2D") << 0 << true;
    // UTF-16 writes the pair.
    QTest::newRow("UTF-16, a character beyond U+FFFF typed") << file("UTF-16", plain, false, true) << 2 << 3 << face
                                                           << 0 << true;
    // A file that holds a pair under a name of UCS-2 shows its character,
    // and the line keeps its bytes while it is not edited; edited, it is
    // written anew, and UCS-2 has no bytes for the character.
    const QString pair = QStringLiteral("<r>\n<d>") + face + QStringLiteral("</d>\n<e>x</e>\n</r>\n");
    QTest::newRow("UCS-2 holding a pair, no edit") << file("UCS-2", pair, false, true) << -1 << 0 << QString() << 0
                                                  << false;
    QTest::newRow("CSUNICODE holding a pair, another line edited")
        << file("CSUNICODE", pair, false, true) << 3 << 3 << QStringLiteral("y") << 0 << false;
    QTest::newRow("CSUNICODE holding a pair, that line edited")
        << file("CSUNICODE", pair, false, true) << 2 << 1 << QStringLiteral("y") << 5 << false;
}

// A save under a name of UCS-2 writes no surrogate pair, which the
// readers of UCS-2 refuse: a character beyond U+FFFF is refused, naming
// its line, column and the character, and UTF-16 as the way out. A file
// that holds a pair is read as UTF-16 reads it, and its lines not edited
// keep their bytes.
void TestTextFile::ucs2SavesNoPair()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, badColumn);
    QFETCH(bool, libxml);
    const QString face = QStringLiteral("\U0001F600");
    const QString path = m_dir.filePath(QStringLiteral("ucs2.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.decodingErrors && !r.keptBytes && !r.bomDisagrees && !r.bytesDisagree);
    if (bytes.contains(QByteArray("\x3d\xd8\x00\xde", 4)))
        QCOMPARE(m.getLine(2), QStringLiteral("<d>") + face + QStringLiteral("</d>"));
    const QByteArray declared = m.getLine(0).section(u'"', 3, 3).toLatin1();
    if (line >= 0)
        m.insertString(line, column, typed);
    const QStringList edited = linesOf(m);

    const TextFile::WriteResult w = m.write(path);
    if (badColumn > 0) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, line + 1);
        QCOMPARE(w.badColumn, badColumn);
        QCOMPARE(uint(w.badCharacter), 0x1F600u);
        QVERIFY(!w.readsBackOther);
        QCOMPARE(w.encoding, declared);
        QVERIFY2(w.error.contains(QLatin1String(declared)), qPrintable(w.error));
        // the way out: what the text is read as here holds it
        QCOMPARE(w.superset, QByteArray("UTF-16"));
        QCOMPARE(readAll(path), bytes);
        QVERIFY(m.isDirty());
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    if (line < 0)
        QCOMPARE(readAll(path).toHex(' '), bytes.toHex(' '));
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
    if (libxml && haveXmllint()) {
        QProcess p;
        p.start(xmllintPath(), {QStringLiteral("--nonet"), QStringLiteral("--encode"), QStringLiteral("UTF-8"), path});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QString read = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(read.contains(edited.at(line)), qPrintable(read));
    }
}

namespace {
// An edit: code units removed and text put in at a place (0-based), or,
// with removed -1, the whole line taken out.
struct Edit
{
    int line = 0;
    int column = 0;
    int removed = 0;
    QString typed;
};

void apply(TextModel &m, const Edit &e)
{
    if (e.removed < 0) {
        m.delete_section(e.line, 0, e.line + 1, 0, true);
        return;
    }
    if (e.removed > 0)
        m.delete_section(e.line, e.column, e.line, e.column + e.removed, true);
    if (!e.typed.isEmpty())
        m.insertString(e.line, e.column, e.typed);
}
} // namespace
Q_DECLARE_METATYPE(Edit)

void TestTextFile::startOfTheFileReadsBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("named"); // refused naming line 1, column 1 (U+FEFF) in this encoding; empty: saved
    const QString bom(QChar(0xFEFF));
    // Written first, a U+FEFF reads as a byte-order mark and is gone.
    QTest::newRow("UTF-8 without a mark, U+FEFF typed first")
        << QByteArray("<a/>\n") << Edit{0, 0, 0, bom} << QByteArray("UTF-8");
    QTest::newRow("UTF-8, the first line deleted, the next begins with U+FEFF")
        << QByteArray("<a>\n\xef\xbb\xbf<b/>\n</a>\n") << Edit{0, 0, -1, {}} << QByteArray("UTF-8");
    // Before the declaration, it hides it: the encoding declared is named.
    QTest::newRow("UTF-16LE declared, U+FEFF typed before the declaration")
        << utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n<a/>\n")) << Edit{0, 0, 0, bom}
        << QByteArray("UTF-16LE");
    QTest::newRow("GB18030 declared, U+FEFF typed before the declaration")
        << declared("GB18030", "<a>\x81\x30\x81\x30</a>\n") << Edit{0, 0, 0, bom} << QByteArray("GB18030");
    // With a byte-order mark written before it, it stays a character.
    QTest::newRow("UTF-8 with a mark, U+FEFF typed first")
        << QByteArray("\xef\xbb\xbf<a/>\n") << Edit{0, 0, 0, bom} << QByteArray();
    QTest::newRow("UTF-16 with a mark, U+FEFF typed first")
        << "\xff\xfe" + utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a/>\n"))
        << Edit{0, 0, 0, bom} << QByteArray();
}

// A save reads back, from its first byte on, as a read of the file would
// read it (mark, declaration, encoding), or is refused naming the first
// character; the file stays as it was.
void TestTextFile::startOfTheFileReadsBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, named);
    const QString path = m_dir.filePath(QStringLiteral("start.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    QVERIFY(m.read(path).ok);
    apply(m, edit);
    const QStringList edited = linesOf(m);
    const TextFile::WriteResult w = m.write(path);
    if (!named.isEmpty()) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, 1);
        QCOMPARE(w.badColumn, 1);
        QCOMPARE(uint(w.badCharacter), 0xFEFFu);
        QCOMPARE(w.encoding, named);
        QVERIFY(!w.error.isEmpty());
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    TextModel back;
    const TextFile::ReadResult r = back.read(path);
    QVERIFY(r.ok && r.format.byteOrderMark);
    QCOMPARE(linesOf(back), edited);
}

void TestTextFile::statefulFilesSaveAsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines"); // as read, after the declaration
    QTest::addColumn<bool>("keptBytes");    // some bytes could not be decoded, and are kept
    const auto kept = [](const QByteArray &bytes) {
        QString out;
        for (const char b : bytes)
            out += QChar(arbolex::TextCodec::keptUnit(uchar(b)));
        return out;
    };
    // A line end inside the shifted state ends the line and the state: the
    // next line is read from the first state.
    QTest::newRow("ISO-2022-KR line end inside the shifted state")
        << declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x30\x21\n\x30\x21\x0f</a>\n<b/>\n")
        << QStringList{units({'<', 'a', '>', 0xAC00}), "0!</a>", "<b/>"} << false;
    QTest::newRow("ISO-2022-KR line end inside the shifted state, ASCII after it")
        << declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x30\x21\nZZ\n<b/>\n")
        << QStringList{units({'<', 'a', '>', 0xAC00}), "ZZ", "<b/>"} << false;
    QTest::newRow("ISO-2022-CN line end inside the shifted state")
        << declared("ISO-2022-CN", "\x1b$)A<a>\x0e\x30\x21\n\x30\x21\x0f</a>\n<b/>\n")
        << QStringList{units({'<', 'a', '>', 0x554A}), "0!</a>", "<b/>"} << false;
    // The two-byte state goes on over a line end.
    QTest::newRow("ISO-2022-JP state over a line end")
        << declared("ISO-2022-JP", "<a>\x1b$B\x24\x22\n\x24\x22\x1b(B</a>\n")
        << QStringList{units({'<', 'a', '>', 0x3042}), units({0x3042, '<', '/', 'a', '>'})} << false;
    // The bytes that cannot be decoded are kept where they stood; decoding
    // resumes after them.
    QTest::newRow("UTF-7 base64 that ends too soon")
        << declared("UTF-7", "<a>x+ay</a>\n<b/>\n") << QStringList{"<a>x" + kept("+ay") + "</a>", "<b/>"} << true;
    QTest::newRow("UTF-7 two base64 runs that end too soon in one line")
        << declared("UTF-7", "<a>x+ay</a>y+ay-</a>\n<b/>\n")
        << QStringList{"<a>x" + kept("+ay") + "</a>y" + kept("+ay-") + "</a>", "<b/>"} << true;
    // A byte base64 cannot take ends it, and the next byte is read afresh.
    QTest::newRow("UTF-7 a byte outside base64 with bits held")
        << declared("UTF-7", "x+AG\x80\nZZ\n<b/>\n") << QStringList{"x" + kept("+AG\x80"), "ZZ", "<b/>"} << true;
    QTest::newRow("UTF-7 '+' at the end of the file")
        << declared("UTF-7", "<a>1+-1+") << QStringList{"<a>1+1" + kept("+")} << true;
    // Bytes after the last line end that give no character are the last
    // line's, an empty one.
    QTest::newRow("ISO-2022-JP back to ASCII after the last line end")
        << declared("ISO-2022-JP", "<a>\x1b$B\x24\x22\x1b(B</a>\n\x1b(B") << QStringList{units({'<', 'a', '>', 0x3042, '<', '/', 'a', '>'}), ""}
        << false;
    QTest::newRow("ISO-2022-KR shift out after the last line end")
        << declared("ISO-2022-KR", "\x1b$)C<a>\x0e\x30\x21\x0f</a>\n\x0e")
        << QStringList{units({'<', 'a', '>', 0xAC00, '<', '/', 'a', '>'}), ""} << false;
    QTest::newRow("ISO-2022-KR designation after the last line end")
        << declared("ISO-2022-KR", "<a/>\n\x1b$)C") << QStringList{"<a/>", ""} << false;
    QTest::newRow("ISO-2022-CN designation after the last line end")
        << declared("ISO-2022-CN", "<a/>\n\x1b$)A") << QStringList{"<a/>", ""} << false;
    // ESC N is no single shift in ISO-2022-KR: two characters, and the line
    // end after it one; the text holds no Korean, and no designation is
    // written in.
    QTest::newRow("ISO-2022-KR ESC N before a line end")
        << declared("ISO-2022-KR", "<a>\x1bN\n</a>\n") << QStringList{"<a>\x1bN", "</a>"} << false;
}

// Read as the converter reads them, saved unchanged byte for byte, and with
// a line put in after the declaration, read back as the text.
void TestTextFile::statefulFilesSaveAsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(bool, keptBytes);
    const QString path = m_dir.filePath(QStringLiteral("stateful.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    const TextFile::ReadResult r = m.read(path);
    QVERIFY(r.ok && r.stateful);
    QVERIFY(!r.decodingErrors);
    QCOMPARE(r.keptBytes, keptBytes);
    QCOMPARE(linesOf(m).mid(1), lines);
    savedAsReadThenEdited(m, path, bytes, 0, -1, QStringLiteral("\n<!--x-->"));
}

void TestTextFile::statefulLinesCutBetweenPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("lines"); // standing where the file is handed on in pieces
    QTest::newRow("ISO-2022-KR line end inside the shifted state")
        << QByteArray("ISO-2022-KR") << QByteArray("<a>\x0e\x30\x21\n\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("ISO-2022-JP state over a line end")
        << QByteArray("ISO-2022-JP") << QByteArray("<a>\x1b$B\x24\x22\n\x24\x22\x1b(B</a>\n<b/>\n");
    QTest::newRow("ISO-2022-JP half a character before a line end")
        << QByteArray("ISO-2022-JP") << QByteArray("<a>\x1b$B\x24\n\x24\x22\x1b(B</a>\n<b/>\n");
    QTest::newRow("UTF-7 base64 over a line end") << QByteArray("UTF-7") << QByteArray("<a>+AGE\n-x+ay</a>\n<b/>\n");
    QTest::newRow("UTF-7 a byte outside base64 with bits held")
        << QByteArray("UTF-7") << QByteArray("x+AG\x80\nZZ\n<b/>\n");
    QTest::newRow("UTF-7 a lone low surrogate") << QByteArray("UTF-7") << QByteArray("<e>a+3AG</e>\n");
    QTest::newRow("UTF-7 a high surrogate alone") << QByteArray("UTF-7") << QByteArray("<e>a+2D0-</e>\n");
}

// A file is read in pieces of many kilobytes: wherever the bytes of such
// lines fall against the cut between two pieces, the file saved unchanged
// is the file read.
void TestTextFile::statefulLinesCutBetweenPieces()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, lines);
    QByteArray head = declared(encoding.constData(), QByteArray());
    if (encoding == "ISO-2022-KR")
        head += "\x1b$)C";
    const QString path = m_dir.filePath(QStringLiteral("cut.xml"));
    for (const qsizetype cut : {qsizetype(1) << 15, qsizetype(1) << 16}) {
        for (qsizetype before = 0; before <= lines.size() + 2; ++before) {
            // Lines of filler up to `before` bytes ahead of the cut.
            QByteArray bytes = head;
            while (bytes.size() < cut - before - 40)
                bytes += "<f>filler text of a line</f>\n";
            bytes += QByteArray(cut - before - bytes.size() - 1, 'p') + "\n";
            for (int k = 0; k < 3; ++k)
                bytes += lines;
            bytes += QByteArray(cut, 'q') + "\n";
            QVERIFY(writeAll(path, bytes));
            TextModel m;
            QVERIFY(m.read(path).ok);
            const TextFile::WriteResult w = m.write(path);
            QVERIFY2(w.ok, qPrintable(w.error));
            QVERIFY2(readAll(path) == bytes, qPrintable(QStringLiteral("cut %1, %2 bytes before it").arg(cut).arg(before)));
        }
    }
}

void TestTextFile::editedRunsReadBackInTheStateBeforeThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("kept");    // the saved file starts with this many bytes of the file read
    QTest::addColumn<int>("badLine"); // refused there (1-based), or 0
    QTest::addColumn<int>("badColumn");
    // Line 2 ends in the two-byte state, and line 3 starts in it.
    const QByteArray jp = declared("ISO-2022-JP", "<a>\x1b$B\x24\x22\n\x24\x22\x1b(B</a>\n");
    const int jpLine2 = int(jp.indexOf('\n', jp.indexOf('\n') + 1)) + 1;
    const int declaration = int(jp.indexOf('\n')) + 1;
    QTest::newRow("ISO-2022-JP, typed after the line that leaves the two-byte state")
        << jp << Edit{2, 0, 0, "y"} << jpLine2 << 0 << 0;
    QTest::newRow("ISO-2022-JP, the line that leaves the two-byte state edited")
        << jp << Edit{1, 0, 0, "y"} << declaration << 0 << 0;
    QTest::newRow("ISO-2022-JP, the line that leaves the two-byte state deleted")
        << jp << Edit{1, 0, -1, {}} << declaration << 0 << 0;
    // G2 is designated on line 2 and used on line 3.
    const QByteArray jp2 = declared("ISO-2022-JP-2", "<a>\x1b.A</a>\n<b>\x1bNi</b>\n");
    QTest::newRow("ISO-2022-JP-2, the line that designates G2 edited")
        << jp2 << Edit{1, 0, 0, "y"} << declaration << 0 << 0;
    QTest::newRow("ISO-2022-JP-2, the line that designates G2 deleted")
        << jp2 << Edit{1, 0, -1, {}} << declaration << 0 << 0;
    // What cannot be written is named where it was typed.
    QTest::newRow("ISO-2022-JP, a character it has no bytes for")
        << jp << Edit{2, 1, 0, QString(QChar(0xAC00))} << 0 << 3 << 2;
}

// An edited run is written so that it reads back in the state the bytes
// before it leave, and the lines after it read back too; a refusal names
// the edited text, never a line that was not edited.
void TestTextFile::editedRunsReadBackInTheStateBeforeThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Edit, edit);
    QFETCH(int, kept);
    QFETCH(int, badLine);
    QFETCH(int, badColumn);
    const QString path = m_dir.filePath(QStringLiteral("runs.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    QVERIFY(m.read(path).ok);
    apply(m, edit);
    const QStringList edited = linesOf(m);
    const TextFile::WriteResult w = m.write(path);
    if (badLine > 0) {
        QVERIFY(!w.ok);
        QCOMPARE(w.badLine, badLine);
        QCOMPARE(w.badColumn, badColumn);
        QCOMPARE(readAll(path), bytes);
        return;
    }
    QVERIFY2(w.ok, qPrintable(w.error));
    QVERIFY2(readAll(path).startsWith(bytes.first(kept)), readAll(path).toHex(' ').constData());
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
}

void TestTextFile::designationStandsOnceAfterTheDeclaration_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<QByteArray>("saved"); // the bytes saved, where the row says
    // The declaration over two lines, the designation right after its end.
    const QByteArray two("<?xml version=\"1.0\"\nencoding=\"ISO-2022-KR\"?>\x1b$)C\n<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    const Edit first{0, 5, 0, QStringLiteral(" ")};
    const Edit second{1, 22, 0, QStringLiteral(" ")};
    const Edit content{2, 3, 0, QString(QChar(0xAC01))};
    QTest::newRow("two lines, the second edited")
        << two << QList<Edit>{second}
        << QByteArray("<?xml version=\"1.0\"\nencoding=\"ISO-2022-KR\" ?>\x1b$)C\n<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("two lines, the first edited")
        << two << QList<Edit>{first}
        << QByteArray("<?xml  version=\"1.0\"\nencoding=\"ISO-2022-KR\"?>\x1b$)C\n<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("two lines, both edited") << two << QList<Edit>{first, second} << QByteArray();
    QTest::newRow("two lines, both and the content edited") << two << QList<Edit>{first, second, content} << QByteArray();
    QTest::newRow("two lines, the second and the content edited") << two << QList<Edit>{second, content} << QByteArray();
    QTest::newRow("two lines, the content edited") << two << QList<Edit>{content} << QByteArray();
    QTest::newRow("two lines, the content deleted") << two << QList<Edit>{Edit{2, 0, -1, {}}} << QByteArray();
    // The designation at the start of the line after the declaration: the
    // file's own stays where the line that holds it is saved as it was read.
    const QByteArray after("<?xml version=\"1.0\"\nencoding=\"ISO-2022-KR\"?>\n\x1b$)C<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("designation on the next line, the second edited")
        << after << QList<Edit>{second}
        << QByteArray("<?xml version=\"1.0\"\nencoding=\"ISO-2022-KR\" ?>\n\x1b$)C<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("designation on the next line, its line edited") << after << QList<Edit>{content} << QByteArray();
    QTest::newRow("designation on the next line, the declaration and its line edited")
        << after << QList<Edit>{second, content}
        << QByteArray("<?xml version=\"1.0\"\nencoding=\"ISO-2022-KR\" ?>\x1b$)C\n<a>\x0e\x30\x22\x30\x21\x0f</a>\n<b/>\n");
    // The declaration on one line.
    const QByteArray one("<?xml version=\"1.0\" encoding=\"ISO-2022-KR\"?>\n\x1b$)C<a>\x0e\x30\x21\x0f</a>\n<b/>\n");
    QTest::newRow("one line, edited") << one << QList<Edit>{Edit{0, 5, 0, QStringLiteral(" ")}} << QByteArray();
    QTest::newRow("one line, the last line edited") << one << QList<Edit>{Edit{2, 2, 0, QString(QChar(0xAC01))}}
                                                    << QByteArray();
    QTest::newRow("one line, the designation's line deleted")
        << one << QList<Edit>{Edit{1, 0, -1, {}}, Edit{1, 2, 0, QString(QChar(0xAC01))}} << QByteArray();
}

// ISO-2022-KR's designation stands once in a save, after the declaration's
// end and before the first shift, wherever the edited runs fall: in the run
// that holds the declaration's end, right there; the file's own where the
// lines that hold it are saved as they were read.
void TestTextFile::designationStandsOnceAfterTheDeclaration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Edit>, edits);
    QFETCH(QByteArray, saved);
    const QString path = m_dir.filePath(QStringLiteral("designation.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    QVERIFY(m.read(path).ok);
    for (const Edit &e : edits)
        apply(m, e);
    const QStringList edited = linesOf(m);
    const TextFile::WriteResult w = m.write(path);
    QVERIFY2(w.ok, qPrintable(w.error));
    const QByteArray written = readAll(path);
    const QByteArray shown = written.toHex(' ');
    const QByteArray designation("\x1b$)C");
    const qsizetype at = written.indexOf(designation);
    QVERIFY2(at >= 0 && written.indexOf(designation, at + 1) < 0, shown.constData());
    QVERIFY2(at >= written.indexOf("?>") + 2, shown.constData());
    QVERIFY2(written.indexOf('\x0e') < 0 || at < written.indexOf('\x0e'), shown.constData());
    if (!saved.isEmpty())
        QCOMPARE(written.toHex(' '), saved.toHex(' '));
    TextModel back;
    QVERIFY(back.read(path).ok);
    QCOMPARE(linesOf(back), edited);
}

void TestTextFile::ebcdicIsReadInTheCodePageItNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // as read; empty: not read
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<a>caf\u00e9 [^]</a>");
    for (const char *page : {"IBM037", "IBM1140", "IBM1047"})
        QTest::newRow(page) << systemBytes(page, doc.arg(QLatin1String(page))) << doc.arg(QLatin1String(page));
    // Without a code page known here, read in one it may not be in, it
    // would show other characters: it is not read.
    QTest::newRow("no encoding named") << systemBytes("IBM037", u"<?xml version=\"1.0\"?>\n<a/>") << QString();
    QTest::newRow("UTF-8 named") << systemBytes("IBM037", doc.arg(QLatin1String("UTF-8"))) << QString();
    QTest::newRow("an unknown name") << systemBytes("IBM037", doc.arg(QLatin1String("x-nowhere"))) << QString();
}

// A file whose first bytes are "<?xm" in EBCDIC is read in the code page its
// declaration names, also handed on a few bytes at a time; one that names
// none known here is not read, and the reason says so.
void TestTextFile::ebcdicIsReadInTheCodePageItNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("ebcdic.xml"));
    QVERIFY(writeAll(path, bytes));
    TextModel m;
    m.setText(QStringLiteral("before"));
    const TextFile::ReadResult r = m.read(path);
    TrickleDevice device(bytes);
    TextFile::ReadResult trickled = TextFile::read(device, bytes.size());
    if (text.isEmpty()) {
        QVERIFY(!r.ok && !trickled.ok);
        QVERIFY(r.unknownEbcdic && trickled.unknownEbcdic);
        QVERIFY2(r.error.contains(QLatin1String("EBCDIC")), qPrintable(r.error));
        QCOMPARE(trickled.error, r.error);
        QCOMPARE(linesOf(m), QStringList{"before"});
        return;
    }
    QVERIFY2(r.ok && trickled.ok, qPrintable(r.error + trickled.error));
    QVERIFY(!r.decodingErrors && !r.keptBytes && !r.bytesDisagree && !r.unknownEncoding && !r.unknownEbcdic);
    QCOMPARE(linesOf(m).join(u'\n'), text);
    LineMan lines;
    lines.setLines(std::move(trickled.lines));
    QCOMPARE(lines.getString(1), m.getLine(1));
}

void TestTextFile::newTextGetsALineEndAfterEveryLine()
{
    TextModel m;
    m.setText(QString());
    const QString path = m_dir.filePath(QStringLiteral("new.xml"));
    QVERIFY(m.write(path).ok);
    QCOMPARE(readAll(path), QByteArray("\n"));
    m.setText(QStringLiteral("a\nb"));
    QVERIFY(m.write(path).ok);
    QCOMPARE(readAll(path), QByteArray("a\nb\n"));
}

void TestTextFile::progress()
{
    TextModel m;
    QStringList lines;
    for (int i = 0; i < 25000; ++i)
        lines << QStringLiteral("<l>%1</l>").arg(i);
    m.setText(lines.join(u'\n'));
    const QString path = m_dir.filePath(QStringLiteral("progress.xml"));
    RecordingSink write;
    QVERIFY(m.write(path, &write).ok);
    QCOMPARE(write.maxima, QList<qint64>({25000}));
    QVERIFY(write.values.size() >= 9 && write.values.size() <= 11);
    QVERIFY(std::is_sorted(write.values.begin(), write.values.end()));
    QCOMPARE(write.values.last(), 25000);

    RecordingSink read;
    const qint64 size = QFileInfo(path).size();
    QVERIFY(m.read(path, &read).ok);
    QCOMPARE(read.maxima, QList<qint64>({size}));
    QVERIFY(read.values.size() >= 5 && read.values.size() <= 11); // about ten times
    QCOMPARE(read.values.last(), size);

    m.setText(lines.mid(0, 10000).join(u'\n'));
    RecordingSink quiet;
    QVERIFY(m.write(path, &quiet).ok);
    QCOMPARE(quiet.maxima, QList<qint64>({10000})); // the maximum is set in every case
    QVERIFY(quiet.values.isEmpty());

    QVERIFY(writeAll(path, QByteArray(2000, 'a')));
    RecordingSink small;
    QVERIFY(m.read(path, &small).ok);
    QVERIFY(small.values.isEmpty());
}

void TestTextFile::saveKeepsTheChangedMarkWhenTheTextMovedOn()
{
    TextModel m;
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    m.setText(lines.join(u'\n'));
    m.insert_char(0, 0, u'x');
    RecordingSink sink;
    // An edit while the snapshot is being written.
    sink.onValue = [&] {
        if (sink.values.size() == 1)
            m.insert_char(5, 0, u'y');
    };
    const QString path = m_dir.filePath(QStringLiteral("moving.xml"));
    QVERIFY(m.write(path, &sink).ok);
    QVERIFY(m.isDirty());
    QVERIFY(readAll(path).startsWith("xline 0\nline 1\nline 2\nline 3\nline 4\nline 5\n"));
    QVERIFY(m.write(path).ok);
    QVERIFY(!m.isDirty());
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
