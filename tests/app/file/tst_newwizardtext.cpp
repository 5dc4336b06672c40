// The first text of a new document: the example of ten lines, blank fields,
// the skeleton of a valid document, a DTD that could not be read, and the
// values that would break the XML (quotes, percent signs, ampersands,
// comment dashes, encodings, names). Every text parses without errors.

#include <QTest>

#include "app/ElementViewFactory.h"
#include "app/XMLOutputString.h"
#include "app/file/NewWizardText.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

#include <memory>

using namespace arbolex;

Q_DECLARE_METATYPE(NewWizardText)

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/file/wizard/") + name;
}

std::shared_ptr<DTD> readDTD(const QString &name)
{
    DocumentRef d = makeRef<Document>();
    d->parseDTD(QUrl::fromLocalFile(fixture(name)));
    return d->getDTD();
}

// The errors of text parsed as a document placed beside the fixtures.
QStringList parseErrors(const QString &text)
{
    DocumentRef d = makeRef<Document>(std::make_shared<ElementViewFactory>());
    StringInputStream in(text);
    try {
        d->parse(in, QUrl::fromLocalFile(fixture(QStringLiteral("new.xml"))), false);
    } catch (const std::exception &e) {
        return {QString::fromUtf8(e.what())};
    }
    QStringList errors;
    for (const ErrorMsg &e : d->getErrorMsg())
        errors << e.toString();
    return errors;
}

NewWizardText wellFormed()
{
    NewWizardText t;
    t.choice = NewWizardText::WELLFORMED;
    t.desc = QStringLiteral("report");
    t.entityText = QStringLiteral("    <!ENTITY    title    \"letter\" >\n");
    return t;
}

} // namespace

class TestNewWizardText : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void entities_data();
    void entities();
    void encodings_data();
    void encodings();
    void systemLiteral_data();
    void systemLiteral();
};

void TestNewWizardText::text_data()
{
    QTest::addColumn<NewWizardText>("values");
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fallback");

    const QString skeleton = QStringLiteral("<letter>\n  <to></to>\n  <body></body>\n</letter>\n");
    const QString tail = QStringLiteral("<!--\n    Description : \n    Author : \n-->\n]>\n");

    QTest::newRow("the ten-line example") << wellFormed() << QString()
                                          << QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                                                            "<!DOCTYPE letter [\n"
                                                            "<!--\n"
                                                            "    Description : report\n"
                                                            "    Author : \n"
                                                            "-->\n"
                                                            "    <!ENTITY    title    \"letter\" >\n"
                                                            "]>\n"
                                                            "<letter>\n"
                                                            "</letter>")
                                          << false;

    NewWizardText blank = wellFormed();
    blank.standalone.clear();
    blank.encoding = QStringLiteral("  ");
    blank.desc.clear();
    blank.entityText.clear();
    QTest::newRow("blank fields") << blank << QString()
                                  << QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE letter [\n") + tail
                                         + QStringLiteral("<letter>\n</letter>")
                                  << false;

    NewWizardText valid;
    valid.urlDTD = QUrl::fromLocalFile(fixture(QStringLiteral("letter.dtd")));
    valid.relDTDPath = QStringLiteral("letter.dtd");
    valid.standalone = QStringLiteral("no");
    valid.encoding = QStringLiteral("ISO-8859-1");
    QTest::newRow("valid: the skeleton")
        << valid << "letter.dtd"
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
                          "<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + skeleton
        << false;

    NewWizardText byName = valid;
    byName.relDTDPath.clear();
    byName.encoding.clear();
    QTest::newRow("valid without a file: the DTD by its name")
        << byName << "letter.dtd"
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + skeleton
        << false;

    QTest::newRow("valid, the DTD not read: an empty root")
        << byName << QString()
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + QStringLiteral("<letter>\n</letter>")
        << true;

    NewWizardText dashes = wellFormed();
    dashes.entityText.clear();
    dashes.desc = QStringLiteral("a -- b");
    dashes.author = QStringLiteral(" Ann-");
    QTest::newRow("dashes in the comment")
        << dashes << QString()
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n<!DOCTYPE letter [\n<!--\n"
                          "    Description : a - - b\n    Author : Ann- \n-->\n]>\n<letter>\n</letter>")
        << false;
}

void TestNewWizardText::text()
{
    QFETCH(NewWizardText, values);
    QFETCH(QString, dtd);
    const std::shared_ptr<DTD> declared = dtd.isEmpty() ? nullptr : readDTD(dtd);
    bool fellBack = false;
    const QString written = values.write(declared.get(), Name::create(QStringLiteral("letter")), &fellBack);
    QFETCH(QString, expected);
    QFETCH(bool, fallback);
    QCOMPARE(written, expected);
    QCOMPARE(fellBack, fallback);
    // A valid document whose DTD was read passes validation too.
    if (values.choice == NewWizardText::VALID && declared)
        QCOMPARE(parseErrors(written), QStringList());
    else if (values.choice == NewWizardText::WELLFORMED)
        QCOMPARE(parseErrors(written), QStringList());
}

void TestNewWizardText::entities_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line"); // empty: no line; "!": the page refuses

    QTest::newRow("plain") << "title" << "letter" << "    <!ENTITY    title    \"letter\" >\n";
    QTest::newRow("blanks trimmed") << "  title " << " letter  " << "    <!ENTITY    title    \"letter\" >\n";
    QTest::newRow("name without value") << "title" << "  " << "";
    QTest::newRow("value without name") << "" << "letter" << "";
    QTest::newRow("quotes") << "q" << "say \"hi\"" << "    <!ENTITY    q    \"say &#34;hi&#34;\" >\n";
    QTest::newRow("percent") << "p" << "50%" << "    <!ENTITY    p    \"50&#37;\" >\n";
    QTest::newRow("lone ampersand") << "a" << "A & B" << "    <!ENTITY    a    \"A &amp; B\" >\n";
    QTest::newRow("character reference kept") << "c" << "&#169; 2024" << "    <!ENTITY    c    \"&#169; 2024\" >\n";
    QTest::newRow("entity reference kept") << "r" << "&lt;&amp;" << "    <!ENTITY    r    \"&lt;&amp;\" >\n";
    QTest::newRow("broken reference") << "b" << "&#xZZ; &a b;" << "    <!ENTITY    b    \"&amp;#xZZ; &amp;a b;\" >\n";
    QTest::newRow("name with a blank") << "my title" << "x" << "!";
    QTest::newRow("name with a digit first") << "1st" << "x" << "!";
}

void TestNewWizardText::entities()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QString badName;
    const std::optional<QString> text = NewWizardText::entityLines({{QString(), QString()}, {name, value}}, &badName);
    if (line == u'!') {
        QVERIFY(!text);
        QCOMPARE(badName, name.trimmed());
        return;
    }
    QVERIFY(text);
    QCOMPARE(*text, line);
    // The document holding the declaration reads, and so does a reference to it.
    NewWizardText t = wellFormed();
    t.entityText = *text;
    QString doc = t.write(nullptr, Name::create(QStringLiteral("letter")));
    if (!line.isEmpty())
        doc.replace(QStringLiteral("<letter>\n"), QStringLiteral("<letter>&") + name.trimmed() + u';');
    QCOMPARE(parseErrors(doc), QStringList());
}

void TestNewWizardText::encodings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writable");
    QTest::newRow("blank") << "" << true;
    QTest::newRow("UTF-8 with a blank before it") << " UTF-8" << true;
    QTest::newRow("Latin-1") << "ISO-8859-1" << true;
    QTest::newRow("Korean") << "EUC-KR" << true;
    QTest::newRow("unknown") << "klingon-8" << false;
    QTest::newRow("not an encoding name") << "UTF 8" << false;
    QTest::newRow("with a quote") << "UTF-8\"" << false;
}

void TestNewWizardText::encodings()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    QCOMPARE(NewWizardText::isWritableEncoding(name), writable);
}

void TestNewWizardText::systemLiteral_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "../dtd/letter.dtd" << "\"../dtd/letter.dtd\"";
    QTest::newRow("double quote") << "a\"b.dtd" << "'a\"b.dtd'";
    QTest::newRow("both quotes") << "a\"b'c.dtd" << "\"a%22b'c.dtd\"";
}

void TestNewWizardText::systemLiteral()
{
    QFETCH(QString, path);
    QFETCH(QString, literal);
    QCOMPARE(NewWizardText::systemLiteral(path), literal);
}


QTEST_MAIN(TestNewWizardText)
#include "tst_newwizardtext.moc"
