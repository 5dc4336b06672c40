/*
 * Tests PropMan, which reads key=value settings from a file in the current directory on top of
 * built-in defaults and answers getTabSize from the TAB_SIZE entry. The suite first moves into a
 * temporary directory, so every settings file it writes or removes is its own. Values are read
 * once, and put changes only what is held in memory, never the file.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "base/Properties.h"
#include "editor/PropMan.h"
#include "editor/TextModel.h"

class TestPropMan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultsWithoutAFile();
    void fileOverridesDefaults();
    void tabSize_data();
    void tabSize();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
};

void TestPropMan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path())); // the settings file is looked for here
}

void TestPropMan::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

void TestPropMan::defaultsWithoutAFile()
{
    QFile::remove(QStringLiteral("Quillet.ini"));
    PropMan props;
    QCOMPARE(props.fileName(), QString("Quillet.ini"));
    QCOMPARE(props.getProperty(PropMan::FONT_NAME), QString("Arial"));
    QCOMPARE(props.getProperty(PropMan::FONT_STYLE), QString("0"));
    QCOMPARE(props.getProperty(PropMan::FONT_SIZE), QString("12"));
    QCOMPARE(props.getProperty(PropMan::TAB_SIZE), QString("4"));
    QCOMPARE(props.getProperty(PropMan::HILITE), QString("true"));
    // A key with no default and no file entry gives a null string, not merely an empty one.
    QVERIFY(props.getProperty(QStringLiteral("absent")).isNull());
    QCOMPARE(props.getTabSize(), 4);
    QCOMPARE(&props.getProperties(), &props.getProperties()); // loaded once
}

void TestPropMan::fileOverridesDefaults()
{
    QFile file(QStringLiteral("Quillet.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The blanks around '=' must be trimmed for the tab size 8 to be read, and a key PropMan has
    // no default for is still kept.
    file.write("# editor settings\nQUILLET.tab.size = 8\nother.key=value\n");
    file.close();
    PropMan props;
    QCOMPARE(props.getTabSize(), 8);
    QCOMPARE(props.getProperty(PropMan::FONT_SIZE), QString("12"));
    QCOMPARE(props.getProperty(QStringLiteral("other.key")), QString("value"));
    // Read once: a later change of the file is not seen.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("QUILLET.tab.size=2\n");
    file.close();
    QCOMPARE(props.getTabSize(), 8);
    TextModel model(&props);
    // TextModel takes its tab size from the PropMan it is given and passes it on to its ruler, so
    // both report 8.
    QCOMPARE(model.getTabSize(), 8);
    QCOMPARE(model.getRuler().getTabSize(), 8);
    QFile::remove(QStringLiteral("Quillet.ini"));
}

void TestPropMan::tabSize_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("tabSize");
    QTest::addColumn<QString>("stored");
    QTest::newRow("eight") << "8" << 8 << "8";
    QTest::newRow("one") << "1" << 1 << "1";
    // Blanks around a number still give its size, and the text is stored as given; each row whose
    // value is rejected stores "4" in its place.
    QTest::newRow("blanks around") << " 3 " << 3 << " 3 ";
    QTest::newRow("not a number") << "wide" << 4 << "4";
    QTest::newRow("empty") << "" << 4 << "4";
    QTest::newRow("fraction") << "2.5" << 4 << "4";
    QTest::newRow("zero") << "0" << 4 << "4";
    QTest::newRow("negative") << "-3" << 4 << "4";
    QTest::newRow("huge") << "100000" << 4 << "4";
}

void TestPropMan::tabSize()
{
    QFETCH(QString, value);
    QFETCH(int, tabSize);
    QFETCH(QString, stored);
    // This file does not exist, so only the defaults and the value put below take part.
    PropMan props(QStringLiteral("no-such-settings.ini"));
    props.put(PropMan::TAB_SIZE, value);
    QCOMPARE(props.getTabSize(), tabSize);
    QCOMPARE(props.getProperty(PropMan::TAB_SIZE), stored);
    QVERIFY(!QFile::exists(QStringLiteral("no-such-settings.ini"))); // never written
}

QTEST_GUILESS_MAIN(TestPropMan)
#include "tst_propman.moc"
