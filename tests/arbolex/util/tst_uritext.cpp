// System identifiers as XML reads them: escaped (a blank, a letter outside
// ASCII, the characters a URI may not hold), then resolved against the
// place of the text that names them, a file: URL with a relative path too;
// and localPathOf, the one judge of which places are files of this
// computer.

#include <QTest>

#include "arbolex/util/UriText.h"

using namespace arbolex;

class TestUriText : public QObject
{
    Q_OBJECT
private slots:
    void resolvedSystemIds_data();
    void resolvedSystemIds();
    void localPaths_data();
    void localPaths();
    void referenceFaults_data();
    void referenceFaults();
};

void TestUriText::resolvedSystemIds_data()
{
    QTest::addColumn<QString>("systemId");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("uri"); // null: not a URI reference even escaped
    const QString doc = QStringLiteral("file:///data/docs/doc.xml");
    const QString web = QStringLiteral("http://example.test/dtd/doc.xml");
    QTest::newRow("a name") << "a.dtd" << doc << "file:///data/docs/a.dtd";
    QTest::newRow("a blank") << "my doc.dtd" << doc << "file:///data/docs/my%20doc.dtd";
    QTest::newRow("Hangul") << QString::fromUtf8("스키마.dtd") << doc
                            << "file:///data/docs/%EC%8A%A4%ED%82%A4%EB%A7%88.dtd";
    QTest::newRow("Japanese, in a folder") << QString::fromUtf8("sub/日本語.ent") << doc
                                           << "file:///data/docs/sub/%E6%97%A5%E6%9C%AC%E8%AA%9E.ent";
    QTest::newRow("an escape as written stays") << "my%20doc.dtd" << doc << "file:///data/docs/my%20doc.dtd";
    QTest::newRow("what a URI may not hold") << "a\"<>\\^`{|}b.dtd" << doc
                                             << "file:///data/docs/a%22%3C%3E%5C%5E%60%7B%7C%7Db.dtd";
    QTest::newRow("a line break and a direction override")
        << QString::fromUtf8("gone\u202Edtd.exe\nx") << doc << "file:///data/docs/gone%E2%80%AEdtd.exe%0Ax";
    QTest::newRow("a parent folder") << "../a b.dtd" << doc << "file:///data/a%20b.dtd";
    QTest::newRow("on http") << "my doc.dtd" << web << "http://example.test/dtd/my%20doc.dtd";
    QTest::newRow("an absolute http URL") << "http://other.test/a b.dtd" << doc << "http://other.test/a%20b.dtd";
    QTest::newRow("an absolute path") << "/opt/a b.dtd" << doc << "file:///opt/a%20b.dtd";
    // a file: URL with a relative path names a file beside the text
    QTest::newRow("file: and a parent folder") << "file:../x.ent" << doc << "file:///data/x.ent";
    QTest::newRow("file: and a folder") << "file:sub/x.ent" << doc << "file:///data/docs/sub/x.ent";
    QTest::newRow("FILE: and a name") << "FILE:x.ent" << doc << "file:///data/docs/x.ent";
    QTest::newRow("file: and a whole path") << "file:/opt/x.ent" << doc << "file:/opt/x.ent";
    QTest::newRow("file: with a host") << "file://localhost/opt/x.ent" << doc << "file://localhost/opt/x.ent";
    // ... but not beside a text read over http, which names no local file
    QTest::newRow("file: and a folder, on http") << "file:sub/x.ent" << web << "file:sub/x.ent";
    // without a place: relative stays relative, a path is a local file
    QTest::newRow("no base, a name") << "my doc.dtd" << "" << "my%20doc.dtd";
    QTest::newRow("no base, an absolute path") << "/opt/my doc.dtd" << "" << "file:/opt/my%20doc.dtd";
    QTest::newRow("no base, file: and a folder") << "file:sub/x.ent" << "" << "file:sub/x.ent";
    QTest::newRow("an escape that is none") << "a%zz.dtd" << doc << QString();
    // a NUL would cut it short ("x.dtd%00x" would read x.dtd)
    QTest::newRow("%00") << "x.dtd%00x" << doc << QString();
    QTest::newRow("%00 in an absolute URL") << "http://other.test/x.dtd%00x" << doc << QString();
}

void TestUriText::resolvedSystemIds()
{
    QFETCH(QString, systemId);
    QFETCH(QString, base);
    QFETCH(QString, uri);
    const QString resolved = resolvedSystemId(systemId, base);
    QCOMPARE(resolved, uri);
    QCOMPARE(resolved.isNull(), uri.isNull());
}

void TestUriText::localPaths_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path"); // empty: not a file of this computer
    QTest::addColumn<QString>("why");
    QTest::newRow("file:") << "file:///data/a%20b.dtd" << "/data/a b.dtd" << "";
    QTest::newRow("file: on localhost") << "file://localhost/data/a.dtd" << "/data/a.dtd" << "";
    QTest::newRow("file: on LocalHost") << "file://LocalHost/data/a.dtd" << "/data/a.dtd" << "";
    QTest::newRow("a path") << "/data/a.dtd" << "/data/a.dtd" << "";
    QTest::newRow("file: on another computer") << "file://elsewhere.test/data/a.dtd" << ""
                                               << "names a file on the computer elsewhere.test";
    QTest::newRow("file: and a relative path") << "file:../a.dtd" << "" << "file:../a.dtd holds a relative path";
    QTest::newRow("file: and a name") << "file:a.dtd" << "" << "holds a relative path";
    QTest::newRow("a relative path") << "a.dtd" << "" << "holds a relative path";
    QTest::newRow("http") << "http://example.test/a.dtd" << "" << "The scheme of http://example.test/a.dtd is not read";
    QTest::newRow("ftp") << "ftp://example.test/a.dtd" << "" << "The scheme of";
    // QUrl reads a host it refuses as none, the path as it stands: such a
    // URL names no file of this computer
    const QString invalid = QStringLiteral("it is not a valid URL: a file: URL names a file on this computer only "
                                           "with no host or the host localhost");
    for (const char *host : {"file server", "file%20server", "-x-", "x..y", "[zz]", "%5Bzz%5D", "ho%00st", "..",
                             "%2e%2e"})
        QTest::addRow("file: on the host %s", host)
            << QStringLiteral("file://%1/data/x/bare.txt").arg(QLatin1String(host)) << "" << invalid;
    // nothing but the host: no user, no port
    for (const char *authority : {"@", "user@", ":80", "localhost:80", "user@localhost"})
        QTest::addRow("file: with %s before the path", authority)
            << QStringLiteral("file://%1/data/x/bare.txt").arg(QLatin1String(authority)) << ""
            << QStringLiteral("file://%1/data/x/bare.txt names no file on this computer").arg(QLatin1String(authority));
    // a NUL would cut the name short
    QTest::newRow("file: with %00 in the path") << "file:///data/x.dtd%00x" << ""
                                                << "file:///data/x.dtd%00x holds %00, the character NUL";
    QTest::newRow("a path with %00 in a name") << "/data/x.dtd%00x" << "/data/x.dtd%00x" << "";
}

void TestUriText::localPaths()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(QString, why);
    QString found = QStringLiteral("left over");
    QString reason;
    QCOMPARE(localPathOf(urlOfReference(url), found, &reason), !path.isEmpty());
    QCOMPARE(found, path);
    QVERIFY2(why.isEmpty() ? reason.isEmpty() : reason.contains(why), qPrintable(reason));
}

// What no read may take as it is written, whatever its scheme.
void TestUriText::referenceFaults_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("fault"); // empty: none
    QTest::newRow("file:") << "file:///data/x.dtd" << "";
    QTest::newRow("http") << "http://example.test/x.dtd" << "";
    QTest::newRow("a path") << "/data/x.dtd" << "";
    QTest::newRow("a relative reference") << "x.dtd" << "";
    QTest::newRow("file: on another computer") << "file://elsewhere.test/x.dtd" << "";
    QTest::newRow("file: on a host QUrl refuses")
        << "file://-x-/data/x.dtd"
        << "file://-x-/data/x.dtd is not a valid URL: a file: URL names a file on this computer only with no host or "
           "the host localhost";
    QTest::newRow("http on a host QUrl refuses") << "http://-x-/x.dtd" << "http://-x-/x.dtd is not a valid URL";
    QTest::newRow("%00 in a file: URL") << "file:///data/x.dtd%00x"
                                        << "file:///data/x.dtd%00x holds %00, the character NUL, at which a read would "
                                           "cut it short";
    QTest::newRow("%00 in an http URL") << "http://example.test/x.dtd%00x" << "holds %00";
    QTest::newRow("%00 in a relative reference") << "x.dtd%00x" << "holds %00";
    QTest::newRow("%00 written in a path, a file name") << "/data/x%00.dtd" << "";
}

void TestUriText::referenceFaults()
{
    QFETCH(QString, reference);
    QFETCH(QString, fault);
    const QString found = referenceFault(reference);
    QVERIFY2(fault.isEmpty() ? found.isEmpty() : found.contains(fault), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestUriText)
#include "tst_uritext.moc"
