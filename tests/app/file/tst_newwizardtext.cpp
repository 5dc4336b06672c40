// The first text of a new document: the example of ten lines, blank fields,
// the skeleton of a valid document, a DTD that could not be read, and the
// values that would break the XML (quotes, percent signs, ampersands, markup
// and references in entity values, comment dashes, characters XML does not
// allow, encodings, names). An entity value is text: a reference to the
// entity reads as the value typed. Every text parses without errors.

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/ElementViewFactory.h"
#include "app/XMLOutputString.h"
#include "app/file/NewWizardText.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "support/Xmllint.h"

#include <memory>

using namespace arbolex;

// Registering NewWizardText as a metatype is what lets QTest::addColumn and QFETCH carry whole
// value sets through the data-driven rows below.
Q_DECLARE_METATYPE(NewWizardText)

namespace {

// Joins the test-data directory that the ORVEX_TEST_DATA macro supplies at build time with the
// wizard fixture folder, so every fixture path is absolute.
QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/file/wizard/") + name;
}

// Parses the DTD through a throwaway document and hands back its DTD as a shared pointer, so
// callers can keep it after the local document is gone.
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
        // The base URL sits beside the fixtures, so a relative SYSTEM "letter.dtd" in the text
        // resolves to the fixture DTD.
        d->parse(in, QUrl::fromLocalFile(fixture(QStringLiteral("new.xml"))), false);
    } catch (const std::exception &e) {
        // A thrown parse error becomes a one-item list, so the test's comparison against an empty
        // list fails and shows the message instead of aborting the run.
        return {QString::fromUtf8(e.what())};
    }
    QStringList errors;
    // Without an exception, the document's collected error messages are the result; an empty list
    // means the text parsed cleanly.
    for (const ErrorMsg &e : d->getErrorMsg())
        errors << e.toString();
    return errors;
}

// What xmllint says of text saved as a file (in UTF-8, or in the encoding
// it declares): empty when it is well-formed.
QString xmllintErrorsOfText(const QString &text, const QByteArray &bytes = QByteArray())
{
    // The temporary directory and the file in it are deleted when the function returns, so xmllint
    // must finish before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    // A null byte array means "write the text as UTF-8"; any non-null array, even an empty one, is
    // written byte for byte, so a caller can test a document saved in its declared encoding.
    f.write(bytes.isNull() ? text.toUtf8() : bytes);
    // Closing flushes the bytes to disk before xmllint opens the path.
    f.close();
    // --noout leaves only diagnostics in the output, and --nonet stops xmllint from fetching
    // anything over the network.
    return xmllintErrors(path, {QStringLiteral("--noout"), QStringLiteral("--nonet")});
}

// The text of the root element of text, as xmllint reads it with every
// entity replaced; what went wrong when it cannot say.
QString xmllintContent(const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    f.write(text.toUtf8());
    f.close();
    // Without xmllint the result is a message rather than an empty string, so a comparison against
    // the expected content fails visibly instead of passing.
    if (!haveXmllint())
        return QStringLiteral("xmllint is not installed");
    QProcess p;
    p.start(xmllintPath(), {QStringLiteral("--noent"), QStringLiteral("--nonet"), QStringLiteral("--xpath"),
                            QStringLiteral("string(/*)"), path});
    // A run that takes over 60 seconds or exits non-zero returns xmllint's standard error, which
    // will not equal the expected content.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // xmllint ends the printed XPath result with a newline; dropping the last character leaves
    // exactly the content.
    out.chop(1); // the line feed after the result
    return out;
}

// The baseline used by most tests: a well-formed choice with the description "report" and one
// entity declaration. The first row of text_data shows the exact document it writes.
NewWizardText wellFormed()
{
    NewWizardText t;
    t.choice = NewWizardText::WELLFORMED;
    t.desc = QStringLiteral("report");
    // The spacing matches what entityLines produces for the same name and value (see the "plain"
    // row), so this text can stand in for generated declarations.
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
    void commentRefusals_data();
    void commentRefusals();
    void encodings_data();
    void encodings();
    void readsBack_data();
    void readsBack();
    void systemReference_data();
    void systemReference();
    void systemLiteral_data();
    void systemLiteral();
};

// Each row gives the values, a DTD fixture to read (empty: none), the exact text expected, the
// expected value of the fallback flag, and the root name.
void TestNewWizardText::text_data()
{
    QTest::addColumn<NewWizardText>("values");
    QTest::addColumn<QString>("dtd");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("root"); // empty: letter

    // The content expected when letter.dtd is read: a letter root holding empty to and body
    // elements, ending in a newline.
    const QString skeleton = QStringLiteral("<letter>\n  <to></to>\n  <body></body>\n</letter>\n");
    // The description comment with both fields empty, followed by the close of the internal
    // subset, shared by every row that leaves desc and author unset.
    const QString tail = QStringLiteral("<!--\n    Description : \n    Author : \n-->\n]>\n");

    // With no DTD, the root is written as an empty start and end tag with no trailing newline. The
    // standalone default that wellFormed leaves untouched writes standalone="yes".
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
                                          << false << QString();

    // A cleared standalone drops the attribute, and an encoding of only blanks writes no encoding
    // attribute. An empty description still writes its line with nothing after the colon, and
    // empty entityText adds no line.
    NewWizardText blank = wellFormed();
    blank.standalone.clear();
    blank.encoding = QStringLiteral("  ");
    blank.desc.clear();
    blank.entityText.clear();
    QTest::newRow("blank fields") << blank << QString()
                                  << QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE letter [\n") + tail
                                         + QStringLiteral("<letter>\n</letter>")
                                  << false << QString();

    NewWizardText valid;
    // urlDTD locates the DTD file, while relDTDPath is what the SYSTEM identifier holds when it is
    // set.
    valid.urlDTD = QUrl::fromLocalFile(fixture(QStringLiteral("letter.dtd")));
    valid.relDTDPath = QStringLiteral("letter.dtd");
    valid.standalone = QStringLiteral("no");
    valid.encoding = QStringLiteral("ISO-8859-1");
    QTest::newRow("valid: the skeleton")
        << valid << "letter.dtd"
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
                          "<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + skeleton
        << false << QString();

    // With no relative path, the SYSTEM identifier falls back to the file name taken from urlDTD,
    // here still "letter.dtd". The cleared encoding leaves only standalone in the declaration.
    NewWizardText byName = valid;
    byName.relDTDPath.clear();
    byName.encoding.clear();
    QTest::newRow("valid without a file: the DTD by its name")
        << byName << "letter.dtd"
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + skeleton
        << false << QString();

    // The same values with no DTD handed to write: the root is written empty and the fallback flag
    // is set.
    QTest::newRow("valid, the DTD not read: an empty root")
        << byName << QString()
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE letter SYSTEM \"letter.dtd\" [\n")
               + tail + QStringLiteral("<letter>\n</letter>")
        << true << QString();

    // br.dtd's root is declared EMPTY, so the root is written self-closing, and the expected text
    // carries id="id1" on it. The root column supplies "br" for both the DOCTYPE and the element.
    NewWizardText empty = valid;
    empty.encoding.clear();
    empty.urlDTD = QUrl::fromLocalFile(fixture(QStringLiteral("br.dtd")));
    empty.relDTDPath = QStringLiteral("br.dtd");
    QTest::newRow("valid, the root declared EMPTY: an empty element")
        << empty << "br.dtd"
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE br SYSTEM \"br.dtd\" [\n")
               + tail + QStringLiteral("<br id=\"id1\"/>\n")
        << false << "br";

    // A file name with a blank reaches the SYSTEM identifier as "my%20letter.dtd", and the
    // directory part of the URL is dropped. No DTD is read, so the flag is set.
    NewWizardText spaced = byName;
    spaced.urlDTD = QUrl::fromLocalFile(QStringLiteral("/my dtds/my letter.dtd"));
    QTest::newRow("valid without a file: the DTD name encoded")
        << spaced << QString()
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE letter SYSTEM \"my%20letter.dtd\" [\n")
               + tail + QStringLiteral("<letter>\n</letter>")
        << true << QString();

    // A line end follows each value: a hyphen at either end is no harm.
    NewWizardText dashes = wellFormed();
    dashes.entityText.clear();
    dashes.desc = QStringLiteral("-a - b-");
    // The leading blank of the author is dropped in the output ("Author : Ann-"), while the
    // trailing hyphen is kept.
    dashes.author = QStringLiteral(" Ann-");
    QTest::newRow("single hyphens in the comment, as they are")
        << dashes << QString()
        << QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n<!DOCTYPE letter [\n<!--\n"
                          "    Description : -a - b-\n    Author : Ann-\n-->\n]>\n<letter>\n</letter>")
        << false << QString();
}

void TestNewWizardText::text()
{
    QFETCH(NewWizardText, values);
    QFETCH(QString, dtd);
    // An empty dtd column passes a null DTD to write, which is how the fallback rows are produced.
    const std::shared_ptr<DTD> declared = dtd.isEmpty() ? nullptr : readDTD(dtd);
    bool fellBack = false;
    QFETCH(QString, root);
    // write takes the DTD (or null), the root name and a flag it sets when it could not build
    // content from the DTD. The root defaults to letter when the column is empty.
    const QString written =
        values.write(declared.get(), Name::create(root.isEmpty() ? QStringLiteral("letter") : root), &fellBack);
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

// Each row gives the typed name and value, the exact declaration expected (empty: none), the
// refusal code, and the text the refusal names.
void TestNewWizardText::entities_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");  // empty: no line
    QTest::addColumn<int>("fault");     // the page refuses the row
    QTest::addColumn<QString>("detail"); // what the refusal names

    const int ok = NewWizardText::NO_FAULT;
    // A declaration is four spaces, "<!ENTITY", four spaces, the name, four spaces, the quoted
    // value, " >" and a newline.
    QTest::newRow("plain") << "title" << "letter" << "    <!ENTITY    title    \"letter\" >\n" << ok << "";
    // Blanks are trimmed from both the name and the value before writing.
    QTest::newRow("blanks trimmed") << "  title " << " letter  " << "    <!ENTITY    title    \"letter\" >\n" << ok
                                    << "";
    // A row with a blank value or an empty name is dropped without a refusal, so it writes no
    // line.
    QTest::newRow("name without value") << "title" << "  " << "" << ok << "";
    QTest::newRow("value without name") << "" << "letter" << "" << ok << "";
    // The literal is delimited by double quotes, so a typed quote becomes &#34;.
    QTest::newRow("quotes") << "q" << "say \"hi\"" << "    <!ENTITY    q    \"say &#34;hi&#34;\" >\n" << ok << "";
    // A percent sign in an entity value would start a parameter-entity reference, so it is written
    // as &#37;.
    QTest::newRow("percent") << "p" << "50%" << "    <!ENTITY    p    \"50&#37;\" >\n" << ok << "";
    // The value is text: '&' and '<' reach the replacement text as references.
    QTest::newRow("lone ampersand") << "a" << "A & B" << "    <!ENTITY    a    \"A &#38;#38; B\" >\n" << ok << "";
    // In the literal, &#38;#60; becomes &#60; in the replacement text, which reads as '<' where
    // the entity is used. The '>' needs no escape and stays as typed.
    QTest::newRow("less-than sign") << "l" << "<x>" << "    <!ENTITY    l    \"&#38;#60;x>\" >\n" << ok << "";
    QTest::newRow("markup and every escape")
        << "org" << "Acme & \"Co\" 100% <x>"
        << "    <!ENTITY    org    \"Acme &#38;#38; &#34;Co&#34; 100&#37; &#38;#60;x>\" >\n" << ok << "";
    // Only a '>' that closes "]]" is escaped, because "]]>" may not appear in content. The '>' in
    // " > c]>" is kept.
    QTest::newRow("]]>") << "s" << "a]]>b > c]>" << "    <!ENTITY    s    \"a]]&#38;#62;b > c]>\" >\n" << ok << "";
    // A typed character reference has its ampersand escaped twice, so the reference reads back as
    // the characters typed, not as the character it names.
    QTest::newRow("a character reference is text")
        << "c" << "&#169; 2024" << "    <!ENTITY    c    \"&#38;#38;#169; 2024\" >\n" << ok << "";
    QTest::newRow("character references to markup are text")
        << "m" << "&#60;x&#62;" << "    <!ENTITY    m    \"&#38;#38;#60;x&#38;#38;#62;\" >\n" << ok << "";
    QTest::newRow("entity references are text")
        << "r" << "&lt;&amp;&nope;" << "    <!ENTITY    r    \"&#38;#38;lt;&#38;#38;amp;&#38;#38;nope;\" >\n" << ok
        << "";
    // Malformed references are treated like any other text, so they never reach the parser as
    // references.
    QTest::newRow("broken reference") << "b" << "&#xZZ; &a b;"
                                      << "    <!ENTITY    b    \"&#38;#38;#xZZ; &#38;#38;a b;\" >\n" << ok << "";
    // A raw carriage return in the literal would be turned into a line feed by end-of-line
    // handling. As &#38;#13; it survives into the replacement text as a carriage return.
    QTest::newRow("a carriage return") << "r" << "a\rb" << "    <!ENTITY    r    \"a&#38;#13;b\" >\n" << ok << "";
    // Tabs and characters outside the BMP are allowed in XML and are written unchanged.
    QTest::newRow("a tab and characters beyond U+FFFF")
        << "t" << QStringLiteral("a\tb\U0001F600") << QStringLiteral("    <!ENTITY    t    \"a\tb\U0001F600\" >\n")
        << ok << "";
    // An invalid XML name is refused as BAD_NAME, and the refusal detail is empty.
    QTest::newRow("name with a blank") << "my title" << "x" << "" << int(NewWizardText::BAD_NAME) << "";
    QTest::newRow("name with a digit first") << "1st" << "x" << "" << int(NewWizardText::BAD_NAME) << "";

    // The predefined entities: only their own character, declared as XML requires.
    QTest::newRow("lt as itself") << "lt" << "<" << "    <!ENTITY    lt    \"&#38;#60;\" >\n" << ok << "";
    // For amp, the typed reference &#x26; counts as the ampersand itself, and the declaration
    // written is the doubly escaped form these rows expect.
    QTest::newRow("amp as a reference") << "amp" << "&#x26;" << "    <!ENTITY    amp    \"&#38;#38;\" >\n" << ok
                                        << "";
    // gt and apos need only a single character reference, since neither character starts markup
    // inside the replacement text.
    QTest::newRow("gt") << "gt" << ">" << "    <!ENTITY    gt    \"&#62;\" >\n" << ok << "";
    QTest::newRow("apos") << "apos" << "&#39;" << "    <!ENTITY    apos    \"&#39;\" >\n" << ok << "";
    QTest::newRow("quot") << "quot" << "\"" << "    <!ENTITY    quot    \"&#34;\" >\n" << ok << "";
    const int predefined = NewWizardText::PREDEFINED;
    // A predefined name bound to anything but its own character is refused, and the detail gives
    // the character it must stand for.
    QTest::newRow("lt as a word") << "lt" << "less" << "" << predefined << "<";
    QTest::newRow("gt as another character") << "gt" << "<" << "" << predefined << ">";
    // The named reference &amp; does not count as the ampersand, unlike the character reference in
    // the "amp as a reference" row.
    QTest::newRow("amp as itself by name") << "amp" << "&amp;" << "" << predefined << "&";
    QTest::newRow("apos as a quote") << "apos" << "\"" << "" << predefined << "'";
    QTest::newRow("quot with more") << "quot" << "\"\"" << "" << predefined << "\"";
    // Names are case-sensitive, so LT is an ordinary entity and takes any value.
    QTest::newRow("other case is another name") << "LT" << "less" << "    <!ENTITY    LT    \"less\" >\n" << ok << "";

    // A reference to a character no document may hold is text like any other.
    QTest::newRow("reference to NUL") << "z" << "&#0;" << "    <!ENTITY    z    \"&#38;#38;#0;\" >\n" << ok << "";
    QTest::newRow("reference to a surrogate") << "s" << "&#xD800;" << "    <!ENTITY    s    \"&#38;#38;#xD800;\" >\n"
                                              << ok << "";
    // A number too large for any integer is still only escaped text; nothing evaluates it.
    QTest::newRow("reference beyond Unicode") << "u" << "&#99999999999999999999;"
                                              << "    <!ENTITY    u    \"&#38;#38;#99999999999999999999;\" >\n" << ok
                                              << "";

    // Characters no document may hold.
    const int bad = NewWizardText::BAD_CHARACTER;
    // The detail names the offending code point as "U+" followed by four upper-case hex digits.
    QTest::newRow("control character itself") << "c" << QStringLiteral("a\u0001b") << "" << bad << "U+0001";
    QTest::newRow("vertical tab") << "c" << QStringLiteral("a\u000Bb") << "" << bad << "U+000B";
    QTest::newRow("U+FFFE itself") << "c" << QStringLiteral("a\uFFFEb") << "" << bad << "U+FFFE";
    QTest::newRow("U+FFFF itself") << "c" << QStringLiteral("a\uFFFF") << "" << bad << "U+FFFF";
    // A high surrogate followed by a non-surrogate is a lone surrogate and is refused under its
    // own code unit.
    QTest::newRow("a lone surrogate") << "c" << QString(QChar(0xD800)) + u'x' << "" << bad << "U+D800";
}

void TestNewWizardText::entities()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QFETCH(int, fault);
    NewWizardText::EntityRefusal refused;
    // The leading pair with both fields empty shows that blank rows are skipped, so the
    // declarations come only from the second pair.
    const std::optional<QString> text = NewWizardText::entityLines({{QString(), QString()}, {name, value}}, &refused);
    if (fault != NewWizardText::NO_FAULT) {
        QVERIFY(!text);
        QCOMPARE(int(refused.fault), fault);
        // The refusal reports the trimmed name, as it was checked.
        QCOMPARE(refused.name, name.trimmed());
        QTEST(refused.detail, "detail");
        return;
    }
    QVERIFY(text);
    QCOMPARE(*text, line);
    // The document holding the declaration reads, and so does a reference to
    // it: xmllint reads the element that holds only the reference as the
    // value typed, character for character (a predefined entity as its
    // character).
    NewWizardText t = wellFormed();
    // The generated declaration replaces the baseline's entity line, so the document the wizard
    // would write is what gets checked.
    t.entityText = *text;
    QString doc = t.write(nullptr, Name::create(QStringLiteral("letter")));
    if (!line.isEmpty())
        doc.replace(QStringLiteral("<letter>\n"), QStringLiteral("<letter>&") + name.trimmed() + u';');
    QCOMPARE(parseErrors(doc), QStringList());
    // Both the project's parser and xmllint must accept the document, with or without the
    // reference in place.
    QCOMPARE(xmllintErrorsOfText(doc), QString());
    if (line.isEmpty())
        return;
    static const QHash<QString, QString> predefined = {{QStringLiteral("lt"), QStringLiteral("<")},
                                                       {QStringLiteral("gt"), QStringLiteral(">")},
                                                       {QStringLiteral("amp"), QStringLiteral("&")},
                                                       {QStringLiteral("apos"), QStringLiteral("'")},
                                                       {QStringLiteral("quot"), QStringLiteral("\"")}};
    // A predefined entity reads as its fixed character, and any other entity reads as the trimmed
    // value typed.
    const QString reads = predefined.value(name.trimmed(), value.trimmed());
    QCOMPARE(xmllintContent(doc), reads);
}

void TestNewWizardText::commentRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("detail");
    const int ok = NewWizardText::COMMENT_OK;
    const int hyphens = NewWizardText::COMMENT_HYPHENS;
    const int character = NewWizardText::COMMENT_CHARACTER;
    QTest::newRow("plain") << "a report" << ok << "";
    // Markup characters are allowed in a comment and pass unchanged.
    QTest::newRow("markup") << "<x> & ]]> ?>" << ok << "";
    // Hyphens at the ends are allowed because a line end always follows each value in the written
    // comment, so no "--" or "--->" can form.
    QTest::newRow("single hyphens, one at each end") << "-a - b-" << ok << "";
    QTest::newRow("two hyphens") << "a -- b" << hyphens << "";
    QTest::newRow("three hyphens") << "a---b" << hyphens << "";
    // Any run of two or more hyphens is refused as COMMENT_HYPHENS, with an empty detail.
    QTest::newRow("only two hyphens") << "--" << hyphens << "";
    QTest::newRow("a control character") << QStringLiteral("a\u0008b") << character << "U+0008";
    // Characters are checked first: the form feed is what gets reported, even though "--" follows
    // it.
    QTest::newRow("a form feed before two hyphens") << QStringLiteral("\u000C--") << character << "U+000C";
    QTest::newRow("U+FFFE") << QStringLiteral("a\uFFFE") << character << "U+FFFE";
}

void TestNewWizardText::commentRefusals()
{
    // What the description comment cannot hold is refused, not changed.
    QFETCH(QString, text);
    QFETCH(int, fault);
    // commentRefusal only classifies the text. The rows that pass are then written unchanged, as
    // the rest of this test checks.
    const NewWizardText::CommentRefusal refused = NewWizardText::commentRefusal(text);
    QCOMPARE(int(refused.fault), fault);
    QTEST(refused.detail, "detail");
    if (fault != NewWizardText::COMMENT_OK)
        return;
    NewWizardText t = wellFormed();
    t.desc = text;
    // Putting the same text in the author field shows it is accepted there too; the parse checks
    // cover both lines.
    t.author = text;
    const QString doc = t.write(nullptr, Name::create(QStringLiteral("letter")));
    // The description line holds the text exactly as typed, followed by a newline.
    QVERIFY(doc.contains(QStringLiteral("    Description : ") + text + u'\n'));
    QCOMPARE(parseErrors(doc), QStringList());
    QCOMPARE(xmllintErrorsOfText(doc), QString());
}

void TestNewWizardText::encodings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writable");
    QTest::newRow("blank") << "" << true;
    // A leading blank around a known name is accepted.
    QTest::newRow("UTF-8 with a blank before it") << " UTF-8" << true;
    QTest::newRow("Latin-1") << "ISO-8859-1" << true;
    QTest::newRow("Korean") << "EUC-KR" << true;
    QTest::newRow("UTF-16, with a byte-order mark") << "UTF-16" << true;
    // Encoding names match regardless of case.
    QTest::newRow("UTF-16LE, known by its first bytes") << "utf-16le" << true;
    QTest::newRow("UTF-32, with a byte-order mark") << "UTF-32" << true;
    QTest::newRow("UTF-32LE, known by its first bytes") << "UTF-32LE" << true;
    QTest::newRow("UTF-7: the declaration and markup stay ASCII") << "UTF-7" << true;
    QTest::newRow("EBCDIC, its declaration read in EBCDIC") << "IBM037" << true;
    // This row's name says the EBCDIC variant moves the quote the declaration uses, so the
    // declaration could not be read back and the encoding is refused.
    QTest::newRow("EBCDIC that moves the declaration's quote") << "IBM1026" << false;
    QTest::newRow("unknown") << "klingon-8" << false;
    // A name with a blank in it, or one holding a quote, is not an encoding name and is refused.
    QTest::newRow("not an encoding name") << "UTF 8" << false;
    QTest::newRow("with a quote") << "UTF-8\"" << false;
}

void TestNewWizardText::encodings()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    // isWritableEncoding is a static check on the name alone, with no document involved.
    QCOMPARE(NewWizardText::isWritableEncoding(name), writable);
}

void TestNewWizardText::readsBack_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<int>("fault");
    // Each row gives the declared encoding, a description, and the code readsBack must return: OK,
    // characters the encoding cannot hold, or an encoding that cannot be read at all.
    QTest::newRow("Latin-1") << "ISO-8859-1" << QStringLiteral("caf\u00e9") << int(NewWizardText::ENCODING_OK);
    QTest::newRow("Korean in Latin-1") << "ISO-8859-1" << QStringLiteral("\uBB38\uC11C")
                                       << int(NewWizardText::ENCODING_CHARACTERS);
    QTest::newRow("Korean in EUC-KR") << "EUC-KR" << QStringLiteral("\uBB38\uC11C") << int(NewWizardText::ENCODING_OK);
    QTest::newRow("UTF-16") << "UTF-16" << QStringLiteral("\uBB38\uC11C \U0001F600") << int(NewWizardText::ENCODING_OK);
    QTest::newRow("UTF-7") << "UTF-7" << QStringLiteral("memo \uBB38\uC11C + ~") << int(NewWizardText::ENCODING_OK);
    QTest::newRow("EBCDIC") << "IBM1047" << QStringLiteral("caf\u00e9 [^]") << int(NewWizardText::ENCODING_OK);
    QTest::newRow("unknown") << "klingon-8" << "memo" << int(NewWizardText::ENCODING_UNREADABLE);
}

// The text of a valid document with its skeleton, as the document-type page
// checks it.
void TestNewWizardText::readsBack()
{
    QFETCH(QString, encoding);
    QFETCH(QString, desc);
    // Only the DTD location, encoding and description are set; every other field keeps its
    // default.
    NewWizardText t;
    t.urlDTD = QUrl::fromLocalFile(fixture(QStringLiteral("letter.dtd")));
    t.relDTDPath = QStringLiteral("letter.dtd");
    t.encoding = encoding;
    t.desc = desc;
    const std::shared_ptr<DTD> dtd = readDTD(QStringLiteral("letter.dtd"));
    // readsBack checks the whole skeleton text for the letter root against the declared encoding,
    // and its result is compared as an int.
    QTEST(int(t.readsBack(dtd.get(), Name::create(QStringLiteral("letter")))), "fault");
}

// Each row gives a path and the quoted SYSTEM literal expected for it.
void TestNewWizardText::systemLiteral_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "../dtd/letter.dtd" << "\"../dtd/letter.dtd\"";
    QTest::newRow("double quote") << "a\"b.dtd" << "'a\"b.dtd'";
    // Double quotes are the default and single quotes are used when the path holds a double quote.
    // With both kinds present, the double quote is written as %22 so the literal can stay in
    // double quotes.
    QTest::newRow("both quotes") << "a\"b'c.dtd" << "\"a%22b'c.dtd\"";
}

void TestNewWizardText::systemLiteral()
{
    QFETCH(QString, path);
    QFETCH(QString, literal);
    QCOMPARE(NewWizardText::systemLiteral(path), literal);
}


// Each row gives a path and the URI reference expected for it: letters, digits, "-_.~" and '/'
// stay, and everything else is percent-encoded.
void TestNewWizardText::systemReference_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reference");
    QTest::newRow("plain") << "../dtd/letter-1_a.b~.dtd" << "../dtd/letter-1_a.b~.dtd";
    QTest::newRow("blank") << "my dtds/memo.dtd" << "my%20dtds/memo.dtd";
    // A literal percent sign becomes %25 so it cannot be mistaken for an escape, and the blank
    // after it becomes %20.
    QTest::newRow("percent sign") << "../50% off/memo.dtd" << "../50%25%20off/memo.dtd";
    QTest::newRow("number sign") << "no #1/memo.dtd" << "no%20%231/memo.dtd";
    QTest::newRow("quotes and a colon") << "a\"b'c:d.dtd" << "a%22b%27c%3Ad.dtd";
    // Non-ASCII characters are percent-encoded byte by byte from their UTF-8 form.
    QTest::newRow("Korean") << QStringLiteral("\uBB38\uC11C.dtd") << "%EB%AC%B8%EC%84%9C.dtd";
    QTest::newRow("absolute") << "/usr/share/my dtds/x.dtd" << "/usr/share/my%20dtds/x.dtd";
}

void TestNewWizardText::systemReference()
{
    QFETCH(QString, path);
    QTEST(NewWizardText::systemReference(path), "reference");
}

// QTEST_MAIN builds main to run every private slot in declaration order. The included moc file
// supplies the meta-object code for this Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestNewWizardText)
#include "tst_newwizardtext.moc"
