// A load of the source view that is still running when its window goes
// away, or when the validation started with it has already ended: the
// worker stops and is waited for, and touches nothing that is gone.

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/IOMan.h"
#include "editor/TextCanvas.h"
#include "validate/ValMenu.h"

namespace {

// Open and Validate on a chosen file, without dialogs.
class ChosenValMenu : public ValMenu
{
public:
    using ValMenu::ValMenu;
    int saveDirtyDocument() override { return 0; }
    QString showFileDialog() override { return chosen; }
    QString chosen;
};

} // namespace

class TestLoadLifetime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowClosedDuringLoad_data();
    void windowClosedDuringLoad();
    void openAndValidateEndsBeforeItsLoad_data();
    void openAndValidateEndsBeforeItsLoad();

private:
    QTemporaryDir m_dir;
    QString m_large;
};

void TestLoadLifetime::initTestCase()
{
    m_large = m_dir.filePath(QStringLiteral("large.xml"));
    QFile f(m_large);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<log>\n");
    const QByteArray line = "<entry>an entry of the log that fills the file</entry>\n";
    for (int i = 0; i < 400000; ++i)
        f.write(line);
    f.write("</log>\n");
}

void TestLoadLifetime::windowClosedDuringLoad_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    QTest::newRow("after a moment") << 20;
    QTest::newRow("later") << 100;
}

void TestLoadLifetime::windowClosedDuringLoad()
{
    QFETCH(int, delayMs);
    LoadedOrvex::Window w = LoadedOrvex::open();
    QVERIFY(w.orvex->ioMan);
    w.orvex->ioMan->load(w.orvex, m_large, w.orvex->getMyEditor());
    if (delayMs)
        QTest::qWait(delayMs);
    w.frame.reset();
    // Whatever the worker handed to the GUI thread finds its receivers gone.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestLoadLifetime::openAndValidateEndsBeforeItsLoad_data()
{
    QTest::addColumn<bool>("closeAtOnce");
    QTest::newRow("window kept") << false;
    QTest::newRow("window closed once the validation ended") << true;
}

void TestLoadLifetime::openAndValidateEndsBeforeItsLoad()
{
    QFETCH(bool, closeAtOnce);
    LoadedOrvex::Window w = LoadedOrvex::open();
    auto *menu = new ChosenValMenu(w.orvex);
    menu->chosen = m_large;
    QSignalSpy done(menu, &ValMenu::validationFinished);
    ValMenu::OpenValAction(menu).actionPerformed(QString());
    QVERIFY(done.wait(120000));
    if (closeAtOnce) {
        w.frame.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.orvex->ioMan->isBusy(), 120000);
    QVERIFY(w.orvex->getMyEditor()->getLineCount() >= 400003);
    QTRY_VERIFY(w.orvex->isListenerAttached());
}

QTEST_MAIN(TestLoadLifetime)
#include "tst_loadlifetime.moc"
