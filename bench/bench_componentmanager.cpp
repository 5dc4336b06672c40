// The Component Manager on a 100 MB DocBook book in a loaded main window
// (offscreen, tree mode, valid document): a change of the tree's selection
// to the painted element list for the book root and for a tbody of 10,000
// rows, split into the GUI thread's work (the selection with its snapshot,
// then applying and painting the list; target 16 ms) and the list's
// computation on the pool thread, set against a plain walk of the node's
// children; and inserting a row into that tbody with the validity marks
// redone, against adding the element to the tree and one walk of the
// children (target 16 ms on the GUI thread); deleting, moving up and moving
// down a row in the middle of that tbody with the validity marks redone,
// the next node selected and the tree painted, against taking the element
// out of (or moving it within) the document tree and one walk of the
// children (target 16 ms each); and DocBook's entity list filled and
// painted, against a plain list view painting the same names (target 16 ms).

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QStringListModel>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/util/Name.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/TOCTree.h"
#include "gui/ValidElementList.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const qint64 MB = 1024 * 1024;
const int ROWS = 10000;

QString bookPath()
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-100MB.xml");
}

std::unique_ptr<BenchWindow> g_window;
Orvex *g_orvex = nullptr;
arbolex::DocumentRef g_book;
arbolex::Element *g_tbody = nullptr;

ElementDialog *components()
{
    return g_orvex->getElementDialog();
}

TOCTree *pane()
{
    return g_orvex->tocTree;
}

arbolex::Name *tag(const char *name)
{
    return arbolex::Name::create(QString::fromLatin1(name));
}

// An informal table of ROWS one-cell rows, put into the first section.
arbolex::Element *addTable(arbolex::Document *d)
{
    ElementViewFactory f;
    arbolex::Element *chapter = nullptr;
    for (int i = 0; i < d->getRoot()->numElements() && !chapter; ++i) {
        arbolex::Element *c = d->getRoot()->getChild(i);
        if (c->getType() == arbolex::Element::ELEMENT && c->getTagName()->toString() == QLatin1String("chapter"))
            chapter = c;
    }
    const arbolex::ElementRef table = f.createElement(nullptr, arbolex::Element::ELEMENT, tag("informaltable"), QString(), 0, 0);
    const arbolex::ElementRef group = f.createElement(table.get(), arbolex::Element::ELEMENT, tag("tgroup"), QString(), 0, 0);
    group->setAttribute(QStringLiteral("cols"), QStringLiteral("1"));
    const arbolex::ElementRef body = f.createElement(group.get(), arbolex::Element::ELEMENT, tag("tbody"), QString(), 0, 0);
    for (int i = 0; i < ROWS; ++i) {
        const arbolex::ElementRef row = f.createElement(body.get(), arbolex::Element::ELEMENT, tag("row"), QString(), 0, 0);
        const arbolex::ElementRef entry = f.createElement(row.get(), arbolex::Element::ELEMENT, tag("entry"), QString(), 0, 0);
        f.createElement(entry.get(), arbolex::Element::PCDATA, nullptr, QStringLiteral("cell %1").arg(i), 0, 0);
    }
    // After the chapter's title.
    chapter->addChild(table.get(), 1, nullptr);
    return body.get();
}

void select(const arbolex::Element *e)
{
    pane()->getJTree()->setCurrentIndex(pane()->parseTreePathToJTreePath(e));
}

// Lets the pool's list reach the GUI thread.
void waitForList()
{
    while (components()->shownGeneration() != components()->requestedGeneration())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The baseline: one plain walk over the node's children.
int walk(const arbolex::Element *e)
{
    int elements = 0;
    for (int i = 0, n = e->numElements(); i < n; ++i)
        elements += e->getChild(i)->getType() == arbolex::Element::ELEMENT && e->getChild(i)->getTagName() ? 1 : 0;
    return elements;
}

const arbolex::Element *target(int which)
{
    return which == 0 ? g_book->getRoot() : g_tbody;
}

// Selection change to painted list. Figures, fastest of the runs: the
// selection call, applying and painting the list (both GUI thread), the
// computation alone, the plain walk, the whole wait.
void BM_SelectionToList(benchmark::State &state)
{
    const int which = int(state.range(0));
    const arbolex::Element *e = target(which);
    const arbolex::Element *away = g_tbody->getParent();
    XMLDocument *record = g_orvex->xman->getTop();
    double bestSelect = 1e9, bestApply = 1e9, bestCompute = 1e9, bestWalk = 1e9, bestTotal = 1e9;
    for (auto _ : state) {
        select(away);
        waitForList();
        const double t0 = now();
        select(e);
        const double t1 = now();
        waitForList();
        components()->getElementList()->repaint();
        const double t2 = now();
        state.SetIterationTime(t2 - t0);

        const ValidElementList::Snapshot s =
            ValidElementList::take(e, record->getConstraint(), components()->getValidMode(),
                                   g_book->getDTD(), record->getAllTagNames(), record->getImportedNames());
        const double c0 = now();
        const ValidElementList::Result r = ValidElementList::compute(s);
        const double c1 = now();
        components()->applyValidElement(r);
        components()->getElementList()->repaint();
        const double c2 = now();
        const int n = walk(e);
        const double c3 = now();
        benchmark::DoNotOptimize(n);

        bestSelect = std::min(bestSelect, t1 - t0);
        bestApply = std::min(bestApply, c2 - c1);
        bestCompute = std::min(bestCompute, c1 - c0);
        bestWalk = std::min(bestWalk, c3 - c2);
        bestTotal = std::min(bestTotal, t2 - t0);
    }
    const char *name = which == 0 ? "book root" : "tbody    ";
    char line[400];
    std::snprintf(line, sizeof line,
                  "%s (%d children): GUI thread %.2f ms (selection %.2f + list applied and painted %.2f; target "
                  "<= 16); list computed %.3f ms against a plain walk of the children %.3f ms, ratio %.1f; "
                  "selection to painted list %.2f ms",
                  which == 0 ? "book root" : "tbody", e->numElements(), (bestSelect + bestApply) * 1000,
                  bestSelect * 1000, bestApply * 1000, bestCompute * 1000, bestWalk * 1000,
                  bestWalk > 0 ? bestCompute / bestWalk : 0.0, bestTotal * 1000);
    summary()[std::string("1 ") + name] = line;
}

// A row inserted as the tbody's last child, validity marks redone, list
// recomputed; then taken out again. Baseline: adding the element to the
// document tree alone and one walk of the children.
void BM_InsertIntoLargeParent(benchmark::State &state)
{
    ElementViewFactory f;
    select(g_tbody);
    waitForList();
    components()->setValidMode(ElementDialog::ValidElement);
    waitForList();
    TOCTree::TOCTreeModel *model = pane()->getModel();
    double best = 1e9, bestBase = 1e9;
    for (auto _ : state) {
        const arbolex::ElementRef row = f.createElement(nullptr, arbolex::Element::ELEMENT, tag("row"), QString(), 0, 0);
        const double t0 = now();
        components()->insertElementAtTree(row);
        const double t1 = now();
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);
        waitForList();
        // Out again, rows and element.
        ElementTreeNode *parent = model->nodeFromIndex(pane()->parseTreePathToJTreePath(g_tbody));
        model->removeNodeFromParent(parent->getChildAt(parent->childCount() - 1));
        g_tbody->removeChild(row.get());

        const arbolex::ElementRef plain = f.createElement(nullptr, arbolex::Element::ELEMENT, tag("row"), QString(), 0, 0);
        const double b0 = now();
        g_tbody->addChild(plain.get(), g_tbody->numElements(), nullptr);
        const int n = walk(g_tbody);
        const double b1 = now();
        benchmark::DoNotOptimize(n);
        g_tbody->removeChild(plain.get());
        bestBase = std::min(bestBase, b1 - b0);
    }
    char line[300];
    std::snprintf(line, sizeof line,
                  "insert into the %d-row tbody with marks redone: %.2f ms on the GUI thread (target <= 16); "
                  "element added and children walked %.3f ms, ratio %.1f",
                  ROWS, best * 1000, bestBase * 1000, bestBase > 0 ? best / bestBase : 0.0);
    summary()["2 insert"] = line;
}

// A row in the middle of the tbody deleted, moved up or moved down through
// the Component Manager (marks redone, next node selected, tree painted);
// a deleted row is put back afterwards. Baseline: the same change to the
// document tree alone and one walk of the children.
void BM_DeleteAndMove(benchmark::State &state)
{
    const int which = int(state.range(0)); // 0 delete, 1 up, 2 down
    TOCTree::TOCTreeModel *model = pane()->getModel();
    QTreeView *view = pane()->getJTree();
    double best = 1e9, bestBase = 1e9, bestCommand = 1e9;
    for (auto _ : state) {
        arbolex::Element *row = g_tbody->getChild(ROWS / 2);
        const arbolex::ElementRef keep(row);
        select(row);
        waitForList();
        const double t0 = now();
        switch (which) {
        case 0:
            components()->removeElement();
            break;
        case 1:
            components()->moveUpElement();
            break;
        default:
            components()->moveDownElement();
            break;
        }
        const double tc = now();
        view->viewport()->repaint();
        const double t1 = now();
        bestCommand = std::min(bestCommand, tc - t0);
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);
        waitForList();
        if (which == 0) {
            // Back in, row and element.
            g_tbody->addChild(row, ROWS / 2, nullptr);
            ElementTreeNode *parent = model->nodeFromIndex(pane()->parseTreePathToJTreePath(g_tbody));
            const arbolex::Ref<ElementTreeNode> node(new ElementTreeNode(g_orvex, row));
            model->insertNodeInto(node.get(), parent, ROWS / 2);
        }

        const double b0 = now();
        const int at = g_tbody->getIndex(row);
        if (which == 0)
            g_tbody->removeChild(row);
        else
            g_tbody->addChild(row, which == 1 ? at - 1 : at + 1, nullptr);
        const int n = walk(g_tbody);
        const double b1 = now();
        benchmark::DoNotOptimize(n);
        g_tbody->addChild(row, at, nullptr);
        bestBase = std::min(bestBase, b1 - b0);
    }
    static const char *const names[] = {"delete", "move up", "move down"};
    char line[300];
    std::snprintf(line, sizeof line,
                  "%s in the %d-row tbody with marks redone, selection and painting: %.2f ms on the GUI thread "
                  "(target <= 16; the command %.2f ms); document change and children walked %.3f ms, ratio %.1f",
                  names[which], ROWS, best * 1000, bestCommand * 1000, bestBase * 1000,
                  bestBase > 0 ? best / bestBase : 0.0);
    summary()[std::string("3 ") + names[which]] = line;
}

// DocBook's entities into the entities tab and painted. Baseline: a plain
// list view painting the same names from a string list model.
void BM_EntityList(benchmark::State &state)
{
    const std::shared_ptr<arbolex::DTD> dtd = g_book->getDTD();
    components()->getTabs()->setCurrentIndex(ElementDialog::EntityPane);
    QListView *list = components()->getEntityList();
    QStringList names;
    for (const arbolex::Entity *e : dtd->getEntities()) {
        if (!e->isExcluded())
            names << e->getName()->toString();
    }
    names.sort(Qt::CaseInsensitive);
    QListView plain;
    plain.resize(list->size());
    plain.setUniformItemSizes(true);
    plain.show();
    double best = 1e9, bestBase = 1e9;
    for (auto _ : state) {
        const double t0 = now();
        components()->setEntity(dtd->getEntities(), dtd.get());
        list->repaint();
        const double t1 = now();
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);

        const double b0 = now();
        auto *model = new QStringListModel(names, &plain);
        QAbstractItemModel *old = plain.model();
        plain.setModel(model);
        plain.setCurrentIndex(model->index(0, 0));
        plain.repaint();
        const double b1 = now();
        if (old && old != model)
            old->deleteLater();
        QCoreApplication::processEvents();
        bestBase = std::min(bestBase, b1 - b0);
    }
    components()->getTabs()->setCurrentIndex(ElementDialog::ElementPane);
    char line[300];
    std::snprintf(line, sizeof line,
                  "DocBook's %lld entities listed and painted: %.2f ms (target <= 16); a plain list view painting "
                  "the same names %.2f ms, ratio %.1f",
                  static_cast<long long>(list->model()->rowCount()), best * 1000, bestBase * 1000,
                  bestBase > 0 ? best / bestBase : 0.0);
    summary()["4 entities"] = line;
}

BENCHMARK(BM_SelectionToList)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsertIntoLargeParent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeleteAndMove)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EntityList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_book = generatedBook(bookPath(), 100 * MB);
    if (!g_book)
        return 1;
    if (!g_book->getRoot() || !g_book->getDTD()) {
        std::fprintf(stderr, "%s did not parse\n", qPrintable(bookPath()));
        return 1;
    }
    g_tbody = addTable(g_book.get());

    g_window = std::make_unique<BenchWindow>();
    g_orvex = g_window->orvex;
    components()->show();
    g_window->showInTree(g_book);
    // The table's rows are on view.
    pane()->getJTree()->expand(pane()->parseTreePathToJTreePath(g_tbody));
    waitForList();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nbook: %d children of the root, DTD %s\n", g_book->getRoot()->numElements(),
                g_window->record()->getConstraint() == XMLDocument::VC ? "declares elements (VC)" : "missing (WFC)");
    printSummary("Component Manager (fastest of the runs):");
    g_window.reset();
    return 0;
}
