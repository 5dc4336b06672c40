/*
 * Checks that Document's parse agrees with xmllint on each data file. xmllint runs with
 * validation, no output and no network, and the line numbers of its error messages are collected
 * from standard error. The same file is then parsed through Document. A ParseException must occur
 * exactly when xmllint exits with 1, and the lines of getErrorMsg must equal xmllint's lines as
 * sorted lists. The test is skipped where xmllint is not on the path.
 */
#include "arbolex/om/Document.h"
#include "arbolex/parser/XMLException.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace arbolex;

// Real DTDs (DocBook 4.5 and XHTML 1.0 through the system catalog): the
// verdict and the lines of the errors agree with xmllint --valid.
class TestXmllintAgreement : public QObject
{
    Q_OBJECT

private slots:
    void agreement_data();
    void agreement();
};

void TestXmllintAgreement::agreement_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("DocBook, valid") << "docbook-valid.xml";
    QTest::newRow("DocBook, invalid") << "docbook-invalid.xml";
    QTest::newRow("XHTML, valid") << "xhtml-valid.html";
    QTest::newRow("XHTML, invalid") << "xhtml-invalid.html";
    QTest::newRow("own DTD") << "memo.xml";
}

void TestXmllintAgreement::agreement()
{
    QFETCH(QString, file);
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed");
    const QString path = QStringLiteral(ORVEX_TEST_DATA "/parser/") + file;

    QProcess p;
    p.start(xmllint, {QStringLiteral("--valid"), QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    // Validation against large catalog DTDs can be slow, so up to 60 seconds are allowed before
    // failing.
    QVERIFY(p.waitForFinished(60000));
    QList<int> expected;
    // From a line such as "memo.xml:12: validity error : ..." the captured group is 12; lines
    // without "error : " add nothing.
    static const QRegularExpression errorLine(QStringLiteral("^.*:(\\d+): .*error : "));
    for (const QString &l : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = errorLine.match(l);
        if (m.hasMatch())
            expected.append(m.captured(1).toInt());
    }

    DocumentRef d = makeRef<Document>();
    bool wellFormed = true;
    try {
        d->parse(QUrl::fromLocalFile(path));
    } catch (const ParseException &) {
        wellFormed = false;
    }
    QList<int> lines;
    for (const ErrorMsg &e : d->getErrorMsg())
        lines.append(e.getLine());
    QCOMPARE(wellFormed, p.exitCode() != 1);
    // Either both report errors or neither does; this is checked before the exact line lists.
    QCOMPARE(lines.isEmpty(), expected.isEmpty());
    // Only which lines carry errors, and how often, is compared, not the order they were reported
    // in.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(lines, expected);
}

QTEST_GUILESS_MAIN(TestXmllintAgreement)
#include "tst_xmllintagreement.moc"
