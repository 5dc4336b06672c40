// A document whose DTD cannot be read, validated from the source text and
// opened and validated: the box says the DTD is not found, and the
// validation list has one row at the document type declaration that names
// the DTD as the document writes it (as a row shows a name from outside) and
// why it was not read; the status line calls the validation failed. A DTD
// that can be read gives no row, whatever letters its name holds.

#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/OrvexResource.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "editor/TextCanvas.h"
#include "gui/ListErrorBox.h"
#include "gui/StatusBar.h"
#include "support/LoopbackServer.h"
#include "validate/ValMenu.h"

namespace {

QString statusKeyText(const char *key)
{
    return OrvexResource::getMessage(QString::fromLatin1(key));
}

} // namespace

class TestDtdNotRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothPaths_data();
    void bothPaths();

private:
    QString fill(QString text) const
    {
        return text.replace(QLatin1String("{port}"), QString::number(m_server.port()))
            .replace(QLatin1String("{dir}"), m_dir.path());
    }
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    LoopbackServer m_server;
    QTemporaryDir m_dir;
};

void TestDtdNotRead::initTestCase()
{
    QVERIFY(m_server.port() > 0 && m_dir.isValid());
    put(QStringLiteral("d.dtd"), "<!ELEMENT d EMPTY>\n");
    put(QStringLiteral("my doc.dtd"), "<!ELEMENT d EMPTY>\n");
    put(QString::fromUtf8("스키마.dtd"), "<!ELEMENT d EMPTY>\n");
    put(QStringLiteral("local.ent"), "<!ATTLIST d a CDATA #IMPLIED>\n");
    m_server.serve("/d.dtd", "<!ELEMENT d EMPTY>\n");
}

void TestDtdNotRead::bothPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dtd");    // as the DOCTYPE names it
    QTest::addColumn<QString>("subset"); // the internal subset, if any
    QTest::addColumn<QString>("why");    // "": the DTD is read
    QTest::addColumn<QString>("shown");  // the DTD as the row shows it ("": as named)
    struct Case
    {
        const char *name;
        QString dtd;
        QString subset;
        QString why;
        QString shown;
    };
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:1/x.dtd", "", "Cannot connect to http://127.0.0.1:1/x.dtd", ""},
        {"a local file that is not there", "missing.dtd", "", "No such file: {dir}/missing.dtd", ""},
        {"not on the server", "http://127.0.0.1:{port}/none.dtd", "",
         "http://127.0.0.1:{port}/none.dtd answered 404", ""},
        {"the network shut by a local file", "http://127.0.0.1:{port}/d.dtd",
         " [<!ENTITY % l SYSTEM \"local.ent\"> %l;]",
         "it is not read from the network because the parse has read local files; add it to the XML catalog or "
         "keep a local copy", ""},
        {"a file on another computer", "file://elsewhere.test{dir}/d.dtd", "",
         "file://elsewhere.test{dir}/d.dtd names a file on the computer elsewhere.test: only files on this computer "
         "are read", ""},
        // QUrl reads a host it refuses as none, the path as it stands
        {"a file URL whose host is no host name", "file://-x-{dir}/d.dtd", "",
         "file://-x-{dir}/d.dtd is not a valid URL: a file: URL names a file on this computer only with no host or "
         "the host localhost", ""},
        // a NUL would end the name where it stands
        {"a name that holds %00", "d.dtd%00x", "",
         "d.dtd%00x holds %00, the character NUL, at which a read would cut it short", ""},
        {"a local DTD that is there", "d.dtd", "", "", ""},
        {"the same as a file URL on localhost", "file://localhost{dir}/d.dtd", "", "", ""},
        {"a local DTD whose name has a blank", "my doc.dtd", "", "", ""},
        {"a local DTD named in Hangul", QString::fromUtf8("스키마.dtd"), "", "", ""},
        {"a name that turns the row around", QStringLiteral("gone\u202Edtd.exe"), "",
         "No such file: {dir}/gone\\u202Edtd.exe", "gone\\u202Edtd.exe"},
    };
    for (const char *path : {"validate", "open and validate"}) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", path, c.name) << QString::fromLatin1(path) << c.dtd << c.subset << c.why
                                                  << (c.shown.isEmpty() ? c.dtd : c.shown);
    }
}

void TestDtdNotRead::bothPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, dtd);
    QFETCH(QString, subset);
    QFETCH(QString, why);
    QFETCH(QString, shown);
    const QString text =
        fill(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"%1\"%2>\n<d/>\n").arg(dtd, subset));
    const QString file = m_dir.filePath(QStringLiteral("doc.xml"));
    put(QStringLiteral("doc.xml"), text.toUtf8());
    m_server.clearRequests();

    UserWindow w;
    // rows of an earlier validation are not what this one says
    w.orvex->ErrorBox->setErrorMsg({arbolex::ErrorMsg(9, 9, QStringLiteral("earlier"))});
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    if (path == QLatin1String("validate")) {
        QVERIFY(w.openFile(file));
        w.record()->setCheckValidation(false);
        w.run("val");
    } else {
        w.files << file;
        w.run("openval");
    }
    QVERIFY(done.wait(60000));
    QVERIFY(w.settle());
    QTRY_VERIFY(w.orvex->isListenerAttached());
    QCoreApplication::processEvents();
    QCOMPARE(done.first().first().toBool(), why.isEmpty());

    ListErrorBox *list = w.orvex->ErrorBox;
    if (why.isEmpty()) {
        QCOMPARE(w.boxes(), QStringList());
        QCOMPARE(list->rows(), QStringList());
        QCOMPARE(w.status(), statusKeyText("orvex.msg.val.success.valid"));
        return;
    }
    QCOMPARE(w.boxes(), QStringList{ValMenu::DTD_NOT_FOUND});
    QCOMPARE(list->rows(),
             QStringList{fill(QStringLiteral("Line 2, Column 1: The DTD \"%1\" cannot be read: %2").arg(shown, why))});
    QCOMPARE(w.orvex->tpResult->currentIndex(), int(Editor::VALIDATION));
    QCOMPARE(w.status(), statusKeyText("orvex.msg.val.fail"));
    QVERIFY(!w.orvex->getStatusBar()->isValidated());
    // a DTD the rule refused was not asked for
    QVERIFY(!m_server.requests().contains("/d.dtd"));
    // the row takes the caret to the declaration
    list->clickedRow(0);
    QCOMPARE(w.view()->model().caret().line, 1);
}

QTEST_MAIN(TestDtdNotRead)
#include "tst_dtdnotread.moc"
