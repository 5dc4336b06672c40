// The Interaction Manager: its tabs and place below the main window, and
// committing the content area into the node whose text it shows, by node
// kind, by Ctrl+Enter, focus loss and tab change; the find results' cells,
// their sorting and what a selected row selects.

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <utility>

#include "app/LoadedOrvex.h"
#include "app/OrvexResource.h"
#include "app/TreeBytes.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/ContentDialog.h"
#include "gui/FindResultTable.h"
#include "gui/MessageDialog.h"
#include "gui/TableSorter.h"
#include "gui/TOCTree.h"
#include "support/FileBytes.h"
#include "support/TeardownProbe.h"
#include "support/Xmllint.h"
#include "validate/ValMenu.h"

using arbolex::Element;

namespace {

// ORVEX_TEST_DATA must expand to a string literal, since it is joined to the next one at compile
// time.
QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/validate/") + name;
}

arbolex::DocumentRef parsed(const QString &name)
{
    arbolex::DocumentRef d = ValMenu::newDocument();
    d->parse(QUrl::fromLocalFile(fixture(name)));
    return d;
}

// The first node of a type below e, depth first.
Element *firstOfType(Element *e, int type)
{
    // Each child is tested before its own children, so this is a pre-order search: the first match
    // in document order wins. e itself is never tested.
    for (int i = 0; i < e->numElements(); ++i) {
        Element *c = e->getChild(i);
        if (c->getType() == type)
            return c;
        if (Element *found = firstOfType(c, type))
            return found;
    }
    return nullptr;
}

} // namespace

class TestContentDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabs();
    void placement_data();
    void placement();
    void closingUnticksTheViewItem();
    void commitByKind_data();
    void commitByKind();
    void commitTriggers();
    void commitGoesToTheShownNode();
    void withoutANode();
    void declaration_data();
    void declaration();
    void commentsAndInstructions_data();
    void commentsAndInstructions();
    void charactersXmlDoesNotAllow_data();
    void charactersXmlDoesNotAllow();
    void selectionMovesBeforeTheCommit();
    void findResultSelectsInTheTree();
    void findCells_data();
    void findCells();
    void findResultsSortAndReset();
    void goneParts();

private:
    // The window is opened afresh in init and released in cleanup by resetting its frame.
    LoadedOrvex::Window win;
    // Every message a box would have shown, in the order the responder saw them.
    QStringList boxes;
    // Runs inside the responder while a box counts as open; null means nothing extra happens.
    std::function<void()> whileABoxIsOpen;
    // Installed for each test so that message boxes are answered without blocking; it is reset
    // before the window goes.
    std::unique_ptr<MessageDialog::ScopedResponder> responder;
    ContentDialog *dialog() const { return win.orvex->contentDialog; }
    XMLDocument *record() const { return win.orvex->xman->getTop(); }
};

void TestContentDialog::init()
{
    win = LoadedOrvex::open();
    boxes.clear();
    whileABoxIsOpen = nullptr;
    // The responder records each message, runs the hook if one is set, and returns a default
    // answer.
    responder = std::make_unique<MessageDialog::ScopedResponder>([this](const MessageDialog::Request &r) {
        boxes << r.message;
        if (whileABoxIsOpen)
            whileABoxIsOpen();
        return MessageDialog::Answer{};
    });
}

void TestContentDialog::cleanup()
{
    // The responder is released first and the window after it, the reverse of init's order.
    responder.reset();
    win.frame.reset();
}

void TestContentDialog::tabs()
{
    QVERIFY(dialog());
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("Interaction Manager"));
    QTabWidget *tabs = win.orvex->tpResult;
    QCOMPARE(tabs->count(), 4);
    const char *keys[] = {"orvex.text.ed.result.attr", "orvex.text.ed.result.content", "orvex.text.ed.result.find",
                          "orvex.text.ed.result.val"};
    for (int i = 0; i < 4; ++i) {
        // Each tab's tooltip key is its text key with ".tooltip" appended.
        QCOMPARE(tabs->tabText(i), OrvexResource::getMessage(QString::fromLatin1(keys[i])));
        QCOMPARE(tabs->tabToolTip(i), OrvexResource::getMessage(QString::fromLatin1(keys[i]) + ".tooltip"));
    }
    QVERIFY(tabs->widget(Editor::FINDRESULT) == win.orvex->findResultTable);
    QVERIFY(win.orvex->pcdataContent && win.orvex->ErrorBox && win.orvex->listErrorBox);
    QVERIFY(win.orvex->pcdataContent->lineWrapMode() == QPlainTextEdit::WidgetWidth);
    QCOMPARE(dialog()->sizeHint(), QSize(Editor::orvexWidth, ContentDialog::HEIGHT));
    // The attribute view follows setEnableTab: disabled with false, enabled again with true.
    dialog()->setEnableTab(false);
    QVERIFY(!dialog()->attributeView()->isEnabled());
    dialog()->setEnableTab(true);
    QVERIFY(dialog()->attributeView()->isEnabled());
}

void TestContentDialog::placement_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QRect>("expected");
    // The dialog sits just below the frame (50 + 440 = 490) with height 140. In the second row,
    // 700 + 140 would pass 768, so y becomes 768 - 140 = 628. In the third row, 628 + 140 is
    // exactly 768, so nothing moves.
    QTest::newRow("below the frame") << QRect(100, 50, 600, 440) << 1024 << QRect(100, 490, 600, 140);
    QTest::newRow("moved up to the screen's bottom") << QRect(100, 200, 600, 500) << 768 << QRect(100, 628, 600, 140);
    QTest::newRow("exactly fits") << QRect(0, 0, 600, 628) << 768 << QRect(0, 628, 600, 140);
}

void TestContentDialog::placement()
{
    QFETCH(QRect, frame);
    QFETCH(int, screenHeight);
    QFETCH(QRect, expected);
    QCOMPARE(ContentDialog::placement(frame, screenHeight, 600), expected);
}

void TestContentDialog::closingUnticksTheViewItem()
{
    // The menu item may be absent; it is only set and checked when it exists.
    QAction *item = win.orvex->getCheckMenuItem(QStringLiteral("resultWindow"));
    dialog()->show();
    if (item)
        item->setChecked(true);
    dialog()->close();
    QVERIFY(!dialog()->isVisible());
    if (item)
        QVERIFY(!item->isChecked());
    // Escape does not close it.
    dialog()->show();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QVERIFY(dialog()->isVisible());
}

void TestContentDialog::commitByKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changes");

    // Text, CDATA, comment and PI nodes take the typed text and mark the tree updated. An element
    // does not, and neither does retyping a node's own text.
    QTest::newRow("text") << int(Element::PCDATA) << "abc" << true;
    QTest::newRow("text with a non-breaking space") << int(Element::PCDATA) << QStringLiteral("a\u00a0b\nc") << true;
    QTest::newRow("CDATA") << int(Element::CDATA) << "<x> & y" << true;
    QTest::newRow("comment") << int(Element::COMMENT) << " note " << true;
    QTest::newRow("processing instruction") << int(Element::PI) << "count=\"3\"" << true;
    QTest::newRow("element") << int(Element::ELEMENT) << "abc" << false;
    QTest::newRow("same text") << int(Element::PCDATA) << "" << false;
}

void TestContentDialog::commitByKind()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(bool, changes);

    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    // A comment is appended to the root so that firstOfType always finds one for the comment row.
    d->getRoot()->addChild(d->getFactory()->createElement(nullptr, Element::COMMENT, nullptr, QStringLiteral(" c "), 0, 0));
    record()->setDocument(d);
    // The flag is cleared so that the check after the commit sees this commit alone.
    record()->setUpdated(Editor::TREE_MODE, false);
    Element *node = type == Element::ELEMENT ? d->getRoot() : firstOfType(d->getRoot(), type);
    QVERIFY(node);
    const QString before = node->getText();
    // An empty typed column stands for retyping the node's current text, the "same text" row.
    if (typed.isEmpty())
        typed = before;

    dialog()->setContentNode(node);
    win.orvex->pcdataContent->setPlainText(typed);
    dialog()->setContent();
    QCOMPARE(node->getText(), changes ? typed : before);
    QCOMPARE(record()->isUpdated(Editor::TREE_MODE), changes);
    // A comment or PI that carries a child must have that child's text match as well; this is
    // checked only when a first child exists.
    if (changes && (type == Element::COMMENT || type == Element::PI) && node->getChild(0))
        QCOMPARE(node->getChild(0)->getText(), typed);
    QVERIFY(boxes.isEmpty());
}

void TestContentDialog::commitTriggers()
{
    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    record()->setDocument(d);
    Element *text = firstOfType(d.get(), Element::PCDATA);
    QPlainTextEdit *area = win.orvex->pcdataContent;
    dialog()->show();
    // Key and focus events below need the dialog to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    QTabWidget *tabs = win.orvex->tpResult;
    tabs->setTabEnabled(Editor::PCDATACONTENT, true);
    tabs->setCurrentIndex(Editor::PCDATACONTENT);
    dialog()->setContentNode(text);

    // Ctrl+Enter.
    area->setPlainText(QStringLiteral("one"));
    area->setFocus();
    // Ctrl+Return commits the area's text and leaves the area showing it.
    QTest::keyClick(area, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(text->getText(), QStringLiteral("one"));
    QCOMPARE(area->toPlainText(), QStringLiteral("one"));

    // Leaving the content tab.
    area->setPlainText(QStringLiteral("two"));
    // Leaving the content tab commits. Switching from one other tab to another, below, does not.
    tabs->setCurrentIndex(Editor::VALIDATION);
    QCOMPARE(text->getText(), QStringLiteral("two"));
    // Changing between other tabs does nothing.
    area->setPlainText(QStringLiteral("three"));
    tabs->setCurrentIndex(Editor::FINDRESULT);
    QCOMPARE(text->getText(), QStringLiteral("two"));

    // Losing the focus.
    tabs->setCurrentIndex(Editor::PCDATACONTENT);
    area->setFocus();
    QTRY_VERIFY(area->hasFocus());
    area->setPlainText(QStringLiteral("four"));
    // Moving focus to the tab bar takes it from the area. QTRY_COMPARE allows the focus change to
    // be delivered through the event loop before the text is checked.
    win.orvex->tpResult->tabBar()->setFocus();
    QTRY_COMPARE(text->getText(), QStringLiteral("four"));
    QVERIFY(boxes.isEmpty());
}

void TestContentDialog::commitGoesToTheShownNode()
{
    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    record()->setDocument(d);
    Element *first = firstOfType(d->getRoot(), Element::ELEMENT)->getChild(0);
    QCOMPARE(first->getType(), int(Element::PCDATA));
    dialog()->setContentNode(first);
    win.orvex->pcdataContent->setPlainText(QStringLiteral("typed for the first"));
    // Whatever the tree selects meanwhile, the text goes to the node shown.
    dialog()->setContent(false);
    QCOMPARE(first->getText(), QStringLiteral("typed for the first"));

    // A node of a document that is no longer open is not written.
    record()->setDocument(parsed(QStringLiteral("notes.xml")));
    win.orvex->pcdataContent->setPlainText(QStringLiteral("late"));
    dialog()->setContent(false);
    QCOMPARE(first->getText(), QStringLiteral("typed for the first"));
}

void TestContentDialog::withoutANode()
{
    record()->setDocument(parsed(QStringLiteral("notes.xml")));
    win.orvex->pcdataContent->setPlainText(QStringLiteral("x"));
    // Without a node, setContent(false) stays silent and setContent(true) shows one "not selected"
    // message. Neither marks the tree updated.
    dialog()->setContent(false);
    QVERIFY(boxes.isEmpty());
    dialog()->setContent(true);
    QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"))});
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
}

void TestContentDialog::declaration_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // the declaration saved; empty: refused, as it was

    QTest::newRow("as it is") << "version=\"1.0\"" << "version=\"1.0\"";
    QTest::newRow("encoding and standalone")
        << "version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\""
        << "version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"";
    QTest::newRow("single quotes, blanks, line ends")
        << "\n version = '1.0'\n\tstandalone='yes' " << "version=\"1.0\" standalone=\"yes\"";
    QTest::newRow("another 1.x") << "version=\"1.1\" encoding=\"utf-8\"" << "version=\"1.1\" encoding=\"utf-8\"";
    // Each refused row expects one message, and the declaration and area keep "version=\"1.0\"".
    QTest::newRow("ends the declaration early") << "--> <x" << "";
    QTest::newRow("closes it and starts an element") << "version=\"1.0\"?><x" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no version") << "encoding=\"UTF-8\"" << "";
    QTest::newRow("version 2.0") << "version=\"2.0\"" << "";
    QTest::newRow("encoding not a name") << "version=\"1.0\" encoding=\"UTF 8\"" << "";
    QTest::newRow("encoding nobody knows") << "version=\"1.0\" encoding=\"X-NONESUCH\"" << "";
    QTest::newRow("standalone maybe") << "version=\"1.0\" standalone=\"maybe\"" << "";
    // The expected order is version, then encoding, then standalone; standalone before encoding is
    // refused.
    QTest::newRow("wrong order") << "version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"" << "";
    QTest::newRow("twice") << "version=\"1.0\" version=\"1.0\"" << "";
    QTest::newRow("no blank between") << "version=\"1.0\"encoding=\"UTF-8\"" << "";
    QTest::newRow("unquoted") << "version=1.0" << "";
    QTest::newRow("quotes that differ") << "version=\"1.0'" << "";
    QTest::newRow("another pseudo-attribute") << "version=\"1.0\" lang=\"en\"" << "";
}

void TestContentDialog::declaration()
{
    // The XML declaration selected in the tree, a text typed for it and
    // Ctrl+Enter: it takes a declaration in form, or nothing, and every save
    // reads back.
    QFETCH(QString, typed);
    QFETCH(QString, written);
    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    record()->setDocument(d);
    win.orvex->tocTree->setNewTree(d);
    // The document's first child is the XML declaration, and the next line checks it.
    Element *declaration = d->getChild(0);
    QVERIFY(arbolex::DeclarationBody::isDeclaration(declaration));
    // Selecting the node in the tree is what fills the content area, checked on the next line.
    win.orvex->tocTree->getJTree()->setCurrentIndex(win.orvex->tocTree->parseTreePathToJTreePath(declaration));
    QPlainTextEdit *area = win.orvex->pcdataContent;
    QCOMPARE(area->toPlainText(), QStringLiteral("version=\"1.0\""));
    record()->setUpdated(Editor::TREE_MODE, false);

    area->setPlainText(typed);
    dialog()->contentAction()->trigger();
    const QString before = QStringLiteral("version=\"1.0\"");
    if (written.isEmpty()) {
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.xml.declaration"))});
        QCOMPARE(area->toPlainText(), before);
    } else {
        QVERIFY(boxes.isEmpty());
    }
    const QString now = written.isEmpty() ? before : written;
    // An accepted text replaces the declaration, and a refused one leaves the old body.
    QCOMPARE(ContentDialog::contentOf(declaration), now);
    // The tree counts as updated only when the body changed, so the "as it is" row leaves it
    // clean.
    QCOMPARE(record()->isUpdated(Editor::TREE_MODE), now != before);

    QString error;
    const QByteArray bytes = treeBytes(*d, &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    // The saved bytes must open with the declaration just as it is now stored.
    QVERIFY2(bytes.startsWith("<?xml " + now.toLatin1() + "?>\n"), bytes.constData());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.xml"));
    QVERIFY(writeAll(path, bytes));
    // xmllintRejects returns xmllint's complaints about the saved file; --noout keeps its output
    // to problems only, and the test expects none.
    const QString problems = xmllintRejects(path, {QStringLiteral("--noout")});
    QVERIFY2(problems.isEmpty(), qPrintable(problems + QString::fromLatin1(bytes)));
}

void TestContentDialog::commentsAndInstructions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message's key; empty: taken

    const int comment = Element::COMMENT;
    const int instruction = Element::PI;
    const QString notAComment = QStringLiteral("orvex.msg.el.comment.text");
    const QString notAnInstruction = QStringLiteral("orvex.msg.el.pi.text");
    // A comment may not hold "--" anywhere or end in "-"; an instruction may not hold "?>".
    QTest::newRow("comment: two hyphens") << comment << " a -- b " << notAComment;
    QTest::newRow("comment: three hyphens") << comment << "a---b" << notAComment;
    QTest::newRow("comment: ends in a hyphen") << comment << "a -" << notAComment;
    QTest::newRow("comment: only a hyphen") << comment << "-" << notAComment;
    QTest::newRow("comment: two hyphens over a line end") << comment << "a -\n-- b" << notAComment;
    QTest::newRow("comment: empty") << comment << "" << "";
    QTest::newRow("comment: starts with a hyphen") << comment << "-a" << "";
    QTest::newRow("comment: single hyphens") << comment << " - a-b - " << "";
    // The hyphen and the next one are split by a line end, so no "--" is formed and the text is
    // taken.
    QTest::newRow("comment: a hyphen at a line end") << comment << "a -\n- b" << "";
    QTest::newRow("comment: markup") << comment << "<x/> & ?> ]]>" << "";
    QTest::newRow("instruction: ends it and starts an element") << instruction << "data ?> <x/>" << notAnInstruction;
    QTest::newRow("instruction: only ?>") << instruction << "?>" << notAnInstruction;
    // The escaped second question mark avoids a trigraph; the text is "a?" followed by "?>", which
    // is refused.
    QTest::newRow("instruction: ?> at the end") << instruction << "a?\?>" << notAnInstruction;
    QTest::newRow("instruction: empty") << instruction << "" << "";
    QTest::newRow("instruction: ends in ?") << instruction << "a?" << "";
    // "?" and ">" appear but never next to each other, so nothing closes the instruction early.
    QTest::newRow("instruction: ? and > apart") << instruction << "a ? > b?\n>" << "";
    QTest::newRow("instruction: hyphens and markup") << instruction << "count=\"3\" -- <x/> & -" << "";
}

void TestContentDialog::commentsAndInstructions()
{
    // A comment or a processing instruction selected in the tree, a text
    // typed for it and Ctrl+Enter: it takes only text it can hold, else
    // keeps its own with one message, and every tree save reads back.
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    arbolex::DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(
        QStringLiteral("<?xml version=\"1.0\"?>\n<notes><!-- seen --><?tally count=\"2\"?></notes>\n"));
    d->parse(in, QUrl(), true);
    record()->setDocument(d);
    win.orvex->tocTree->setNewTree(d);
    Element *node = firstOfType(d->getRoot(), type);
    QVERIFY(node);
    const QString before = node->getText();
    win.orvex->tocTree->getJTree()->setCurrentIndex(win.orvex->tocTree->parseTreePathToJTreePath(node));
    QPlainTextEdit *area = win.orvex->pcdataContent;
    QCOMPARE(area->toPlainText(), before);
    record()->setUpdated(Editor::TREE_MODE, false);
    // The first message box takes the focus from the area.
    whileABoxIsOpen = [area, focused = true]() mutable {
        if (!std::exchange(focused, false))
            return;
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(area, &out);
    };

    area->setPlainText(typed);
    dialog()->contentAction()->trigger();
    const QString now = refusal.isEmpty() ? typed : before;
    if (refusal.isEmpty())
        QVERIFY(boxes.isEmpty());
    else
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(refusal)});
    QCOMPARE(area->toPlainText(), now);
    QCOMPARE(node->getText(), now);
    QCOMPARE(record()->isUpdated(Editor::TREE_MODE), now != before);

    QString error;
    const QByteArray bytes = treeBytes(*d, &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    // An empty instruction is written with no blank after its target, as <?tally?>.
    const QString markup = type == Element::COMMENT ? QStringLiteral("<!--") + now + QStringLiteral("-->")
                           : now.isEmpty()          ? QStringLiteral("<?tally?>")
                                                    : QStringLiteral("<?tally ") + now + QStringLiteral("?>");
    QVERIFY2(bytes.contains(markup.toUtf8()), bytes.constData());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.xml"));
    QVERIFY(writeAll(path, bytes));
    const QString problems = xmllintRejects(path, {QStringLiteral("--noout")});
    QVERIFY2(problems.isEmpty(), qPrintable(problems + QString::fromUtf8(bytes)));
    // The saved file is parsed again, and the node's text must survive the round trip unchanged.
    arbolex::DocumentRef again = ValMenu::newDocument();
    again->parse(QUrl::fromLocalFile(path));
    Element *read = firstOfType(again->getRoot(), type);
    QVERIFY(read);
    QCOMPARE(read->getText(), now);
}

void TestContentDialog::charactersXmlDoesNotAllow_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code"); // the character the message names; empty: taken

    const int text = Element::PCDATA;
    // XML 1.0 text refuses C0 controls other than tab, line feed and carriage return, as well as
    // U+FFFE, U+FFFF and unpaired surrogates. The message names the character as U+ followed by
    // four hex digits.
    QTest::newRow("text: U+0001") << text << QStringLiteral("a\u0001b") << "U+0001";
    QTest::newRow("text: a vertical tab from a word processor") << text << QStringLiteral("line\u000Bnext") << "U+000B";
    QTest::newRow("text: a form feed") << text << QStringLiteral("page\u000C") << "U+000C";
    QTest::newRow("text: U+FFFE") << text << QStringLiteral("a\uFFFEb") << "U+FFFE";
    QTest::newRow("text: U+FFFF") << text << QStringLiteral("\uFFFF") << "U+FFFF";
    // A high surrogate with no low surrogate after it is refused and named by its own code.
    QTest::newRow("text: a lone surrogate") << text << QStringLiteral("a") + QChar(0xD83D) << "U+D83D";
    QTest::newRow("CDATA: a backspace") << int(Element::CDATA) << QStringLiteral("a\u0008b") << "U+0008";
    QTest::newRow("comment: a backspace") << int(Element::COMMENT) << QStringLiteral(" a\u0008b ") << "U+0008";
    // The control character is reported, not the double hyphen, so the character check runs before
    // the comment rule.
    QTest::newRow("comment: a control character and two hyphens")
        << int(Element::COMMENT) << QStringLiteral("a -- \u0001") << "U+0001";
    QTest::newRow("instruction: U+001F") << int(Element::PI) << QStringLiteral("x\u001F") << "U+001F";
    // A tab, a line feed, a surrogate pair, U+FFFD and U+007F are all allowed, so this text is
    // taken at once.
    QTest::newRow("text: tab, line feed, a pair and U+FFFD")
        << text << QStringLiteral("a\tb\nc \U0001F600 \uFFFD \u007F") << "";
    QTest::newRow("comment: tab, line feed and a pair") << int(Element::COMMENT) << QStringLiteral(" a\tb\n\U0001F600 ")
                                                        << "";
}

void TestContentDialog::charactersXmlDoesNotAllow()
{
    // A node selected in the tree, a text typed for it and Ctrl+Enter: no
    // node takes a character XML does not allow. It keeps its own text and
    // one message names the character; the next text that it can hold is
    // taken, and the tree save reads back with it.
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    arbolex::DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(QStringLiteral(
        "<?xml version=\"1.0\"?>\n<notes>words<![CDATA[cd]]><!-- seen --><?tally count=\"2\"?></notes>\n"));
    d->parse(in, QUrl(), true);
    record()->setDocument(d);
    win.orvex->tocTree->setNewTree(d);
    Element *node = firstOfType(d->getRoot(), type);
    QVERIFY(node);
    const QString before = node->getText();
    win.orvex->tocTree->getJTree()->setCurrentIndex(win.orvex->tocTree->parseTreePathToJTreePath(node));
    QPlainTextEdit *area = win.orvex->pcdataContent;
    QCOMPARE(area->toPlainText(), before);
    record()->setUpdated(Editor::TREE_MODE, false);

    area->setPlainText(typed);
    // contentText returns the area's text as it stands before the commit.
    QCOMPARE(dialog()->contentText(), typed);
    dialog()->contentAction()->trigger();
    QString now = typed;
    if (!code.isEmpty()) {
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.text.character"), code)});
        QVERIFY2(boxes.first().contains(code), qPrintable(boxes.first()));
        QCOMPARE(node->getText(), before);
        QCOMPARE(area->toPlainText(), before);
        QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
        // The next text, one the node can hold, is taken.
        boxes.clear();
        now = QStringLiteral("then");
        area->setPlainText(now);
        dialog()->contentAction()->trigger();
    }
    QVERIFY(boxes.isEmpty());
    QCOMPARE(node->getText(), now);
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));

    QString error;
    const QByteArray bytes = treeBytes(*d, &error);
    // Here the save must report no error at all, not merely produce bytes.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.xml"));
    QVERIFY(writeAll(path, bytes));
    const QString problems = xmllintRejects(path, {QStringLiteral("--noout")});
    QVERIFY2(problems.isEmpty(), qPrintable(problems + QString::fromUtf8(bytes)));
    arbolex::DocumentRef again = ValMenu::newDocument();
    again->parse(QUrl::fromLocalFile(path));
    Element *read = firstOfType(again->getRoot(), type);
    QVERIFY(read);
    QCOMPARE(read->getText(), now);
}

void TestContentDialog::selectionMovesBeforeTheCommit()
{
    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    record()->setDocument(d);
    TOCTree *tree = win.orvex->tocTree;
    tree->setNewTree(d);
    QTreeView *view = tree->getJTree();
    Element *first = firstOfType(d->getRoot(), Element::ELEMENT);
    Element *firstText = first->getChild(0);
    // The second text node is the first child of the sibling two places after the first element.
    Element *secondText = first->getParent()->getChild(first->getParent()->getIndex(first) + 2)->getChild(0);
    QCOMPARE(secondText->getText(), QStringLiteral("<rain> & wind"));

    view->setCurrentIndex(tree->parseTreePathToJTreePath(firstText));
    QCOMPARE(win.orvex->pcdataContent->toPlainText(), firstText->getText());
    record()->setUpdated(Editor::TREE_MODE, false);
    win.orvex->pcdataContent->setPlainText(QStringLiteral("typed"));
    // The tree moves on before the text is committed.
    view->setCurrentIndex(tree->parseTreePathToJTreePath(secondText));
    QCOMPARE(firstText->getText(), QStringLiteral("typed"));
    QCOMPARE(secondText->getText(), QStringLiteral("<rain> & wind"));
    QCOMPARE(win.orvex->pcdataContent->toPlainText(), QStringLiteral("<rain> & wind"));
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));

    // Ctrl+Enter with nothing selected and nothing shown.
    win.orvex->setEnablePCDATA(false);
    view->clearSelection();
    view->setCurrentIndex(QModelIndex());
    // With no argument, setContent reports the missing node just as setContent(true) does.
    dialog()->setContent();
    QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"))});
}

void TestContentDialog::findResultSelectsInTheTree()
{
    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    record()->setDocument(d);
    TOCTree *tree = win.orvex->tocTree;
    tree->setNewTree(d);
    FindResultTable *found = win.orvex->findResultTable;
    QList<arbolex::ElementRef> results;
    for (int i = 0; i < d->getRoot()->numElements(); ++i)
        if (d->getRoot()->getChild(i)->getType() == Element::ELEMENT)
            results << d->getRoot()->getChild(i);
    found->setData(results);
    // Column 0 is sorted descending, so row 0 holds the last node found.
    found->getSorter()->sortByColumn(0, false);

    // Row 0 shows the last node found, after the sort.
    found->getTable()->selectRow(0);
    QCOMPARE(tree->getSelectedElement(), results.last().get());
    QVERIFY(!tree->isFromFind());
    found->getTable()->selectRow(1);
    QCOMPARE(tree->getSelectedElement(), results.first().get());
    // An empty selection does nothing.
    found->getTable()->clearSelection();
    // Clearing the table's selection leaves the tree's selection where it was.
    QCOMPARE(tree->getSelectedElement(), results.first().get());
    // A node taken out of the tree clears the tree's selection.
    d->getRoot()->removeChild(results.last().get());
    tree->setNewTree(d);
    found->getTable()->selectRow(0);
    QVERIFY(!tree->getSelectedElement());
    QCOMPARE(FindResultTable::cellText(results.last().get(), 0), QStringLiteral("<rain> & wind"));
}

void TestContentDialog::findCells_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cell");

    QTest::newRow("text") << "<r>short</r>" << 0 << "short";
    // Text longer than 100 characters is cut to its first 100: 250 x's give 100.
    QTest::newRow("long text is cut") << QStringLiteral("<r>%1</r>").arg(QString(250, u'x')) << 0
                                      << QString(100, u'x');
    // Kind 2 writes the attributes as name="value" pairs separated by " , ".
    QTest::newRow("attributes") << "<r a=\"1\" b=\"2\"/>" << 2 << "a=\"1\" , b=\"2\"";
    QTest::newRow("no attributes") << "<r/>" << 2 << "";
}

void TestContentDialog::findCells()
{
    QFETCH(QString, xml);
    QFETCH(int, kind);
    QFETCH(QString, cell);
    arbolex::DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(xml);
    d->parse(in, QUrl(), true);
    QCOMPARE(FindResultTable::cellText(d->getRoot(), kind), cell);
}

void TestContentDialog::findResultsSortAndReset()
{
    FindResultTable *found = win.orvex->findResultTable;
    QTableView *table = found->getTable();
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(),
             OrvexResource::getMessage(QStringLiteral("orvex.text.findres.h0")));
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(),
             OrvexResource::getMessage(QStringLiteral("orvex.text.findres.h1")));

    arbolex::DocumentRef d = parsed(QStringLiteral("notes.xml"));
    QList<arbolex::ElementRef> results;
    for (int i = 0; i < d->getRoot()->numElements(); ++i)
        if (d->getRoot()->getChild(i)->getType() == Element::ELEMENT)
            results << d->getRoot()->getChild(i);
    // An attribute search shows the attributes in column 1. Column 0 holds each node's place in
    // the order found, counted from 1, so after the descending sort row 0 shows 2.
    found->setData(results, FindResultTable::ATTRIBUTE_SEARCH);
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("day=\"mon\""));
    found->getSorter()->sortByColumn(0, false);
    QCOMPARE(table->model()->index(0, 0).data().toInt(), 2);
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("day=\"tue\""));
    // A new search shows the order found again; clearing empties it.
    found->setData(results);
    QCOMPARE(table->model()->index(0, 0).data().toInt(), 1);
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("Heron on the east bank."));
    table->selectRow(1);
    // initEditor empties the table, its selection and the stored results.
    win.orvex->initEditor();
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(found->getFindResult().isEmpty());
}

// Once the window's own destructor has run, nothing its tabs and parts emit
// as they go reaches it or its content command.
void TestContentDialog::goneParts()
{
    QVERIFY(dialog() && dialog()->contentAction());
    // The content tab is made current so that a tab change emitted during teardown would matter.
    win.orvex->tpResult->setCurrentIndex(Editor::PCDATACONTENT);
    // The probe watches the dialog and its content action across the window's destruction. The
    // test requires that it fired and that nothing is left.
    TeardownProbe<ContentDialog> probe(dialog(), {dialog()->contentAction()});
    // The responder goes first, in the same order as cleanup.
    responder.reset();
    win.frame.reset();
    QVERIFY(probe.fired());
    QCOMPARE(probe.left(), 0);
}

QTEST_MAIN(TestContentDialog)
#include "tst_contentdialog.moc"
