// Printing: how many lines a page takes, and the pages of a PDF printer
// read back with pdftotext: the page numbers, the title, the text of the
// source view or of the DTD tab, long lines wrapped within the page, a
// cancelled dialog, the sub-document mode, an output that cannot be
// written, which leaves an older file of that name as it was, and an output
// that is not a regular file (a pipe, a device, a folder), which is refused.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileMenu.h"
#include "app/file/PrintMenu.h"
#include "base/OrvexFont.h"
#include "editor/TextCanvas.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"
#include "support/FilePermissionsApply.h"
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The main window with its user, and a PDF printer in place of the print dialog.
struct Window : UserWindow
{
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    bool cancel = false;
    int printersAsked = 0;
    PrintMenu::ScopedPrinterProvider provider{[this](QWidget *) -> std::unique_ptr<QPrinter> {
        ++printersAsked;
        if (cancel)
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(pdf);
        return printer;
    }};

    PrintMenu *printMenu() const { return orvex->fileMenu->printMenu; }
    // The PDF's text, pages separated by form feeds (ligatures as letters).
    QString pdfText() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext failed>");
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }
    // The right ends of the printed words, in points from the paper's left edge.
    QList<double> wordRightEnds() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QList<double> ends;
        static const QRegularExpression word(QStringLiteral("<word [^>]*xMax=\"([0-9.]+)\""));
        for (const QRegularExpressionMatch &m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
            ends << m.captured(1).toDouble();
        return ends;
    }
};

QString lines(int n, const QString &prefix = QStringLiteral("line "))
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << prefix + QString::number(i);
    return l.join(u'\n');
}

QString message(const char *key, const QVariant &arg = QVariant())
{
    return OrvexResource::getMessage(QString::fromLatin1(key), arg);
}

// The lines an A4 page takes in the print font.
int perPage()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QFontMetrics fm(OrvexFont::printFont);
    return PrintMenu::linesPerPage(int(printer.pageRect(QPrinter::Point).height()), fm.ascent(), fm.lineSpacing());
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void linesPerPage_data();
    void linesPerPage();
    void sourcePages_data();
    void sourcePages();
    void dtdText();
    void longLinesWrap_data();
    void longLinesWrap();
    void cancelled();
    void subDocumentPrintsNothing();
    void unwritableOutput_data();
    void unwritableOutput();
    void notARegularFile_data();
    void notARegularFile();
    void fileSizeLimitKeepsTheOldFile();
    void command();
};

void TestPrint::linesPerPage_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    // ascent 10, line height 14: the first baseline at 40, the footer at height - 60.
    const int top = 10 + PrintMenu::TOP + PrintMenu::BOTTOM + 20;
    QTest::newRow("room for exactly 5") << top + 5 * 14 - 1 << 5;
    QTest::newRow("the baseline reaches the footer") << top + 5 * 14 << 5;
    QTest::newRow("one more point opens a sixth line") << top + 5 * 14 + 1 << 6;
    QTest::newRow("a tiny page still takes a line") << 20 << 1;
    QTest::newRow("a page of only margins") << top << 1;
}

void TestPrint::linesPerPage()
{
    QFETCH(int, height);
    QFETCH(int, lines);
    QCOMPARE(PrintMenu::linesPerPage(height, 10, 14), lines);
}

void TestPrint::sourcePages_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("pages");
    const int n = perPage();
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("a full page") << n << 1;
    QTest::newRow("one more line opens page 2") << n + 1 << 2;
    QTest::newRow("three pages") << 2 * n + 5 << 3;
}

void TestPrint::sourcePages()
{
    QFETCH(int, lineCount);
    QFETCH(int, pages);
    Window w;
    w.orvex->getMyEditor()->setText(lines(lineCount));
    QVERIFY(w.printMenu()->print(Editor::DOC_MODE));
    QCOMPARE(w.status(), message("orvex.text.print.successful"));
    const QString text = w.pdfText();
    const QStringList sheets = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(sheets.size(), pages);
    for (int p = 1; p <= pages; ++p) {
        QVERIFY2(sheets[p - 1].contains(QStringLiteral("Page %1").arg(p)), qPrintable(sheets[p - 1]));
        QVERIFY(sheets[p - 1].contains(PrintMenu::UNTITLED));
    }
    QVERIFY(!text.contains(QStringLiteral("Page %1").arg(pages + 1)));
    // Every line once, the last on the last page.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bline \\d+\\b"))), lineCount);
    QVERIFY(sheets.last().contains(QStringLiteral("line %1").arg(lineCount)));
}

void TestPrint::dtdText()
{
    for (bool empty : {false, true}) {
        Window w;
        const QUrl dtd = QUrl::fromLocalFile(QStringLiteral("/tmp/dtds/memo.dtd"));
        w.orvex->xman->getTop()->setURLDTD(dtd);
        w.orvex->getEditor()->setPlainText(empty ? QString() : lines(3, QStringLiteral("<!ELEMENT e")));
        w.orvex->getMyEditor()->setText(QStringLiteral("<source/>"));
        QVERIFY(w.printMenu()->print(Editor::DTD_MODE));
        const QString text = w.pdfText();
        QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), 1);
        QVERIFY(text.contains(QStringLiteral("Page 1")));
        QVERIFY2(text.contains(dtd.toDisplayString()), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("<!ELEMENT e3")), !empty);
        QVERIFY(!text.contains(QStringLiteral("<source/>")));
    }
}

void TestPrint::longLinesWrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    const int n = perPage();
    // A line of a hundred letters takes two rows on A4: a full page of them, two pages.
    QStringList twoRows;
    for (int i = 0; i < n; ++i)
        twoRows << QString::number(i) + QString(100, u'x');
    QTest::newRow("a page of lines two rows long") << twoRows.join(u'\n') << 2;
    QStringList words;
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("w%1").arg(i);
    QTest::newRow("words") << QStringLiteral("<p>") + words.join(u' ') + QStringLiteral("</p>\nafter") << 1;
    QTest::newRow("one word of 500 characters")
        << QStringLiteral("<a>") + QStringLiteral("abcdefghij").repeated(50) + QStringLiteral("</a>") << 1;
    QTest::newRow("Korean without spaces") << QStringLiteral("<t>") + QStringLiteral("가나다라마바사아자차카타파하").repeated(12) + QStringLiteral("</t>") << 1;
    QTest::newRow("Korean with spaces") << QStringLiteral("한국어 문장을 ").repeated(30) + QStringLiteral("끝") << 1;
    QTest::newRow("tabs") << QStringLiteral("<a>\n\t<b>one</b>\t<c>two</c>\n\t\t<d>") + QString(80, u'y') + QStringLiteral("</d>\n</a>")
                          << 1;
    // More rows than a page holds, from a single line.
    QTest::newRow("one line over three pages") << QStringLiteral("z").repeated(65 * (2 * n + 5)) << 3;
}

void TestPrint::longLinesWrap()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    Window w;
    w.orvex->getMyEditor()->setText(text);
    QVERIFY(w.printMenu()->print(Editor::DOC_MODE));
    QCOMPARE(w.status(), message("orvex.text.print.successful"));
    QString printed = w.pdfText();
    const QStringList sheets = printed.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(sheets.size(), pages);
    for (int p = 1; p <= pages; ++p)
        QVERIFY2(sheets[p - 1].contains(QStringLiteral("Page %1").arg(p)), qPrintable(sheets[p - 1]));

    // Every character is on the paper, in order.
    printed.remove(PrintMenu::UNTITLED).remove(QRegularExpression(QStringLiteral("Page \\d+")));
    // (Qt's PDF output gives the space glyph of the Korean font the text U+0001.)
    const auto visible = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("[\\s\\x{1}]"))); };
    QCOMPARE(visible(printed), visible(text));

    // And nothing runs past the footer rule's right end.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QRectF paper = printer.pageRect(QPrinter::Point);
    const double right = paper.left() + int(paper.width()) - PrintMenu::WIDTH_CUT - PrintMenu::RIGHT;
    const QList<double> ends = w.wordRightEnds();
    QVERIFY(!ends.isEmpty());
    for (double end : ends)
        QVERIFY2(end <= right + 0.5, qPrintable(QStringLiteral("a word ends at %1, past %2").arg(end).arg(right)));
}

void TestPrint::cancelled()
{
    Window w;
    w.cancel = true;
    QVERIFY(!w.printMenu()->print(Editor::DOC_MODE));
    QCOMPARE(w.printersAsked, 1);
    QCOMPARE(w.status(), message("orvex.text.print.cannot.printjob"));
    QVERIFY(!QFile::exists(w.pdf));
}

void TestPrint::subDocumentPrintsNothing()
{
    Window w;
    w.orvex->getMyEditor()->setText(lines(3));
    w.printMenu()->print(Editor::SUBDOC_MODE);
    QCOMPARE(w.printersAsked, 1);
    QVERIFY(!QFile::exists(w.pdf));
}

void TestPrint::unwritableOutput_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("reason");
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder") << false << ENOENT;
    QTest::newRow("read-only folder") << QStringLiteral("locked") << true << EACCES;
}

void TestPrint::unwritableOutput()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    QFETCH(int, reason);
    Window w;
    w.pdf = w.dir.filePath(folder + QStringLiteral("/out.pdf"));
    w.orvex->getMyEditor()->setText(lines(3));
    const QString place = w.dir.filePath(folder);
    if (readOnly) {
        QVERIFY(QDir(w.dir.path()).mkdir(folder));
        QVERIFY(QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner));
    }
    bool printed = false;
    {
        FilePermissionsApply permissions;
        QFile probe(place + QStringLiteral("/probe"));
        if (readOnly && probe.open(QIODevice::WriteOnly))
            QSKIP("This file system lets the tests write into a read-only folder");
        printed = w.printMenu()->print(Editor::DOC_MODE);
    }
    if (readOnly)
        QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!printed);
    QVERIFY(!QFile::exists(w.pdf));
    // Not taken for a cancel: the box says which file could not be written, and why.
    QCOMPARE(w.status(), message("orvex.text.print.cannot.write", w.pdf));
    QCOMPARE(w.asked.size(), 1);
    QVERIFY2(w.asked[0].message.contains(w.pdf), qPrintable(w.asked[0].message));
    QVERIFY2(w.asked[0].message.contains(QString::fromLocal8Bit(std::strerror(reason))), qPrintable(w.asked[0].message));
}

void TestPrint::notARegularFile_data()
{
    // Made in the temporary folder, never the system's own devices: a
    // printout that took the place of one would break the machine.
    QTest::addColumn<QString>("target");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device like /dev/full") << "device";
}

void TestPrint::notARegularFile()
{
    // A target that is there and is not a regular file is refused before
    // anything is written: it stays what it was, and nothing is left beside it.
    QFETCH(QString, target);
    Window w;
    w.orvex->getMyEditor()->setText(lines(3));
    const QByteArray path = QFile::encodeName(w.pdf);
    int reader = -1;
    if (target == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // A reader at the other end: a writer opening the pipe would not wait for one.
        reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir(w.dir.path()).mkdir(QFileInfo(w.pdf).fileName()));
    } else {
        // The device of /dev/full: every write to it fails.
        if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            QSKIP("Device files cannot be made here (not root)");
    }
    struct stat before {};
    QCOMPARE(::stat(path.constData(), &before), 0);

    const bool printed = w.printMenu()->print(Editor::DOC_MODE);
    char byte = 0;
    const ssize_t read = reader >= 0 ? ::read(reader, &byte, 1) : 0;
    if (reader >= 0)
        ::close(reader);
    QVERIFY(!printed);
    QCOMPARE(read, ssize_t(0)); // nothing went into the pipe
    struct stat after {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(w.pdf).fileName()});
    QCOMPARE(w.status(), message("orvex.text.print.cannot.write", w.pdf));
    QCOMPARE(w.asked.size(), 1);
    QVERIFY2(w.asked[0].message.contains(message("orvex.msg.file.not.regular", w.pdf)), qPrintable(w.asked[0].message));
}

void TestPrint::fileSizeLimitKeepsTheOldFile()
{
    Window w;
    w.orvex->getMyEditor()->setText(lines(3));
    QVERIFY(w.printMenu()->print(Editor::DOC_MODE));
    const QByteArray old = readAll(w.pdf);
    QVERIFY(old.startsWith("%PDF"));

    // Thirty pages do not fit in what the limit leaves.
    w.orvex->getMyEditor()->setText(lines(30 * perPage()));
    bool printed = true;
    {
        FileSizeLimit limit{rlim_t(old.size() + 2000)};
        QVERIFY(limit.ok());
        printed = w.printMenu()->print(Editor::DOC_MODE);
    }
    QVERIFY(!printed);
    QCOMPARE(readAll(w.pdf), old);
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // nothing left behind
    QCOMPARE(w.status(), message("orvex.text.print.cannot.write", w.pdf));
    QCOMPARE(w.asked.size(), 1);
    QVERIFY2(w.asked[0].message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(w.asked[0].message));
    QVERIFY(w.pdfText().contains(QStringLiteral("line 3")));

    // With room again, the same text prints.
    QVERIFY(w.printMenu()->print(Editor::DOC_MODE));
    QCOMPARE(w.status(), message("orvex.text.print.successful"));
    QCOMPARE(w.pdfText().split(u'\f', Qt::SkipEmptyParts).size(), 30);
}

void TestPrint::command()
{
    // The document's place is the title; the command is the File menu's.
    Window w;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("my doc.xml"));
    w.orvex->getMyEditor()->setText(QStringLiteral("<a/>"));
    w.orvex->xman->getTop()->setURLXML(QUrl::fromLocalFile(file));
    w.orvex->changeEditingMode(Editor::DOC_MODE);
    Action *print = w.orvex->getAction(PrintMenu::printAction);
    QVERIFY(print);
    print->trigger();
    const QString text = w.pdfText();
    QVERIFY2(text.contains(QUrl::fromLocalFile(file).toDisplayString()), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<a/>")));
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
