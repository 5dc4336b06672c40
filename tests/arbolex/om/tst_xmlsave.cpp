/*
 * Tests how element trees are written as XML: escaping in text and attribute values, the indenting
 * of PRETTY output, the normalizing of the XML declaration, and comments and processing
 * instructions written as they are. Further tests cover round trips through xmllint, indenting
 * decided by a DTD, characters the target encoding cannot hold, encoder state kept across writes,
 * the newline text and stream errors. The helpers build library trees from text with
 * QXmlStreamReader, save a node to a string, and compare two trees as lists of merged items. The
 * xmllint tests need xmllint on the PATH.
 */
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "arbolex/om/Document.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/om/ErrorMsg.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XMLOutputStream.h"

using namespace arbolex;

namespace {

// Splits at the first colon into a prefix and a local name: "x:b" gives Name("b", "x"), and a name
// without a colon has no prefix.
Name *qname(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    if (colon < 0)
        return Name::create(qualified.toString());
    return Name::create(qualified.mid(colon + 1).toString(), qualified.left(colon).toString());
}

// Comments and instructions get their text as a CDATA child, and other kinds through setText; a
// null text leaves the node empty, while an empty but non-null text is still set.
Ref<ElementImpl> node(int type, Name *tag = nullptr, const QString &text = QString())
{
    auto e = makeRef<ElementImpl>(tag, type);
    if (!text.isNull()) {
        if (type == Element::COMMENT || type == Element::PI)
            e->addChild(node(Element::CDATA, nullptr, text));
        else
            e->setText(text);
    }
    return e;
}

// Also true for an empty string, since all_of holds over no characters.
bool blank(const QString &s)
{
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
}

// PCDATA, CDATA, ENTITY and ENTITYREF all count as text, both for dropping blanks and for merging
// text in items.
bool isText(const Element *e)
{
    const int t = e->getType();
    return t == Element::PCDATA || t == Element::CDATA || t == Element::ENTITY || t == Element::ENTITYREF;
}

// Drops blank text from elements that hold elements and no other text, as a
// parse against a DTD does for element-only content (not where space is
// preserved).
void dropIgnorableBlanks(Element *e)
{
    // The return comes before any recursion, so xml:space="preserve" keeps the blanks of the whole
    // subtree.
    if (e->getAttribute(u"xml:space") == QLatin1String("preserve"))
        return;
    // onlyBlankText stays true while every text child is whitespace-only PCDATA; hasOther records
    // any child that is not text.
    bool onlyBlankText = true, hasOther = false;
    for (int i = 0; i < e->numElements(); ++i) {
        Element *c = e->getChild(i);
        if (isText(c))
            onlyBlankText = onlyBlankText && c->getType() == Element::PCDATA && blank(c->getText());
        else
            hasOther = true;
    }
    // Goes backwards so that removing a child does not shift the indexes still to be visited.
    for (int i = e->numElements() - 1; i >= 0; --i) {
        Element *c = e->getChild(i);
        // For "<a>\n<b/>   <c/></a>" both texts are blank and b, c are other children, so the
        // texts go; in "<p>t<b/></p>" the text is not blank and stays.
        if (isText(c) && onlyBlankText && hasOther)
            e->removeChild(c);
        else if (c->getType() == Element::ELEMENT)
            dropIgnorableBlanks(c);
    }
}

// A tree of library nodes from XML text, read with Qt's own reader.
Ref<Document> build(const QString &xml, bool keepBlanks = true)
{
    // at is the node being filled: a start tag appends a child and descends into it, and an end
    // tag climbs back through getParent.
    auto doc = makeRef<Document>();
    QXmlStreamReader r(xml);
    // Without namespace processing, qualifiedName keeps its prefix and xmlns attributes come
    // through as ordinary attributes.
    r.setNamespaceProcessing(false);
    Element *at = doc.get();
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            // A declaration node is added only if the source had a version; encoding is added when
            // it was given too.
            if (!r.documentVersion().isEmpty()) {
                auto decl = node(Element::PI, Name::create(QStringLiteral("xml")));
                decl->setAttribute(QStringLiteral("version"), r.documentVersion().toString());
                if (!r.documentEncoding().isEmpty())
                    decl->setAttribute(QStringLiteral("encoding"), r.documentEncoding().toString());
                doc->addChild(decl);
            }
            break;
        case QXmlStreamReader::DTD: {
            const QString t = r.text().toString();
            // The DOCTYPE node's text is what follows the DTD name in the reader's text, without
            // its last character.
            const qsizetype after = t.indexOf(r.dtdName()) + r.dtdName().size();
            doc->addChild(node(Element::DOCTYPE, Name::create(r.dtdName().toString()), t.mid(after, t.size() - after - 1)));
            break;
        }
        case QXmlStreamReader::StartElement: {
            auto e = node(Element::ELEMENT, qname(r.qualifiedName()));
            for (const QXmlStreamAttribute &a : r.attributes())
                e->setAttribute(qname(a.qualifiedName()), a.value().toString());
            at->addChild(e);
            at = e.get();
            break;
        }
        case QXmlStreamReader::EndElement:
            at = at->getParent();
            break;
        case QXmlStreamReader::Characters:
            // Character data at document level, such as white space between prolog nodes, is not
            // added.
            if (at != doc.get())
                at->addChild(node(r.isCDATA() ? Element::CDATA : Element::PCDATA, nullptr, r.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            at->addChild(node(Element::COMMENT, nullptr, r.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            at->addChild(node(Element::PI, Name::create(r.processingInstructionTarget().toString()),
                              r.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    // A reader error only warns, and the tree read up to that point is still returned.
    if (r.hasError())
        qWarning() << "fixture does not read:" << r.errorString() << r.lineNumber();
    // keepBlanks false mimics a parse against a DTD that drops ignorable white space.
    if (!keepBlanks)
        dropIgnorableBlanks(doc.get());
    return doc;
}

// The stream is closed inside the block, so all output is in the buffer before it is read back as
// UTF-8.
QString save(const Element *e, int style, bool noLineEnds = false)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        XMLOutputStream out(&buf);
        out.setOutputStyle(style);
        e->save(out, noLineEnds);
        out.close();
    }
    return QString::fromUtf8(buf.data());
}

// The content of a node as a list of items, text runs merged.
struct Item
{
    // "e" element, "t" merged text, "c" comment, "p" processing instruction.
    QString kind; // "e", "t", "c", "p"
    QString name, text;
    QStringList attrs;
    // Set only for elements, so that sameContent can descend into them.
    const Element *e = nullptr;
};

// Adjacent text children of any text kind merge into one item, so CDATA or an entity that reads
// back as plain text still compares equal; attributes are sorted so their order does not count,
// and the xml declaration and DOCTYPE nodes are left out.
QList<Item> items(const Element *e, bool dropBlanks)
{
    QList<Item> out;
    for (int i = 0; i < e->numElements(); ++i) {
        const Element *c = e->getChild(i);
        const int t = c->getType();
        if (isText(c)) {
            if (out.isEmpty() || out.last().kind != QLatin1String("t"))
                out.append(Item{QStringLiteral("t"), {}, {}, {}, nullptr});
            out.last().text += c->getText();
        } else if (t == Element::ELEMENT) {
            Item it{QStringLiteral("e"), c->getTagName()->toString(), {}, {}, c};
            for (const Attribute &a : c->getAttributes())
                it.attrs << a.toString();
            it.attrs.sort();
            out.append(it);
        } else if (t == Element::COMMENT) {
            out.append(Item{QStringLiteral("c"), {}, c->getText(), {}, nullptr});
        } else if (t == Element::PI && c->getTagName()->toString() != QLatin1String("xml")) {
            out.append(Item{QStringLiteral("p"), c->getTagName()->toString(), c->getText(), {}, nullptr});
        }
    }
    if (dropBlanks)
        out.removeIf([](const Item &it) { return it.kind == QLatin1String("t") && blank(it.text); });
    return out;
}

// Compares a built tree with the tree read back; blank text read back where
// the built element has no text is the indentation of element-only content.
bool sameContent(const Element *built, const Element *read, QString &why)
{
    bool builtHasText = false;
    for (int i = 0; i < built->numElements(); ++i)
        builtHasText = builtHasText || isText(built->getChild(i));
    // At document level both sides drop blank text, such as the line ends written between
    // top-level nodes.
    const bool topLevel = built->getType() == Element::DOCUMENT;
    const QList<Item> a = items(built, topLevel);
    // On the read side blanks are also dropped under elements built with no text, since there they
    // can only be indentation added by PRETTY.
    const QList<Item> b = items(read, topLevel || !builtHasText);
    if (a.size() != b.size()) {
        why = QStringLiteral("%1 items against %2 under %3").arg(a.size()).arg(b.size()).arg(built->getTagName() ? built->getTagName()->toString() : QStringLiteral("document"));
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].name != b[i].name || a[i].text != b[i].text || a[i].attrs != b[i].attrs) {
            why = QStringLiteral("[%1|%2|%3|%4] against [%5|%6|%7|%8]")
                      .arg(a[i].kind, a[i].name, a[i].text, a[i].attrs.join(u' '), b[i].kind, b[i].name, b[i].text,
                           b[i].attrs.join(u' '));
            return false;
        }
        // The kinds already match here, so b[i].e is set wherever a[i].e is.
        if (a[i].e && !sameContent(a[i].e, b[i].e, why))
            return false;
    }
    return true;
}

// Runs xmllint with up to 60 seconds to finish; a crash gives exit code -1. Standard output and
// standard error come back joined, for use in failure messages.
QByteArray run(const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), args);
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// Reads a whole file from the om directory under ORVEX_TEST_DATA, decoded as UTF-8.
QString fixture(const char *name)
{
    QFile f(QStringLiteral(ORVEX_TEST_DATA "/om/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestXmlSave : public QObject
{
    Q_OBJECT
private slots:
    void textEscapes_data();
    void textEscapes();
    void attributeValues_data();
    void attributeValues();
    void nodeForms_data();
    void nodeForms();
    void declarationForms_data();
    void declarationForms();
    void commentsAndInstructionsAsTheyAre_data();
    void commentsAndInstructionsAsTheyAre();
    void reparsesWithXmllint_data();
    void reparsesWithXmllint();
    void prettyNeverChangesMixedContent();
    void dtdDecidesWhereSpaceIsKept_data();
    void dtdDecidesWhereSpaceIsKept();
    void charactersOutsideTheEncoding_data();
    void charactersOutsideTheEncoding();
    void oneEncoderAcrossWrites();
    void lineEndText();
    void streamFailures();
};

// From the rows: & and < are always escaped, while > is escaped after "]]" and at the start of a
// text, where an earlier text node may have ended in "]]"; a CR becomes &#13;, since a reader
// turns a literal CR LF into LF.
void TestXmlSave::textEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "abc" << "abc";
    QTest::newRow("amp and lt") << "a & b < c" << "a &amp; b &lt; c";
    QTest::newRow("gt alone") << "a > b" << "a > b";
    QTest::newRow("gt closing ]]") << "x]]>y" << "x]]&gt;y";
    QTest::newRow("gt after one ]") << "x]>y" << "x]>y";
    QTest::newRow("gt at start") << ">a" << "&gt;a";
    QTest::newRow("gt after ] at start") << "]>a" << "]&gt;a";
    QTest::newRow("quotes stay") << "\"it's\"" << "\"it's\"";
    QTest::newRow("tab and lf stay") << "a\tb\nc" << "a\tb\nc";
    QTest::newRow("cr becomes reference") << "a\r\nb" << "a&#13;\nb";
    QTest::newRow("entity-like text") << "&amp;" << "&amp;amp;";
    QTest::newRow("astral") << QString::fromUtf8("😀") << QString::fromUtf8("😀");
}

void TestXmlSave::textEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // A lone PCDATA node saves as its escaped text and nothing else.
    QCOMPARE(save(node(Element::PCDATA, nullptr, text).get(), XMLOutputStream::PRETTY), written);
}

// Values are double-quoted unless they hold " and no apostrophe; with both, &quot; is used. Tab,
// LF and CR become character references because a reader turns them into spaces in attribute
// values.
void TestXmlSave::attributeValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "v" << "\"v\"";
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("double quote, no apostrophe") << "say \"hi\"" << "'say \"hi\"'";
    QTest::newRow("apostrophe") << "it's" << "\"it's\"";
    QTest::newRow("both quotes") << "\"it's\"" << "\"&quot;it's&quot;\"";
    QTest::newRow("amp and lt") << "a & b < c" << "\"a &amp; b &lt; c\"";
    QTest::newRow("gt stays") << "a > b" << "\"a > b\"";
    QTest::newRow("tab lf cr") << "a\tb\nc\rd" << "\"a&#9;b&#10;c&#13;d\"";
    QTest::newRow("apostrophe-quoted keeps amp escape") << "\"&\"" << "'\"&amp;\"'";
}

void TestXmlSave::attributeValues()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    auto e = node(Element::ELEMENT, Name::create(QStringLiteral("e")));
    e->setAttribute(Name::create(QStringLiteral("a")), value);
    // The PRETTY form is compared exactly; the DEFAULT form is read by QXmlStreamReader, and the
    // value must come back unchanged.
    QCOMPARE(save(e.get(), XMLOutputStream::PRETTY), QStringLiteral("<e a=") + written + QStringLiteral("/>"));
    // The value reads back exactly.
    QXmlStreamReader r(save(e.get(), XMLOutputStream::DEFAULT));
    r.readNextStartElement();
    QCOMPARE(r.attributes().value(QStringLiteral("a")).toString(), value);
}

// PRETTY indents by two spaces per level only inside elements that hold no text; text-only and
// mixed content, existing blank text and xml:space="preserve" are written as they are. DEFAULT
// adds nothing, and noLineEnds also writes empty elements as start and end tags.
void TestXmlSave::nodeForms_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("noLineEnds");
    QTest::addColumn<QString>("written");
    const int P = XMLOutputStream::PRETTY, D = XMLOutputStream::DEFAULT;
    QTest::newRow("element-only indents") << "<a><b/><c>x</c></a>" << P << false << "<a>\n  <b/>\n  <c>x</c>\n</a>";
    QTest::newRow("nested levels") << "<a><b><c/></b></a>" << P << false << "<a>\n  <b>\n    <c/>\n  </b>\n</a>";
    QTest::newRow("comment and pi indented") << "<a><!--n--><?t d?><b/></a>" << P << false
                                             << "<a>\n  <!--n-->\n  <?t d?>\n  <b/>\n</a>";
    QTest::newRow("text only") << "<a> x </a>" << P << false << "<a> x </a>";
    QTest::newRow("mixed stays") << "<p>t<b>u</b>v</p>" << P << false << "<p>t<b>u</b>v</p>";
    // b holds only elements but sits inside mixed content, so nothing is added inside it either.
    QTest::newRow("element-only inside mixed stays")
        << "<a><p>x <b><i>y</i><i/></b></p></a>" << P << false << "<a>\n  <p>x <b><i>y</i><i/></b></p>\n</a>";
    // The blank texts count as text, so a is treated as mixed content and written unchanged.
    QTest::newRow("blank text kept as it is") << "<a>\n<b/>   <c/></a>" << P << false << "<a>\n<b/>   <c/></a>";
    QTest::newRow("preserve") << "<r><a xml:space=\"preserve\"><b><c/></b></a><d/></r>" << P << false
                              << "<r>\n  <a xml:space=\"preserve\"><b><c/></b></a>\n  <d/>\n</r>";
    QTest::newRow("default style adds nothing") << "<a><b/><c>x</c></a>" << D << false << "<a><b/><c>x</c></a>";
    QTest::newRow("no line ends, empty expanded") << "<a><b/><c x=\"1\"/></a>" << P << true
                                                  << "<a><b></b><c x=\"1\"></c></a>";
    // The expected output matches the input: the ]]> that spans the two sections is never written
    // inside a single section.
    QTest::newRow("cdata") << "<a><![CDATA[x]]]]><![CDATA[>y]]></a>" << P << false
                           << "<a><![CDATA[x]]]]><![CDATA[>y]]></a>";
    QTest::newRow("comment with dashes") << "<a><!--a- -b- --></a>" << P << false << "<a>\n  <!--a- -b- -->\n</a>";
    QTest::newRow("prefixed names") << "<x:a xmlns:x=\"u\" x:b=\"1\"/>" << P << false
                                    << "<x:a xmlns:x=\"u\" x:b=\"1\"/>";
    // Each top-level node goes on its own line, and a line end follows the root.
    QTest::newRow("document") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE a SYSTEM \"a.dtd\"><!--c--><a><b/></a>"
                              << P << false
                              << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE a SYSTEM \"a.dtd\">\n<!--c-->\n"
                                 "<a>\n  <b/>\n</a>\n";
}

void TestXmlSave::nodeForms()
{
    QFETCH(QString, xml);
    QFETCH(int, style);
    QFETCH(bool, noLineEnds);
    QFETCH(QString, written);
    Ref<Document> doc = build(xml);
    // The whole document when the source opens with a declaration, otherwise only the root
    // element.
    const Element *what = xml.startsWith(QLatin1String("<?xml")) ? doc.get() : doc->getRoot();
    QCOMPARE(save(what, style, noLineEnds), written);
}

// From the rows: only version, encoding and standalone are written, in that order, and only with
// well-formed values; version falls back to "1.0"; text is used as a declaration only when there
// are no attributes; the target is written as "xml" whatever its case.
void TestXmlSave::declarationForms_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("attributes"); // name=value
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    const QStringList plain{"version=1.0"};
    QTest::newRow("as read") << "xml" << QStringList{"version=1.0", "encoding=UTF-8", "standalone=yes"} << QString()
                             << "version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"";
    QTest::newRow("text that ends it early") << "xml" << plain << "--> <x" << "version=\"1.0\"";
    QTest::newRow("text that closes it") << "xml" << plain << "?><x y='" << "version=\"1.0\"";
    QTest::newRow("a declaration as text") << "xml" << QStringList() << " version='1.1' encoding='Shift_JIS'"
                                           << "version=\"1.1\" encoding=\"Shift_JIS\"";
    QTest::newRow("text that is none") << "xml" << QStringList() << "version=\"1.0\" junk" << "version=\"1.0\"";
    QTest::newRow("values out of form")
        << "xml" << QStringList{"version=2", "encoding=a\"b c", "standalone=maybe"} << QString() << "version=\"1.0\"";
    QTest::newRow("out of order, other attributes")
        << "xml" << QStringList{"standalone=no", "lang=en", "encoding=ISO-8859-1", "version=1.0"} << QString()
        << "version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"";
    QTest::newRow("target in capitals") << "XML" << plain << QString() << "version=\"1.0\"";
}

void TestXmlSave::declarationForms()
{
    // Whatever a declaration node holds, what is written is a declaration.
    QFETCH(QString, target);
    QFETCH(QStringList, attributes);
    QFETCH(QString, text);
    QFETCH(QString, written);
    auto doc = makeRef<Document>();
    auto declaration = node(Element::PI, Name::create(target));
    for (const QString &a : attributes)
        declaration->setAttribute(a.section(u'=', 0, 0), a.section(u'=', 1));
    if (!text.isNull())
        declaration->setText(text);
    doc->addChild(declaration);
    doc->addChild(node(Element::ELEMENT, Name::create(QStringLiteral("r"))));
    const QString saved = save(doc.get(), XMLOutputStream::PRETTY);
    QCOMPARE(saved, QStringLiteral("<?xml ") + written + QStringLiteral("?>\n<r/>\n"));

    // xmllint must also accept the saved document, so whatever was normalized is still a
    // well-formed declaration.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("declared.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(saved.toUtf8());
    file.close();
    int code = 0;
    const QByteArray lint = run({QStringLiteral("--noout"), path}, &code);
    QVERIFY2(code == 0, lint.constData());
}

void TestXmlSave::commentsAndInstructionsAsTheyAre_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The text is written without change even where the result would not be well-formed, as the
    // test's comment describes.
    QTest::newRow("comment with --") << int(Element::COMMENT) << "a--b" << "<!--a--b-->";
    QTest::newRow("comment ending with -") << int(Element::COMMENT) << "a-" << "<!--a--->";
    QTest::newRow("instruction with ?>") << int(Element::PI) << "x?>y" << "<?t x?>y?>";
}

// The writer changes no text on its own: what a comment or an instruction
// cannot hold is refused where it is given, and by the check of what a save
// writes, not written as something else.
void TestXmlSave::commentsAndInstructionsAsTheyAre()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, written);
    auto e = node(type, type == Element::PI ? Name::create(QStringLiteral("t")) : nullptr, text);
    QCOMPARE(save(e.get(), XMLOutputStream::PRETTY), written);
}

// Each fixture runs with blanks kept and dropped in both styles; the last row, with no fixture
// name, builds special nodes by hand.
void TestXmlSave::reparsesWithXmllint_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("keepBlanks");
    QTest::addColumn<int>("style");
    for (const char *f : {"article.xml", "attributes.xml"}) {
        for (bool keep : {true, false}) {
            for (int style : {int(XMLOutputStream::PRETTY), int(XMLOutputStream::DEFAULT)}) {
                QTest::addRow("%s %s %s", f, keep ? "blanks" : "no blanks", style ? "pretty" : "plain")
                    << QString::fromLatin1(f) << keep << style;
            }
        }
    }
    QTest::addRow("special nodes") << QString() << false << int(XMLOutputStream::PRETTY);
}

void TestXmlSave::reparsesWithXmllint()
{
    QFETCH(QString, fixture);
    QFETCH(bool, keepBlanks);
    QFETCH(int, style);
    Ref<Document> doc;
    if (!fixture.isEmpty()) {
        // The local QString named fixture hides the helper, so the helper is named by its full
        // name.
        doc = build(::fixture(fixture.toLatin1().constData()), keepBlanks);
    } else {
        // Nodes that need escaping beyond what a reader gives back as such.
        doc = build(QStringLiteral("<!DOCTYPE r [<!ENTITY co \"Company &amp; sons\">]><r/>"));
        Element *r = doc->getRoot();
        auto p = node(Element::ELEMENT, Name::create(QStringLiteral("p")));
        p->addChild(node(Element::PCDATA, nullptr, QStringLiteral("By ")));
        auto co = node(Element::ENTITY, Name::create(QStringLiteral("co")), QStringLiteral("Company & sons"));
        p->addChild(co);
        // "]]" and "> text" are separate nodes, so the writer must escape the > at the start of
        // the second one for the output to stay well-formed.
        p->addChild(node(Element::PCDATA, nullptr, QStringLiteral("]]")));
        p->addChild(node(Element::PCDATA, nullptr, QStringLiteral("> text\r\nwith CR")));
        p->addChild(node(Element::CDATA, nullptr, QStringLiteral("a]]>b")));
        r->addChild(p);
        r->addChild(node(Element::COMMENT, nullptr, QStringLiteral("a- -b- ")));
        r->addChild(node(Element::PI, Name::create(QStringLiteral("t")), QStringLiteral("x? >y")));
        auto e = node(Element::ELEMENT, Name::create(QStringLiteral("e")));
        e->setAttribute(QStringLiteral("v"), QStringLiteral("\t\"<&>'\r\n"));
        r->addChild(e);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    {
        XMLOutputStream out(&file);
        out.setOutputStyle(style);
        doc->save(out);
        out.close();
    }
    file.close();

    int code = 0;
    const QByteArray lint = run({QStringLiteral("--noout"), path}, &code);
    QVERIFY2(code == 0, lint.constData());
    // Canonical XML turns CDATA sections and entity references into plain character data and drops
    // the DOCTYPE; items merges text runs, so this still compares equal to the built tree.
    const QByteArray canonical = run({QStringLiteral("--c14n"), path}, &code);
    QCOMPARE(code, 0);
    Ref<Document> back = build(QString::fromUtf8(canonical));
    QString why;
    QVERIFY2(sameContent(doc.get(), back.get(), why), qPrintable(why));
}

// The article fixture, built with blanks dropped, is saved in PRETTY and read back with blanks
// kept; sameContent allows added blanks only under elements that held no text.
void TestXmlSave::prettyNeverChangesMixedContent()
{
    // Every text of every mixed element reads back exactly, at any depth.
    Ref<Document> doc = build(fixture("article.xml"), false);
    const QString pretty = save(doc.get(), XMLOutputStream::PRETTY);
    Ref<Document> back = build(pretty);
    QString why;
    QVERIFY2(sameContent(doc.get(), back.get(), why), qPrintable(why));
    QVERIFY(pretty.contains(QStringLiteral(
        "<para>Plain text with <link xlink:href=\"#s2\">a link</link>, <emphasis role=\"strong\"><quote>nested "
        "<b>markup</b></quote></emphasis> and a tail.</para>")));
    QVERIFY(pretty.contains(QStringLiteral(
        "<programlisting xml:space=\"preserve\"><line>  indented</line>\n<line>second\tline with a tab</line></programlisting>")));
    // Element-only content is indented.
    QVERIFY(pretty.contains(QStringLiteral("\n    <note>\n      <para>only element <b/></para>\n      <para/>\n    </note>")));
}

// Each row holds a document with a DTD and the pieces that its PRETTY output must contain.
void TestXmlSave::dtdDecidesWhereSpaceIsKept_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("written"); // pieces the pretty output holds
    const QString xhtml = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
        "<pre><b>bold</b><i>it</i></pre><p><a href=\"x\">link</a></p><ul><li>a</li></ul></body></html>");
    // xml:space="preserve" is fixed for pre by the DTD; p and li are mixed
    // content; body and ul hold elements only.
    QTest::newRow("xhtml") << xhtml
                           << QStringList{"<pre><b>bold</b><i>it</i></pre>", "<p><a href=\"x\">link</a></p>",
                                          "<body>\n    <pre>", "<ul>\n      <li>a</li>\n    </ul>"};
    // The ATTLIST makes preserve the default, so a verse without the attribute is written
    // untouched, while the verse set to default is indented.
    QTest::newRow("xml:space preserved by default")
        << QStringLiteral("<!DOCTYPE poem [<!ELEMENT poem (verse*)><!ELEMENT verse (line*)>"
                          "<!ATTLIST verse xml:space (default|preserve) 'preserve'><!ELEMENT line (#PCDATA)>]>"
                          "<poem><verse><line>a</line><line>b</line></verse>"
                          "<verse xml:space=\"default\"><line>c</line></verse></poem>")
        << QStringList{"<poem>\n  <verse><line>a</line><line>b</line></verse>",
                       "<verse xml:space=\"default\">\n    <line>c</line>\n  </verse>"};
    // ANY content may hold text, so nothing is added inside box.
    QTest::newRow("any content") << QStringLiteral("<!DOCTYPE box [<!ELEMENT box ANY><!ELEMENT i (#PCDATA)>]>"
                                                   "<box><i>x</i><i>y</i></box>")
                                 << QStringList{"<box><i>x</i><i>y</i></box>"};
}

// Where the DTD lets an element hold text, or keeps its space, no white
// space is added inside it; element-only content is indented.
void TestXmlSave::dtdDecidesWhereSpaceIsKept()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, written);
    auto doc = makeRef<Document>();
    StringInputStream in(xml);
    doc->parse(in, QUrl(), true);
    // On failure the text of the first error is shown; value(0) gives an empty message when there
    // is none.
    QVERIFY2(doc->getErrorMsg().isEmpty(), qPrintable(doc->getErrorMsg().value(0).getText()));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLOutputStream out(&buffer);
    out.setOutputStyle(XMLOutputStream::PRETTY);
    // The writer gets the parsed DTD, whose content models and xml:space defaults decide where it
    // indents.
    out.setDTD(doc->getDTD());
    doc->save(out);
    out.close();
    const QString pretty = QString::fromUtf8(buffer.data());
    for (const QString &piece : written)
        QVERIFY2(pretty.contains(piece), qPrintable(pretty));
}

// Characters the encoding cannot hold are written as hexadecimal character references in both
// attribute values and text; lostInComment marks rows where a comment with the same text must
// report an encoding error.
void TestXmlSave::charactersOutsideTheEncoding_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lostInComment"); // the encoder has no bytes for a character
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("é€")
                             << QByteArray("<a b=\"\xE9&#x20AC;\">\xE9&#x20AC;</a>") << true;
    QTest::newRow("euc-kr astral") << QByteArray("EUC-KR") << QString::fromUtf8("가😀")
                                   << QByteArray("<a b=\"\xB0\xA1&#x1F600;\">\xB0\xA1&#x1F600;</a>") << true;
    QTest::newRow("utf-8 holds all") << QByteArray("UTF-8") << QString::fromUtf8("€😀")
                                     << QByteArray("<a b=\"\xE2\x82\xAC\xF0\x9F\x98\x80\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>")
                                     << false;
    // UCS-2 ends at U+FFFF; UTF-16, written in the same bytes, holds all.
    // (Without a mark, UCS-2 is written in the machine's byte order.)
    const auto utf16le = [](const QString &text) {
        QByteArray out;
        for (const QChar c : text) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        return out;
    };
    QTest::newRow("utf-16le holds all") << QByteArray("UTF-16LE") << QString::fromUtf8("€😀")
                                        << utf16le(QString::fromUtf8("<a b=\"€😀\">€😀</a>")) << false;
    // These rows expect little-endian bytes, so they are added only on little-endian hosts.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        for (const char *ucs2 : {"UCS-2", "CSUNICODE"})
            QTest::addRow("%s astral", ucs2) << QByteArray(ucs2) << QString::fromUtf8("€😀")
                                             << utf16le(QString::fromUtf8("<a b=\"€&#x1F600;\">€&#x1F600;</a>")) << true;
    }
    // Bytes that read back as another character: Shift_JIS writes the
    // backslash and the tilde as the bytes of U+00A5 and U+203E, EUC-JP
    // these two as the backslash and the tilde.
    QTest::newRow("shift_jis backslash and tilde")
        << QByteArray("Shift_JIS") << QString::fromUtf8("日\\~")
        << QByteArray("<a b=\"\x93\xFA&#x5C;&#x7E;\">\x93\xFA&#x5C;&#x7E;</a>") << false;
    QTest::newRow("euc-jp yen and overline")
        << QByteArray("EUC-JP") << QString::fromUtf8("日¥‾")
        << QByteArray("<a b=\"\xC6\xFC&#xA5;&#x203E;\">\xC6\xFC&#xA5;&#x203E;</a>") << false;
}

void TestXmlSave::charactersOutsideTheEncoding()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lostInComment);
    auto a = node(Element::ELEMENT, Name::create(QStringLiteral("a")));
    a->setAttribute(QStringLiteral("b"), text);
    a->addChild(node(Element::PCDATA, nullptr, text));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    XMLOutputStream out(&buf, encoding);
    a->save(out);
    out.close();
    QCOMPARE(buf.data(), bytes);
    // Falling back to references in text and attribute values does not count as an encoding error.
    QVERIFY(!out.hasEncodingError());

    // Where no reference can stand (a comment), the loss is reported.
    if (lostInComment) {
        QBuffer buf2;
        buf2.open(QIODevice::WriteOnly);
        XMLOutputStream out2(&buf2, encoding);
        node(Element::COMMENT, nullptr, text)->save(out2);
        out2.close();
        QVERIFY(out2.hasEncodingError());
    }
}

void TestXmlSave::oneEncoderAcrossWrites()
{
    // The two halves of a character reach the device in separate writes.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    XMLOutputStream out(&buf, "UTF-8");
    // The high half of a pair is written alone; the flush after it must produce no bytes, since
    // half a pair cannot be encoded yet.
    out.write(0xD83D);
    out.flush();
    QCOMPARE(buf.data().size(), 0);
    out.write(0xDE00);
    // A long run between the two pairs, so the second pair is also encoded by the same stream
    // after much other output.
    out.writeChars(QString(40000, QLatin1Char('x')));
    out.write(0xD83D);
    out.write(0xDE01);
    out.close();
    const QString back = QString::fromUtf8(buf.data());
    QCOMPARE(back, QString::fromUtf8("😀") + QString(40000, QLatin1Char('x')) + QString::fromUtf8("😁"));
}

// The newline text replaces the line ends the writer adds for indentation as well as the LFs
// inside text, both in b's "1\n2" and in writeChars.
void TestXmlSave::lineEndText()
{
    Ref<Document> doc = build(QStringLiteral("<a><b>1\n2</b><c/></a>"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    XMLOutputStream out(&buf);
    out.setOutputStyle(XMLOutputStream::PRETTY);
    out.setNewLineText(QStringLiteral("\r\n"));
    doc->getRoot()->save(out);
    out.writeChars(u"x\ny");
    out.close();
    QCOMPARE(buf.data(), QByteArray("<a>\r\n  <b>1\r\n2</b>\r\n  <c/>\r\n</a>x\r\ny"));
}

// An unknown encoding name makes the constructor throw IOException; writing to a read-only device
// fails only at close, not at writeChars.
void TestXmlSave::streamFailures()
{
    QVERIFY_THROWS_EXCEPTION(IOException, XMLOutputStream(nullptr, "NO-SUCH-ENCODING"));
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    XMLOutputStream out(&readOnly);
    out.writeChars(u"<a/>");
    QVERIFY_THROWS_EXCEPTION(IOException, out.close());
}

QTEST_GUILESS_MAIN(TestXmlSave)
#include "tst_xmlsave.moc"
