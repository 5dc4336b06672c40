/*
 * Tests for the adapters between the program's text stores and the parser's streams, and for the
 * string output stream. XMLInputScreen joins a line source into one character stream with a
 * separator between lines; it is checked against the plain Lines store and against snapshots of
 * the editor's TextModel. A parse of such a stream must report an undecodable byte on the same
 * line that xmllint does. DocumentInputStream turns a QTextDocument into encoded bytes, and
 * XMLOutputString collects written text, indentation and line ends into a QString.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <QTest>
#include <QTextDocument>

#include "app/DocumentInputStream.h"
#include "app/XMLInputScreen.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/om/Attribute.h"
#include "arbolex/om/ErrorMsg.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "editor/TextLineSource.h"
#include "editor/TextModel.h"

using namespace arbolex;

namespace {
// Minimal line source over a QStringList; an index out of range gives an empty string, because
// QList::value returns a default value.
class Lines : public TextLineSource
{
public:
    explicit Lines(const QStringList &l) : lines(l) {}
    int size() const override { return int(lines.size()); }
    QString getString(int i) const override { return lines.value(i); }
    QStringList lines;
};

// Everything the stream delivers, read in pieces of at most chunk units
// (chunk 1: one character at a time through read()).
QString drain(TextInputStream &in, int chunk)
{
    QString out;
    if (chunk == 1) {
        // read() returns a negative value at the end, so any value of 0 or above is one UTF-16
        // unit.
        for (int c; (c = in.read()) >= 0;)
            out += QChar(char16_t(c));
        return out;
    }
    std::vector<char16_t> buf(static_cast<size_t>(chunk));
    // The bulk read fills at most chunk units and returns how many; 0 or a negative count ends the
    // loop, and only the first n units of each piece are kept.
    for (qsizetype n; (n = in.read(buf.data(), chunk)) > 0;)
        out += QStringView(buf.data(), n);
    return out;
}

QByteArray drainBytes(DocumentInputStream &in, int chunk)
{
    QByteArray out;
    if (chunk == 1) {
        for (int c; (c = in.read()) >= 0;)
            out += char(c);
        return out;
    }
    QByteArray buf(chunk, 0);
    // left(n) keeps only the bytes this call filled, since the buffer still holds bytes from a
    // longer earlier read.
    for (qsizetype n; (n = in.read(buf.data(), chunk)) > 0;)
        out += buf.left(n);
    return out;
}

// One character outside the Basic Multilingual Plane, taking two UTF-16 units, so a piece boundary
// can split its surrogate pair.
const QString emoji = QString::fromUtf8("😀");
} // namespace

class TestStreamAdapters : public QObject
{
    Q_OBJECT
private slots:
    void screenDeliversEveryLine_data();
    void screenDeliversEveryLine();
    void screenParseMeetsKeptBytes_data();
    void screenParseMeetsKeptBytes();
    void documentBytes_data();
    void documentBytes();
    void documentLatin1Byte255();
    void documentShrunkMeanwhile();
    void outputStringOperations();
    void outputStringSavesTrees();
};

void TestStreamAdapters::screenDeliversEveryLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("chunk");
    // 2047 ASCII units put the emoji's two units at positions 2047 and 2048, so a piece of 2048
    // ends between them.
    const QString straddle = QString(2047, QLatin1Char('a')) + emoji + QStringLiteral("b");
    QTest::newRow("empty store") << QStringList() << 2048;
    // One empty line is an empty text, unlike two empty lines, which give one separator, plus one
    // more with a final line end.
    QTest::newRow("one empty line: an empty text") << QStringList{QString()} << 2048;
    QTest::newRow("two empty lines") << QStringList{QString(), QString()} << 2048;
    QTest::newRow("three short lines") << QStringList{"<a>", "x", "</a>"} << 2048;
    QTest::newRow("three short lines, by character") << QStringList{"<a>", "x", "</a>"} << 1;
    QTest::newRow("long line") << QStringList{"s", QString(5000, QLatin1Char('x')), "e"} << 2048;
    // 777 divides neither line length, so pieces end in the middle of lines and at different
    // offsets in each.
    QTest::newRow("long line, odd chunks") << QStringList{QString(5000, QLatin1Char('x')), QString(3000, QLatin1Char('y'))} << 777;
    QTest::newRow("character straddles 2048") << QStringList{straddle, straddle} << 2048;
    QTest::newRow("character straddles, by character") << QStringList{straddle} << 1;
    QTest::newRow("many lines") << [] {
        QStringList l;
        for (int i = 0; i < 3000; ++i)
            l << QStringLiteral("<line n=\"%1\"/>").arg(i);
        return l;
    }() << 4096;
    // Pieces of 3 units cross from Latin-1 lines into wide ones and split the emoji's pair.
    QTest::newRow("latin-1 and wide lines mixed")
        << QStringList{QStringLiteral(u"caf\u00e9 \u00ff"), QStringLiteral(u"\uc5d0\ub7ec"), QString(), "plain", emoji}
        << 3;
}

void TestStreamAdapters::screenDeliversEveryLine()
{
    QFETCH(QStringList, lines);
    QFETCH(int, chunk);
    // A separator after every line, after the last one only when the text
    // ends with a line end.
    for (const bool finalLineEnd : {true, false}) {
        Lines store(lines);
        XMLInputScreen in(store, finalLineEnd);
        QString expected = lines.join(XMLInputScreen::newLine());
        // An empty store gets no trailing separator even when the text ends with a line end.
        if (finalLineEnd && !lines.isEmpty())
            expected += XMLInputScreen::newLine();
        // An empty text is nothing to read, not one line break.
        if (lines == QStringList{QString()})
            expected.clear();
        QCOMPARE(drain(in, chunk), expected);
        // The end stays put: after the last unit both read forms keep returning -1, and the bulk
        // form returns -1 rather than 0.
        QCOMPARE(in.read(), -1);
        char16_t c;
        QCOMPARE(in.read(&c, 1), qsizetype(-1));

        // The same lines from a snapshot of the editor's store, which keeps
        // Latin-1 lines as bytes and the others as UTF-16 and is read
        // without copies: it delivers what its lines' copies deliver.
        TextModel model;
        // The model gets the lines joined by plain newlines and can split that text differently:
        // no lines and one empty line both join to an empty text. So the snapshot is compared with
        // copies of its own lines, not with the original list.
        model.setText(lines.join(QLatin1Char('\n')));
        const LineSnapshot snapshot = model.snapshot();
        QStringList copies;
        for (int i = 0; i < snapshot.size(); ++i)
            copies << snapshot.getString(i);
        Lines copied(copies);
        XMLInputScreen fromCopies(copied, finalLineEnd);
        XMLInputScreen fromSnapshot(snapshot, finalLineEnd);
        const QString viaCopies = drain(fromCopies, chunk);
        QCOMPARE(drain(fromSnapshot, chunk), viaCopies);
        QCOMPARE(fromSnapshot.read(), -1);
        // Only rows with several lines and a non-empty last line are also held to the original
        // expectation.
        if (lines.size() > 1 && !lines.last().isEmpty())
            QCOMPARE(viaCopies, expected);
    }
}

void TestStreamAdapters::screenParseMeetsKeptBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line"); // of the first byte the encoding does not have
    QTest::newRow("undeclared latin-1") << QByteArray("<a>\n<b>x</b>\n<b>caf\xe9</b>\n</a>\n") << 3;
    QTest::newRow("declared utf-8, cut character")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n<b>x</b>\n<b>\xe6\xbc</b>\n</a>\n") << 4;
    QTest::newRow("in an attribute value") << QByteArray("<a>\n<b t=\"\xff\"/>\n</a>\n") << 2;
    QTest::newRow("shift_jis") << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\n<b>x</b>\n"
                                             "<b>\x82\xa0\x80</b>\n</a>\n")
                               << 4;
    QByteArray many = "<a>\n";
    for (int i = 0; i < 4000; ++i)
        many += "<b>line</b>\n";
    QTest::newRow("far down a long text") << QByteArray(many + "<b>\xe9</b>\n</a>\n") << 4002;
}

// A byte that the file's encoding does not have is kept in the text; the
// parse of the text meets it as that byte and reports it on its line, as a
// parse of the file does (xmllint), and builds no tree that holds it.
void TestStreamAdapters::screenParseMeetsKeptBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.xml"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TextModel text;
    // TextModel reads the file as the editor does and keeps the byte it cannot decode, so the read
    // itself must succeed.
    QVERIFY(text.read(path).ok);
    const LineSnapshot lines = text.snapshot();
    // The stream ends with a separator only when the file did, as the model recorded on reading
    // it.
    XMLInputScreen in(lines, text.getFormat().finalLineEnd);
    DocumentRef d = makeRef<Document>();
    // A fatal error may throw; the exception is swallowed so that the error list the document
    // collected is checked either way.
    try {
        d->parse(in, QUrl::fromLocalFile(path), false);
    } catch (const ParseException &) {
    }
    QVERIFY(!d->getErrorMsg().isEmpty());
    QCOMPARE(d->getErrorMsg().first().getLine(), line);
    // A partial tree may exist; if so, every text and attribute value in it, at any depth, is
    // scanned for code units in U+DC80 to U+DCFF, which must not appear.
    if (d->getRoot()) {
        QString all;
        std::function<void(const Element *)> collect = [&](const Element *e) {
            all += e->getText();
            for (const Attribute &a : e->getAttributes())
                all += a.getValue();
            for (int i = 0; i < e->numElements(); ++i)
                collect(e->getChild(i));
        };
        collect(d->getRoot());
        for (QChar c : all)
            QVERIFY(c.unicode() < 0xDC80 || c.unicode() > 0xDCFF);
    }

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // Without xmllint installed the comparison is skipped, and the case rests on the checks above.
    if (xmllint.isEmpty())
        return;
    QProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    QVERIFY(p.waitForFinished(60000));
    // The line number comes from the first stderr line of the form name:N: parser error; later
    // errors are ignored.
    static const QRegularExpression errorLine(QStringLiteral("^.*:(\\d+): parser error : "));
    // If xmllint reports no parser error, first stays 0 and the comparison fails.
    int first = 0;
    for (const QString &l : QString::fromUtf8(p.readAllStandardError()).split(u'\n')) {
        const QRegularExpressionMatch m = errorLine.match(l);
        if (m.hasMatch()) {
            first = m.captured(1).toInt();
            break;
        }
    }
    QCOMPARE(first, line);
}

void TestStreamAdapters::documentBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chunk");
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("5000 characters") << QString(5000, QLatin1Char('z')) << 1;
    QTest::newRow("5000 characters in bulk") << QString(5000, QLatin1Char('z')) << 1000;
    QTest::newRow("lines and no final line end") << QStringLiteral("<!ELEMENT a (b)>\n\n<!ELEMENT b EMPTY>") << 1;
    QTest::newRow("final line end") << QStringLiteral("a\nb\n") << 1;
    QTest::newRow("long lines") << (QString(3000, QLatin1Char('x')) + QLatin1Char('\n') + QString(3000, QLatin1Char('y'))) << 100;
    // The emoji straddles 2048 as above and is followed by a Hangul syllable and a no-break space,
    // both of which take several bytes in UTF-8.
    QTest::newRow("character straddles 2048") << (QString(2047, QLatin1Char('a')) + emoji + QString::fromUtf8("가\u00a0b")) << 1;
}

void TestStreamAdapters::documentBytes()
{
    QFETCH(QString, text);
    QFETCH(int, chunk);
    QTextDocument doc;
    doc.setPlainText(text);
    DocumentInputStream in(&doc);
    // With no encoding given, the stream must deliver the document's plain text as UTF-8.
    QCOMPARE(drainBytes(in, chunk), text.toUtf8());
    QCOMPARE(in.read(), -1);
}

void TestStreamAdapters::documentLatin1Byte255()
{
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8("aÿb"));
    DocumentInputStream in(&doc, "ISO-8859-1");
    QCOMPARE(in.read(), int('a'));
    // Byte 255 comes back as 255, not as the -1 end marker, so the single read returns the byte
    // unsigned.
    QCOMPARE(in.read(), 255);
    QCOMPARE(in.read(), int('b'));
    QCOMPARE(in.read(), -1);
}

void TestStreamAdapters::documentShrunkMeanwhile()
{
    QTextDocument doc;
    doc.setPlainText(QString(5000, QLatin1Char('z')));
    DocumentInputStream in(&doc);
    // The document is replaced by a shorter text after the stream was made.
    doc.setPlainText(QStringLiteral("short"));
    char buf[2048];
    QCOMPARE(in.read(buf, 2048), qsizetype(2048)); // the first segment was read when made
    // Reading beyond that first segment of the shrunken document throws IOException.
    QVERIFY_THROWS_EXCEPTION(IOException, in.read());
}

void TestStreamAdapters::outputStringOperations()
{
    XMLOutputString out;
    out.writeQuotedString(u"");
    QCOMPARE(out.toString(), QStringLiteral("\"\""));
    // 0x10041 keeps only its low 16 bits, 0x0041, the letter A, and is not written as a surrogate
    // pair.
    out.write(0x10041); // the low 16 bits
    QCOMPARE(out.toString(), QStringLiteral("\"\"A"));

    XMLOutputString lines;
    // With \r\n as the newline text, each \n in written characters is written as \r\n.
    lines.setNewLineText(QStringLiteral("\r\n"));
    lines.writeChars(u"a\nb");
    QCOMPARE(lines.toString(), QStringLiteral("a\r\nb"));

    XMLOutputString indent;
    indent.setIndentLevel(3);
    // Outside PRETTY style, indentation and line breaks write nothing.
    indent.writeIndent();
    indent.writeNewLine();
    QCOMPARE(indent.toString(), QString()); // not PRETTY
    indent.setOutputStyle(XMLOutputStream::PRETTY);
    indent.writeIndent();
    // Indent level 3 gives six spaces, two per level.
    QCOMPARE(indent.toString(), QStringLiteral("      "));
    // With line breaks off both calls write nothing, and with preserveSpace on the indent is
    // suppressed again, so the text stays six spaces.
    indent.setLineBreaks(false);
    indent.writeIndent();
    indent.writeNewLine();
    indent.setLineBreaks(true);
    indent.setPreserveSpace(true);
    indent.writeIndent();
    QCOMPARE(indent.toString(), QStringLiteral("      "));
    indent.setPreserveSpace(false);
    // Once preserveSpace is off again, the newline is written.
    indent.writeNewLine();
    QCOMPARE(indent.toString(), QStringLiteral("      \n"));
    indent.flush();
    indent.close();
    // flush and close leave the collected text in place.
    QCOMPARE(indent.toString(), QStringLiteral("      \n")); // kept
}

void TestStreamAdapters::outputStringSavesTrees()
{
    auto e = makeRef<ElementImpl>(Name::create(QStringLiteral("para")), Element::ELEMENT);
    // The value mixes the emoji, an ampersand and a double quote to see how each one is written.
    e->setAttribute(QStringLiteral("role"), QString::fromUtf8("😀 & \""));
    XMLOutputString out;
    out.setOutputStyle(XMLOutputStream::PRETTY);
    // The value is written in single quotes, so the double quote stays literal while the ampersand
    // becomes &amp;.
    e->save(out, true);
    // No character reference: the string holds every character.
    QCOMPARE(out.toString(), QString::fromUtf8("<para role='😀 &amp; \"'></para>"));
}

QTEST_MAIN(TestStreamAdapters)
#include "tst_streamadapters.moc"
