// The DTD window's tree: the builder's root for the document type, node
// labels and icons, references that open their declaration in several
// places and recursively without changing the declaration trees, setDTD's
// answers, the attribute table, groups that stay open, "*" on DocBook's
// recursive models, the model's consistency, and a window whose table goes
// before what its model reads.

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/OrvexIcon.h"
#include "app/OrvexResource.h"
#include "gui/HeaderCellRenderer.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "validate/ValMenu.h"
#include "view/DTDElementTreeNode.h"
#include "view/DTDTOCTree.h"
#include "view/DTDTOCTreeCellRenderer.h"
#include "view/GetDTDTree.h"
#include "view/ViewDTDDialog.h"

using arbolex::DocumentRef;
using arbolex::Element;

namespace {

const QString DTD_TEXT = QStringLiteral(
    "<!ELEMENT doc (head, (section | note)*)>"
    "<!ELEMENT head (#PCDATA)>"
    "<!ELEMENT section (title, (para | section)*)>"
    "<!ATTLIST section id ID #IMPLIED role CDATA 'main'>"
    "<!ELEMENT title (#PCDATA)>"
    "<!ELEMENT para (#PCDATA | em | ghost)*>"
    "<!ELEMENT em (#PCDATA)>"
    "<!ELEMENT note EMPTY>"
    "<!ELEMENT x:doc (head+)>");

DocumentRef parse(const QString &root, const QString &dtd = DTD_TEXT)
{
    DocumentRef d = ValMenu::newDocument();
    arbolex::StringInputStream in(QStringLiteral("<!DOCTYPE %1 [%2]><%1/>").arg(root, dtd));
    d->parse(in, QUrl(), true);
    return d;
}

QString label(DTDElementTreeNode *node)
{
    return node ? node->toString() : QStringLiteral("<none>");
}

// The child of node whose label starts with text.
DTDElementTreeNode *child(DTDElementTreeNode *node, const QString &text)
{
    for (int i = 0; node && i < node->getChildCount(); ++i) {
        if (node->getChildAt(i)->toString().startsWith(text))
            return node->getChildAt(i);
    }
    return nullptr;
}

// Every declaration tree as text, to see that nothing changed it.
QString shape(const Element *e)
{
    QString s = e->getTagName() ? e->getTagName()->toString() : QString();
    s += QString::number(e->getComposite()) + QString::number(e->getRepeator());
    if (e->numElements()) {
        s += u'[';
        for (int i = 0; i < e->numElements(); ++i)
            s += shape(e->getChild(i)) + u' ';
        s += u']';
    }
    return s;
}

// The titles of the window's table, noting each time the header is asked
// for a section's size, with the window's model still behind it, once the
// window's own destructor has run (it is no longer a ViewDTDDialog then).
class WatchingHeader : public HeaderCellRenderer
{
public:
    WatchingHeader(QObject *window, int *askedLate) : window(window), askedLate(askedLate) {}

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (qobject_cast<ViewDTDDialog *>(window))
            return HeaderCellRenderer::sectionSizeFromContents(logicalIndex);
        if (model())
            ++*askedLate;
        return QSize(40, 20);
    }

private:
    QObject *window;
    int *askedLate;
};

} // namespace

class TestDTDTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OrvexResource::setLanguage(QStringLiteral("en"));
        OrvexIcon::loadIcon();
    }

    void builderRoot_data()
    {
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("declared") << "doc" << "doc ";
        QTest::newRow("undeclared") << "book" << "";
        QTest::newRow("other case") << "DOC" << "";
        QTest::newRow("prefixed, full name") << "x:doc" << "doc ";
    }

    void builderRoot()
    {
        QFETCH(QString, docType);
        QFETCH(QString, shown);
        const DocumentRef d = parse(QStringLiteral("doc"));
        auto builder = std::make_shared<GetDTDTree>(d, docType);
        builder->initDTD();
        QCOMPARE(int(builder->getDeclList().size()), 8);
        Element *root = builder->getTree(QString());
        QCOMPARE(root, GetDTDTree::dtdRoot());
        QCOMPARE(root->getTagName()->toString(), GetDTDTree::ROOT_NAME);
        QCOMPARE(root->numElements(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(root->getChild(0)->getTagName()->toString(), docType);
            QVERIFY(!root->getChild(0)->getElementContent().isEmpty());
        }
        QCOMPARE(builder->makeDTDNode(QStringLiteral("section"))->getElementContent(),
                 QStringLiteral("(title, (para | section)*)"));
        QVERIFY(!builder->makeDTDNode(QStringLiteral("section*")));
        QVERIFY(!builder->makeDTDNode(QStringLiteral("Section")));
    }

    void builderWithoutDTD()
    {
        auto builder = std::make_shared<GetDTDTree>(nullptr, QStringLiteral("doc"));
        QVERIFY_THROWS_EXCEPTION(std::exception, builder->initDTD());
    }

    // Labels, icons, fonts and tool tips by the kind of particle.
    void labelsAndIcons()
    {
        const DocumentRef d = parse(QStringLiteral("doc"));
        auto builder = std::make_shared<GetDTDTree>(d, QStringLiteral("doc"));
        builder->initDTD();
        DTDElementTreeNode top(builder->getTree(QString()), builder);
        QVERIFY(top.isRootElement());
        DTDElementTreeNode *doc = top.getChildAt(0);
        QCOMPARE(label(doc), QStringLiteral("doc "));
        QCOMPARE(doc->getElementContent(), QStringLiteral("(head, (section | note)*)"));
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(doc).cacheKey(), OrvexIcon::dtdSequenceIcon.cacheKey());

        DTDElementTreeNode *group = doc->getChildAt(1);
        QCOMPARE(label(group), QString::fromUtf8("(\u2026) *  "));
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(group).cacheKey(), OrvexIcon::dtdOrIcon.cacheKey());

        DTDElementTreeNode *section = child(group, QStringLiteral("section"));
        QVERIFY(section);
        QVERIFY(section->hasAttributes());
        QVERIFY(!doc->hasAttributes());
        // A reference takes its declaration's composite kind and model text.
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(section).cacheKey(),
                 OrvexIcon::dtdSequenceIcon.cacheKey());
        QCOMPARE(DTDTOCTreeCellRenderer::getToolTipText(section), QStringLiteral("(title, (para | section)*)"));

        DTDElementTreeNode *note = child(group, QStringLiteral("note"));
        DTDElementTreeNode *empty = note->getChildAt(0);
        QCOMPARE(label(empty), QStringLiteral("EMPTY "));
        QVERIFY(empty->isLeaf());
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(empty).cacheKey(), OrvexIcon::dtdEmptyIcon.cacheKey());

        DTDElementTreeNode *para = child(child(section, QString::fromUtf8("(\u2026)")), QStringLiteral("para"));
        DTDElementTreeNode *text = child(child(para, QString()), QStringLiteral("#PCDATA"));
        if (!text) // a mixed model whose particles stand directly below it
            text = child(para, QStringLiteral("#PCDATA"));
        QVERIFY(text);
        QVERIFY(text->isLeaf());
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(text).cacheKey(), OrvexIcon::dtdLeafIcon.cacheKey());
        // An undeclared name is a leaf drawn as repeated content.
        DTDElementTreeNode *ghost = child(para->getChildAt(0)->isLeaf() ? para : para->getChildAt(0),
                                          QStringLiteral("ghost"));
        if (!ghost)
            ghost = child(para, QStringLiteral("ghost"));
        QVERIFY(ghost);
        QVERIFY(ghost->isLeaf());
        QCOMPARE(DTDTOCTreeCellRenderer::setDTDElementIcon(ghost).cacheKey(), OrvexIcon::dtdMoreIcon.cacheKey());

        // Marks and plain names.
        QCOMPARE(DTDElementTreeNode::mark(Element::PLUS), QStringLiteral(" + "));
        QCOMPARE(DTDElementTreeNode::mark(Element::QUESTION), QStringLiteral(" ? "));
        QCOMPARE(DTDElementTreeNode::mark(Element::ONCE), QString());
        DTDElementTreeNode none(nullptr, nullptr);
        QVERIFY(none.isLeaf());
        QCOMPARE(none.toString(), QString());
    }

    // A declaration opened in two places, and ten levels down a recursive
    // model, shows the same particles; no library tree changes.
    void referencesShareDeclarations()
    {
        const DocumentRef d = parse(QStringLiteral("doc"));
        auto builder = std::make_shared<GetDTDTree>(d, QStringLiteral("doc"));
        builder->initDTD();
        QStringList before;
        for (const arbolex::ElementRef &decl : builder->getDeclList())
            before << shape(decl.get());

        DTDElementTreeNode top(builder->getTree(QString()), builder);
        DTDElementTreeNode *section = child(top.getChildAt(0)->getChildAt(1), QStringLiteral("section"));
        Element *declared = builder->makeDTDNode(QStringLiteral("section"));
        for (int level = 0; level < 10; ++level) {
            QVERIFY2(section, qPrintable(QString::number(level)));
            QCOMPARE(label(section), QStringLiteral("section "));
            QCOMPARE(section->getChildCount(), 2);
            QCOMPARE(section->listed(), declared);
            QCOMPARE(section->getChildAt(0)->getElement(), declared->getChild(0));
            QCOMPARE(section->getElement()->numElements(), 0);
            section = child(section->getChildAt(1), QStringLiteral("section"));
        }
        QStringList after;
        for (const arbolex::ElementRef &decl : builder->getDeclList())
            after << shape(decl.get());
        QCOMPARE(after, before);
    }

    void setDTD()
    {
        ViewDTDDialog window(nullptr, nullptr);
        const DocumentRef d = parse(QStringLiteral("doc"));
        const QUrl url(QStringLiteral("file:///dtds/doc.dtd"));
        // Nothing shown, no place: nothing to show.
        QVERIFY(!window.setDTD(d, QUrl()));
        QCOMPARE(window.getDTDTree()->model()->rowCount(), 0);

        QVERIFY(window.setDTD(d, url));
        QCOMPARE(window.getContentLabel()->text(), QStringLiteral("DTD Tree : doc.dtd"));
        QCOMPARE(window.getURLDTD(), url);
        auto *shown = window.getDTDTree()->model();
        QVERIFY(shown);
        QCOMPARE(window.getDTDTree()->tree->currentIndex().data().toString(), QStringLiteral("doc "));
        // The same place again: nothing is rebuilt.
        QVERIFY(!window.setDTD(d, url));
        QCOMPARE(window.getDTDTree()->model(), shown);

        window.clearTree();
        QCOMPARE(window.getContentLabel()->text(), ViewDTDDialog::LABEL);
        QVERIFY(!window.getDTDTree()->model());
        QVERIFY(window.getURLDTD().isEmpty());
        QVERIFY(window.setDTD(d, url));

        // A failed build leaves the window empty and the place unrecorded,
        // so the next call for that place builds.
        const QUrl other(QStringLiteral("file:///dtds/other.dtd"));
        QVERIFY(!window.setDTD(DocumentRef(), other));
        QVERIFY(window.getURLDTD().isEmpty());
        QVERIFY(!window.getDTDTree()->model());
        QVERIFY(window.setDTD(d, other));
        QCOMPARE(window.getURLDTD(), other);

        // No place while a DTD is shown: rebuilt, titled without a name.
        QVERIFY(window.setDTD(d, QUrl()));
        QCOMPARE(window.getContentLabel()->text(), ViewDTDDialog::LABEL);
        QVERIFY(window.getDTDTree()->model());

        // A DTD that does not declare the document type shows nothing.
        window.clearTree();
        QVERIFY(window.setDTD(parse(QStringLiteral("book")), url));
        QVERIFY(!window.getDTDTree()->model());
    }

    // The table lists the selected element's definitions from the DTD
    // shown; groups and the top declaration stay open.
    void tableAndExpansion()
    {
        ViewDTDDialog window(nullptr, nullptr);
        window.show();
        QVERIFY(window.setDTD(parse(QStringLiteral("doc")), QUrl(QStringLiteral("file:///doc.dtd"))));
        DTDTOCTree *panel = window.getDTDTree();
        QTreeView *tree = panel->tree;
        auto *model = panel->model();
        const QModelIndex doc = model->index(0, 0);
        QVERIFY(tree->isExpanded(doc));
        QCOMPARE(int(window.getAttDefs().size()), 0);

        const QModelIndex group = model->index(1, 0, doc);
        QVERIFY(tree->isExpanded(group));
        QModelIndex section;
        for (int i = 0; i < model->rowCount(group); ++i) {
            if (model->index(i, 0, group).data().toString().startsWith(QLatin1String("section")))
                section = model->index(i, 0, group);
        }
        QVERIFY(section.isValid());
        QCOMPARE(section.data(Qt::FontRole).value<QFont>().bold(), true);
        tree->setCurrentIndex(section);
        QAbstractItemModel *table = window.getAttributeTable()->model();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Attribute"));
        QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("id"));
        QCOMPARE(table->index(0, 2).data().toString(), QStringLiteral("ID"));
        QCOMPARE(table->index(1, 0).data().toString(), QStringLiteral("role"));
        QCOMPARE(table->index(1, 1).data().toString(), QStringLiteral("main"));
        QCOMPARE(table->index(1, 2).data().toString(), QStringLiteral("CDATA"));

        // Opening section opens its group too.
        tree->expand(section);
        QVERIFY(tree->isExpanded(model->index(1, 0, section)));
        tree->collapse(group);
        tree->collapse(doc);
        QTRY_VERIFY(tree->isExpanded(group) && tree->isExpanded(doc));
        tree->collapse(section);
        QTest::qWait(20);
        QVERIFY(!tree->isExpanded(section));

        window.clearTree();
        QCOMPARE(table->rowCount(), 0);
    }

    // A window emptied just before it goes (its header must be measured
    // again) and still shown (QDialog hides it as it goes): the table no
    // longer asks the window's model once the titles it reads are gone.
    void tableGoesFirst()
    {
        int askedLate = 0;
        auto *window = new ViewDTDDialog(nullptr, nullptr);
        QTableView *table = window->getAttributeTable();
        auto *header = new WatchingHeader(window, &askedLate);
        table->setHorizontalHeader(header);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->setDTD(parse(QStringLiteral("doc")), QUrl(QStringLiteral("file:///doc.dtd"))));
        QCOMPARE(header->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Type"));
        window->clearTree();
        delete window;
        QCOMPARE(askedLate, 0);
    }

    // "*" on a row of DocBook's recursive content models opens that row's
    // children, not everything below it (which never ends).
    void starOpensChildrenOnly()
    {
        DocumentRef d = ValMenu::newDocument();
        arbolex::StringInputStream in(QStringLiteral(
            "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" "
            "\"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\"><book><title>t</title><chapter><title>c</title>"
            "<para>p</para></chapter></book>"));
        d->parse(in, QUrl(), true);
        QVERIFY(d->getDTD());
        ViewDTDDialog window(nullptr, nullptr);
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.setDTD(d, QUrl(QStringLiteral("file:///usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd"))));
        DTDTOCTree *panel = window.getDTDTree();
        QTreeView *tree = panel->tree;
        auto *model = panel->model();

        // A runaway is cut short: the tree lets go of its model.
        int expansions = 0;
        QObject::connect(tree, &QTreeView::expanded, tree, [&] {
            if (++expansions == 20000)
                tree->setModel(nullptr);
        });
        const auto groupRow = [&](const QModelIndex &i) {
            const Element *e = model->nodeFromIndex(i)->getElement();
            return e && e->getTagName() && DTDTOCTree::isGroupName(e->getTagName()->toString());
        };
        // Every open row below top: top itself, a row right below it, or a
        // group (groups open with their parent).
        const std::function<QString(const QModelIndex &, const QModelIndex &)> strayOpen =
            [&](const QModelIndex &top, const QModelIndex &at) -> QString {
            for (int r = 0; r < model->rowCount(at); ++r) {
                const QModelIndex c = model->index(r, 0, at);
                if (!tree->isExpanded(c))
                    continue;
                if (at != top && !groupRow(c))
                    return c.data().toString() + QStringLiteral(" under ") + at.data().toString();
                const QString deeper = strayOpen(top, c);
                if (!deeper.isEmpty())
                    return deeper;
            }
            return {};
        };

        // The top declaration, then a chapter reference below it.
        QModelIndex chapter;
        const QModelIndex book = model->index(0, 0);
        QCOMPARE(book.data().toString(), QStringLiteral("book "));
        for (const QModelIndex &target : {book, QModelIndex()}) {
            QModelIndex at = target;
            if (!at.isValid()) {
                // A chapter among book's groups.
                const std::function<QModelIndex(const QModelIndex &)> find = [&](const QModelIndex &p) {
                    for (int r = 0; r < model->rowCount(p); ++r) {
                        const QModelIndex c = model->index(r, 0, p);
                        if (c.data().toString().startsWith(QLatin1String("chapter")))
                            return c;
                        if (groupRow(c)) {
                            const QModelIndex found = find(c);
                            if (found.isValid())
                                return found;
                        }
                    }
                    return QModelIndex();
                };
                chapter = at = find(book);
                QVERIFY(chapter.isValid());
            }
            tree->scrollTo(at);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
            QCOMPARE(tree->currentIndex(), at);
            QTest::keyClick(tree, '*');
            QVERIFY2(expansions < 20000, "the expansion did not end");
            QCOMPARE(tree->model(), model);
            QVERIFY(tree->isExpanded(at));
            int opened = 0;
            for (int r = 0; r < model->rowCount(at); ++r) {
                const QModelIndex c = model->index(r, 0, at);
                QCOMPARE(tree->isExpanded(c), model->hasChildren(c));
                opened += tree->isExpanded(c) ? 1 : 0;
            }
            QVERIFY(opened > 0);
            const QString stray = strayOpen(at, at);
            QVERIFY2(stray.isEmpty(), qPrintable(stray));
        }
        // The window still answers: the chapter's row can be closed again.
        tree->collapse(chapter);
        QVERIFY(!tree->isExpanded(chapter));
    }

    void modelConsistency()
    {
        ViewDTDDialog window(nullptr, nullptr);
        QVERIFY(window.setDTD(parse(QStringLiteral("doc"),
                                    QStringLiteral("<!ELEMENT doc (head, (a | b)+, c?)><!ELEMENT head (#PCDATA)>"
                                                   "<!ELEMENT a (b*)><!ELEMENT b EMPTY><!ELEMENT c ANY>")),
                              QUrl(QStringLiteral("file:///doc.dtd"))));
        QAbstractItemModelTester tester(window.getDTDTree()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(window.getDTDTree()->model()->rowCount() == 1);
    }
};

QTEST_MAIN(TestDTDTree)
#include "tst_dtdtree.moc"
