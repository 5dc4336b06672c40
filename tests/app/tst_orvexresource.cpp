/*
 * Checks the resource tables and their message formatting. It covers how patterns with numbered
 * placeholders are filled in under a fixed US English locale, and which table file a language code
 * selects. It also covers the error raised, and the exit taken at start-up, when a table cannot be
 * found, and how table bytes are decoded when the desktop language is Korean. Last, it checks that
 * the class loader resolves names only inside its own folders. Each bundle test builds a
 * SystemClassLoader over a temporary folder and writes under com/velmar/orvex/resource/ the files
 * it expects to be found.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include "app/OrvexResource.h"
#include "app/StartupError.h"
#include "app/SystemClassLoader.h"
#include "base/Properties.h"

using Args = OrvexResource::Args;

class TestOrvexResource : public QObject
{
    Q_OBJECT
private slots:
    // The language set by setLanguage is process-wide and languageFallback and missingTableText
    // change it, so every test starts from English and the last one leaves English behind.
    void init() { OrvexResource::setLanguage(QStringLiteral("en")); }
    void cleanupTestCase() { OrvexResource::setLanguage(QStringLiteral("en")); }

    void format_data();
    void format();
    void tableNumbersAndMissingKeys();
    void languageFallback_data();
    void languageFallback();
    void missingTableText();
    void missingTableEndsProgram();
    void koreanMode();
    void loaderStaysInsideItsFolders();

private:
    // Creates the parent folders first so a nested resource path can be written in one call;
    // opening WriteOnly truncates any file already there.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Rows show the formatting rules. A pattern with any placeholder whose argument is missing or null
// comes back unchanged as a whole. Apostrophes quote text and a doubled one gives a single
// apostrophe. Numbers are grouped and rounded.
void TestOrvexResource::format_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number") << "Page {0}" << QVariantList{3} << "Page 3";
    QTest::newRow("no argument: unformatted") << "Page {0}" << QVariantList{} << "Page {0}";
    // 1234 is printed as 1,234 because the test always formats with the en_US locale.
    QTest::newRow("grouping") << "Page {0}" << QVariantList{1234} << "Page 1,234";
    QTest::newRow("large grouping") << "{0} bytes" << QVariantList{qlonglong(1234567890)} << "1,234,567,890 bytes";
    // Fractions keep at most three digits, rounded: 1234.5678 becomes 1,234.568, while 2.5 keeps
    // one digit and 3.0 keeps none.
    QTest::newRow("fraction") << "{0}" << QVariantList{1234.5678} << "1,234.568";
    QTest::newRow("fraction zeros dropped") << "{0}" << QVariantList{2.5} << "2.5";
    QTest::newRow("whole double") << "{0}" << QVariantList{3.0} << "3";
    // The integer style rounds rather than truncates, so 2.6 gives 3.
    QTest::newRow("integer style") << "{0,number,integer} rows" << QVariantList{2.6} << "3 rows";
    QTest::newRow("number type") << "{0,number}" << QVariantList{1000} << "1,000";
    // Braces inside an argument's text are not expanded again.
    QTest::newRow("text unchanged") << "File {0} not found" << QVariantList{"a{1}b.xml"} << "File a{1}b.xml not found";
    // The argument for {1} is missing, so even {0} is left unfilled.
    QTest::newRow("missing second argument") << "{0} and {1}" << QVariantList{"x"} << "{0} and {1}";
    // A null QString counts as no argument, while an empty one in the next row is a real argument
    // that prints nothing.
    QTest::newRow("null text is none") << "Saved {0}" << QVariantList{QString()} << "Saved {0}";
    QTest::newRow("empty text is an argument") << "Saved [{0}]" << QVariantList{QString("")} << "Saved []";
    // A single apostrophe opens quoted text that runs to the end, so the apostrophe is dropped and
    // {0} is kept literally.
    QTest::newRow("lone apostrophe quotes the rest") << "Can't open {0}" << QVariantList{"a.xml"} << "Cant open {0}";
    QTest::newRow("doubled apostrophe") << "Can''t open {0}" << QVariantList{"a.xml"} << "Can't open a.xml";
    QTest::newRow("quoted braces") << "'{0}' is {0}" << QVariantList{"x"} << "{0} is x";
    QTest::newRow("apostrophes without placeholders") << "It''s done" << QVariantList{} << "It's done";
    QTest::newRow("closing brace literal") << "a } b {0}" << QVariantList{1} << "a } b 1";
    // Slots 1 and 2 are null but never referenced, so only slots 0 and 3 decide the result.
    QTest::newRow("repeated placeholder") << "{0}-{0}-{3}" << QVariantList{"a", QVariant(), QVariant(), "d"} << "a-a-d";
    QTest::newRow("unclosed brace") << "Page {0" << QVariantList{1} << "Page {0";
    // Index 4 is left as written even though four arguments are given, indices 0 to 3.
    QTest::newRow("index beyond four") << "{4}" << QVariantList{1, 2, 3, 4} << "{4}";
    QTest::newRow("index not a number") << "{x}" << QVariantList{1} << "{x}";
    QTest::newRow("unknown type") << "{0,date}" << QVariantList{1} << "{0,date}";
    QTest::newRow("korean text") << QString::fromUtf8("{0} 페이지") << QVariantList{"7"} << QString::fromUtf8("7 페이지");
}

void TestOrvexResource::format()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    Args a;
    for (int i = 0; i < args.size(); ++i)
        a[size_t(i)] = args[i];
    // The locale is fixed so grouping and decimal marks do not depend on the machine running the
    // test.
    QCOMPARE(OrvexResource::format(pattern, a, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
}

// After loading the editor, main and find tables, each of them is present. The parser table was
// not loaded, and 7 and 0 name no table, so all three give null. Unknown keys, a table number that
// is not valid and a null table give null strings, not merely empty ones.
void TestOrvexResource::tableNumbersAndMissingKeys()
{
    OrvexResource::loadEditorResources();
    OrvexResource::loadOrvexResources();
    OrvexResource::loadFindResource();
    QVERIFY(OrvexResource::getResource(OrvexResource::EDITOR));
    QVERIFY(OrvexResource::getResource(OrvexResource::ORVEX));
    QVERIFY(OrvexResource::getResource(OrvexResource::FIND));
    QVERIFY(!OrvexResource::getResource(OrvexResource::PARSER));
    QVERIFY(!OrvexResource::getResource(7));
    QVERIFY(!OrvexResource::getResource(0));
    QVERIFY(OrvexResource::getMessage(QStringLiteral("orvex.no.such.key")).isNull());
    QVERIFY(OrvexResource::getMessage(7, QStringLiteral("orvex.text.ok")).isNull());
    QVERIFY(OrvexResource::getResourceString(nullptr, QStringLiteral("menubar")).isNull());
    QVERIFY(!OrvexResource::getMessage(QStringLiteral("orvex.text.ok")).isEmpty());
    QVERIFY(!OrvexResource::getMessage(OrvexResource::FIND, QStringLiteral("orvex.text.find.next")).isEmpty());
    // The key-and-argument form fills the message's placeholder with the path.
    const QString saved = OrvexResource::getMessage(QStringLiteral("orvex.status.save.successful"), QStringLiteral("/tmp/a.xml"));
    QVERIFY2(saved.contains(QStringLiteral("/tmp/a.xml")), qPrintable(saved));
}

// Each file written holds a "which" key naming the file itself, so the value read back tells which
// file the bundle came from.
void TestOrvexResource::languageFallback_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("files"); // written under com/velmar/orvex/resource/
    QTest::addColumn<QString>("expected");  // value of "which"

    const QString plain = QStringLiteral("orvex.properties");
    QTest::newRow("language file first") << "de" << QStringList{plain, plain + ".de"} << "orvex.properties.de";
    QTest::newRow("no language file: plain") << "de" << QStringList{plain, plain + ".fr"} << "orvex.properties";
    // A file for the language is used even when the plain file is absent.
    QTest::newRow("language file alone") << "ko" << QStringList{plain + ".ko"} << "orvex.properties.ko";
    QTest::newRow("default language en") << QString() << QStringList{plain, plain + ".en"} << "orvex.properties.en";
    // Codes containing a dot or a slash, or an empty code, select no language file, so only the
    // plain table is read.
    QTest::newRow("code with a dot names no file") << "de.x" << QStringList{plain, plain + ".de.x"} << "orvex.properties";
    QTest::newRow("code with a slash names no file") << "../x" << QStringList{plain} << "orvex.properties";
    QTest::newRow("empty code names no file") << "" << QStringList{plain, plain + "."} << "orvex.properties";
    // A trailing slash makes the row create a folder named like the language file, and that folder
    // is passed over for the plain file.
    QTest::newRow("directory in place of the file") << "de" << QStringList{plain, plain + ".de/"} << "orvex.properties";
}

void TestOrvexResource::languageFallback()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/com/velmar/orvex/resource/");
    for (const QString &f : files) {
        if (f.endsWith(u'/'))
            QDir().mkpath(base + f);
        else
            write(base + f, "which=" + f.toUtf8() + "\nquote=It''s\n");
    }
    OrvexResource::setLanguage(lang);
    const SystemClassLoader loader(QStringList{dir.path()});
    // The locale passed is English, yet the rows expect the German or Korean file, so the language
    // from setLanguage picks the file.
    const Properties t = OrvexResource::getBundle(OrvexResource::ORVEX_FILE, QLocale(QLocale::English), loader);
    QCOMPARE(t.value(QStringLiteral("which")), expected);
    // Only format turns a doubled apostrophe into a single one; the table keeps the raw text.
    QCOMPARE(t.value(QStringLiteral("quote")), QStringLiteral("It''s")); // the table keeps texts as written
}

// Only a German main table exists, so asking for the editor table finds neither a German nor a
// plain file and throws.
void TestOrvexResource::missingTableText()
{
    QTemporaryDir dir;
    write(dir.path() + QStringLiteral("/com/velmar/orvex/resource/orvex.properties.de"), "a=b\n");
    OrvexResource::setLanguage(QStringLiteral("de"));
    const SystemClassLoader loader(QStringList{dir.path()});
    try {
        OrvexResource::getBundle(OrvexResource::EDITOR_FILE, QLocale(), loader);
        QFAIL("no error raised");
    } catch (const MissingResourceException &e) {
        QCOMPARE(e.text(), QStringLiteral("can't find resource for com/velmar/orvex/resource/editor.properties or "
                                          "com/velmar/orvex/resource/editor.properties"));
        QCOMPARE(e.getClassName(), QStringLiteral("com/velmar/orvex/resource/editor.properties"));
        // The exception names the table path as its class name and carries an empty key.
        QCOMPARE(e.getKey(), QString(""));
    }
}

// Start-up ends with the table's text on standard error and status 1.
void TestOrvexResource::missingTableEndsProgram()
{
    int fds[2];
    // The child's standard error is sent into this pipe so the parent can read what it printed.
    QCOMPARE(pipe(fds), 0);
    // Both streams are flushed before fork; otherwise text still buffered here would be written a
    // second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // In the child, standard error becomes the pipe's write end, and the read end is closed
        // because only the parent reads.
        dup2(fds[1], 2);
        close(fds[0]);
        try {
            OrvexResource::getBundle(OrvexResource::FIND_FILE, QLocale(), SystemClassLoader(QStringList{"/nonexistent"}));
        } catch (const StartupError &e) {
            StartupError::exitProgram(e);
        }
        // Reached only if no StartupError was thrown or exitProgram returned; status 3 then fails
        // the parent's check for 1. _exit skips the exit handlers copied from the parent process.
        _exit(3);
    }
    // The parent closes its write end so read returns 0 once the child exits, which ends the loop.
    close(fds[1]);
    QByteArray err;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        err.append(buf, n);
    close(fds[0]);
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    // (A sanitizer may add its own lines after ours.)
    QCOMPARE(err.left(err.indexOf('\n') + 1), QByteArray("can't find resource for com/velmar/orvex/resource/find.properties or "
                                                         "com/velmar/orvex/resource/find.properties\n"));
}

// The fixture is copied in as the find table so the same bytes can be read under two desktop
// languages.
void TestOrvexResource::koreanMode()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/com/velmar/orvex/resource")));
    QVERIFY(QFile::copy(QStringLiteral(ORVEX_TEST_DATA "/resources/korean.properties"),
                        dir.path() + QStringLiteral("/com/velmar/orvex/resource/find.properties")));
    const SystemClassLoader loader(QStringList{dir.path()});

    // With a Korean locale the bytes are read as UTF-8.
    const Properties ko = OrvexResource::getBundle(OrvexResource::FIND_FILE, QLocale(QLocale::Korean), loader);
    QCOMPARE(ko.value(QStringLiteral("title")), QString::fromUtf8("한글 제목"));
    QCOMPARE(ko.value(QStringLiteral("bad")), QString::fromUtf8("a\xEF\xBF\xBD" "b")); // a stray byte is replaced, not fatal
    // An escaped character gives the same text under either locale, since the escape does not
    // depend on how the bytes are decoded.
    QCOMPARE(ko.value(QStringLiteral("escaped")), QString::fromUtf8("한"));

    // Any other desktop language reads the bytes as ISO-8859-1.
    const Properties en = OrvexResource::getBundle(OrvexResource::FIND_FILE, QLocale(QLocale::English), loader);
    // Read as ISO-8859-1, each byte becomes one character, so the title does not match the Korean
    // reading.
    QCOMPARE(en.value(QStringLiteral("title")), QString::fromLatin1("\xc7\xd1\xb1\xdb \xc1\xa6\xb8\xf1"));
    QCOMPARE(en.value(QStringLiteral("escaped")), QString::fromUtf8("한"));
}

// The loader's only folder is inner, while secret.txt sits one level above it.
void TestOrvexResource::loaderStaysInsideItsFolders()
{
    QTemporaryDir dir;
    write(dir.path() + QStringLiteral("/inner/images/a.gif"), "GIF89a");
    write(dir.path() + QStringLiteral("/secret.txt"), "x");
    const SystemClassLoader loader(QStringList{dir.path() + QStringLiteral("/inner")});
    // A file inside the folder is found, given as a file URL, and can be opened as a stream.
    QVERIFY(!loader.findResource(QStringLiteral("images/a.gif")).isEmpty());
    QCOMPARE(loader.getResource(QStringLiteral("images/a.gif")),
             QUrl::fromLocalFile(dir.path() + QStringLiteral("/inner/images/a.gif")));
    QVERIFY(loader.getResourceAsStream(QStringLiteral("images/a.gif")));
    // Names climbing out with "..", an absolute path, an empty name and names of folders all
    // resolve to nothing.
    for (const char *name : {"../secret.txt", "images/../../secret.txt", "/etc/passwd", "", "images/", "images"})
        QVERIFY2(loader.findResource(QString::fromLatin1(name)).isEmpty(), name);
    QVERIFY(!loader.getResourceAsStream(QStringLiteral("../secret.txt")));
    QVERIFY(loader.getResource(QStringLiteral("images/missing.gif")).isEmpty());
}

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestOrvexResource)
#include "tst_orvexresource.moc"
