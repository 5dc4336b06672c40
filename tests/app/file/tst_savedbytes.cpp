// What the user did not edit is saved as it was read, through the main
// window's Open, the source view's keys, Undo and Save: characters of two
// UTF-16 code units, and files whose byte-order mark or bytes disagree with
// the encoding that their XML declaration names.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "editor/TextModel.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"

#include <memory>

namespace {

QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A main window as start-up builds it, with the real file commands; the
// user's files are chosen and every message box is answered No.
using Window = UserWindow;

// Presses keys written like "S+Right C+Z x": C Ctrl, S Shift; "type:" types text.
void press(QWidget *w, const QString &keys)
{
    static const QHash<QString, int> names = {
        {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},           {"Enter", Qt::Key_Return},
        {"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace},
    };
    for (const QString &token : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u"type:")) {
            QTest::keyClicks(w, token.mid(5));
            continue;
        }
        QStringList parts = token.split(u'+');
        const QString name = parts.takeLast();
        Qt::KeyboardModifiers m;
        for (const QString &p : parts)
            m |= p == u"C" ? Qt::ControlModifier : Qt::ShiftModifier;
        const int key = names.value(name, name.size() == 1 ? name.at(0).toUpper().unicode() : 0);
        QTest::keyClick(w, Qt::Key(key), m);
    }
}

const QByteArray SKULL = "<a>\xf0\x9f\x92\x80</a>\n"; // U+1F480: D83D DC80 in UTF-16

// The declared encoding's value in the first line replaced by to.
void editDeclaration(TextCanvas *view, const QString &to)
{
    const QString first = view->getLine(0);
    const int start = int(first.indexOf(QLatin1String("encoding=\""))) + 10;
    const int end = int(first.indexOf(u'"', start));
    view->model().delete_section(0, start, 0, end, true);
    view->insertString(0, start, to);
}

} // namespace

class TestSavedBytes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void charactersOfTwoUnitsSurviveKeysUndoAndSave_data();
    void charactersOfTwoUnitsSurviveKeysUndoAndSave();
    void encodingThatDisagreesIsKept_data();
    void encodingThatDisagreesIsKept();
    void editedDeclarationIsFollowed_data();
    void editedDeclarationIsFollowed();

private:
    QTemporaryDir m_dir;
};

void TestSavedBytes::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
}

void TestSavedBytes::charactersOfTwoUnitsSurviveKeysUndoAndSave_data()
{
    // The caret starts right before the character.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("paste after Right, then Undo") << "Right C+V C+Z" << SKULL;
    QTest::newRow("Enter after Right, then Undo") << "Right Enter C+Z" << SKULL;
    QTest::newRow("typing after Right") << "Right type:x" << QByteArray("<a>\xf0\x9f\x92\x80x</a>\n");
    QTest::newRow("Backspace after it") << "Right Backspace" << QByteArray("<a></a>\n");
    QTest::newRow("Backspace after it, then Undo") << "Right Backspace C+Z" << SKULL;
    QTest::newRow("Delete, Undo, Redo") << "Delete C+Z C+R" << QByteArray("<a></a>\n");
    QTest::newRow("cut with Shift+Right, paste back, Undo twice") << "S+Right C+X C+V C+Z C+Z" << SKULL;
}

void TestSavedBytes::charactersOfTwoUnitsSurviveKeysUndoAndSave()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, saved);
    const QString path = m_dir.filePath(QStringLiteral("skull.xml"));
    Window w;
    QVERIFY(w.openBytes(path, SKULL));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    w.frame->activateWindow();
    w.view()->setFocus();
    QTRY_VERIFY(w.view()->hasFocus());
    press(w.view(), QStringLiteral("Right Right Right ") + keys);

    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path).toHex(' '), saved.toHex(' '));
    QVERIFY(w.asked.isEmpty());
}

void TestSavedBytes::encodingThatDisagreesIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning"); // a part of the box shown on opening
    QTest::addColumn<QByteArray>("edited"); // the file after "x" is typed at the start of the second line
    const QByteArray bom8 = "\xef\xbb\xbf";
    const QByteArray utf16Declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>caf\xc3\xa9</a>\n";
    QTest::newRow("utf-8 bytes declaring utf-16")
        << utf16Declared
        << "declares the encoding UTF-16, but its bytes are not in that encoding, so it is not well-formed. It was read as UTF-8"
        << QByteArray(utf16Declared).replace("\n<a>", "\nx<a>");
    const QByteArray latin1 = bom8 + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xc3\xa9</a>\n";
    QTest::newRow("utf-8 mark, latin-1 declared")
        << latin1 << "starts with a byte-order mark of UTF-8 but declares the encoding ISO-8859-1"
        << QByteArray(latin1).replace("\n<a>", "\nx<a>");
    const QByteArray gbk = bom8 + "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<a>\xe6\xbc\xa2\xe5\xad\x97</a>\n";
    QTest::newRow("utf-8 mark, gbk declared")
        << gbk << "starts with a byte-order mark of UTF-8 but declares the encoding GBK"
        << QByteArray(gbk).replace("\n<a>", "\nx<a>");
    // An encoding whose bytes depend on the bytes before them: opening says so.
    const QByteArray jis = "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n<a>\x1b$B\x46\x7c\x4b\x5c\x1b(B</a>\n";
    QTest::newRow("iso-2022-jp")
        << jis << "is in ISO-2022-JP, where the bytes of a character depend on the bytes before it"
        << QByteArray(jis).replace("\n<a>", "\nx<a>");
    const QString utf8Declared = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>café</a>\n");
    QTest::newRow("utf-16 mark, utf-8 declared")
        << QByteArray("\xff\xfe") + utf16le(utf8Declared)
        << "starts with a byte-order mark of UTF-16LE but declares the encoding UTF-8"
        << QByteArray("\xff\xfe")
               + utf16le(QString(utf8Declared).replace(QLatin1String("\n<a>"), QLatin1String("\nx<a>")));
}

void TestSavedBytes::encodingThatDisagreesIsKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    QFETCH(QByteArray, edited);
    const QString path = m_dir.filePath(QStringLiteral("disagrees.xml"));
    Window w;
    QVERIFY(w.openBytes(path, bytes));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
    QCOMPARE(w.asked.size(), 1);
    QVERIFY2(w.boxes().at(0).startsWith(QStringLiteral("disagrees.xml ")) && w.boxes().at(0).contains(warning),
             qPrintable(w.boxes().at(0)));

    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path).toHex(' '), bytes.toHex(' '));

    // An edit elsewhere keeps the encoding too.
    w.view()->insertString(1, 0, QStringLiteral("x"));
    QVERIFY(w.save());
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path).toHex(' '), edited.toHex(' '));
    QCOMPARE(w.asked.size(), 1);
}

void TestSavedBytes::editedDeclarationIsFollowed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("declared"); // the new value
    QTest::addColumn<QByteArray>("saved");  // empty: the save fails
    QTest::addColumn<QString>("reason");    // a part of the box that says why
    const QByteArray latin1 = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xc3\xa9</a>\n";
    QTest::newRow("latin-1 over a utf-8 mark, made windows-1252")
        << latin1 << "windows-1252" << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>caf\xe9</a>\n")
        << "";
    QTest::newRow("latin-1 over a utf-8 mark, made UTF-8")
        << latin1 << "UTF-8"
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xc3\xa9</a>\n") << "";
    const QByteArray utf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>caf\xc3\xa9</a>\n";
    QTest::newRow("utf-16 over utf-8 bytes, made UTF-8")
        << utf16 << "UTF-8" << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xc3\xa9</a>\n") << "";
    QTest::newRow("utf-16 over utf-8 bytes, made UTF-16LE")
        << utf16 << "UTF-16LE"
        << utf16le(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n<a>café</a>\n")) << "";
    // A byte that was not valid UTF-8 is kept as it is. Written into
    // another encoding it would read back as something else than the byte
    // kept: half a character in UTF-16, joined to the next byte in EUC-KR, a
    // character of its own in ISO-8859-1. The save names the first one.
    QTest::newRow("a kept byte cannot go into UTF-16")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xe9</a>\n") << "UTF-16" << QByteArray()
        << "Line 2, column 7 holds the byte E9 kept from the file, which would read back from UTF-16 as something else";
    const QByteArray stray = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d>M\xc4rz caf\xe9\xe9</d>\n";
    for (const char *other : {"EUC-KR", "ISO-8859-1"})
        QTest::addRow("a kept byte cannot go into %s", other)
            << stray << QString::fromLatin1(other) << QByteArray()
            << QStringLiteral("Line 2, column 5 holds the byte C4 kept from the file, which would read back from %1 "
                              "as something else")
                   .arg(QLatin1String(other));
    // A typed character that would read back as another is named too.
    QTest::newRow("a backslash in Shift_JIS")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>C:\\</a>\n") << "Shift_JIS" << QByteArray()
        << "Line 2, column 6 holds the character \\ (U+005C), which would read back from Shift_JIS as something else";
    // Qt would take the name for UTF-8; this program does not know it.
    QTest::newRow("UTF--8 is not known")
        << stray << "UTF--8" << QByteArray() << "names the encoding \"UTF--8\", which is not known here";
    // A UTF-16 file follows its new declaration too.
    const QString utf16Declared = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>café</a>\n");
    QTest::newRow("utf-16 mark, made ISO-8859-1")
        << QByteArray("\xff\xfe") + utf16le(utf16Declared) << "ISO-8859-1"
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xe9</a>\n") << "";
}

void TestSavedBytes::editedDeclarationIsFollowed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, declared);
    QFETCH(QByteArray, saved);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("declared.xml"));
    Window w;
    QVERIFY(w.openBytes(path, bytes));
    QTRY_COMPARE(w.status(), FileIOThread::LOADED);
    const qsizetype opened = w.asked.size();
    editDeclaration(w.view(), declared);
    QVERIFY(w.save());
    if (saved.isEmpty()) {
        QTRY_COMPARE(w.status(), FileIOThread::SAVE_FAILED);
        QCOMPARE(w.asked.size(), opened + 1);
        QVERIFY2(w.boxes().last().contains(reason), qPrintable(w.boxes().last()));
        QCOMPARE(readAll(path), bytes);
        QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
        return;
    }
    QTRY_COMPARE(w.status(), QStringLiteral("Saved ") + path);
    QCOMPARE(readAll(path).toHex(' '), saved.toHex(' '));
    QCOMPARE(w.asked.size(), opened);

    // Read back, the new file agrees with itself: no warning.
    Window again;
    QVERIFY(again.openFile(path));
    QTRY_COMPARE(again.status(), FileIOThread::LOADED);
    QVERIFY2(again.asked.isEmpty(), qPrintable(again.boxes().value(0)));
}

QTEST_MAIN(TestSavedBytes)
#include "tst_savedbytes.moc"
