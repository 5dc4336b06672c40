// The structure tree of a DocBook 4.5 book of 10 and 100 MB: from the parse
// result to a painted tree, opening every child of the root element, and
// opening one chapter four levels deep; time and heap added. The 10 MB book
// is the baseline of the 100 MB one (lazy rows keep the ratio far below the
// size ratio of 10), and the parse of each book is the yardstick the times
// are set against.
//
// Expand All and Collapse All on the book element of books of 2 to 20 MB,
// from the command to the painted tree, each against Qt's own expanding
// (expandRecursively four levels deep) and collapsing (collapseAll, the
// book left open) of the same nodes in a plain tree view over the same
// model, measured side by side in one run. Collapse All must grow
// linearly with the rows, and both must stay within twice Qt's time.
// "*" on the book element, typed into the structure tree, is measured
// beside Expand All on the same row: it must stay within twice its time.

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include "arbolex/om/Document.h"
#include "gui/TOCTree.h"
#include "gui/TOCTreeCellRenderer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QTreeView>
#include <QUrl>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const qint64 MB = 1024 * 1024;
const int SIZES[] = {10, 100};

QString bookPath(int mb)
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-%1MB.xml").arg(mb);
}

struct Figures
{
    double parse = 0;
    double display = 0;
    double openChildren = 0;
    double openFourLevels = 0;
    qint64 displayHeap = 0;
    qint64 childrenHeap = 0;
    qint64 fourLevelsHeap = 0;
    int rows = 0;
};

std::map<int, arbolex::DocumentRef> g_books;
std::map<int, Figures> g_figures;
std::unique_ptr<QWidget> g_window;
TOCTree *g_pane = nullptr;

// The parsed book of mb MB, generated and parsed on first use; exits when
// it cannot be.
const arbolex::DocumentRef &book(int mb)
{
    arbolex::DocumentRef &d = g_books[mb];
    if (d)
        return d;
    if (!writeBook(bookPath(mb), mb * MB))
        std::exit(1);
    const double t0 = now();
    d = parseBook(bookPath(mb));
    if (!d)
        std::exit(1);
    g_figures[mb].parse = now() - t0;
    if (!d->getRoot() || !d->getErrorMsg().isEmpty()) {
        std::fprintf(stderr, "%s did not parse as valid\n", qPrintable(bookPath(mb)));
        std::exit(1);
    }
    return d;
}

// Shows the tree of the book and paints it; returns the seconds taken.
double display(int mb)
{
    const arbolex::DocumentRef &d = book(mb);
    g_pane->clearTree();
    QCoreApplication::processEvents();
    const double t0 = now();
    g_pane->setNewTree(d);
    g_pane->grab();
    return now() - t0;
}

void BM_Display(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        g_pane->clearTree();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = heapInUse();
        const double s = display(mb);
        total += s;
        state.SetIterationTime(s);
        g_figures[mb].displayHeap = heapInUse() - before;
    }
    g_figures[mb].display = total / double(state.iterations());
}

// Times fn up to the painted window.
template <class Fn>
double painted(QWidget *window, Fn &&fn)
{
    const double t0 = now();
    fn();
    QCoreApplication::processEvents();
    window->grab();
    return now() - t0;
}

// Runs of opening rows of the book of mb MB, each on its tree freshly shown:
// at(view, root) picks the row untimed, then open(view, row) is timed up to
// the painted pane (what the view put off until the work in hand was done
// counts too). Keeps the heap an opening added in heap; returns the mean time.
template <class At, class Open>
double timeOpening(benchmark::State &state, int mb, qint64 Figures::*heap, At at, Open open)
{
    double total = 0;
    for (auto _ : state) {
        display(mb);
        malloc_trim(0);
        const qint64 before = heapInUse();
        QTreeView *view = g_pane->getJTree();
        const QModelIndex row = at(view, g_pane->parseTreePathToJTreePath(book(mb)->getRoot()));
        const double s = painted(g_pane, [&] { open(view, row); });
        total += s;
        state.SetIterationTime(s);
        g_figures[mb].*heap = heapInUse() - before;
    }
    return total / double(state.iterations());
}

void BM_OpenRootChildren(benchmark::State &state)
{
    const int mb = int(state.range(0));
    int rows = 0;
    g_figures[mb].openChildren = timeOpening(
        state, mb, &Figures::childrenHeap, [](QTreeView *, const QModelIndex &root) { return root; },
        [&rows](QTreeView *view, const QModelIndex &root) {
            rows = view->model()->rowCount(root);
            for (int i = 0; i < rows; ++i)
                view->expand(view->model()->index(i, 0, root));
        });
    g_figures[mb].rows = rows;
}

void BM_OpenFourLevels(benchmark::State &state)
{
    const int mb = int(state.range(0));
    g_figures[mb].openFourLevels = timeOpening(
        state, mb, &Figures::fourLevelsHeap,
        [](QTreeView *view, const QModelIndex &root) {
            // The middle chapter.
            const QModelIndex chapter = view->model()->index(view->model()->rowCount(root) / 2, 0, root);
            view->setCurrentIndex(chapter);
            return chapter;
        },
        [](QTreeView *, const QModelIndex &chapter) {
            g_pane->expandDescendents(g_pane->getModel()->nodeFromIndex(chapter));
        });
}

// --- Expand All and Collapse All against Qt's own ---

const int BULK_SIZES[] = {2, 5, 10, 20};

struct BulkFigures
{
    double expand = 0;
    double asterisk = 0;
    double qtExpand = 0;
    double collapse = 0;
    double qtCollapse = 0;
    int rows = 0;
};
std::map<int, BulkFigures> g_bulk;

// Qt's side: a plain tree view set up as the structure view is (rows of
// their own height, scrolled by rows, the same renderer), over a model of
// the same class on the same document.
std::unique_ptr<QWidget> g_qtWindow;
QTreeView *g_qtView = nullptr;
TOCTree::TOCTreeModel *g_qtModel = nullptr;

// Rows laid out in view.
int rowsShown(QTreeView *view)
{
    int rows = 0;
    for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i))
        ++rows;
    return rows;
}

// The structure tree of the book, painted, with the book element selected.
QModelIndex paneShowingBook(int mb)
{
    display(mb);
    const QModelIndex at = g_pane->parseTreePathToJTreePath(book(mb)->getRoot());
    g_pane->getJTree()->setCurrentIndex(at);
    QCoreApplication::processEvents();
    g_pane->grab();
    return at;
}

// Qt's view over a new model of the book, painted, the book element open
// and selected.
QModelIndex qtShowingBook(int mb)
{
    const arbolex::DocumentRef &d = book(mb);
    g_qtView->setModel(nullptr);
    delete g_qtModel;
    g_qtModel = nullptr;
    QCoreApplication::processEvents();
    g_qtModel = new TOCTree::TOCTreeModel(g_pane, new ElementTreeNode(nullptr, d.get()));
    g_qtView->setModel(g_qtModel);
    QModelIndex at;
    for (int i = 0; i < g_qtModel->rowCount() && !at.isValid(); ++i) {
        if (g_qtModel->nodeFromIndex(g_qtModel->index(i, 0))->getElement() == d->getRoot())
            at = g_qtModel->index(i, 0);
    }
    g_qtView->expand(at);
    g_qtView->setCurrentIndex(at);
    QCoreApplication::processEvents();
    g_qtWindow->grab();
    return at;
}

void BM_ExpandAll(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const QModelIndex at = paneShowingBook(mb);
        ElementTreeNode *node = g_pane->getModel()->nodeFromIndex(at);
        const double s = painted(g_window.get(), [&] { g_pane->expandDescendents(node); });
        total += s;
        state.SetIterationTime(s);
        g_bulk[mb].rows = rowsShown(g_pane->getJTree());
    }
    g_bulk[mb].expand = total / double(state.iterations());
    state.counters["rows"] = g_bulk[mb].rows;
}

void BM_AsteriskKey(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        paneShowingBook(mb);
        QTreeView *view = g_pane->getJTree();
        const double s = painted(g_window.get(), [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
            QApplication::sendEvent(view, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
            QApplication::sendEvent(view, &release);
        });
        total += s;
        state.SetIterationTime(s);
        rows = rowsShown(view);
    }
    if (g_bulk[mb].rows > 0 && rows != g_bulk[mb].rows) {
        state.SkipWithError("\"*\" did not open the rows Expand All opens");
        return;
    }
    g_bulk[mb].asterisk = total / double(state.iterations());
    state.counters["rows"] = rows;
}

void BM_CollapseAll(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const QModelIndex at = paneShowingBook(mb);
        ElementTreeNode *node = g_pane->getModel()->nodeFromIndex(at);
        painted(g_window.get(), [&] { g_pane->expandDescendents(node); });
        const double s = painted(g_window.get(), [&] { g_pane->collapseDescendents(node); });
        total += s;
        state.SetIterationTime(s);
        if (rowsShown(g_pane->getJTree()) != g_pane->getModel()->rowCount() + g_pane->getModel()->rowCount(at)) {
            state.SkipWithError("Collapse All left rows open");
            return;
        }
    }
    g_bulk[mb].collapse = total / double(state.iterations());
}

void BM_QtExpandRecursively(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const QModelIndex at = qtShowingBook(mb);
        const double s = painted(g_qtWindow.get(), [&] { g_qtView->expandRecursively(at, 4); });
        total += s;
        state.SetIterationTime(s);
        state.counters["rows"] = rowsShown(g_qtView);
    }
    g_bulk[mb].qtExpand = total / double(state.iterations());
}

void BM_QtCollapseAll(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const QModelIndex at = qtShowingBook(mb);
        painted(g_qtWindow.get(), [&] { g_qtView->expandRecursively(at, 4); });
        const double s = painted(g_qtWindow.get(), [&] {
            g_qtView->collapseAll();
            g_qtView->expand(at);
        });
        total += s;
        state.SetIterationTime(s);
    }
    g_bulk[mb].qtCollapse = total / double(state.iterations());
}

void registerBulk()
{
    // Each size's four measures one after the other, so that Qt's and ours
    // meet the same load.
    for (int mb : BULK_SIZES) {
        const auto add = [mb](const char *name, void (*fn)(benchmark::State &)) {
            benchmark::RegisterBenchmark(name, fn)->Arg(mb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        };
        add("BM_QtExpandRecursively", BM_QtExpandRecursively);
        add("BM_ExpandAll", BM_ExpandAll);
        add("BM_AsteriskKey", BM_AsteriskKey);
        add("BM_QtCollapseAll", BM_QtCollapseAll);
        add("BM_CollapseAll", BM_CollapseAll);
    }
}

void printBulk()
{
    bool any = false;
    for (const auto &[mb, f] : g_bulk)
        any = any || f.expand > 0 || f.collapse > 0;
    if (!any)
        return;
    const auto ms = [](double s) { return s * 1000.0; };
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%-7s %8s %10s %10s %7s %11s %11s %7s %16s\n", "book", "rows", "expand ms", "Qt ms", "ratio",
                "collapse ms", "Qt ms", "ratio", "collapse us/krow");
    const BulkFigures *first = nullptr;
    const BulkFigures *last = nullptr;
    for (const auto &[mb, f] : g_bulk) {
        const double perRow = f.rows > 0 ? f.collapse * 1e6 / (f.rows / 1000.0) : 0.0;
        std::printf("%-7s %8d %10.0f %10.0f %7.2f %11.0f %11.0f %7.2f %16.1f\n", (std::to_string(mb) + " MB").c_str(),
                    f.rows, ms(f.expand), ms(f.qtExpand), ratio(f.expand, f.qtExpand), ms(f.collapse), ms(f.qtCollapse),
                    ratio(f.collapse, f.qtCollapse), perRow);
        if (f.collapse > 0 && f.rows > 0) {
            if (!first)
                first = &f;
            last = &f;
        }
    }
    const BulkFigures &top = g_bulk.rbegin()->second;
    std::printf("Largest book: Expand All x%.2f of Qt's expandRecursively, Collapse All x%.2f of Qt's collapseAll "
                "(target: each at most x2)\n",
                ratio(top.expand, top.qtExpand), ratio(top.collapse, top.qtCollapse));
    if (top.asterisk > 0)
        std::printf("Largest book: \"*\" on the book x%.2f of Expand All on it (target: at most x2)\n",
                    ratio(top.asterisk, top.expand));
    if (first && last->rows > first->rows) {
        // Time per row, largest book against smallest: 1 is linear; Qt's own
        // collapse on the same rows shows what memory and caches add.
        const auto growth = [&](double BulkFigures::*time) {
            return ratio(last->*time / last->rows, first->*time / first->rows);
        };
        std::printf("Collapse All per row, largest against smallest book (rows x%.1f): x%.2f (linear: about x1; "
                    "Qt's collapseAll x%.2f)\n",
                    double(last->rows) / first->rows, growth(&BulkFigures::collapse), growth(&BulkFigures::qtCollapse));
    }
}

BENCHMARK(BM_Display)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenRootChildren)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenFourLevels)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    loadIcons();
    g_window = std::make_unique<QWidget>();
    g_pane = new TOCTree(nullptr);
    g_pane->setParent(g_window.get());
    g_window->resize(600, 800);
    g_pane->resize(600, 800);
    g_window->show();

    g_qtWindow = std::make_unique<QWidget>();
    g_qtView = new QTreeView(g_qtWindow.get());
    g_qtView->setHeaderHidden(true);
    g_qtView->setRootIsDecorated(false);
    g_qtView->setUniformRowHeights(false);
    g_qtView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    g_qtView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    g_qtView->setAnimated(false);
    g_qtView->header()->setStretchLastSection(false);
    g_qtView->header()->setSectionResizeMode(QHeaderView::Fixed);
    g_qtView->setItemDelegate(new TOCTreeCellRenderer(g_qtView));
    g_qtWindow->resize(600, 800);
    g_qtView->resize(600, 800);
    g_qtWindow->show();

    registerBulk();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto ms = [](double s) { return s * 1000.0; };
    const auto kb = [](qint64 b) { return double(b) / 1024.0; };
    bool displayed = false;
    for (int mb : SIZES)
        displayed = displayed || (g_figures.count(mb) && g_figures[mb].display > 0);
    if (displayed) {
        std::printf("\n%-7s %9s %6s %11s %9s %11s %11s %9s %11s %9s\n", "book", "parse ms", "rows", "display ms",
                    "display KB", "open all ms", "open all KB", "4 deep ms", "4 deep KB", "");
        for (int mb : SIZES) {
            if (!g_figures.count(mb) || g_figures[mb].display == 0)
                continue;
            const Figures &f = g_figures[mb];
            std::printf("%-7s %9.0f %6d %11.2f %9.0f %11.1f %11.0f %9.2f %11.0f\n", (std::to_string(mb) + " MB").c_str(),
                        ms(f.parse), f.rows, ms(f.display), kb(f.displayHeap), ms(f.openChildren), kb(f.childrenHeap),
                        ms(f.openFourLevels), kb(f.fourLevelsHeap));
        }
    }
    const Figures &a = g_figures[10];
    const Figures &b = g_figures[100];
    if (a.display > 0 && b.display > 0) {
        std::printf("\n100 MB against 10 MB (the size ratio is 10): display x%.2f, open all x%.2f, 4 deep x%.2f\n",
                    b.display / a.display, a.openChildren > 0 ? b.openChildren / a.openChildren : 0.0,
                    a.openFourLevels > 0 ? b.openFourLevels / a.openFourLevels : 0.0);
        std::printf("Display against the parse: 10 MB %.4f, 100 MB %.4f\n", a.parse > 0 ? a.display / a.parse : 0.0,
                    b.parse > 0 ? b.display / b.parse : 0.0);
    }
    printBulk();
    g_qtView->setModel(nullptr);
    delete g_qtModel;
    g_qtWindow.reset();
    g_pane = nullptr;
    g_window.reset();
    return 0;
}
