// Sequences of commands around a save from the structure tree, as a user
// gives them in the main window: a tree save refused for a character the
// file's encoding cannot hold, then Open, New and Exit answered Yes, No or
// Cancel; the tree written to text and saved, then saved again from the
// tree; a comment or processing instruction given text it cannot hold,
// then Save, Validate, Undo and another node selected; Open or New while a
// validation runs. No edit is dropped without a question, no refused save
// is reported as done, the file keeps its bytes until a save succeeds, and
// no document is shown with another's tree.

#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/UserWindow.h"
#include "app/XMLDocument.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/TextCodec.h"
#include "editor/TextCursor.h"
#include "gui/ContentDialog.h"
#include "gui/TOCTree.h"
#include "support/FileBytes.h"
#include "validate/ValMenu.h"

#include <memory>

using arbolex::Element;

namespace {

// A valid document with a comment and a processing instruction, in the
// encoding it declares (or in the byte order given, its declaration naming
// only the encoding), its lines ended by eol.
QByteArray document(const QByteArray &encoding, const QString &content, const QString &eol = QStringLiteral("\n"),
                    bool mark = false, const QByteArray &declared = QByteArray())
{
    const QString name = QString::fromLatin1(declared.isEmpty() ? encoding : declared);
    const QStringList lines = {QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(name),
                               QStringLiteral("<!DOCTYPE doc ["), QStringLiteral("<!ELEMENT doc (p)*>"),
                               QStringLiteral("<!ELEMENT p (#PCDATA)>"), QStringLiteral("]>"),
                               QStringLiteral("<doc>"), QStringLiteral("<!-- note -->"),
                               QStringLiteral("<?tally count=\"2\"?>"), QStringLiteral("<p>%1</p>").arg(content),
                               QStringLiteral("</doc>")};
    const std::unique_ptr<arbolex::TextCodec> codec = arbolex::TextCodec::create(encoding);
    if (!codec)
        return QByteArray();
    codec->setWriteByteOrderMark(mark);
    QByteArray out = codec->encode(lines.join(eol) + eol);
    out += codec->finishEncoding();
    return out;
}

// The first node of a type below e, depth first.
Element *firstOfType(Element *e, int type)
{
    for (int i = 0; e && i < e->numElements(); ++i) {
        Element *c = e->getChild(i);
        if (c->getType() == type)
            return c;
        if (Element *found = firstOfType(c, type))
            return found;
    }
    return nullptr;
}

// Counts how often the program asked to end.
struct ExitWatch
{
    int exits = 0;
    ExitWatch()
    {
        FileMenu::setExitHandler([this](int status) { exits += status == 0 ? 1 : 100; });
    }
    ~ExitWatch() { FileMenu::setExitHandler(nullptr); }
};

// The main window and the user at it, answering the "Document Update" box
// too: 0 (Yes: the form proposed), 1 (No), 2 (Cancel); none left: Cancel.
struct Window : UserWindow
{
    QList<int> updates;
    QList<DocUpdateDialog::Request> updateAsked;
    DocUpdateDialog::ScopedResponder updateResponder{[this](const DocUpdateDialog::Request &r) {
        updateAsked << r;
        const int a = updates.isEmpty() ? 2 : updates.takeFirst();
        return a == 0 ? r.proposed : a;
    }};

    // File > Open and Validate; true once the tree is shown.
    bool openAndValidate(const QString &path)
    {
        QSignalSpy done(orvex->valMenu, &ValMenu::validationFinished);
        files << path;
        run("openval");
        if (!done.wait(60000) || !settle() || !done.first().first().toBool()
            || !QTest::qWaitFor([&] { return orvex->isListenerAttached(); }))
            return false;
        orvex->changeEditingMode(Editor::TREE_MODE);
        return orvex->isTreeMode();
    }
    // Selects the node in the structure tree.
    void select(Element *node) const
    {
        pane()->getJTree()->setCurrentIndex(pane()->parseTreePathToJTreePath(node));
    }
    QPlainTextEdit *area() const { return orvex->pcdataContent; }
    // Types text into the content area for the node and commits it with
    // Ctrl+Enter.
    void typeFor(Element *node, const QString &text) const
    {
        select(node);
        area()->setPlainText(text);
        orvex->contentDialog->contentAction()->trigger();
    }
};

} // namespace

class TestSaveSequences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedTreeSaveThenLeave_data();
    void refusedTreeSaveThenLeave();
    void textSaveThenTreeSave_data();
    void textSaveThenTreeSave();
    void refusedNodeTextStaysRefused_data();
    void refusedNodeTextStaysRefused();
    void openDuringValidation_data();
    void openDuringValidation();

private:
    QString folder();
    QTemporaryDir m_dir;
    int m_folders = 0;
};

void TestSaveSequences::initTestCase()
{
    TextCursor::setBlinkingByDefault(false);
    QVERIFY(m_dir.isValid());
}

QString TestSaveSequences::folder()
{
    const QString f = m_dir.filePath(QString::number(++m_folders));
    QDir().mkpath(f);
    return f;
}

void TestSaveSequences::refusedTreeSaveThenLeave_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("comment"); // what the encoding cannot write in a comment
    QTest::addColumn<QString>("command"); // open, new, exit, quit (the window closed)
    QTest::addColumn<int>("answer");      // 0 Yes, 1 No, 2 Cancel
    const QList<std::pair<const char *, QString>> encodings = {{"ISO-8859-1", QStringLiteral(" \u6f22\u5b57 ")},
                                                               {"Shift_JIS", QStringLiteral(" a\\b ")}};
    for (const auto &[encoding, comment] : encodings) {
        for (const char *command : {"open", "new", "exit", "quit"}) {
            for (int answer : {0, 1, 2})
                QTest::addRow("%s, %s, %s", encoding, command, answer == 0 ? "yes" : answer == 1 ? "no" : "cancel")
                    << QByteArray(encoding) << comment << QString::fromLatin1(command) << answer;
        }
    }
}

// A comment given a character the file's encoding cannot write, File >
// Save refused with the reason; then Open, New or Exit, and the question
// answered. Yes tries the save again, is refused again and stays; No goes
// on without the edit; Cancel stays. The file keeps its bytes throughout.
void TestSaveSequences::refusedTreeSaveThenLeave()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, comment);
    QFETCH(QString, command);
    QFETCH(int, answer);

    const QString dir = folder();
    const QString path = dir + QStringLiteral("/doc.xml");
    const QByteArray original = document(encoding, QStringLiteral("caf\u00e9"));
    QVERIFY(!original.isEmpty() && writeAll(path, original));
    const QString next = dir + QStringLiteral("/next.xml");
    QVERIFY(writeAll(next, document("UTF-8", QStringLiteral("next"))));

    Window w;
    ExitWatch exit;
    QVERIFY(w.openAndValidate(path));
    const arbolex::DocumentRef doc = w.doc();
    Element *note = firstOfType(doc->getRoot(), Element::COMMENT);
    QVERIFY(note);
    w.typeFor(note, comment);
    QCOMPARE(note->getText(), comment);
    QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));
    const int boxes = int(w.asked.size());

    QVERIFY(w.save());
    QCOMPARE(w.status(), FileIOThread::SAVE_FAILED);
    QCOMPARE(w.asked.size(), boxes + 1);
    QCOMPARE(readAll(path), original);
    QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));
    const QString text = w.text();

    w.updates << answer;
    w.files << next;
    if (command == QLatin1String("quit"))
        w.frame->close();
    else
        w.run(qPrintable(command));
    QVERIFY(w.settle());

    QCOMPARE(w.updateAsked.size(), 1);
    QCOMPARE(w.updateAsked.first().proposed, FileMenu::TREESAVE);
    const bool leaving = command == QLatin1String("exit") || command == QLatin1String("quit");
    const bool goesOn = answer == 1;
    // Yes was refused again, with the reason.
    QCOMPARE(w.asked.size(), boxes + (answer == 0 ? 2 : 1));
    QCOMPARE(readAll(path), original);
    QCOMPARE(exit.exits, leaving && goesOn ? 1 : 0);
    if (!goesOn || leaving) {
        // Nothing of the edit is gone: the same document, the tree with it
        // and marked changed, the text as it was.
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(path));
        QCOMPARE(w.doc(), doc);
        QCOMPARE(note->getText(), comment);
        QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));
        QCOMPARE(w.text(), text);
    } else if (command == QLatin1String("open")) {
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(next));
        QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE) && !w.record()->isUpdated(Editor::DOC_MODE));
    } else {
        QVERIFY(w.record()->isNoname());
        QCOMPARE(w.text(), QString());
    }
}

void TestSaveSequences::textSaveThenTreeSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("CR LF, windows-1252") << document("windows-1252", QStringLiteral("\u20ac"), QStringLiteral("\r\n"));
    QTest::newRow("UTF-16 with a mark") << document("UTF-16LE", QStringLiteral("\u00e9\u4e2d"), QStringLiteral("\n"),
                                                    true, "UTF-16");
    QTest::newRow("UTF-7") << document("UTF-7", QStringLiteral("\ud55c\uad6d 1+1"));
    QTest::newRow("ISO-2022-JP") << document("ISO-2022-JP", QStringLiteral("\u65e5\u672c"));
}

// A comment edited in the structure view, XML > Write Tree to Text, File >
// Save of the text; then the tree in front and File > Save again with no
// edit between, and the tree saved over the file once more: the same bytes
// each time, which read back as the tree.
void TestSaveSequences::textSaveThenTreeSave()
{
    QFETCH(QByteArray, file);
    const QString path = folder() + QStringLiteral("/doc.xml");
    QVERIFY(!file.isEmpty() && writeAll(path, file));
    Window w;
    QVERIFY(w.openAndValidate(path));
    const int boxes = int(w.asked.size());
    Element *note = firstOfType(w.doc()->getRoot(), Element::COMMENT);
    QVERIFY(note);
    w.typeFor(note, QStringLiteral(" checked "));
    QVERIFY(w.record()->isUpdated(Editor::TREE_MODE));

    w.record()->setCheckValidation(false);
    w.run("treeToDoc");
    QVERIFY(w.save());
    const QByteArray saved = readAll(path);
    QVERIFY2(saved.size() > 0 && saved != file, saved.constData());
    QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE) && !w.record()->isUpdated(Editor::DOC_MODE));

    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QVERIFY(w.save());
    QCOMPARE(readAll(path), saved);
    QVERIFY(w.fileMenu()->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(path), false));
    QCOMPARE(w.status(), FileIOThread::TREE_SAVED);
    QCOMPARE(readAll(path), saved);
    QVERIFY2(w.asked.size() == boxes, qPrintable(w.boxes().join(u'\n')));
    QCOMPARE(w.updateAsked.size(), 0);

    // Opened again, the file is the tree saved.
    Window again;
    QVERIFY(again.openAndValidate(path));
    Element *back = firstOfType(again.doc()->getRoot(), Element::COMMENT);
    QVERIFY(back);
    QCOMPARE(back->getText(), QStringLiteral(" checked "));
}

void TestSaveSequences::refusedNodeTextStaysRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept"); // what the node holds
    QTest::addColumn<QByteArray>("never"); // what the file must never hold
    QTest::newRow("comment") << int(Element::COMMENT) << " a -- b " << " note " << QByteArray("a -");
    QTest::newRow("instruction") << int(Element::PI) << "data ?> <x/>" << "count=\"2\"" << QByteArray("data");
}

// Text a comment or a processing instruction cannot hold, committed and
// refused; then File > Save, Validate, Undo, another node selected, the
// tabs switched: the node keeps its text, no later focus change commits
// the refused text, and the file never holds it.
void TestSaveSequences::refusedNodeTextStaysRefused()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QByteArray, never);

    const QString path = folder() + QStringLiteral("/doc.xml");
    const QByteArray original = document("UTF-8", QStringLiteral("one"));
    QVERIFY(writeAll(path, original));
    Window w;
    QVERIFY(w.openAndValidate(path));
    const arbolex::DocumentRef doc = w.doc();
    Element *node = firstOfType(doc->getRoot(), type);
    QVERIFY(node);
    Element *other = firstOfType(doc->getRoot(), Element::PCDATA);
    QVERIFY(other);
    const int boxes = int(w.asked.size());

    w.typeFor(node, typed);
    QCOMPARE(w.asked.size(), boxes + 1);
    QCOMPARE(node->getText(), kept);
    QCOMPARE(w.area()->toPlainText(), kept);
    QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE));

    const auto check = [&](const char *step) {
        QVERIFY2(node->getText() == kept, step);
        QVERIFY2(!readAll(path).contains(never), step);
    };
    w.run("save");
    QVERIFY(w.settle());
    check("save");
    QVERIFY(w.validateShown());
    check("validate");
    QVERIFY(w.orvex->getAction(QStringLiteral("Undo")));
    w.run("Undo");
    check("undo");
    w.select(other);
    check("another node");
    w.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
    check("another tab");

    // The refused text typed again and left without Ctrl+Enter: leaving
    // the node refuses it once more.
    w.select(node);
    w.area()->setPlainText(typed);
    w.select(other);
    check("left without a commit");
    w.record()->setUpdated(Editor::TREE_MODE, true);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QVERIFY(w.save());
    check("a save of the tree");
    QCOMPARE(w.status(), FileIOThread::TREE_SAVED);
}

void TestSaveSequences::openDuringValidation_data()
{
    QTest::addColumn<QString>("command"); // open, openval, new
    QTest::addColumn<int>("answer");      // 0 Yes, 1 No, 2 Cancel
    for (const char *command : {"open", "openval", "new"}) {
        for (int answer : {0, 1, 2})
            QTest::addRow("%s, %s", command, answer == 0 ? "yes" : answer == 1 ? "no" : "cancel")
                << QString::fromLatin1(command) << answer;
    }
}

// The text edited and Validate started; while it runs, Open (or Open and
// Validate) of another file, the question answered. Once all has ended the
// window shows one document whole: the edited one with its edit and its
// tree, or the other one with its own tree, never the one's tree under
// the other's name.
void TestSaveSequences::openDuringValidation()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    const QString dir = folder();
    const QString path = dir + QStringLiteral("/doc.xml");
    const QByteArray original = document("UTF-8", QStringLiteral("one"));
    QVERIFY(writeAll(path, original));
    const QString next = dir + QStringLiteral("/next.xml");
    QVERIFY(writeAll(next, document("UTF-8", QStringLiteral("next"))));

    Window w;
    QVERIFY(w.openFile(path));
    w.view()->insertString(8, 3, QStringLiteral("edited "));
    const QString edited = w.text();
    QVERIFY(edited.contains(QStringLiteral("<p>edited one</p>")));
    QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));

    w.record()->setCheckValidation(false);
    QSignalSpy finished(w.orvex->valMenu, &ValMenu::validationFinished);
    w.run("val");
    w.updates << answer;
    w.files << next;
    w.run(qPrintable(command));
    QVERIFY(w.settle());
    QVERIFY(QTest::qWaitFor([&] { return !w.orvex->valMenu->isRunning(); }, 60000));
    QTest::qWait(50);
    QVERIFY(w.settle());

    QCOMPARE(w.updateAsked.size(), 1);
    const bool goesOn = answer != 2;
    if (answer == 0)
        QCOMPARE(QString::fromUtf8(readAll(path)), edited + u'\n');
    else
        QCOMPARE(readAll(path), original);
    const arbolex::DocumentRef doc = w.doc();
    Element *p = doc ? firstOfType(doc->getRoot(), Element::PCDATA) : nullptr;
    if (!goesOn) {
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(path));
        QCOMPARE(w.text(), edited);
        QVERIFY(w.record()->isUpdated(Editor::DOC_MODE));
        QVERIFY(p);
        QCOMPARE(p->getText(), QStringLiteral("edited one"));
    } else if (command == QLatin1String("new")) {
        QVERIFY(w.record()->isNoname());
        QCOMPARE(w.text(), QString());
        QVERIFY(!doc);
    } else {
        QCOMPARE(w.record()->getURLXML(), QUrl::fromLocalFile(next));
        QVERIFY(w.text().contains(QStringLiteral("<p>next</p>")));
        QVERIFY(!w.record()->isUpdated(Editor::DOC_MODE));
        // A tree, if one is shown, is the other file's.
        if (command == QLatin1String("openval"))
            QVERIFY(p);
        if (p)
            QCOMPARE(p->getText(), QStringLiteral("next"));
    }
}

QTEST_MAIN(TestSaveSequences)
#include "tst_savesequences.moc"
