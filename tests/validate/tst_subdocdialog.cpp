// The sub-document editor on a loaded main panel with a DocBook 4.5 article
// (its DTD through the system catalog): the element copy, the locks it
// holds and what they refuse, validating and putting the edited content
// back (OK, Apply twice), failures that keep the document, closing on a
// new document, the error list's clicks, the text-node commands while it
// shows, and a tree that stays valid after scripted edits.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/LoadedOrvex.h"
#include "app/TreeFixtures.h"
#include "app/ElementView.h"
#include "app/ElementViewFactory.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/DocUpdateDialog.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/TOCPopupMenu.h"
#include "gui/ElementTreeNode.h"
#include "gui/MessageDialog.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"
#include "support/FileBytes.h"
#include "support/Xmllint.h"
#include "validate/DTDErrorDialog.h"
#include "validate/SourceText.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"

#include <QLabel>

using namespace arbolex;

namespace {

// Appends name to the validate folder under the compile-time ORVEX_TEST_DATA directory, so
// "article.xml" becomes "<data>/validate/article.xml". validate() sends absolute paths, such as
// files in the temporary directory, past this.
QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/validate/") + name;
}

// The text of the last para child of e.
QString lastPara(Element *e)
{
    // Counts down from the last child. With three children, the test i-- > 0 sees 3, 2 and 1, so
    // the body runs with i = 2, 1, 0. A null e starts at 0 and never enters the loop.
    for (int i = e ? e->numElements() : 0; i-- > 0;) {
        Element *c = e->getChild(i);
        // Only element nodes tagged para count; text, comment and CDATA children are passed over.
        // Of a matching para, only its first child is read.
        if (c->getType() == Element::ELEMENT && c->getTagName()->toString() == QLatin1String("para"))
            return c->numElements() ? c->getChild(0)->getText() : QString();
    }
    // "(none)" keeps "no para at all" apart from a para with no children, which gives an empty
    // string. A failing QCOMPARE then shows which case happened.
    return QStringLiteral("(none)");
}

// The first child of e of a node kind.
Element *ofKind(Element *e, int kind)
{
    // A null e gives nullptr without reading anything. kind is compared with getType(), as in
    // Element::PCDATA, COMMENT or CDATA.
    for (int i = 0; e && i < e->numElements(); ++i) {
        if (e->getChild(i)->getType() == kind)
            return e->getChild(i);
    }
    return nullptr;
}

// A node whose serialisation fails, as a stream that runs out of room would.
class FailingNode : public ElementView
{
public:
    FailingNode() : ElementView(Name::create(QStringLiteral("para")), Element::ELEMENT, 0, 0) {}
    // Throws on every call, whatever the stream. unwritableContentLocksNothing adds this node
    // under a section, so writing that section's content for the editor fails.
    void save(XMLOutputStream &) const override { throw IOException(QStringLiteral("no room")); }
};

} // namespace

// QtTest runs init before each slot and cleanup after it. Every test therefore starts from a fresh
// window with article.xml loaded and validated, and ends with that window destroyed. Message boxes
// never appear on screen; they are collected in boxes.
class TestSubDocDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each slot ending in _data supplies rows to the slot of the same name without the suffix.
    // QtTest runs that test once per row, with init and cleanup around each run.
    void cloneElementCopiesOnlyTheNode();
    void starting_data();
    void starting();
    void locks();
    void unwritableContentLocksNothing();
    void validateThenOk();
    void validateApplyEditValidateApply();
    void failuresKeepTheDocument_data();
    void failuresKeepTheDocument();
    void idsFollowTheTree();
    void withoutTheDocument();
    void droppingTheTreeClosesTheEditor_data();
    void droppingTheTreeClosesTheEditor();
    void pendingEditsStopDocumentCommands_data();
    void pendingEditsStopDocumentCommands();
    void unchangedContentStaysAsItWas_data();
    void unchangedContentStaysAsItWas();
    void treeEditsInsideAreRefused_data();
    void treeEditsInsideAreRefused();
    void errorClickMovesTheCaret();
    void errorsAtTheEndStandOnTheLastLine();
    void errorClickInAnEntity();
    void textNodesGoIntoTheEditor();
    void scriptedEditsStayValid();

private:
    // Returns the document manager's top record. After initMemory this record can hold no
    // document, which withoutTheDocument checks through getDocument.
    XMLDocument *record() const { return w.orvex->xman->getTop(); }
    // Dereferences the document without a check, so call it only while a document is loaded.
    Element *root() const { return record()->getDocument()->getRoot(); }
    bool validate(const QString &file);
    void select(const Element *e);
    // Opens the editor on e through the Component Manager's command.
    SubDocDialog *open(const Element *e);
    // Tests clear this cell with setMessage(QString()) just before a command. Any message read
    // afterwards therefore came from that command.
    QString status() const { return w.orvex->getStatusBar()->messageCell()->text(); }
    ElementDialog *components() const { return w.orvex->getElementDialog(); }
    // Types text at the end of the editor's text.
    static void type(SubDocDialog *d, const QString &text)
    {
        TextCanvas *view = d->getEditor();
        const int last = view->getLineCount() - 1;
        view->insertString(last, int(view->getLine(last).size()), text);
    }

    // Replaced in init on every test. Its frame is reset in cleanup, which takes the editor and
    // its locks with it.
    LoadedOrvex::Window w;
    // Holds the messages of every message box requested since init cleared it, in order.
    QStringList boxes;
    // Lives as long as the test object, so files from earlier tests can still be there. Tests that
    // reuse a name remove the file first.
    QTemporaryDir dir;
};

// The responder is installed once for all tests. It records each message and returns a default
// Answer, so no modal box stops the run.
void TestSubDocDialog::initTestCase()
{
    MessageDialog::setResponder([this](const MessageDialog::Request &r) {
        boxes << r.message;
        return MessageDialog::Answer();
    });
}

// boxes is cleared before the window opens, so messages raised while loading are counted against
// the test. A failing QVERIFY here fails the test that is about to run.
void TestSubDocDialog::init()
{
    boxes.clear();
    w = LoadedOrvex::open();
    QVERIFY(components());
    QVERIFY(validate(QStringLiteral("article.xml")));
}

void TestSubDocDialog::cleanup()
{
    // Destroying the frame ends the editor, its locks and any state a test left behind.
    w.frame.reset();
}

// Relative names are resolved under the fixture folder, and absolute paths such as temporary
// copies are used as they are. After a load, both updated flags are cleared, so each test starts
// with no unsaved edits. droppingTheTreeClosesTheEditor relies on this when it expects New to ask
// nothing.
bool TestSubDocDialog::validate(const QString &file)
{
    if (!w.validateFile(QDir::isAbsolutePath(file) ? file : fixture(file)))
        return false;
    record()->setUpdated(Editor::TREE_MODE, false);
    record()->setUpdated(Editor::DOC_MODE, false);
    return true;
}

void TestSubDocDialog::select(const Element *e)
{
    // A failing QVERIFY here records the failure but returns only from select, so the caller
    // continues with the test already marked as failed.
    const QModelIndex i = w.orvex->tocTree->parseTreePathToJTreePath(e);
    QVERIFY(i.isValid());
    // The commands under test act on this current row of the tree.
    w.orvex->tocTree->getJTree()->setCurrentIndex(i);
}

// Goes through the Component Manager's command, as a user would.
SubDocDialog *TestSubDocDialog::open(const Element *e)
{
    select(e);
    w.orvex->getAction(ElementDialog::editSubDocAction)->trigger();
    // Read after the trigger, because the dialog may not exist before the first opening. It can
    // also stay around hidden after a close, so it counts as opened only when visible. A refused
    // start gives nullptr, which callers catch with QVERIFY(d).
    SubDocDialog *d = w.orvex->valMenu->subDocDialog;
    return d && d->isVisible() ? d : nullptr;
}

void TestSubDocDialog::cloneElementCopiesOnlyTheNode()
{
    // The copy has the kind, tag, position and attributes in order, and no
    // parent or children; changing it leaves the original alone.
    ElementViewFactory factory;
    // A root element with no parent, to show that the copy does not take the parent of e.
    Ref<Element> parent =
        factory.createElement(nullptr, Element::ELEMENT, Name::create(QStringLiteral("doc")), QString(), 1, 1);
    Ref<Element> e =
        factory.createElement(parent.get(), Element::ELEMENT, Name::create(QStringLiteral("sect")), QString(), 7, 3);
    e->setAttribute(QStringLiteral("id"), QStringLiteral("s1"));
    // The raw "<" checks that the stored value is copied as it is, unescaped, while toString on
    // the first attribute gives the id="s1" form.
    e->setAttribute(QStringLiteral("role"), QStringLiteral("a<b"));
    // A text child, so the copy's zero child count shows that children were left out.
    factory.createElement(e.get(), Element::PCDATA, nullptr, QStringLiteral("body"), 0, 0);

    Ref<Element> copy = SubDocDialog::cloneElement(e.get());
    QVERIFY(copy);
    QCOMPARE(copy->getType(), int(Element::ELEMENT));
    QCOMPARE(copy->getTagName()->toString(), QStringLiteral("sect"));
    QCOMPARE(copy->getParent(), nullptr);
    QCOMPARE(copy->numElements(), 0);
    QCOMPARE(copy->getLine(), 7);
    QCOMPARE(copy->getColumn(), 3);
    const Attributes *list = copy->getAttributeList();
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->get(0).toString(), QStringLiteral("id=\"s1\""));
    QCOMPARE(list->get(1).getValue(), QStringLiteral("a<b"));

    // Changing the copy's id while the original keeps "s1" shows the two do not share an attribute
    // list.
    copy->setAttribute(QStringLiteral("id"), QStringLiteral("s2"));
    QCOMPARE(e->getAttribute(QStringView(u"id")), QStringLiteral("s1"));

    // A comment node keeps its text in the copy, and a null input gives a null copy.
    Ref<Element> comment = factory.createElement(nullptr, Element::COMMENT, nullptr, QStringLiteral(" note "), 0, 0);
    QCOMPARE(SubDocDialog::cloneElement(comment.get())->getText(), QStringLiteral(" note "));
    QVERIFY(!SubDocDialog::cloneElement(nullptr));
}

void TestSubDocDialog::starting_data()
{
    // node selects an entry of the table in starting(). status is the expected status text, and
    // locks is how many elements the open editor locks: the element and each ancestor up to the
    // root element. location is the path field, which starts with a space.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("locks");
    QTest::addColumn<QString>("location");
    // listitem, orderedlist, section, article: four locks, the same four names as in the location.
    QTest::newRow("three levels below the root") << "listitem" << "" << 4 << " article > section > orderedlist > listitem";
    QTest::newRow("below the root") << "section" << "" << 2 << " article > section";
    QTest::newRow("empty element") << "xref" << "" << 4 << " article > section > para > xref";
    // The root element and the node kinds that are not elements are refused through the status
    // bar; nothing opens and nothing is locked.
    QTest::newRow("root element") << "article" << ElementDialog::ROOT_REFUSED << 0 << "";
    QTest::newRow("text") << "text" << ElementDialog::FRAGMENT_REFUSED << 0 << "";
    QTest::newRow("comment") << "comment" << ElementDialog::FRAGMENT_REFUSED << 0 << "";
    QTest::newRow("CDATA") << "cdata" << ElementDialog::FRAGMENT_REFUSED << 0 << "";
    // With no selection, the status stays empty and a message box is raised instead, as checked in
    // starting().
    QTest::newRow("no selection") << "" << "" << 0 << "";
    // The same section as the "below the root" row, but with the main window in document mode. The
    // command then does nothing and leaves the status empty.
    QTest::newRow("text mode") << "text mode" << "" << 0 << "";
}

void TestSubDocDialog::starting()
{
    QFETCH(QString, node);
    QFETCH(QString, status);
    QFETCH(int, locks);
    QFETCH(QString, location);
    // why is the first section of the root. how is the sibling right after it, which holds the
    // ordered list, the comment and the program listing.
    Element *why = child(root(), "section");
    Element *how = root()->getChild(root()->getIndex(why) + 1);
    Element *listitem = child(child(how, "orderedlist"), "listitem");
    Element *para = child(why, "para");
    // The "text mode" key reuses why, so that row differs from "below the root" only in the
    // editing mode.
    const QHash<QString, Element *> nodes{
        {"listitem", listitem},
        {"section", why},
        {"xref", child(para, "xref")},
        {"article", root()},
        {"text", ofKind(para, Element::PCDATA)},
        {"comment", ofKind(how, Element::COMMENT)},
        {"cdata", ofKind(child(how, "programlisting"), Element::CDATA)},
        {"text mode", why}};
    // The Component Manager's command with nothing selected must raise exactly one box, with the
    // not-selected message, and must leave the status empty.
    if (node.isEmpty()) {
        w.orvex->tocTree->getJTree()->selectionModel()->clear();
        w.orvex->getStatusBar()->setMessage(QString());
        w.orvex->getAction(ElementDialog::editSubDocAction)->trigger();
        QCOMPARE(boxes, QStringList{OrvexResource::getMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"))});
    } else {
        // Fails the row if the fixture lacks the node, rather than selecting a null element.
        QVERIFY(nodes.value(node));
        select(nodes.value(node));
        // The mode is switched after selecting, so the selection stays and only the mode differs.
        if (node == QLatin1String("text mode"))
            w.orvex->changeEditingMode(Editor::DOC_MODE);
        w.orvex->getStatusBar()->setMessage(QString());
        // Through the validation menu's command, which does the same.
        ValMenu::SubValidateAction(w.orvex->valMenu).actionPerformed(ValMenu::subvalAction);
        QVERIFY(boxes.isEmpty());
    }
    QCOMPARE(this->status(), status);
    QCOMPARE(components()->lockingElement.size(), locks);
    SubDocDialog *d = w.orvex->valMenu->subDocDialog;
    // The dialog is visible exactly when locks are expected. Every refused row leaves it hidden or
    // absent.
    QCOMPARE(d && d->isVisible(), locks > 0);
    if (!locks)
        return;
    // The chain from the element up to the root element, never the document.
    Element *e = nodes.value(node);
    // The list runs outward from the edited element. For listitem, entry 0 is the listitem, 1 the
    // orderedlist, 2 the section how, and 3 the article.
    for (int i = 0; i < locks; ++i, e = e->getParent())
        QCOMPARE(components()->lockingElement.at(i).get(), e);
    // The document node is the root element's parent, yet it is not locked.
    QVERIFY(!components()->isLock(record()->getDocument().get()));
    QCOMPARE(d->windowTitle(), QStringLiteral("Edit SubDocument"));
    QCOMPARE(d->getLocationField()->text(), location);
    QCOMPARE(d->size(), QSize(SubDocDialog::WIDTH, SubDocDialog::HEIGHT));
    // Apply starts disabled; only a successful validation turns it on, as validateThenOk shows.
    QVERIFY(!d->getApplyButton()->isEnabled());
    // The content without the element's own tags; an empty element gives
    // an empty text.
    const QString text = d->getEditor()->getLine(0);
    // The first line must not hold the element's own start tag, such as "<section ", because the
    // editor shows only the content.
    QVERIFY(!text.contains(QLatin1String("<") + node + QLatin1String(" ")));
    if (node == QLatin1String("xref")) {
        QCOMPARE(d->getEditor()->getLineCount(), 1);
        QCOMPARE(text, QString());
    }
    // Cancel ends the sub-document lock, hides the dialog and leaves the lock list empty.
    QVERIFY(w.orvex->isSubDocumentLocked());
    d->getCancelButton()->click();
    QVERIFY(!d->isVisible());
    QVERIFY(!w.orvex->isSubDocumentLocked());
    QVERIFY(!components()->lockingElement.size());
}

void TestSubDocDialog::locks()
{
    Element *how = root()->getChild(root()->getIndex(child(root(), "section")) + 1);
    Element *list = child(how, "orderedlist");
    // The filter set before opening is the one that closing brings back at the end, even though it
    // is changed in between.
    components()->setValidMode(ElementDialog::AllElement);
    SubDocDialog *d = open(child(list, "listitem"));
    QVERIFY(d);
    // The ancestor section is locked, but its title, a sibling of the chain, is not.
    QVERIFY(components()->isLock(how));
    QVERIFY(!components()->isLock(child(how, "title")));

    // The text pane losing the focus over the edited element edits nothing
    // and refuses nothing.
    select(child(list, "listitem"));
    w.orvex->getStatusBar()->setMessage(QString());
    // The status was cleared just before, so any refusal message would show here.
    w.orvex->getContentDialog()->setContent(false);
    QCOMPARE(status(), QString());

    // Validating the whole document is refused.
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    // The full validation is refused with a LOCKED box, and isRunning shows that no validation
    // started.
    w.orvex->getAction(ValMenu::valAction)->trigger();
    QCOMPARE(boxes, QStringList{ValMenu::LOCKED});
    QVERIFY(!w.orvex->valMenu->isRunning());

    // Typing in the sub-document editor marks nothing; the main source
    // view and the tree are marked while locked.
    type(d, QStringLiteral(" "));
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
    QVERIFY(!record()->isUpdated(Editor::DOC_MODE));
    // Typing at the start of the main source view marks DOC_MODE, which typing in the sub-document
    // editor did not.
    w.orvex->getMyEditor()->insertString(0, 0, QStringLiteral(" "));
    QVERIFY(record()->isUpdated(Editor::DOC_MODE));
    record()->setUpdated(Editor::TREE_MODE, true);
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));

    // A second sub-document command while edits wait: the editor stays on
    // its element.
    const int locks = components()->lockingElement.size();
    select(child(how, "title"));
    w.orvex->getAction(ElementDialog::editSubDocAction)->trigger();
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    QCOMPARE(components()->lockingElement.size(), locks);
    QCOMPARE(d->getEditedElement(), child(list, "listitem"));

    // The lock follows a replaced element and keeps its place.
    Ref<Element> replacement = SubDocDialog::cloneElement(list);
    // The clone has no parent, so the chain cannot be rebuilt from parents. changeLockElement puts
    // the clone at the list's index 1 and keeps the count at 4, and the old list is no longer
    // locked.
    components()->changeLockElement(list, replacement.get());
    QCOMPARE(components()->lockingElement.at(1).get(), replacement.get());
    QCOMPARE(components()->lockingElement.size(), 4);
    QVERIFY(!components()->isLock(list));

    // A DTD error window's closing leaves the lock to the editor.
    auto *errors = new DTDErrorDialog(w.frame.get(), w.orvex);
    errors->show();
    errors->getOkButton()->click();
    QVERIFY(components()->isLock());

    // Closing gives the list filter back and ends every lock.
    components()->setValidMode(ElementDialog::ValidElement);
    d->close();
    QVERIFY(!d->isVisible());
    QVERIFY(!components()->isLock());
    QCOMPARE(components()->getValidMode(), int(ElementDialog::AllElement));
}

// init opens a new window for the next test, so the failing child added here does not carry over.
void TestSubDocDialog::unwritableContentLocksNothing()
{
    Element *why = child(root(), "section");
    const ElementRef bad(new FailingNode);
    why->addChild(bad.get());
    select(why);
    w.orvex->getAction(ElementDialog::editSubDocAction)->trigger();
    // The failure shows only in the status bar: no box is raised, no element is locked and no
    // editor is shown.
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.unwritable")));
    QVERIFY(!components()->isLock());
    // isNull covers a window where the dialog was never created.
    QVERIFY(w.orvex->valMenu->subDocDialog.isNull() || !w.orvex->valMenu->subDocDialog->isVisible());
}

void TestSubDocDialog::validateThenOk()
{
    // Held in an ElementRef so the replaced section can still be read afterwards, as getParent()
    // does below.
    const ElementRef why(child(root(), "section"));
    // The replacement is looked for at this same row of the root.
    const int index = root()->getIndex(why.get());
    SubDocDialog *d = open(why.get());
    QVERIFY(d);
    // The typed text ends in "\n", which adds one line. A count of lines + 1 after validation
    // shows that the end tag added for the parse was taken out again.
    const int lines = d->getEditor()->getLineCount();
    type(d, QStringLiteral("<para>Added first.</para>\n"));
    d->getValidateButton()->click();
    QCOMPARE(d->getErrorList()->rows(), QStringList{SubDocDialog::SUCCESS});
    QVERIFY(d->getApplyButton()->isEnabled());
    // The end tag the parse read is not left in the text.
    QCOMPARE(d->getEditor()->getLineCount(), lines + 1);
    // Validating alone leaves the tree unmarked.
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));

    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    QVERIFY(!components()->isLock());
    // OK replaces the section with a new element at the same index.
    Element *now = root()->getChild(index);
    QVERIFY(now != why.get());
    // The id is on the section's own start tag, which the editor does not show. The replacement
    // therefore carries the old element's attributes rather than anything parsed from the text.
    QCOMPARE(now->getAttribute(QStringLiteral("id")), QStringLiteral("why"));
    QCOMPARE(lastPara(now), QStringLiteral("Added first."));
    QCOMPARE(why->getParent(), nullptr);
    // In the tree at the same row, selected, and the structure view marked.
    const QModelIndex row = w.orvex->tocTree->parseTreePathToJTreePath(now);
    QVERIFY(row.isValid());
    QCOMPARE(w.orvex->tocTree->getJTree()->currentIndex(), row);
    QCOMPARE(w.orvex->tocTree->getSelectedElement(), now);
    // The model node's position within its parent equals index, so the tree model was updated at
    // the same row.
    QCOMPARE(w.orvex->tocTree->getModel()->nodeFromIndex(row)->getParent()->getIndex(
                 w.orvex->tocTree->getModel()->nodeFromIndex(row)),
             index);
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));

    // OK right after an opening changes nothing.
    const QString before = serialise(record()->getDocument());
    d = open(child(now, "para"));
    QVERIFY(d);
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(serialise(record()->getDocument()), before);
}

void TestSubDocDialog::validateApplyEditValidateApply()
{
    const ElementRef why(child(root(), "section"));
    const int index = root()->getIndex(why.get());
    SubDocDialog *d = open(why.get());
    QVERIFY(d);
    type(d, QStringLiteral("<para>One.</para>"));
    d->getValidateButton()->click();
    // Apply puts the text in but keeps the dialog open, and turns itself off until the next
    // validation.
    d->getApplyButton()->click();
    QVERIFY(d->isVisible());
    QVERIFY(!d->getApplyButton()->isEnabled());
    const ElementRef first(root()->getChild(index));
    QVERIFY(first.get() != why.get());
    // Both the first lock entry and the edited element follow the replacement. The next Apply
    // therefore replaces first, not the detached why.
    QCOMPARE(components()->lockingElement.first().get(), first.get());
    QCOMPARE(d->getEditedElement(), first.get());

    // An edit after a successful validation switches Apply off.
    type(d, QStringLiteral("<para>Two.</para>"));
    d->getValidateButton()->click();
    QVERIFY(d->getApplyButton()->isEnabled());
    type(d, QStringLiteral("<para>Three.</para>"));
    QVERIFY(!d->getApplyButton()->isEnabled());
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.validate.again")));
    QVERIFY(w.orvex->valMenu->hasUnappliedSubDocument());
    d->getValidateButton()->click();
    // Every text is typed at the end of the last line, so "Two." comes before "Three." and
    // lastPara sees "Three.". The second Apply replaces first and detaches it.
    d->getApplyButton()->click();
    Element *second = root()->getChild(index);
    QVERIFY(second != first.get());
    QCOMPARE(first->getParent(), nullptr);
    QCOMPARE(lastPara(second), QStringLiteral("Three."));
    QCOMPARE(components()->lockingElement.first().get(), second);
    QVERIFY(!w.orvex->valMenu->hasUnappliedSubDocument());

    // OK with edits not yet validated validates them and puts them in.
    type(d, QStringLiteral("<para>Four.</para>"));
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(lastPara(root()->getChild(index)), QStringLiteral("Four."));
    QVERIFY(!components()->isLock());
}

void TestSubDocDialog::failuresKeepTheDocument_data()
{
    // text is typed at the end of the content, and error is a substring expected somewhere in the
    // error list. An empty error matches any list, so the not-well-formed row only requires some
    // error to appear.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("not well-formed") << "<para>open\n" << "";
    QTest::newRow("not allowed here") << "<listitem/>\n" << "listitem";
    // The id how is already used in the document, so declaring it in the edited text clashes.
    QTest::newRow("an ID the document holds") << "<para id=\"how\">x</para>\n" << "ID how already defined";
    QTest::newRow("a reference to nothing") << "<para><xref linkend=\"nowhere\"/></para>\n" << "nowhere";
}

void TestSubDocDialog::failuresKeepTheDocument()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    // The document is kept by reference to show that the same object is still loaded after the
    // failure.
    const DocumentRef doc = record()->getDocument();
    const QString before = serialise(doc);
    Element *why = child(root(), "section");
    SubDocDialog *d = open(why);
    QVERIFY(d);
    type(d, text);
    // The count is taken after typing. It is unchanged after validation, so nothing added for the
    // parse stays in the text.
    const int lines = d->getEditor()->getLineCount();
    d->getValidateButton()->click();
    QVERIFY(!d->getApplyButton()->isEnabled());
    QVERIFY(!d->getErrorList()->rows().isEmpty());
    QVERIFY2(d->getErrorList()->rows().join(u'\n').contains(error), qPrintable(d->getErrorList()->rows().join(u'\n')));
    QCOMPARE(d->getEditor()->getLineCount(), lines);
    // The record, the tree model's root and why's row in the tree all still point to the unchanged
    // document.
    QCOMPARE(record()->getDocument(), doc);
    QCOMPARE(w.orvex->tocTree->getModel()->getRoot()->getElement(), doc.get());
    QVERIFY(w.orvex->tocTree->parseTreePathToJTreePath(why).isValid());
    // OK after the failure closes, changing nothing.
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    // Compared with the serialisation taken before the editor opened.
    QCOMPARE(serialise(record()->getDocument()), before);
}

void TestSubDocDialog::idsFollowTheTree()
{
    // An ID given elsewhere in the tree while the editor is open counts at
    // the next validation; one the applied text gave stays the element's own.
    Element *why = child(root(), "section");
    Element *how = root()->getChild(root()->getIndex(why) + 1);
    SubDocDialog *d = open(why);
    QVERIFY(d);
    type(d, QStringLiteral("<para id=\"fresh\">x</para>"));
    // The first parse passes. After applyEdits puts the text in, the id "fresh" belongs to the
    // edited element's own content, so parsing again still passes.
    QVERIFY(d->parseSubDocument());
    d->applyEdits();
    QVERIFY(d->parseSubDocument());
    // The same id is set on the other section's title, and the tree is marked as edited, as a tree
    // command would do, before the next parse.
    child(how, "title")->setAttribute(QStringLiteral("id"), QStringLiteral("fresh"));
    record()->setUpdated(Editor::TREE_MODE, true);
    QVERIFY(!d->parseSubDocument());
    QCOMPARE(d->getErrorList()->rows().size(), 1);
    QVERIFY(d->getErrorList()->rows().first().contains(QLatin1String("ID fresh already defined")));
    d->close();
}

void TestSubDocDialog::withoutTheDocument()
{
    // A memory reset that keeps the editor open (a failed DTD load): Apply
    // and Validate refuse, saying so, and the text stays.
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    type(d, QStringLiteral("<para>Kept.</para>"));
    d->getValidateButton()->click();
    QVERIFY(d->getApplyButton()->isEnabled());
    // Drops the loaded document while the editor stays open.
    w.orvex->initMemory();
    QVERIFY(!record()->getDocument());
    // updateTOCTree refuses with no document, says so in the status bar, switches Apply off and
    // leaves the dialog open.
    QVERIFY(!d->updateTOCTree(false));
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.no.document")));
    QVERIFY(!d->getApplyButton()->isEnabled());
    QVERIFY(d->isVisible());
    QVERIFY(!d->parseSubDocument());
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.no.document")));
    // The typed text is still at the end of the last line.
    QVERIFY(d->getEditor()->getLine(d->getEditor()->getLineCount() - 1).endsWith(QLatin1String("<para>Kept.</para>")));
    d->close();
    // Closing still releases every lock when no document is loaded.
    QVERIFY(!components()->isLock());
}

void TestSubDocDialog::droppingTheTreeClosesTheEditor_data()
{
    QTest::addColumn<QString>("command");
    // Action names as getAction takes them.
    QTest::newRow("new") << FileMenu::newAction;
    QTest::newRow("free memory") << Orvex::gcAction;
}

void TestSubDocDialog::droppingTheTreeClosesTheEditor()
{
    // Nothing waits in the editor and the tree holds no edits: New and Free
    // Memory ask nothing, drop the tree and close the editor on it.
    QFETCH(QString, command);
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    int asked = 0;
    {
        // The responder counts questions and would answer 2. It is installed only for this block,
        // and the count staying at 0 shows that nothing was asked.
        DocUpdateDialog::ScopedResponder answer([&](const DocUpdateDialog::Request &) {
            ++asked;
            return 2;
        });
        w.orvex->getAction(command)->trigger();
    }
    QCOMPARE(asked, 0);
    QVERIFY(!d->isVisible());
    QVERIFY(!components()->isLock());
    // The tree was dropped along with the editor.
    QVERIFY(!record()->getDocument());

    // The file worker's memory reset closes it too.
    QVERIFY(validate(QStringLiteral("article.xml")));
    d = open(child(root(), "section"));
    QVERIFY(d);
    // Called directly, as the file worker does, and it closes the editor in the same way.
    w.orvex->valMenu->closeSubDocument();
    QVERIFY(!d->isVisible());
    QVERIFY(!components()->isLock());
}

void TestSubDocDialog::pendingEditsStopDocumentCommands_data()
{
    QTest::addColumn<QString>("command");
    // Nine rows, one per command. "close the window" is not an action name; run() handles it by
    // closing the frame.
    for (const char *command : {"new", "newWizard", "open", "openval", "save", "saveas", "garbage collection",
                                "exit", "close the window"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestSubDocDialog::pendingEditsStopDocumentCommands()
{
    // Text typed in the sub-document editor and not yet applied: every
    // command that would write, replace or drop the tree stops, says why
    // and brings the editor forward; nothing is asked, chosen or written.
    QFETCH(QString, command);
    // The fixture is copied to a writable temporary file so that Save has a target to write. The
    // old copy is removed first, because QFile::copy does not overwrite an existing file.
    const QString path = dir.filePath(QStringLiteral("pending.xml"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture(QStringLiteral("article.xml")), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(validate(path));
    // The file's text before the command, used to show that nothing was written.
    const QByteArray bytes = SourceText::fileText(path).toUtf8();
    const DocumentRef doc = record()->getDocument();
    const QString tree = serialise(doc);

    int asked = 0;
    int chosen = 0;
    int exits = 0;
    // Questions about unsaved edits are counted and answered with 2.
    DocUpdateDialog::ScopedResponder answer([&](const DocUpdateDialog::Request &) {
        ++asked;
        return 2;
    });
    // Every file chooser is counted and returns an empty name.
    FileMenu::ScopedChooser chooser([&](QFileDialog &) {
        ++chosen;
        return QString();
    });
    // The exit handler counts exits instead of ending the process. It captures exits by reference,
    // so it is removed after each run and installed again before the second one.
    FileMenu::setExitHandler([&](int) { ++exits; });
    // Closing the window goes through the frame's close; every other row triggers the named
    // action.
    const auto run = [&] {
        if (command == QLatin1String("close the window"))
            w.frame->close();
        else
            w.orvex->getAction(command)->trigger();
    };

    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    type(d, QStringLiteral("<para>Unapplied.</para>"));
    // The main frame is made active first, so the active-window check after the command shows that
    // the command brought the editor forward. QTRY waits for the window system.
    w.frame->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w.frame.get());
    w.orvex->getStatusBar()->setMessage(QString());
    run();
    FileMenu::setExitHandler(nullptr);
    QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    QCOMPARE(asked, 0);
    QCOMPARE(chosen, 0);
    QCOMPARE(exits, 0);
    QVERIFY(d->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(d));
    QVERIFY(w.orvex->valMenu->hasUnappliedSubDocument());
    QVERIFY(d->getEditor()->getLine(d->getEditor()->getLineCount() - 1).endsWith(QLatin1String("Unapplied.</para>")));
    QCOMPARE(record()->getDocument(), doc);
    QCOMPARE(serialise(doc), tree);
    QVERIFY(!record()->isUpdated(Editor::TREE_MODE));
    // The file on disk is byte for byte what it was before the command.
    QCOMPARE(SourceText::fileText(path).toUtf8(), bytes);

    // Once applied, the command goes on: Save writes the typed text, the
    // others ask about the tree's unsaved edits (and are cancelled here).
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    QVERIFY(record()->isUpdated(Editor::TREE_MODE));
    FileMenu::setExitHandler([&](int) { ++exits; });
    run();
    FileMenu::setExitHandler(nullptr);
    // Waits for the file worker, so a save started by the command has finished before the checks.
    w.orvex->ioMan->waitForIdle();
    QVERIFY(status() != OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    QCOMPARE(exits, 0);
    // Save writes without asking, and Save As opens the chooser once. Every other command asks
    // once, because the OK above marked the tree as edited.
    if (command == QLatin1String("save")) {
        QCOMPARE(asked, 0);
        QTRY_VERIFY(SourceText::fileText(path).contains(QLatin1String("<para>Unapplied.</para>")));
    } else if (command == QLatin1String("saveas")) {
        QCOMPARE(chosen, 1);
    } else {
        QCOMPARE(asked, 1);
    }
}

namespace {

// The element below e whose id attribute is id.
Element *byId(Element *e, const QString &id)
{
    // A depth-first walk that checks e itself before its children, in child order, and returns the
    // first match. Nodes that are not elements are never matched but are still descended into.
    if (!e)
        return nullptr;
    if (e->getType() == Element::ELEMENT && e->getAttribute(QStringView(u"id")) == id)
        return e;
    for (int i = 0; i < e->numElements(); ++i) {
        if (Element *found = byId(e->getChild(i), id))
            return found;
    }
    return nullptr;
}

} // namespace

void TestSubDocDialog::unchangedContentStaysAsItWas_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("how");
    // Four elements of layout.xml, each crossed with three ways of closing, gives twelve rows
    // named "element: way".
    const QList<std::pair<const char *, const char *>> elements{{"p1", "para ending in text"},
                                                                {"l1", "literallayout ending in an indented line"},
                                                                {"l2", "literallayout ending in a line end"},
                                                                {"c1", "programlisting ending in CDATA"}};
    for (const auto &[id, name] : elements) {
        for (const char *how : {"validate, OK", "validate, apply, cancel", "typed at the end, OK"})
            QTest::addRow("%s: %s", name, how) << QString::fromLatin1(id) << QString::fromLatin1(how);
    }
}

void TestSubDocDialog::unchangedContentStaysAsItWas()
{
    // Saved as a tree before and after: with nothing typed the bytes are
    // the same; with one character typed at the end of the text, that
    // character alone is new, just before the element's end tag.
    QFETCH(QString, id);
    QFETCH(QString, how);
    // Replaces the article that init loaded.
    QVERIFY(validate(QStringLiteral("layout.xml")));
    // Saves the tree to a temporary file and reads its bytes back. A failed save gives a marker,
    // so the comparison fails and shows it.
    const auto saved = [this](const QString &name) {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        if (!w.orvex->fileMenu->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(path), false))
            return QByteArray("<not saved>");
        return readAll(path);
    };
    const QByteArray before = saved(QStringLiteral("layout-before.xml"));
    Element *e = byId(root(), id);
    QVERIFY(e);
    // For p1 this is "</para>", and for c1 the program listing's end tag.
    const QByteArray endTag = "</" + e->getTagName()->toString().toUtf8() + '>';
    SubDocDialog *d = open(e);
    QVERIFY(d);
    // The editor's text on first opening, compared again after reopening.
    const QString text = SourceText::text(d->getEditor());
    const bool typed = how.startsWith(QLatin1String("typed"));
    if (typed)
        type(d, QStringLiteral("Z"));
    d->getValidateButton()->click();
    QCOMPARE(d->getErrorList()->rows(), QStringList{SubDocDialog::SUCCESS});
    if (how == QLatin1String("validate, apply, cancel")) {
        d->getApplyButton()->click();
        d->getCancelButton()->click();
    } else {
        d->getOkButton()->click();
    }
    QVERIFY(!d->isVisible());
    // The element is replaced on every row, even when nothing was typed, yet the bytes must match.
    QVERIFY(byId(root(), id) != e);
    QByteArray expected = before;
    if (typed) {
        // Finds the element's id attribute in the saved text, then the first end tag of its name
        // after it, and inserts Z just before that tag. For example, <para id="p1">text</para>
        // becomes <para id="p1">textZ</para>.
        const qsizetype at = before.indexOf(endTag, before.indexOf("id=\"" + id.toUtf8() + '"'));
        QVERIFY(at > 0);
        expected.insert(at, "Z");
    }
    QCOMPARE(saved(QStringLiteral("layout-after.xml")), expected);

    // Opened again, the editor shows the same text as the first time.
    d = open(byId(root(), id));
    QVERIFY(d);
    QCOMPARE(SourceText::text(d->getEditor()), typed ? text + u'Z' : text);
    d->close();
}

void TestSubDocDialog::treeEditsInsideAreRefused_data()
{
    // The ordered list of the second section is edited as a sub-document.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("refused");
    // Deleting or moving the list or anything inside it is refused. Deleting the section that
    // holds it is refused too, but moving that section up is not. Attribute edits are refused on
    // the list and inside it, and allowed on its section.
    QTest::newRow("delete a list item") << "delete" << "listitem" << true;
    QTest::newRow("delete the edited element") << "delete" << "orderedlist" << true;
    QTest::newRow("delete its section") << "delete" << "section" << true;
    QTest::newRow("delete a sibling") << "delete" << "programlisting" << false;
    QTest::newRow("move a list item") << "move up" << "listitem 2" << true;
    QTest::newRow("move the edited element") << "move up" << "orderedlist" << true;
    QTest::newRow("move its section") << "move up" << "section" << false;
    QTest::newRow("insert into a list item") << "insert" << "listitem" << true;
    QTest::newRow("insert into a sibling") << "insert" << "other section" << false;
    QTest::newRow("Edit Attibute of the edited element") << "edit attribute" << "orderedlist" << true;
    QTest::newRow("Edit Attibute of a list item") << "edit attribute" << "listitem" << true;
    QTest::newRow("Edit Attibute of its section") << "edit attribute" << "section" << false;
    QTest::newRow("Shift-click on a list item") << "shift-click" << "listitem" << true;
    QTest::newRow("attribute table of the edited element") << "attribute table" << "orderedlist" << true;
    QTest::newRow("attribute table of its section") << "attribute table" << "section" << false;
    QTest::newRow("content of a list item's text") << "content" << "listitem text" << true;
    QTest::newRow("content of the other section's text") << "content" << "other section text" << false;
}

void TestSubDocDialog::treeEditsInsideAreRefused()
{
    QFETCH(QString, edit);
    QFETCH(QString, node);
    QFETCH(bool, refused);
    Element *why = child(root(), "section");
    Element *how = root()->getChild(root()->getIndex(why) + 1);
    Element *list = child(how, "orderedlist");
    Element *item = child(list, "listitem");
    const QHash<QString, Element *> nodes{
        {"listitem", item},
        {"listitem 2", list->getChild(list->getIndex(item) + 1)},
        {"orderedlist", list},
        {"section", how},
        {"programlisting", child(how, "programlisting")},
        {"other section", child(why, "para")},
        {"listitem text", ofKind(child(item, "para"), Element::PCDATA)},
        {"other section text", ofKind(child(why, "para"), Element::PCDATA)}};
    const ElementRef target(nodes.value(node));
    QVERIFY(target);
    components()->setValidMode(ElementDialog::AllElement);
    SubDocDialog *d = open(list);
    QVERIFY(d);
    const QString before = serialise(record()->getDocument());
    select(target.get());
    w.orvex->getStatusBar()->setMessage(QString());
    int dialogs = 0;
    // Stands in for the modal insert dialog. It counts the call, sets role to "changed" and
    // presses OK, so an allowed attribute edit does change the tree. On refused rows the count
    // stays 0, which shows that no dialog was shown.
    ElementDialog::setDialogRunner([&](InsertElementDialog &dialog) {
        ++dialogs;
        dialog.getElement()->setAttribute(QStringLiteral("role"), QStringLiteral("changed"));
        dialog.ok();
    });
    if (edit == QLatin1String("delete")) {
        w.orvex->getAction(ElementDialog::deleteElementAction)->trigger();
    } else if (edit == QLatin1String("move up")) {
        w.orvex->getAction(ElementDialog::moveUpAction)->trigger();
    } else if (edit == QLatin1String("insert")) {
        // The tree's context menu puts the element into the selected one.
        QAction item(QStringLiteral("phrase"));
        item.setProperty("elementName", QStringLiteral("phrase"));
        w.orvex->tocPopupMenu->actionPerformed(&item);
    } else if (edit == QLatin1String("edit attribute")) {
        w.orvex->getAction(ElementDialog::editAttributeAction)->trigger();
    } else if (edit == QLatin1String("shift-click")) {
        QTreeView *tree = w.orvex->tocTree->getJTree();
        const QModelIndex row = w.orvex->tocTree->parseTreePathToJTreePath(target.get());
        // Scrolling first puts the row inside the viewport, so its visual rectangle can take the
        // shift-click.
        tree->scrollTo(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, tree->visualRect(row).center());
    } else if (edit == QLatin1String("attribute table")) {
        AttributeTable::AttributeTableModel *model = w.orvex->attrTable->getModel();
        int row = -1;
        // Looks for the row named role in the attribute table; the check below fails the row if
        // none is listed.
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->getValueAt(i, 0) == QLatin1String("role"))
                row = i;
        }
        QVERIFY(row >= 0);
        // Column 1 is the value column. Writing it through setData edits the selected element's
        // attribute.
        model->setData(model->index(row, 1), QStringLiteral("changed"), Qt::EditRole);
    } else if (edit == QLatin1String("content")) {
        w.orvex->pcdataContent->setPlainText(QStringLiteral("changed"));
        // Writes the text pane's content into the selected text node.
        w.orvex->getContentDialog()->setContent();
    }
    // Cleared so the runner cannot act in a later test.
    ElementDialog::setDialogRunner(nullptr);
    // Refusals show in the status bar, never as message boxes.
    QVERIFY(boxes.isEmpty());
    if (refused) {
        QCOMPARE(status(), OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
        QCOMPARE(serialise(record()->getDocument()), before);
        QCOMPARE(dialogs, 0);
    } else {
        QVERIFY(status() != OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
        QVERIFY(serialise(record()->getDocument()) != before);
    }
    // Every row leaves the editor open and still on the list.
    QVERIFY(d->isVisible());
    QCOMPARE(d->getEditedElement(), list);

    // Applied, the list takes the text; an edit made beside it stays.
    const QString kept = serialise(record()->getDocument());
    type(d, QStringLiteral("<listitem><para>Added.</para></listitem>"));
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    const QString after = serialise(record()->getDocument());
    QVERIFY(after.contains(QLatin1String("<para>Added.</para>")));
    // Removing the added item, together with the whitespace before it, from the new serialisation
    // must give back the document as it was before typing. This shows that any edit made beside
    // the list survived the Apply.
    QCOMPARE(QString(after).remove(QRegularExpression(QStringLiteral("\\s*<listitem>\\s*<para>Added.</para>\\s*</listitem>"))),
             kept);
}

void TestSubDocDialog::errorClickMovesTheCaret()
{
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    // Three lines. The third, "    <bogus/>", is indented four spaces and names an element the DTD
    // does not allow.
    d->getEditor()->setText(QStringLiteral("<title>T</title>\n<para>x</para>\n    <bogus/>\n"));
    d->getValidateButton()->click();
    SubDocDialog::ListError *list = d->getErrorList();
    QVERIFY(!list->ErrorMsg.isEmpty());
    int row = -1;
    for (int i = 0; i < list->ErrorMsg.size(); ++i) {
        if (row < 0 && list->ErrorMsg.at(i).getLine() == 3 && list->ErrorMsg.at(i).getColumn() > 0)
            row = i;
    }
    QVERIFY2(row >= 0, qPrintable(list->rows().join(u'\n')));
    const int column = list->ErrorMsg.at(row).getColumn();
    // The caret is moved away first, so the comparison shows that the click moved it.
    d->getEditor()->setCaretPosition(1, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QCOMPARE(d->getEditor()->getCaretPosition(), QPoint(column - 1, 2));
    d->close();
}

// What the parse finds at the end of the text stands on its last line: the
// end tag put after it ends the text, and no line follows.
void TestSubDocDialog::errorsAtTheEndStandOnTheLastLine()
{
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    d->getEditor()->setText(QStringLiteral("<para>x</para>\n<!-- open"));
    d->getValidateButton()->click();
    const SubDocDialog::ListError *list = d->getErrorList();
    QVERIFY(!list->ErrorMsg.isEmpty());
    for (const arbolex::ErrorMsg &e : list->ErrorMsg)
        QVERIFY2(e.getLine() == 2, qPrintable(list->rows().join(u'\n')));
    d->close();
}

void TestSubDocDialog::errorClickInAnEntity()
{
    // An entity the document declares but does not refer to is read when the
    // edited text refers to it: the row of an error in it names its file, and
    // a click takes the caret to the reference in the text.
    const QString doc = dir.filePath(QStringLiteral("entity-article.xml"));
    const QString part = dir.filePath(QStringLiteral("part.xml"));
    // The internal subset declares the entity part for part.xml in the same directory, and the
    // article itself never refers to it.
    QVERIFY(writeAll(doc, "<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE article PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
                          "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\" [\n"
                          "<!ENTITY part SYSTEM \"part.xml\">\n"
                          "]>\n"
                          "<article><title>A</title><section><title>S</title><para>x</para></section></article>\n"));
    QVERIFY(writeAll(part, "<para>y</para>\n<bogus/>\n"));
    QVERIFY(validate(doc));
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    d->getEditor()->setText(QStringLiteral("<title>T</title>\n<para>x</para>\n  &part;\n"));
    d->getValidateButton()->click();
    SubDocDialog::ListError *list = d->getErrorList();
    int row = -1;
    for (int i = 0; i < list->ErrorMsg.size(); ++i) {
        const ErrorMsg &e = list->ErrorMsg.at(i);
        if (row < 0 && e.getOtherFile() && e.getLine() == 2 && e.getText().contains(QLatin1String("bogus")))
            row = i;
    }
    QVERIFY2(row >= 0, qPrintable(list->rows().join(u'\n')));
    // A row for an error in another file starts with that file's path and ": ".
    QVERIFY(list->rows().at(row).contains(QLatin1String("part.xml: ")));
    d->getEditor()->setCaretPosition(1, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // line 3, "  &part;": at the "&", not at line 2 of the text
    QCOMPARE(d->getEditor()->getCaretPosition(), QPoint(2, 2));
    QCOMPARE(status(), OrvexResource::getMessage(OrvexResource::ORVEX, QStringLiteral("orvex.status.error.otherfile"),
                                                 part, QStringLiteral("2"), QVariant(), QVariant()));
    d->close();
}

void TestSubDocDialog::textNodesGoIntoTheEditor()
{
    SubDocDialog *d = open(child(root(), "section"));
    QVERIFY(d);
    d->getEditor()->setText(QString());
    // The main source view's first line before the command, to show that the insert did not go
    // there.
    const QString source = w.orvex->getMyEditor()->getLine(0);
    w.orvex->getAction(ElementDialog::insertCOMMENTAction)->trigger();
    QVERIFY2(d->getEditor()->getLine(0).contains(QLatin1String("<!--")), qPrintable(d->getEditor()->getLine(0)));
    QCOMPARE(w.orvex->getMyEditor()->getLine(0), source);
    d->close();
}

void TestSubDocDialog::scriptedEditsStayValid()
{
    Element *how = root()->getChild(root()->getIndex(child(root(), "section")) + 1);
    // A list item gets a second paragraph; the other section a new note.
    SubDocDialog *d = open(child(child(how, "orderedlist"), "listitem"));
    QVERIFY(d);
    // The entity reference is kept as "&amp;" and applied with OK, without validating first.
    type(d, QStringLiteral("<para>More &amp; more.</para>"));
    d->getOkButton()->click();
    QVERIFY(!d->isVisible());
    d = open(child(root(), "section"));
    QVERIFY(d);
    // The xref points at the existing id how, and n2 is a new id, so the document stays valid.
    type(d, QStringLiteral("<note id=\"n2\"><para>See <xref linkend=\"how\"/>.</para></note>"));
    d->getValidateButton()->click();
    QCOMPARE(d->getErrorList()->rows(), QStringList{SubDocDialog::SUCCESS});
    d->getOkButton()->click();

    const QString text = serialise(record()->getDocument());
    const QString path = dir.filePath(QStringLiteral("edited.xml"));
    QVERIFY(writeAll(path, text.toUtf8()));
    QVERIFY(text.contains(QLatin1String("More &amp; more.")));
    QVERIFY(text.contains(QLatin1String("id=\"n2\"")));
    // The serialised tree is written out and checked by xmllint with --valid and --noout. The test
    // expects an empty result.
    const QString problems = xmllintRejects(path, {QStringLiteral("--valid"), QStringLiteral("--noout")});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSubDocDialog)
#include "tst_subdocdialog.moc"
