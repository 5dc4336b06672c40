// The characters a text in a tree may hold: the first one XML 1.0 does not
// allow, by code, at the edges of every range, in pairs of surrogates and as
// lone halves; and for each character that UTF-8 can write, the parser and
// xmllint read a file holding it exactly when the rule allows it.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "arbolex/om/Document.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/XmlChars.h"
#include "support/Xmllint.h"

using namespace arbolex;

class TestXmlChars : public QObject
{
    Q_OBJECT
private slots:
    void firstNonXmlChar_data();
    void firstNonXmlChar();
    void characterCodes();
};

void TestXmlChars::firstNonXmlChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index"); // -1: every character is allowed
    QTest::addColumn<uint>("code");

    auto one = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    auto unit = [](char16_t c) { return QString(QChar(c)); };
    QTest::newRow("empty") << QString() << -1 << 0u;
    QTest::newRow("plain") << QStringLiteral("a > b, c") << -1 << 0u;
    QTest::newRow("tab, line feed, carriage return") << QStringLiteral("a\tb\nc\rd") << -1 << 0u;
    QTest::newRow("U+0000") << QStringLiteral("ab") + unit(0) << 2 << 0u;
    QTest::newRow("U+0001") << "a" + unit(1) + "b" << 1 << 1u;
    QTest::newRow("U+0008 backspace") << " a" + unit(8) + "b " << 2 << 8u;
    QTest::newRow("U+000B vertical tab") << "a" + unit(0xB) + "b" << 1 << 0xBu;
    QTest::newRow("U+000C form feed") << "a" + unit(0xC) << 1 << 0xCu;
    QTest::newRow("U+001F") << unit(0x1F) << 0 << 0x1Fu;
    QTest::newRow("U+0020 and U+007F") << " " + unit(0x7F) << -1 << 0u;
    QTest::newRow("C1 controls") << unit(0x80) + unit(0x85) + unit(0x9F) << -1 << 0u;
    QTest::newRow("U+D7FF") << unit(0xD7FF) << -1 << 0u;
    QTest::newRow("U+E000 and U+FFFD") << unit(0xE000) + unit(0xFFFD) << -1 << 0u;
    QTest::newRow("U+FFFE") << "a" + unit(0xFFFE) + "b" << 1 << 0xFFFEu;
    QTest::newRow("U+FFFF") << unit(0xFFFF) << 0 << 0xFFFFu;
    QTest::newRow("U+10000 and U+10FFFF") << one(0x10000) + one(0x10FFFF) << -1 << 0u;
    QTest::newRow("a pair, then U+0001") << one(0x1F4A9) + unit(1) << 2 << 1u;
    QTest::newRow("the first of two") << "x" + unit(0xFFFF) + unit(1) << 1 << 0xFFFFu;
    QTest::newRow("a high half at the end") << "a" + unit(0xD83D) << 1 << 0xD83Du;
    QTest::newRow("a high half before a letter") << unit(0xD800) + "a" << 0 << 0xD800u;
    QTest::newRow("a low half alone") << "a" + unit(0xDCA9) + "b" << 1 << 0xDCA9u;
    QTest::newRow("halves the wrong way round") << unit(0xDC00) + unit(0xD800) << 0 << 0xDC00u;
    QTest::newRow("two high halves, then a low one") << unit(0xD83D) + unit(0xD83D) + unit(0xDCA9) << 0 << 0xD83Du;
}

void TestXmlChars::firstNonXmlChar()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(uint, code);
    const NonXmlChar found = arbolex::firstNonXmlChar(text);
    QCOMPARE(int(found.index), index);
    QCOMPARE(bool(found), index >= 0);
    if (found)
        QCOMPARE(uint(found.code), code);

    // Lone halves cannot be written in UTF-8; the rest is read by the
    // parser and by xmllint exactly when the rule allows it.
    for (QChar c : text) {
        if (c.isSurrogate())
            return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>" + text.toUtf8() + "</r>\n");
    f.close();
    DocumentRef d = makeRef<Document>();
    bool read = true;
    try {
        d->parse(QUrl::fromLocalFile(path));
    } catch (const XMLException &) {
        read = false;
    }
    QCOMPARE(read, index < 0);
    QCOMPARE(xmllintRejects(path, {QStringLiteral("--noout")}).isEmpty(), index < 0);
}

void TestXmlChars::characterCodes()
{
    QCOMPARE(characterCode(0x1), QStringLiteral("U+0001"));
    QCOMPARE(characterCode(0xB), QStringLiteral("U+000B"));
    QCOMPARE(characterCode(0xFFFE), QStringLiteral("U+FFFE"));
    QCOMPARE(characterCode(0xdc00), QStringLiteral("U+DC00"));
    QCOMPARE(characterCode(0x1F4A9), QStringLiteral("U+1F4A9"));
}

QTEST_GUILESS_MAIN(TestXmlChars)
#include "tst_xmlchars.moc"
