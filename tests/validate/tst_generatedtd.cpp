// DTD generation from a parsed document: the exact text of small cases,
// real documents that must be valid against what is generated (checked by
// xmllint, the DTD saved into another folder), what the saved file holds
// (line ends, characters, the system identifiers of external entities) and
// failed saves, and the command and window on a loaded main panel.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLOutputString.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackServer.h"
#include "support/Xmllint.h"
#include "validate/DTDGenerator.h"
#include "validate/GenerateDTDDialog.h"
#include "validate/ValMenu.h"

#include <cerrno>
#include <cstring>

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

// Copies the folder from into to, subfolders and all.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Points the document file at the DTD file (its DOCTYPE replaced), writes it
// as document.xml into folder docFolder and checks it with xmllint: empty
// when valid, else what xmllint says.
QString validAgainst(const QString &document, const QString &root, const QString &dtdFile, const QString &docFolder)
{
    QFile in(document);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + document;
    // Files in other encodings declare them; only the DOCTYPE is replaced.
    const QByteArray bytes = in.readAll();
    const QString text = QString::fromLatin1(bytes);
    const QString reference = QDir(docFolder).relativeFilePath(dtdFile);
    QFile out(QDir(docFolder).filePath(QStringLiteral("document.xml")));
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + out.fileName();
    out.write(withDoctype(text, root, reference).toLatin1());
    out.close();
    return xmllintErrors(out.fileName());
}

// The documents of the test data that xmllint takes as valid and the
// program refuses on purpose (by their path in the test data), each with
// the words its refusal holds.
const QMap<QString, QString> &refusedOnPurpose()
{
    static const QMap<QString, QString> files{
        // Its external entity ends in half a UTF-16 unit: xmllint drops the
        // byte without a word, the program says so rather than lose it.
        {QStringLiteral("parser/verdicts/entity-utf16-cut.xml"), QStringLiteral("Bytes invalid in the encoding UTF-16LE")},
        // Encoding names xmllint takes loosely: the program reads and writes
        // only names it knows, so that a save never writes bytes it cannot
        // read back the same.
        {QStringLiteral("parser/verdicts/utf--8-declared.xml"), QStringLiteral("Unsupported encoding UTF--8")},
        // A UTF-16 byte order mark under a declaration of UTF-8: the entity
        // is not in the encoding it declares, a fatal error in XML.
        {QStringLiteral("parser/verdicts/utf16-mark-utf8-declared.xml"),
         QStringLiteral("The input is in UTF-16LE but its encoding declaration names UTF-8")},
    };
    return files;
}

} // namespace

class TestGenerateDTD : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OrvexResource::setLanguage(QStringLiteral("en"));
        QVERIFY2(haveXmllint(), "xmllint is needed");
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
        QTest::newRow("entities named in attribute values, and those their texts name")
            << "<!DOCTYPE r [<!ELEMENT r (a)*><!ELEMENT a EMPTY><!ATTLIST r t CDATA #IMPLIED><!ATTLIST a t CDATA "
               "#IMPLIED><!ENTITY o 'Tide &p;'><!ENTITY p 'office'><!ENTITY q 'x'>]>"
               "<r t=\"&o;\"><a t=\"&q; &amp; &#38; &lt;\"/></r>"
            << "<!ELEMENT r (a)* >\n<!ATTLIST r t CDATA #IMPLIED>\n<!ELEMENT a EMPTY >\n <!ATTLIST a t CDATA "
               "#IMPLIED>\n<!ENTITY  o \"Tide &#38;p;\" >\n<!ENTITY  p \"office\" >\n<!ENTITY  q \"x\" >\n";
        QTest::newRow("characters a reader could fold written as references")
            << QString::fromUtf8("<!DOCTYPE r [<!ELEMENT r (#PCDATA)*><!ENTITY s '10&#160;km&#x2028;a&#x2029;b&#13;c"
                                 "&#x85;d&#xFEFF;e&#x200B;f&#x2003;g&#xE0001;h&#9;i\n\xC3\xA9 \xF0\x9F\x92\x80" "'>]>"
                                 "<r>&s;</r>")
            << QString::fromUtf8("<!ELEMENT r (#PCDATA)* >\n<!ENTITY  s \"10&#160;km&#8232;a&#8233;b&#13;c&#133;d"
                                 "&#65279;e&#8203;f&#8195;g&#917505;h\ti\n\xC3\xA9 \xF0\x9F\x92\x80" "\" >\n");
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

    // Every document of the test data that is valid, its DOCTYPE pointing at
    // the DTD generated from it and saved into another folder, is valid
    // against it; so is a document without a DTD. A valid document the
    // program cannot read fails, unless it is one it refuses on purpose
    // (refusedOnPurpose): that one must be refused, and for its reason.
    void documentsAcceptGeneratedDTD_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal"); // empty: the program must read it
        const QDir data(QStringLiteral(ORVEX_TEST_DATA));
        QDirIterator it(data.path(), {QStringLiteral("*.xml"), QStringLiteral("*.html")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        int valid = 0;
        for (const QString &file : std::as_const(files)) {
            const QString name = data.relativeFilePath(file);
            // A refused file has a row of its own below, valid for xmllint or not.
            if (refusedOnPurpose().contains(name) || !xmllintErrors(file).isEmpty())
                continue;
            QTest::newRow(qPrintable(name)) << file << QString();
            ++valid;
        }
        QVERIFY(valid >= 20);
        QTest::newRow("no DTD") << generateFixture(QStringLiteral("no-dtd.xml")) << QString();
        for (auto r = refusedOnPurpose().cbegin(); r != refusedOnPurpose().cend(); ++r)
            QTest::newRow(qPrintable(r.key() + QStringLiteral(" (refused)"))) << data.filePath(r.key()) << r.value();
    }

    void documentsAcceptGeneratedDTD()
    {
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        DocumentRef d = ValMenu::newDocument();
        QString error;
        try {
            d->parse(QUrl::fromLocalFile(file));
            error = d->getErrorMsg().value(0).toString();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            if (error.isEmpty())
                error = QStringLiteral("an exception without a message");
        }
        if (!refusal.isEmpty()) {
            // Still a file that xmllint accepts and the program refuses, for its reason.
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(xmllintErrors(file), QString());
            QVERIFY2(!error.isEmpty(), "now read: take it off the list");
            QVERIFY2(error.contains(refusal), qPrintable(error));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("valid for xmllint, refused here: ") + error));
        QVERIFY(d->getRoot());
        DTDGenerator generator(d);
        const QString dtd = generator.generate();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dtd/sub")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("doc")));
        const QString dtdFile = dir.filePath(QStringLiteral("dtd/sub/generated.dtd"));
        const QString saved = GenerateDTDDialog::textToSave(dtd, generator.EntList, dtdFile);
        QCOMPARE(GenerateDTDDialog::writeFile(dtdFile, GenerateDTDDialog::savedBytes(saved)), QString());
        const QString errors =
            validAgainst(file, d->getRoot()->getTagName()->toString(), dtdFile, dir.filePath(QStringLiteral("doc")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors + u'\n' + saved));
    }

    // A file's system identifier as a DTD in another folder writes it.
    void relativeSystemIds_data()
    {
        QTest::addColumn<QString>("systemId");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("written");
        QTest::newRow("same folder") << "file:///w/book/ch1.xml" << "/w/book" << "ch1.xml";
        QTest::newRow("another folder") << "file:///w/src/ch1.xml" << "/w/dtd" << "../src/ch1.xml";
        QTest::newRow("blank, percent and hash encoded")
            << "file:///w/src/more%20parts/a%25b%23c.xml" << "/w/dtd" << "../src/more%20parts/a%25b%23c.xml";
        QTest::newRow("non-ASCII encoded") << QString::fromUtf8("file:///w/caf\xC3\xA9/ch.xml") << "/w"
                                           << "caf%C3%A9/ch.xml";
        QTest::newRow("brackets encoded") << "file:///w/%5Bparts%5D/ch1.xml" << "/w/dtd" << "../%5Bparts%5D/ch1.xml";
        QTest::newRow("brackets as a path has them") << "file:///w/[parts]/ch1.xml" << "/w" << "%5Bparts%5D/ch1.xml";
        QTest::newRow("colon in the first segment") << "file:///w/a:b.xml" << "/w" << "./a:b.xml";
        QTest::newRow("not a file") << "http://example.org/ch1.xml" << "/w" << "http://example.org/ch1.xml";
        QTest::newRow("a file on another computer") << "file://elsewhere.test/w/ch1.xml" << "/w"
                                                    << "file://elsewhere.test/w/ch1.xml";
        QTest::newRow("relative as found") << "ch1.xml" << "/w" << "ch1.xml";
    }

    void relativeSystemIds()
    {
        QFETCH(QString, systemId);
        QFETCH(QString, folder);
        QFETCH(QString, written);
        QCOMPARE(DTDEntityNode::relativeSystemId(systemId, folder), written);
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

    // A write that fails leaves the old file whole and says why.
    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("over the file-size limit")
            << "kept.dtd" << 1024 << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("into a folder that is not there")
            << "missing/kept.dtd" << 0 << QString::fromLocal8Bit(std::strerror(ENOENT));
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, place);
        QFETCH(int, sizeLimit);
        QFETCH(QString, reason);
        LoadedOrvex::Window w = LoadedOrvex::open();
        QTemporaryDir dir;
        const QString target = dir.filePath(place);
        const bool exists = QFileInfo(target).absoluteDir().exists();
        if (exists) {
            QVERIFY(writeAll(target, "<!ELEMENT old EMPTY >\n"));
        }
        GenerateDTDDialog dialog(w.frame.get(), w.orvex);
        dialog.setDTDText(QString(8192, u'x'));
        QStringList messages;
        MessageDialog::ScopedResponder responder([&](const MessageDialog::Request &r) {
            messages << r.message;
            return MessageDialog::Answer{};
        });
        FileMenu::ScopedChooser chooser([&](QFileDialog &) { return target; });
        bool saved = true;
        {
            // No file may grow past the limit now, whoever writes it, root
            // included.
            FileSizeLimit limit(sizeLimit ? rlim_t(sizeLimit) : RLIM_INFINITY);
            QVERIFY(limit.ok());
            saved = dialog.save();
        }
        QVERIFY(!saved);
        QCOMPARE(int(messages.size()), 1);
        QVERIFY2(messages.first().contains(target), qPrintable(messages.first()));
        QVERIFY2(messages.first().contains(reason, Qt::CaseInsensitive), qPrintable(messages.first()));
        if (exists)
            QCOMPARE(readAll(target), QByteArray("<!ELEMENT old EMPTY >\n"));
        else
            QVERIFY(!QFileInfo::exists(target));
    }

    // Saving writes the generated text itself: characters of entity texts a
    // text widget or a reader could fold (no-break space, line and
    // paragraph separators, carriage return) are references that read back
    // as the same replacement text; the user's own edits are kept character
    // for character.
    void savedEntityCharacters()
    {
        LoadedOrvex::Window w = LoadedOrvex::open();
        const QString page = generateFixture(QStringLiteral("xhtml-characters.html"));
        const DocumentRef d = parseFile(page);
        QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(d->getErrorMsg().value(0).toString()));
        GenerateDTDDialog dialog(w.frame.get(), w.orvex);
        dialog.generate(d);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dtd")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("doc")));
        const QString target = dir.filePath(QStringLiteral("dtd/page.dtd"));
        FileMenu::ScopedChooser chooser([&](QFileDialog &) { return target; });
        QVERIFY(dialog.save());
        const QByteArray bytes = readAll(target);
        QVERIFY2(bytes.contains("<!ENTITY  nbsp \"&#160;\" >\n"), bytes.constData());
        QVERIFY2(bytes.contains("<!ENTITY  breaks \"one&#8232;two&#8233;three&#13;four\" >\n"), bytes.constData());
        QVERIFY(!bytes.contains('\r'));

        // Read back, every entity has the replacement text it had.
        const DocumentRef reread = ValMenu::newDocument();
        reread->parseDTD(QUrl::fromLocalFile(target));
        QVERIFY(reread->getDTD());
        for (const DTDEntityNode &e : dialog.getEntityList()) {
            const arbolex::Entity *was = d->getDTD()->findEntity(e.Name);
            const arbolex::Entity *is = reread->getDTD()->findEntity(e.Name);
            QVERIFY2(was && is, qPrintable(e.Name));
            QCOMPARE(is->getValue(), was->getValue());
        }
        QVERIFY(reread->getDTD()->findEntity(QStringLiteral("nbsp")));
        QCOMPARE(reread->getDTD()->findEntity(QStringLiteral("nbsp"))->getValue(), QString(QChar(0xA0)));
        const QString errors = validAgainst(page, QStringLiteral("html"), target, dir.filePath(QStringLiteral("doc")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // What the user types is saved as typed.
        QTextCursor cursor = dialog.textArea()->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromUtf8("<!ENTITY  typed \"a\xC2\xA0" "b\xE2\x80\xA8" "c\" >"));
        QVERIFY(dialog.save());
        const QByteArray edited = readAll(target);
        QVERIFY2(edited.endsWith("<!ENTITY  typed \"a\xC2\xA0" "b\xE2\x80\xA8" "c\" >\n"), edited.right(80).constData());
        QVERIFY(edited.contains("<!ENTITY  nbsp \"&#160;\" >\n"));
    }

    // A book split into files by external entities: their content is walked
    // like an internal entity's; the window shows each file as an absolute
    // URL, the saved DTD names it relative to its own folder.
    void externalEntities()
    {
        LoadedOrvex::Window w = LoadedOrvex::open();
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QVERIFY(copyTree(generateFixture(QStringLiteral("book")), src));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dtd")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("doc")));
        const QString book = QDir(src).filePath(QStringLiteral("book.xml"));
        const DocumentRef d = parseFile(book);
        QVERIFY2(d->getErrorMsg().isEmpty(), qPrintable(d->getErrorMsg().value(0).toString()));

        w.orvex->setDocument(d);
        w.orvex->getAction(ValMenu::dtdgenAction)->trigger();
        GenerateDTDDialog *dialog = w.orvex->valMenu->getGenerateDTDDialog();
        QVERIFY(dialog);
        const QString text = dialog->getText();
        for (const char *name : {"chapter", "para", "emphasis", "literal", "itemizedlist", "listitem"})
            QVERIFY2(text.contains(QStringLiteral("<!ELEMENT %1 ").arg(QLatin1String(name))), name);
        QVERIFY2(text.contains(QLatin1String("<!ELEMENT book (#PCDATA|title|chapter)* >")), qPrintable(text));
        // named in an attribute value inside ch1.xml
        QVERIFY2(text.contains(QLatin1String("<!ENTITY  office \"Tide office\" >")), qPrintable(text));
        const QString ch1 = QUrl::fromLocalFile(QDir(src).filePath(QStringLiteral("ch1.xml"))).toString(QUrl::FullyEncoded);
        const QString ch2 =
            QUrl::fromLocalFile(QDir(src).filePath(QStringLiteral("more parts/ch2.xml"))).toString(QUrl::FullyEncoded);
        QVERIFY2(text.contains(QStringLiteral("<!ENTITY  ch1 SYSTEM \"%1\" >").arg(ch1)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<!ENTITY  ch2 SYSTEM \"%1\" >").arg(ch2)), qPrintable(text));

        const QString target = dir.filePath(QStringLiteral("dtd/book.dtd"));
        FileMenu::ScopedChooser chooser([&](QFileDialog &) { return target; });
        QVERIFY(dialog->save());
        const QByteArray bytes = readAll(target);
        QVERIFY2(bytes.contains("<!ENTITY  ch1 SYSTEM \"../src/ch1.xml\" >\n"), bytes.constData());
        QVERIFY2(bytes.contains("<!ENTITY  ch2 SYSTEM \"../src/more%20parts/ch2.xml\" >\n"), bytes.constData());
        // The window keeps showing the absolute form.
        QVERIFY(dialog->getText().contains(ch1));
        const QString errors = validAgainst(book, QStringLiteral("book"), target, dir.filePath(QStringLiteral("doc")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors + u'\n' + QString::fromUtf8(bytes)));
    }

    // Text read over http has no local file read, in what the generator
    // reads as in the parse: an http DTD's entity that takes in a local
    // file the document declares adds nothing of that file, however deep in
    // other entities' texts its reference stands, while the document's own
    // reference to it does.
    void referencesInNetworkText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("read");
        QTest::newRow("an http DTD's entity") << "&wrap;" << false;
        QTest::newRow("an http DTD's entity, through an entity of the document") << "&deep;" << false;
        QTest::newRow("the document's own entity") << "&mid;" << true;
        QTest::newRow("the http DTD's entity, then the document's own") << "&deep;&mid;" << true;
    }

    void referencesInNetworkText()
    {
        QFETCH(QString, content);
        QFETCH(bool, read);
        LoopbackServer server;
        QVERIFY(server.port() > 0);
        server.serve("/wraps.dtd", "<!ELEMENT r ANY>\n<!ELEMENT x ANY>\n<!ELEMENT secret EMPTY>\n"
                                   "<!ENTITY wrap \"<x>&notes;</x>\">\n<!ENTITY deep \"<x>&mid;</x>\">\n");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile notes(dir.filePath(QStringLiteral("notes.xml")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("<secret/>");
        notes.close();
        const QString text =
            QStringLiteral("<!DOCTYPE r SYSTEM \"http://127.0.0.1:%1/wraps.dtd\" [<!ENTITY notes SYSTEM \"notes.xml\">"
                           "<!ENTITY mid \"&notes;\">]><r>%2</r>")
                .arg(server.port())
                .arg(content);
        DocumentRef d = ValMenu::newDocument();
        arbolex::StringInputStream in(text);
        try {
            d->parse(in, QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc.xml"))), false);
        } catch (const std::exception &) {
            // the document is walked all the same
        }
        QVERIFY(d->getRoot() && d->getDTD());
        DTDGenerator generator(d);
        const QString dtd = generator.generate();
        QVERIFY2(dtd.contains(QLatin1String("<!ELEMENT secret")) == read, qPrintable(dtd));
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
        QCOMPARE(readAll(target), QByteArray("<!ELEMENT article ANY >\n"));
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
