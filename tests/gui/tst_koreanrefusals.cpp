// The refusals of the structure, attribute and content editing commands in the
// language the program was started in (-lang ko): the status line and the
// message boxes show the Korean table's texts.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "app/ElementViewFactory.h"
#include "app/LoadedOrvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileIOThread.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"

using namespace arbolex;

namespace {

// Looks for any character in the Hangul syllables block, U+AC00 to U+D7A3; one is enough.
bool isKorean(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    }
    return false;
}

} // namespace

class TestKoreanRefusals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusals();
    void fileReasons();

private:
    QString status() const { return w.orvex->getStatusBar()->messageCell()->text(); }
    // Looks up a message in the current language, which initTestCase sets to Korean.
    QString ko(const char *key) const { return OrvexResource::getMessage(QString::fromLatin1(key)); }

    // frame owns the main window; orvex is parented to it and goes with it.
    LoadedOrvex::Window w;
    // boxes gathers the text of every message box the responder answers; answer is the input it
    // returns to prompts.
    QStringList boxes;
    QString answer;
};

void TestKoreanRefusals::initTestCase()
{
    // The responder stands in for every message box, so no modal dialog blocks the test; each
    // box's text is recorded and answer is returned as typed input.
    MessageDialog::setResponder([this](const MessageDialog::Request &r) {
        boxes << r.message;
        MessageDialog::Answer a;
        a.input = answer;
        return a;
    });
    // The window as start-up builds it with "-lang ko".
    OrvexResource::setLanguage(QStringLiteral("ko"));
    w.frame = std::make_unique<QMainWindow>();
    w.orvex = new LoadedOrvex(w.frame.get());
    Editor::progressCount = 0;
    Editor::orvexHeight = 580;
    w.orvex->loadComponent();
    w.frame->setCentralWidget(w.orvex);
    w.frame->show();
}

void TestKoreanRefusals::cleanupTestCase()
{
    // The window is destroyed while the responder is still set, so any box raised during teardown
    // is still answered; only then is the language set back to "en".
    w.frame.reset();
    MessageDialog::setResponder(nullptr);
    OrvexResource::setLanguage(QStringLiteral("en"));
}

void TestKoreanRefusals::refusals()
{
    // Each key must have a Korean text, otherwise the later comparisons against ko() would pass on
    // an untranslated text.
    for (const char *key : {"orvex.msg.attr.name.taken", "orvex.msg.attr.not.name", "orvex.msg.el.not.here",
                            "orvex.msg.el.pi.target.reserved", "orvex.msg.subdoc.pending"})
        QVERIFY2(isKorean(ko(key)), key);

    // The attribute table of the Interaction Manager: on the status line.
    XMLDocument *record = w.orvex->xman->getTop();
    record->setConstraint(XMLDocument::WFC);
    AttributeTable *table = w.orvex->getAttrTable();
    table->setConstraint(XMLDocument::WFC);
    ElementViewFactory factory;
    // Element e gets attributes a and b; row 0 then holds one attribute's name (column 0) and
    // value (column 1).
    const ElementRef e = factory.createElement2(nullptr, 0, Name::create(QStringLiteral("e")), QString(), 0, 0);
    e->setAttribute(QStringLiteral("a"), QStringLiteral("1"));
    e->setAttribute(QStringLiteral("b"), QStringLiteral("2"));
    table->setAttribute(e.get(), nullptr);
    // Renaming row 0 to "b" is refused because b is already taken; "1a" is refused next because a
    // name cannot begin with a digit.
    QVERIFY(!table->getModel()->setData(table->getModel()->index(0, 0), QStringLiteral("b")));
    QCOMPARE(status(), ko("orvex.msg.attr.name.taken"));
    QVERIFY(!table->getModel()->setData(table->getModel()->index(0, 0), QStringLiteral("1a")));
    QCOMPARE(status(), ko("orvex.msg.attr.not.name"));
    // A vertical tab in a value is refused, and the message carries its code U+000B in the Korean
    // text.
    QVERIFY(!table->getModel()->setData(table->getModel()->index(0, 1), QStringLiteral("1\u000B")));
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.attr.character"), QStringLiteral("U+000B")));
    QVERIFY(isKorean(status()) && status().contains(QLatin1String("U+000B")));

    // The insert dialog's own check of a typed attribute name.
    {
        InsertElementDialog dialog(w.frame.get(), w.orvex, XMLDocument::WFC, Name::create(QStringLiteral("e")),
                                   QList<AttDef>());
        // The space makes "a b" no name, so addAttribute shows exactly one box.
        dialog.getNameField()->setText(QStringLiteral("a b"));
        dialog.getValueField()->setText(QStringLiteral("v"));
        boxes.clear();
        dialog.addAttribute();
        QCOMPARE(boxes, QStringList{ko("orvex.msg.attr.not.name")});
        // and of what the new element's text holds
        dialog.getContentButton()->setChecked(true);
        dialog.getContentArea()->setPlainText(QStringLiteral("a\uFFFE"));
        boxes.clear();
        dialog.ok();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(isKorean(boxes.first()) && boxes.first().contains(QLatin1String("U+FFFE")), qPrintable(boxes.first()));
    }

    // The Component Manager: a place the top level does not take, and a
    // processing instruction's target.
    const DocumentRef d = makeRef<Document>(std::make_shared<ElementViewFactory>());
    StringInputStream in(QStringLiteral("<?xml version=\"1.0\"?><r><k/></r>"));
    d->parse(in, QUrl(), true);
    record->setDocument(d);
    w.orvex->tocTree->setNewTree(d);
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    ElementDialog *components = w.orvex->getElementDialog();
    // AboveElement mode with the root selected: the top level takes no text, so inserting PCDATA
    // is refused on the status line.
    components->setValidMode(ElementDialog::AboveElement);
    const QModelIndex root = w.orvex->tocTree->parseTreePathToJTreePath(d->getRoot());
    w.orvex->tocTree->getJTree()->setCurrentIndex(root);
    // The status is set to "-" first so the comparison proves that the trigger wrote the new
    // message.
    w.orvex->getStatusBar()->setMessage(QStringLiteral("-"));
    w.orvex->getAction(ElementDialog::insertPCDATAAction)->trigger();
    QCOMPARE(status(), ko("orvex.msg.el.not.here"));
    components->setValidMode(ElementDialog::ValidElement);
    w.orvex->tocTree->getJTree()->setCurrentIndex(root);
    // The responder answers the target prompt with "xml", so two boxes appear: the prompt, then
    // the refusal of the reserved target.
    answer = QStringLiteral("xml");
    boxes.clear();
    w.orvex->getAction(ElementDialog::insertPIAction)->trigger();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.last(), OrvexResource::getMessage(QStringLiteral("orvex.msg.el.pi.target.reserved"), answer));
    QVERIFY(isKorean(boxes.last()));

    // The Interaction Manager's content area: text a comment or a
    // processing instruction cannot hold.
    const DocumentRef notes = makeRef<Document>(std::make_shared<ElementViewFactory>());
    // Child 0 of r is the comment and child 1 the processing instruction, the indexes the refused
    // table uses.
    StringInputStream notesIn(QStringLiteral("<?xml version=\"1.0\"?><r><!-- c --><?app x?></r>"));
    notes->parse(notesIn, QUrl(), true);
    record->setDocument(notes);
    w.orvex->tocTree->setNewTree(notes);
    const struct
    {
        int child;
        const char *typed;
        const char *key;
    } refused[] = {{0, "a -- b", "orvex.msg.el.comment.text"}, {1, "x ?> <y/>", "orvex.msg.el.pi.text"}};
    for (const auto &r : refused) {
        Element *node = notes->getRoot()->getChild(r.child);
        w.orvex->tocTree->getJTree()->setCurrentIndex(w.orvex->tocTree->parseTreePathToJTreePath(node));
        w.orvex->pcdataContent->setPlainText(QString::fromLatin1(r.typed));
        boxes.clear();
        w.orvex->getContentDialog()->contentAction()->trigger();
        QCOMPARE(boxes, QStringList{ko(r.key)});
        QVERIFY2(isKorean(boxes.last()), r.key);
    }
    // and a character no node may hold, named by its code
    Element *comment = notes->getRoot()->getChild(0);
    w.orvex->tocTree->getJTree()->setCurrentIndex(w.orvex->tocTree->parseTreePathToJTreePath(comment));
    // U+0001 may not be held by any node, so the box names the character by its code.
    w.orvex->pcdataContent->setPlainText(QStringLiteral("a\u0001b"));
    boxes.clear();
    w.orvex->getContentDialog()->contentAction()->trigger();
    QCOMPARE(boxes,
             QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.text.character"), QStringLiteral("U+0001"))});
    QVERIFY(isKorean(boxes.last()) && boxes.last().contains(QLatin1String("U+0001")));
}

void TestKoreanRefusals::fileReasons()
{
    // Why a read or a save failed, where the program has words of its own.
    TextFile::WriteResult unrepresentable;
    unrepresentable.badLine = 3;
    unrepresentable.encoding = "ISO-8859-1";
    unrepresentable.error = QStringLiteral("Line 3 holds a character that ISO-8859-1 cannot represent");
    TextFile::WriteResult unknown;
    unknown.unknownEncoding = true;
    unknown.encoding = "X-NONE";
    TextFile::WriteResult memory;
    memory.outOfMemory = true;
    // The loop's w is a WriteResult and hides the window member inside the loop.
    for (const TextFile::WriteResult &w : {unrepresentable, unknown, memory}) {
        const QString why = FileIOThread::reason(w);
        QVERIFY2(isKorean(why), qPrintable(why));
    }
    // The Korean reason still names the encoding it failed in.
    QVERIFY(FileIOThread::reason(unrepresentable).contains(QLatin1String("ISO-8859-1")));
    // A character EUC-KR lacks that CP949, which EUC-KR is read as, holds: the way out.
    TextFile::WriteResult superset = unrepresentable;
    superset.encoding = "EUC-KR";
    superset.badCharacter = 0xB620;
    superset.superset = "CP949";
    const QString why = FileIOThread::reason(superset);
    QVERIFY2(isKorean(why) && why.contains(QLatin1String("CP949")) && why.contains(QLatin1String("UTF-8")),
             qPrintable(why));
    TextFile::ReadResult tooLong;
    tooLong.lineTooLong = true;
    QVERIFY(isKorean(FileIOThread::reason(tooLong)));
    // The system's own reason is passed on as it is.
    TextFile::WriteResult system;
    system.error = QStringLiteral("File too large");
    QCOMPARE(FileIOThread::reason(system), system.error);
}

QTEST_MAIN(TestKoreanRefusals)
#include "tst_koreanrefusals.moc"
