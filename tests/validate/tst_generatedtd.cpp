// DTD generation from a parsed document: the exact text of small cases,
// real documents that must be valid against what is generated (checked by
// xmllint), the saved file's line ends and a failed save, and the command
// and window on a loaded main panel.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLOutputString.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "validate/DTDGenerator.h"
#include "validate/GenerateDTDDialog.h"
#include "validate/ValMenu.h"

#include <csignal>
#include <sys/resource.h>

using arbolex::DocumentRef;

namespace {

QString parserFixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/parser/") + name;
}

QString generateFixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/validate/generate/") + name;
}

DocumentRef parseFile(const QString &path)
{
    DocumentRef d = ValMenu::newDocument();
    d->parse(QUrl::fromLocalFile(path));
    return d;
}

DocumentRef parseText(const QString &text)
{
    DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(text);
    d->parse(in, QUrl(), true);
    return d;
}

// The document with its DOCTYPE (internal subset and all) replaced by one
// that names dtd.
QString withDoctype(const QString &text, const QString &root, const QString &dtd)
{
    const QString doctype = QStringLiteral("<!DOCTYPE %1 SYSTEM \"%2\">").arg(root, dtd);
    const qsizetype start = text.indexOf(QLatin1String("<!DOCTYPE"));
    if (start < 0) {
        const qsizetype decl = text.startsWith(QLatin1String("<?xml")) ? text.indexOf(QLatin1String("?>")) + 2 : 0;
        return text.left(decl) + u'\n' + doctype + text.mid(decl);
    }
    // The declaration ends at the first '>' outside quotes and the subset.
    qsizetype end = start;
    bool subset = false;
    QChar quote;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            subset = true;
        } else if (c == u']') {
            subset = false;
        } else if (c == u'>' && !subset) {
            break;
        }
    }
    return text.left(start) + doctype + text.mid(end + 1);
}

} // namespace

class TestGenerateDTD : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OrvexResource::setLanguage(QStringLiteral("en"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(), "xmllint is needed");
    }

    void smallCases_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("dtd");
        QTest::newRow("empty root") << "<r/>" << "<!ELEMENT r EMPTY >\n ";
        QTest::newRow("text and children of two occurrences")
            << "<r><a>x<b/></a><a><c/></a></r>"
            << "<!ELEMENT r (a)* >\n<!ELEMENT a (#PCDATA|b|c)* >\n<!ELEMENT b EMPTY >\n <!ELEMENT c EMPTY >\n ";
        QTest::newRow("attributes merged, root's declared")
            << "<r id=\"1\"><a x=\"1\"/><a y=\"2\" x=\"3\"/></r>"
            << "<!ELEMENT r (a)* >\n<!ATTLIST r id CDATA #IMPLIED>\n<!ELEMENT a EMPTY >\n <!ATTLIST a x CDATA "
               "#IMPLIED>\n<!ATTLIST a y CDATA #IMPLIED>\n";
        QTest::newRow("comments and instructions beside elements") << "<r><!-- c --><a/><?pi x?></r>"
                                                                   << "<!ELEMENT r (a)* >\n<!ELEMENT a EMPTY >\n ";
        QTest::newRow("comment only") << "<r><!-- c --></r>" << "<!ELEMENT r (#PCDATA)* >\n";
        QTest::newRow("CDATA is text") << "<r><![CDATA[<x>]]></r>" << "<!ELEMENT r (#PCDATA)* >\n";
        QTest::newRow("two entities of one name, text escaped")
            << "<!DOCTYPE r [<!ELEMENT r (#PCDATA)*><!ENTITY e 'a &#38;#38; b &#37; &#34;q&#34;'>]><r>&e;&e;</r>"
            << "<!ELEMENT r (#PCDATA)* >\n<!ENTITY  e \"a &#38;#38; b &#37; &#34;q&#34;\" >\n";
        QTest::newRow("entity named in another's text")
            << "<!DOCTYPE r [<!ELEMENT r (#PCDATA)*><!ENTITY a 'x'><!ENTITY b 'see &a;'>]><r>&b;</r>"
            << "<!ELEMENT r (#PCDATA)* >\n<!ENTITY  b \"see &#38;a;\" >\n<!ENTITY  a \"x\" >\n";
        QTest::newRow("entity holding markup")
            << "<!DOCTYPE r [<!ELEMENT r (#PCDATA|i)*><!ELEMENT i (#PCDATA)><!ATTLIST i k CDATA #IMPLIED><!ENTITY e '<i k=\"v\">t</i>'>]><r>&e;</r>"
            << "<!ELEMENT r (#PCDATA|i)* >\n<!ELEMENT i (#PCDATA)* >\n<!ATTLIST i k CDATA #IMPLIED>\n<!ENTITY  e "
               "\"<i k=&#34;v&#34;>t</i>\" >\n";
        QTest::newRow("entity met again in another parent gives it the same names")
            << "<!DOCTYPE r [<!ELEMENT r (a|b)*><!ELEMENT a (#PCDATA|i)*><!ELEMENT b (#PCDATA|i)*><!ELEMENT i EMPTY>"
               "<!ENTITY e '<i/>'>]><r><a>&e;</a><b>&e;</b></r>"
            << "<!ELEMENT r (a|b)* >\n<!ELEMENT a (#PCDATA|i)* >\n<!ELEMENT i EMPTY >\n <!ELEMENT b (#PCDATA|i)* "
               ">\n<!ENTITY  e \"<i/>\" >\n";
        {
            // Many kinds of children, met again after the first thirty.
            QString doc = QStringLiteral("<r>"), names, decls;
            for (int i = 1; i <= 30; ++i) {
                doc += QStringLiteral("<a%1/>").arg(i);
                names += (i > 1 ? QStringLiteral("|") : QString()) + QStringLiteral("a%1").arg(i);
                decls += QStringLiteral("<!ELEMENT a%1 EMPTY >\n ").arg(i);
            }
            doc += QStringLiteral("<a3/><a29/><a1/></r>");
            QTest::newRow("thirty kinds of children, each once")
                << doc << QStringLiteral("<!ELEMENT r (") + names + QStringLiteral(")* >\n") + decls;
        }
        QTest::newRow("order of first appearance across nesting and entities")
            << "<!DOCTYPE a [\n<!ELEMENT a ANY><!ELEMENT b ANY><!ELEMENT c ANY><!ELEMENT d ANY><!ELEMENT f ANY>"
               "<!ELEMENT g ANY><!ELEMENT h (d?)>\n"
               "<!ATTLIST a p CDATA #IMPLIED q CDATA #IMPLIED r CDATA #IMPLIED s CDATA #IMPLIED t CDATA #IMPLIED>\n"
               "<!ATTLIST b k CDATA #IMPLIED m CDATA #IMPLIED n CDATA #IMPLIED>\n<!ATTLIST c k CDATA #IMPLIED>\n"
               "<!ATTLIST f u CDATA #IMPLIED v CDATA #IMPLIED>\n<!ATTLIST g w CDATA #IMPLIED>\n"
               "<!ENTITY deep 'deep'>\n<!ENTITY top 'top &deep;'>\n"
               "<!ENTITY mk \"<f u='1'><g w='2'>&deep;</g><b n='3'/></f><c/>\">\n<!ENTITY late '<g/>'>\n]>\n"
               "<a p=\"1\"><b k=\"1\"><a q=\"1\"><c/>&late;<a s=\"1\"><d/></a>x</a><b m=\"1\"/></b>&late;&mk;"
               "<a t=\"1\" r=\"1\"><b/>&top;<!--c--><h> </h></a>"
               "<c k=\"1\"><b n=\"1\" k=\"2\"/><f v=\"1\"/><d><!--x--></d></c></a>"
            << "<!ELEMENT a (#PCDATA|b|g|f|c|a|d|h)* >\n"
               "<!ATTLIST a p CDATA #IMPLIED>\n"
               "<!ATTLIST a t CDATA #IMPLIED>\n"
               "<!ATTLIST a r CDATA #IMPLIED>\n"
               "<!ATTLIST a q CDATA #IMPLIED>\n"
               "<!ATTLIST a s CDATA #IMPLIED>\n"
               "<!ELEMENT g (#PCDATA)* >\n"
               "<!ATTLIST g w CDATA #IMPLIED>\n"
               "<!ELEMENT f (g|b)* >\n"
               "<!ATTLIST f u CDATA #IMPLIED>\n"
               "<!ATTLIST f v CDATA #IMPLIED>\n"
               "<!ELEMENT b (a|b)* >\n"
               "<!ATTLIST b k CDATA #IMPLIED>\n"
               "<!ATTLIST b n CDATA #IMPLIED>\n"
               "<!ATTLIST b m CDATA #IMPLIED>\n"
               "<!ELEMENT c (b|f|d)* >\n"
               "<!ATTLIST c k CDATA #IMPLIED>\n"
               "<!ELEMENT d (#PCDATA)* >\n"
               "<!ELEMENT h (#PCDATA)* >\n"
               "<!ENTITY  late \"<g/>\" >\n"
               "<!ENTITY  mk \"<f u='1'><g w='2'>&#38;deep;</g><b n='3'/></f><c/>\" >\n"
               "<!ENTITY  deep \"deep\" >\n"
               "<!ENTITY  top \"top &#38;deep;\" >\n";
        QTest::newRow("external entity keeps its identifiers")
            << "<!DOCTYPE r [<!ELEMENT r (#PCDATA)*><!ENTITY ch SYSTEM 'part.txt'>]><r>x</r>"
            << "<!ELEMENT r (#PCDATA)* >\n";
    }

    void smallCases()
    {
        QFETCH(QString, document);
        QFETCH(QString, dtd);
        const DocumentRef d = parseText(document);
        QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(d->getErrorMsg().value(0).toString()));
        DTDGenerator generator(d);
        QCOMPARE(generator.generate(), dtd);
    }

    void withoutAttributes()
    {
        const DocumentRef d = parseText(QStringLiteral("<r id=\"1\"><a x=\"1\"/></r>"));
        DTDGenerator generator(d);
        XMLOutputString out;
        generator.getDTDText(false, out);
        QCOMPARE(out.toString(), QStringLiteral("<!ELEMENT r (a)* >\n<!ELEMENT a EMPTY >\n "));
    }

    void noDocument()
    {
        DTDGenerator generator(nullptr);
        QCOMPARE(generator.generate(), QString());
    }

    // Every document, its DOCTYPE naming the generated DTD, is valid.
    void documentsAcceptGeneratedDTD_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("DocBook 4.5 article") << parserFixture(QStringLiteral("docbook-valid.xml"));
        QTest::newRow("XHTML 1.0 page") << parserFixture(QStringLiteral("xhtml-valid.html"));
        QTest::newRow("entity with quote, percent and ampersand") << generateFixture(QStringLiteral("entity-quote.xml"));
        QTest::newRow("entity naming another entity") << generateFixture(QStringLiteral("entity-ref.xml"));
        QTest::newRow("entity holding markup") << generateFixture(QStringLiteral("entity-markup.xml"));
        QTest::newRow("element of comments and instructions") << generateFixture(QStringLiteral("comment-only.xml"));
        QTest::newRow("element content of blanks only") << generateFixture(QStringLiteral("blank-only.xml"));
        QTest::newRow("no DTD") << generateFixture(QStringLiteral("no-dtd.xml"));
    }

    void documentsAcceptGeneratedDTD()
    {
        QFETCH(QString, file);
        const DocumentRef d = parseFile(file);
        QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(d->getErrorMsg().value(0).toString()));
        QVERIFY(d->getRoot());
        DTDGenerator generator(d);
        const QString dtd = generator.generate();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(GenerateDTDDialog::writeFile(dir.filePath(QStringLiteral("generated.dtd")),
                                              GenerateDTDDialog::savedBytes(dtd)),
                 QString());
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(in.readAll());
        const QString root = d->getRoot()->getTagName()->toString();
        QFile out(dir.filePath(QStringLiteral("document.xml")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(withDoctype(text, root, QStringLiteral("generated.dtd")).toUtf8());
        out.close();

        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--valid"),
                                               QStringLiteral("--nonet"), out.fileName()});
        QVERIFY(lint.waitForFinished(60000));
        const QString errors = QString::fromUtf8(lint.readAllStandardError());
        QVERIFY2(lint.exitCode() == 0, qPrintable(errors + u'\n' + dtd));
    }

    void savedLineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("line feeds") << "a\nb" << QByteArray("a\nb\n");
        QTest::newRow("carriage returns and both") << "a\r\nb\rc\n" << QByteArray("a\nb\nc\n");
        QTest::newRow("blank after EMPTY kept") << "<!ELEMENT r EMPTY >\n <!ELEMENT s EMPTY >\n "
                                                << QByteArray("<!ELEMENT r EMPTY >\n <!ELEMENT s EMPTY >\n \n");
        QTest::newRow("empty lines") << "a\n\nb" << QByteArray("a\n\nb\n");
        QTest::newRow("non-ASCII in UTF-8") << QString::fromUtf8("<!ENTITY  mdash \"—\" >")
                                            << QByteArray("<!ENTITY  mdash \"\xE2\x80\x94\" >\n");
    }

    void savedLineEnds()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QCOMPARE(GenerateDTDDialog::savedBytes(text), saved);
    }

    // A write that fails leaves the old file whole and says so.
    void failedSaveKeepsOldFile()
    {
        LoadedOrvex::Window w = LoadedOrvex::open();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kept.dtd"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("<!ELEMENT old EMPTY >\n");
        }
        GenerateDTDDialog dialog(w.frame.get(), w.orvex);
        dialog.setDTDText(QString(8192, u'x'));
        QStringList messages;
        MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
            messages << r.message;
            return MessageDialog::Answer{};
        });
        FileMenu::ScopedChooser chooser([&](QFileDialog &) { return target; });
        // No file may grow past 1 KiB now, whoever writes it, root included.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = dialog.save();
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(!saved);
        QCOMPARE(int(messages.size()), 1);
        QVERIFY(messages.first().contains(target));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("<!ELEMENT old EMPTY >\n"));
    }

    // The command on a loaded main panel: refused without a parsed
    // document; otherwise the window shows the DTD, edited text is what
    // Save writes, and the status says where.
    void command()
    {
        LoadedOrvex::Window w = LoadedOrvex::open();
        QStringList messages;
        MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
            messages << r.message;
            return MessageDialog::Answer{};
        });
        Action *generate = w.orvex->getAction(ValMenu::dtdgenAction);
        QVERIFY(generate);
        QVERIFY(w.orvex->getMenuItem(QStringLiteral("generateDTD"))->isEnabled());
        generate->trigger();
        QCOMPARE(messages, QStringList{ValMenu::NO_DOCUMENT});
        QVERIFY(!w.orvex->valMenu->getGenerateDTDDialog());

        w.orvex->setDocument(parseFile(parserFixture(QStringLiteral("docbook-valid.xml"))));
        generate->trigger();
        GenerateDTDDialog *dialog = w.orvex->valMenu->getGenerateDTDDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), GenerateDTDDialog::TITLE);
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(dialog->getText().startsWith(QLatin1String("<!ELEMENT article (title|section)* >\n")));
        QVERIFY(dialog->getText().contains(QLatin1String("<!ENTITY  mdash")));

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("article.dtd"));
        FileMenu::ScopedChooser chooser([&](QFileDialog &d) {
            // The DTD kind of the file dialog: a save dialog for .dtd files.
            return d.acceptMode() == QFileDialog::AcceptSave && d.defaultSuffix() == QLatin1String("dtd") ? target
                                                                                                          : QString();
        });
        dialog->textArea()->setPlainText(QStringLiteral("<!ELEMENT article ANY >"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("<!ELEMENT article ANY >\n"));
        QVERIFY(w.orvex->getStatusBar()->messageCell()->text().contains(target));

        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Shown again, regenerated from the document.
        generate->trigger();
        QCOMPARE(w.orvex->valMenu->getGenerateDTDDialog(), dialog);
        QVERIFY(dialog->getText().startsWith(QLatin1String("<!ELEMENT article")));
    }
};

QTEST_MAIN(TestGenerateDTD)
#include "tst_generatedtd.moc"
