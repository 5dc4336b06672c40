// The source view knows the window around it only as its host
// (TextCanvasHost). These tests put a recording host around a view and check
// what the view asks it and tells it; they link the editor alone.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "base/Action.h"
#include "editor/RecordingTextCanvasHost.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"

namespace {

// A view in a shown window, with the focus, around text; its host starts in
// text mode.
struct Fixture
{
    RecordingTextCanvasHost panel;
    QWidget window;
    TextCanvas *view;

    explicit Fixture(const QString &text)
    {
        view = new TextCanvas(&panel, nullptr, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(420, 200);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        window.activateWindow();
        view->setFocus();
        view->setText(text);
        view->setCaretPosition(1, 1);
        QCoreApplication::processEvents();
    }

    Action *menuCommand(const QString &name) const
    {
        for (Action *a : view->getActions()) {
            if (a->getName() == name)
                return a;
        }
        return nullptr;
    }
};

} // namespace

class TestTextCanvasHost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modesComeFromTheHost_data();
    void modesComeFromTheHost();
    void aViewWithoutHostNeverEditsText();
    void caretPositionGoesToTheHost();
    void changesMarkTheHostsDocument();
    void listKeysReachTheHost();
};

void TestTextCanvasHost::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
}

void TestTextCanvasHost::modesComeFromTheHost_data()
{
    QTest::addColumn<bool>("docMode");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("editing");  // the view's isDocMode: it takes the focus
    QTest::addColumn<bool>("textMode"); // the menu commands work on the view
    QTest::newRow("structure mode") << false << false << false << false;
    QTest::newRow("text mode") << true << false << true << true;
    QTest::newRow("sub-document locked") << false << true << true << false;
    QTest::newRow("text mode and locked") << true << true << true << true;
}

void TestTextCanvasHost::modesComeFromTheHost()
{
    QFETCH(bool, docMode);
    QFETCH(bool, locked);
    QFETCH(bool, editing);
    QFETCH(bool, textMode);
    Fixture f(QStringLiteral("ab"));
    f.view->insertString(0, 0, QStringLiteral("x"));

    f.panel.docMode = docMode;
    f.panel.locked = locked;
    QCOMPARE(f.view->isDocMode(), editing);
    QCOMPARE(f.view->isTextMode(), textMode);
    f.view->focusLost();
    f.view->focusGained();
    QCOMPARE(f.view->isFocused(), editing);

    Action *undo = f.menuCommand(QStringLiteral("Undo"));
    QVERIFY(undo);
    undo->trigger();
    QCOMPARE(f.view->getLine(0), textMode ? QStringLiteral("ab") : QStringLiteral("xab"));
}

void TestTextCanvasHost::aViewWithoutHostNeverEditsText()
{
    QWidget window;
    auto *view = new TextCanvas(nullptr, nullptr, &window);
    view->setText(QStringLiteral("ab"));
    QVERIFY(!view->isDocMode());
    QVERIFY(!view->isTextMode());
    view->focusGained();
    QVERIFY(!view->isFocused());
    // What the view would tell a host goes nowhere.
    view->insertString(0, 2, QStringLiteral("c"));
    view->setCaretPosition(1, 2);
    view->getAction(QStringLiteral("element-list-insert"))->trigger();
    QCOMPARE(view->getLine(0), QStringLiteral("abc"));
    QCOMPARE(view->getCaretPosition(), QPoint(1, 0));
}

void TestTextCanvasHost::caretPositionGoesToTheHost()
{
    Fixture f(QStringLiteral("one\ntwo three\nfour"));
    f.view->setCaretPosition(2, 5);
    QVERIFY(!f.panel.caretPositions.isEmpty());
    QCOMPARE(f.panel.caretPositions.last(), QPoint(5, 2));
    QTest::keyClicks(f.view, QStringLiteral("xy"));
    QCOMPARE(f.panel.caretPositions.last(), QPoint(7, 2));
    QTest::keyClick(f.view, Qt::Key_Down);
    QCOMPARE(f.panel.caretPositions.last(), QPoint(5, 3));
}

void TestTextCanvasHost::changesMarkTheHostsDocument()
{
    Fixture f(QStringLiteral("ab"));
    f.panel.updates.clear();
    f.view->insertString(0, 1, QStringLiteral("x"));
    QCOMPARE(f.panel.updates, QList<bool>{true});
    f.view->undo();
    QCOMPARE(f.panel.updates, (QList<bool>{true, true}));

    // A saved text is unchanged; the host hears it before the save returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(f.view->write(dir.filePath(QStringLiteral("a.xml"))).ok);
    QCOMPARE(f.panel.updates, (QList<bool>{true, true, false}));

    // A view whose text is not the document's marks nothing, but still says
    // that it was edited.
    f.view->setMarksRecord(false);
    QSignalSpy edited(f.view, &TextCanvas::edited);
    f.view->insertString(0, 0, QStringLiteral("y"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(f.panel.updates, (QList<bool>{true, true, false}));
}

void TestTextCanvasHost::listKeysReachTheHost()
{
    Fixture f(QStringLiteral("text"));
    QTest::keyClick(f.view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(f.view, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(f.view, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(f.panel.listKeys, (QStringList{"up", "down", "insert"}));
    QCOMPARE(f.panel.insertedInto, QList<TextCanvas *>{f.view});
    QCOMPARE(f.view->getLine(0), QStringLiteral("text"));
    QCOMPARE(f.view->getCaretPosition(), QPoint(0, 0));
}

QTEST_MAIN(TestTextCanvasHost)
#include "tst_textcanvashost.moc"
