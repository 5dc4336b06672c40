/*
 * Checks the Properties loader against key/value text: separators, comments, line endings,
 * continuation lines, escapes, repeated keys, key order, and reading from a Latin-1 byte device or
 * a missing file. Each slot builds a fresh Properties, calls one of its load overloads, and reads
 * the result back through value, contains and keys.
 */
#include <QBuffer>
#include <QTest>

#include "base/Properties.h"

class TestProperties : public QObject
{
    Q_OBJECT
private slots:
    void separatorsAndComments_data();
    void separatorsAndComments();
    void continuationAndEscapes();
    void laterKeyReplacesEarlierAndKeepsOrder();
    void latin1Device();
};

void TestProperties::separatorsAndComments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("equals") << "a=b" << "a" << "b";
    QTest::newRow("colon") << "a:b" << "a" << "b";
    // With neither '=' nor ':' present, only the first blank splits the line, so the rest, "b c",
    // is the whole value.
    QTest::newRow("blank") << "a b c" << "a" << "b c";
    // Blanks before the key and around the separator are dropped, but the value's trailing blanks
    // are kept.
    QTest::newRow("spaces around") << "  a  =  b  " << "a" << "b  ";
    QTest::newRow("empty value") << "a=" << "a" << "";
    QTest::newRow("key only") << "a" << "a" << "";
    // The escaped '=' joins the key, and the first unescaped '=' separates key from value.
    QTest::newRow("escaped separator in key") << "a\\=b=c" << "a=b" << "c";
    QTest::newRow("comment skipped") << "# x=y\n! z=w\na=b" << "a" << "b";
    QTest::newRow("crlf") << "a=b\r\nc=d\r\n" << "c" << "d";
    QTest::newRow("value with equals") << "url=http://x/?a=b" << "url" << "http://x/?a=b";
}

void TestProperties::separatorsAndComments()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    Properties p;
    p.load(text);
    QVERIFY(p.contains(key));
    QCOMPARE(p.value(key), value);
    // Runs for every row, so none of the inputs may produce a key from a comment line or its
    // marker.
    QVERIFY(!p.contains(QStringLiteral("x")) && !p.contains(QStringLiteral("#")));
}

void TestProperties::continuationAndEscapes()
{
    Properties p;
    // load returns the number of entries read. The continuation joins "view help" after its
    // leading blanks are dropped. After "a" comes a run of two backslashes, an even count, so that
    // line ends and the value keeps one backslash.
    QCOMPARE(p.load(QStringLiteral("menubar=file edit \\\n    view help\nk=\\u00e9\\t\\u0041\\\\\nodd=a\\\\\nnext=1")), 4);
    QCOMPARE(p.value(QStringLiteral("menubar")), QStringLiteral("file edit view help"));
    QCOMPARE(p.value(QStringLiteral("k")), QString::fromUtf8("\xc3\xa9\tA\\"));
    QCOMPARE(p.value(QStringLiteral("odd")), QStringLiteral("a\\")); // an even run of backslashes ends the line
    QCOMPARE(p.value(QStringLiteral("next")), QStringLiteral("1"));
    // A key that was never loaded gives a null string, not merely an empty one.
    QVERIFY(p.value(QStringLiteral("absent")).isNull());
}

void TestProperties::laterKeyReplacesEarlierAndKeepsOrder()
{
    Properties p;
    p.load(QStringLiteral("b=1\na=2\nb=3"));
    QCOMPARE(p.value(QStringLiteral("b")), QStringLiteral("3"));
    // Reassigning b changes its value but keeps its first position in keys().
    QCOMPARE(p.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

void TestProperties::latin1Device()
{
    QByteArray bytes("name=caf\xe9\n");
    QBuffer buffer(&bytes);
    Properties p;
    // load on a device reports success as a bool, and the single high byte is read as one Latin-1
    // character.
    QVERIFY(p.load(buffer));
    QCOMPARE(p.value(QStringLiteral("name")), QString::fromUtf8("caf\xc3\xa9"));
    QVERIFY(!p.loadFile(QStringLiteral("/nonexistent/file.properties")));
}

QTEST_GUILESS_MAIN(TestProperties)
#include "tst_properties.moc"
