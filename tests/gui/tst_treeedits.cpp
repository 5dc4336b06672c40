// The structure tree's rows stay in step with the document under the
// commands that change it: deletes and moves of only, first and last
// children with their parents open or closed, painted after each; and long
// seeded runs of deletes, moves, insertions, attribute edits, entity
// insertions, text commits and sub-document Applies over a DocBook book, an
// XHTML page and a document with an internal subset, the rows the view lays
// out compared with the document after every step.
//
// ORVEX_TREE_EDITS_SEED and ORVEX_TREE_EDITS_STEPS set the runs' seed and
// length.

#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/ComponentManagerWindow.h"
#include "app/TreeFixtures.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/InsertElementDialog.h"
#include "gui/ListSorter.h"
#include "gui/MessageDialog.h"
#include "gui/StructureEdit.h"
#include "gui/TOCTree.h"
#include "support/DocBookGenerator.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"

using namespace arbolex;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/") + name;
}

const QString SHAPES = QStringLiteral("<!DOCTYPE d [<!ELEMENT d (p|s)*><!ELEMENT s (p*)>"
                                   "<!ELEMENT p (#PCDATA|b)*><!ELEMENT b (#PCDATA)>]>");

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("ORVEX_TREE_EDITS_SEED").toUInt(&ok);
    return ok ? seed : 20250214u;
}

int stepsFromEnvironment()
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("ORVEX_TREE_EDITS_STEPS", &ok);
    return ok && steps > 0 ? steps : 120;
}

// Empty when the rows the view lays out, top to bottom, are those the model
// holds below the rows the view shows open; else what differs. The view's
// rows are walked as it keeps them, so a row it kept for a node that is gone
// is found (or read, which the sanitizer reports).
QString viewMismatch(QTreeView *view, TOCTree::TOCTreeModel *model)
{
    if (view->model() != model)
        return QStringLiteral("the view shows another model");
    QList<QModelIndex> expected;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            expected << i;
            if (view->isExpanded(i))
                walk(i);
        }
    };
    walk(QModelIndex());
    QList<QModelIndex> shown;
    for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->indexBelow(i))
        shown << i;
    for (qsizetype k = 0; k < std::min(expected.size(), shown.size()); ++k) {
        if (shown.at(k) != expected.at(k))
            return QStringLiteral("row %1 shows %2 where %3 stands")
                .arg(k)
                .arg(model->nodeFromIndex(shown.at(k))->toString(), model->nodeFromIndex(expected.at(k))->toString());
    }
    if (shown.size() != expected.size())
        return QStringLiteral("%1 rows shown for %2").arg(shown.size()).arg(expected.size());
    return {};
}

} // namespace

class TestTreeEdits : public QObject, private ComponentManagerWindow
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deletesAndMoves_data();
    void deletesAndMoves();
    void randomEdits_data();
    void randomEdits();
    void newTreeWhileAsking();

private:
    TOCTree::TOCTreeModel *model() const { return pane()->getModel(); }
    QModelIndex rowOf(const Element *e) const { return pane()->parseTreePathToJTreePath(e); }
    // Paints the tree, then compares its rows with the model's and the
    // model's with the document.
    QString paintedMismatch() const;
    // One random command on a random node; says what it did.
    QString randomStep(QRandomGenerator &random, int step);
    QModelIndex randomRow(QRandomGenerator &random);
    void applySubDocument();
};

void TestTreeEdits::init()
{
    openWindow();
    ElementDialog::setDialogRunner([](InsertElementDialog &d) { d.ok(); });
}

void TestTreeEdits::cleanup()
{
    closeWindow();
}

QString TestTreeEdits::paintedMismatch() const
{
    QTreeView *view = pane()->getJTree();
    if (!view->isVisible())
        return QStringLiteral("the tree is not shown");
    view->viewport()->repaint();
    const QString rows = viewMismatch(view, model());
    return rows.isEmpty() ? rowsMismatch(model()) : rows;
}

void TestTreeEdits::deletesAndMoves_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selected");  // child positions from the root element
    QTest::addColumn<bool>("parentOpen");   // the selected node's parent shown open
    QTest::addColumn<bool>("selectedOpen"); // the selected node itself shown open
    QTest::addColumn<QString>("text");      // the parent's text afterwards

    // d: p(one b(bold) two) s(p(only)) s(p(a) p(b) p(c)); e: s(p(only)).
    const QString d = SHAPES + QStringLiteral("<d><p>one <b>bold</b> two</p><s><p>only</p></s>"
                                           "<s><p>a</p><p>b</p><p>c</p></s></d>");
    const QString e = SHAPES + QStringLiteral("<d><s><p>only</p></s></d>");
    const QString del = ElementDialog::deleteElementAction;
    const QString up = ElementDialog::moveUpAction;
    const QString down = ElementDialog::moveDownAction;
    QTest::newRow("only child, text") << d << del << "0.1.0" << true << false << "";
    QTest::newRow("only child, text, parent closed") << d << del << "0.1.0" << false << false << "";
    QTest::newRow("only child, element") << d << del << "1.0" << true << false << "";
    QTest::newRow("only child, element, open") << d << del << "1.0" << true << true << "";
    QTest::newRow("only child, element, parent closed") << d << del << "1.0" << false << true << "";
    QTest::newRow("only child of the root's only child") << e << del << "0.0" << true << true << "";
    QTest::newRow("its text") << e << del << "0.0.0" << true << false << "";
    QTest::newRow("first") << d << del << "2.0" << true << true << "bc";
    QTest::newRow("last") << d << del << "2.2" << true << false << "ab";
    QTest::newRow("last, parent closed") << d << del << "2.2" << false << false << "ab";
    QTest::newRow("text with siblings") << d << del << "0.0" << true << false << "bold two";
    QTest::newRow("an open element with open rows") << d << del << "1" << true << true << "one bold twoabc";
    QTest::newRow("first, down") << d << down << "2.0" << true << true << "bac";
    QTest::newRow("first, down, parent closed") << d << down << "2.0" << false << true << "bac";
    QTest::newRow("last, up") << d << up << "2.2" << true << false << "acb";
    QTest::newRow("text, up past an element") << d << up << "0.2" << true << false << "one  twobold";
    QTest::newRow("element, down past text, parent closed") << d << down << "0.1" << false << true << "one  twobold";
    QTest::newRow("only child, up") << e << up << "0.0" << true << true << "only";
    QTest::newRow("only child, down") << d << down << "0.1.0" << true << false << "bold";
}

void TestTreeEdits::deletesAndMoves()
{
    QFETCH(QString, document);
    QFETCH(QString, command);
    QFETCH(QString, selected);
    QFETCH(bool, parentOpen);
    QFETCH(bool, selectedOpen);
    QFETCH(QString, text);

    QVERIFY(w.validateText(document, dir));
    waitForList();
    QTreeView *view = pane()->getJTree();
    const ElementRef s(at(doc()->getRoot(), selected));
    QVERIFY(s);
    const ElementRef parent(s->getParent());
    for (Element *a = parent.get(); a && a->getType() != Element::DOCUMENT; a = a->getParent())
        view->expand(rowOf(a));
    if (selectedOpen)
        view->expand(rowOf(s.get()));
    select(s.get());
    if (!parentOpen)
        view->collapse(rowOf(parent.get()));
    QCOMPARE(paintedMismatch(), QString());

    w.orvex->getAction(command)->trigger();
    QCOMPARE(parent->getText(), text);
    QCOMPARE(paintedMismatch(), QString());
    // A parent left without rows shows as a leaf.
    const QModelIndex parentRow = rowOf(parent.get());
    QVERIFY(parentRow.isValid());
    QCOMPARE(model()->hasChildren(parentRow), model()->rowCount(parentRow) > 0);
    QCOMPARE(model()->rowCount(parentRow) > 0, !text.isEmpty());
    // The selection stands on a node of the document.
    const QModelIndex current = view->currentIndex();
    QVERIFY(current.isValid());
    QVERIFY(StructureEdit::isWithin(model()->nodeFromIndex(current)->getElement(), doc().get()));
    QCOMPARE(pane()->getSelectedElement(), model()->nodeFromIndex(current)->getElement());
}

void TestTreeEdits::randomEdits_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("DocBook") << QString();
    QTest::newRow("XHTML") << fixture(QStringLiteral("validate/page.html"));
    QTest::newRow("internal subset") << fixture(QStringLiteral("tree/sections.xml"));
}

void TestTreeEdits::randomEdits()
{
    QFETCH(QString, file);
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("book.xml"));
        QVERIFY(DocBookGenerator::writeFile(file, 12 * 1024));
    }
    QVERIFY(w.validateFile(file));
    waitForList();
    const quint32 seed = seedFromEnvironment();
    const int steps = stepsFromEnvironment();
    QRandomGenerator random(seed ^ quint32(qHash(file)));
    QStringList done;
    for (int step = 0; step < steps; ++step) {
        done << randomStep(random, step);
        const QString mismatch = paintedMismatch();
        if (!mismatch.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, step %2 after %3: %4")
                                 .arg(seed)
                                 .arg(step)
                                 .arg(done.mid(std::max<qsizetype>(0, done.size() - 5)).join(QStringLiteral(", ")),
                                      mismatch)));
    }
    // The edited tree still writes a document that reads back.
    const DocumentRef again = parsed(serialise(doc()));
    QVERIFY(again->getRoot());
}

void TestTreeEdits::newTreeWhileAsking()
{
    // A processing instruction's target is asked for in a box; a validation
    // that ends meanwhile puts up a new tree, and the node goes there, not
    // into the nodes of the tree that was dropped.
    QVERIFY(w.validateText(SHAPES + QStringLiteral("<d><p>one</p></d>"), dir));
    dialog->setValidMode(ElementDialog::AllElement);
    const DocumentRef old = doc();
    select(at(old->getRoot(), "0.0"));
    const DocumentRef fresh = parsed(SHAPES + QStringLiteral("<d><s/></d>"));
    MessageDialog::ScopedResponder answer([&](const MessageDialog::Request &) {
        record()->setDocument(fresh);
        pane()->setNewTree(fresh);
        MessageDialog::Answer a;
        a.input = QStringLiteral("target");
        return a;
    });
    w.orvex->getAction(ElementDialog::insertPIAction)->trigger();
    QCOMPARE(labels(old->getRoot()->getChild(0)), QStringLiteral("#text"));
    QCOMPARE(labels(fresh->getRoot()), QStringLiteral("s ?target"));
    QCOMPARE(paintedMismatch(), QString());
}

QModelIndex TestTreeEdits::randomRow(QRandomGenerator &random)
{
    QTreeView *view = pane()->getJTree();
    QModelIndex at;
    for (;;) {
        const int rows = model()->rowCount(at);
        if (rows == 0)
            return at;
        // Opening or closing on the way: parents of both kinds are met.
        if (at.isValid())
            random.bounded(4) == 0 ? view->collapse(at) : view->expand(at);
        at = model()->index(int(random.bounded(rows)), 0, at);
        if (random.bounded(3) == 0)
            return at;
    }
}

QString TestTreeEdits::randomStep(QRandomGenerator &random, int step)
{
    const QModelIndex row = randomRow(random);
    if (!row.isValid())
        return QStringLiteral("nothing");
    pane()->getJTree()->setCurrentIndex(row);
    const ElementRef e(model()->nodeFromIndex(row)->getElement());
    const QString what = e->getTagName() ? e->getTagName()->toString() : QString::number(e->getType());
    const auto run = [&](const QString &command) {
        w.orvex->getAction(command)->trigger();
        return command + u' ' + what;
    };
    switch (random.bounded(10)) {
    case 0:
    case 1:
        return run(ElementDialog::deleteElementAction);
    case 2:
        return run(ElementDialog::moveUpAction);
    case 3:
        return run(ElementDialog::moveDownAction);
    case 4: {
        // An element the list offers there, active or not, in any of the
        // list's modes.
        dialog->setValidMode(int(random.bounded(4)));
        waitForList();
        const auto *list = static_cast<const ListSorter *>(dialog->getElementList()->model());
        if (list->getSize() == 0)
            return QStringLiteral("no element for ") + what;
        dialog->getElementList()->setCurrentIndex(list->index(int(random.bounded(list->getSize())), 0));
        return run(ElementDialog::insertElementAction);
    }
    case 5: {
        // A text node, then its text typed and committed.
        const QString done = run(random.bounded(2) ? ElementDialog::insertPCDATAAction
                                                    : ElementDialog::insertCOMMENTAction);
        w.orvex->pcdataContent->setPlainText(QStringLiteral("typed %1").arg(step));
        w.orvex->getContentDialog()->contentAction()->trigger();
        return done;
    }
    case 6: {
        // A value changed in the edit-attributes dialog.
        ElementDialog::setDialogRunner([step](InsertElementDialog &d) {
            AttributeTable::AttributeTableModel *m = d.getAttributeTable()->getModel();
            if (m->rowCount() > 0)
                m->setData(m->index(0, 1), QStringLiteral("v%1").arg(step));
            d.ok();
        });
        const QString done = run(ElementDialog::editAttributeAction);
        ElementDialog::setDialogRunner([](InsertElementDialog &d) { d.ok(); });
        return done;
    }
    case 7: {
        // An entity the entities tab offers.
        dialog->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
        const auto *list = static_cast<const ListSorter *>(dialog->getEntityList()->model());
        QString done = QStringLiteral("no entity for ") + what;
        if (list->getSize() > 0) {
            dialog->getEntityList()->setCurrentIndex(list->index(int(random.bounded(list->getSize())), 0));
            done = run(ElementDialog::insertElementAction);
        }
        dialog->getTabs()->setCurrentIndex(ElementDialog::ElementPane);
        return done;
    }
    case 8:
        run(ElementDialog::editSubDocAction);
        applySubDocument();
        return QStringLiteral("sub-document ") + what;
    default:
        pane()->getJTree()->collapse(row);
        return QStringLiteral("collapse ") + what;
    }
}

void TestTreeEdits::applySubDocument()
{
    SubDocDialog *sub = w.orvex->valMenu->subDocDialog;
    if (!sub || !sub->isVisible())
        return;
    sub->getValidateButton()->click();
    if (sub->getApplyButton()->isEnabled())
        sub->getApplyButton()->click();
    sub->getCancelButton()->click();
}

QTEST_MAIN(TestTreeEdits)
#include "tst_treeedits.moc"
