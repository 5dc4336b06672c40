// What the program's boxes show of their text: the message box and the
// Document Update box show a message's control and direction characters as
// escapes (the save refusal names such a character), keep the line breaks
// the program wrote, cut what grows without bound, and take no name for
// markup; the message box's title likewise.

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "gui/MessageDialog.h"
#include "support/Screenshot.h"

namespace {

// The save refusal for a character at line 3, column 6.
QString refusal(char32_t c)
{
    TextFile::WriteResult w;
    w.badLine = 3;
    w.badColumn = 6;
    w.badCharacter = c;
    w.encoding = "Shift_JIS";
    return FileIOThread::reason(w);
}

} // namespace

class TestModalBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shown_data();
    void shown();
    void titles();
};

void TestModalBox::initTestCase()
{
    OrvexResource::setLanguage(QStringLiteral("en"));
    OrvexResource::loadOrvexResources();
    OrvexIcon::loadIcon();
}

void TestModalBox::shown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString ellipsis = QStringLiteral("\u2026");
    const QString shiftJis = QStringLiteral("Line 3, column 6 holds the character %1 (%2), which Shift_JIS cannot "
                                            "represent, so the file was not saved. Change the text there or declare "
                                            "another encoding, and save again.");
    QTest::newRow("a refused override") << refusal(0x202E) << shiftJis.arg("\\u202E", "U+202E");
    QTest::newRow("a refused isolate") << refusal(0x2066) << shiftJis.arg("\\u2066", "U+2066");
    QTest::newRow("a refused letter") << refusal(0x00E9) << shiftJis.arg(QStringLiteral("\u00E9"), "U+00E9");
    QTest::newRow("the program's own lines") << "a.xml has unsaved changes.\nSave the text before it is replaced?"
                                             << "a.xml has unsaved changes.\nSave the text before it is replaced?";
    QTest::newRow("controls from outside") << QStringLiteral("Saving a\u202Eb\rc\x1B[2J.xml failed.\nTry again.")
                                           << "Saving a\\u202Eb\\u000Dc\\u001B[2J.xml failed.\nTry again.";
    QTest::newRow("a name that looks like markup") << "<b>note</b><img src=\"x.png\">.xml has unsaved changes."
                                                   << "<b>note</b><img src=\"x.png\">.xml has unsaved changes.";
    QTest::newRow("a name without end") << "The file\n" + QString(5000, u'n') + "\nwas not saved."
                                        << "The file\n" + QString(200, u'n') + ellipsis + "\nwas not saved.";
}

// Both boxes show the same text, and show it as it stands.
void TestModalBox::shown()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);

    MessageDialog box(nullptr, message, QStringLiteral("Warning!"), MessageDialog::MESSAGE_OPTION);
    QCOMPARE(box.textArea()->toPlainText(), QStringLiteral("\n") + shown);
    if (QTest::currentDataTag() == QLatin1String("a refused override")) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(saveScreenshot(box.grab(), QStringLiteral(ORVEX_BIN_DIR "/screenshots/refusal-box.png")));
        box.hide();
    }

    DocUpdateDialog::Request r;
    r.message = message;
    r.proposed = FileMenu::TREESAVE;
    DocUpdateDialog update(nullptr, r);
    update.show();
    QVERIFY(QTest::qWaitForWindowExposed(&update));
    // What the label shows, as its selection reads it.
    QLabel *label = update.messageLabel();
    label->setSelection(0, int(label->text().size()));
    QCOMPARE(label->selectedText().replace(QChar::ParagraphSeparator, u'\n'), shown);
}

void TestModalBox::titles()
{
    MessageDialog box(nullptr, QStringLiteral("m"), QStringLiteral("gone\u202Edtd.exe\nx"), MessageDialog::MESSAGE_OPTION);
    QCOMPARE(box.windowTitle(), QStringLiteral("gone\\u202Edtd.exe\\u000Ax"));
}

QTEST_MAIN(TestModalBox)
#include "tst_modalbox.moc"
