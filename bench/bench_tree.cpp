// The structure tree of a DocBook 4.5 book of 10 and 100 MB: from the parse
// result to a painted tree, opening every child of the root element, and
// opening one chapter four levels deep; time and heap added. The 10 MB book
// is the baseline of the 100 MB one (lazy rows keep the ratio far below the
// size ratio of 10), and the parse of each book is the yardstick the times
// are set against.

#include "support/BenchReport.h"
#include "support/DocBookGenerator.h"

#include "app/ElementViewFactory.h"
#include "app/OrvexIcon.h"
#include "arbolex/om/Document.h"
#include "gui/TOCTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTreeView>
#include <QUrl>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace {

const qint64 MB = 1024 * 1024;
const int SIZES[] = {10, 100};

QString bookPath(int mb)
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-%1MB.xml").arg(mb);
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// Shows the tree of the book and paints it; returns the seconds taken.
double display(int mb)
{
    g_pane->clearTree();
    QCoreApplication::processEvents();
    const double t0 = now();
    g_pane->setNewTree(g_books[mb]);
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

void BM_OpenRootChildren(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        display(mb);
        malloc_trim(0);
        const qint64 before = heapInUse();
        QTreeView *view = g_pane->getJTree();
        const QModelIndex root = g_pane->parseTreePathToJTreePath(g_books[mb]->getRoot());
        const double t0 = now();
        const int n = view->model()->rowCount(root);
        for (int i = 0; i < n; ++i)
            view->expand(view->model()->index(i, 0, root));
        // What the view put off until the work in hand was done counts too.
        QCoreApplication::processEvents();
        g_pane->grab();
        const double s = now() - t0;
        total += s;
        state.SetIterationTime(s);
        g_figures[mb].childrenHeap = heapInUse() - before;
        g_figures[mb].rows = n;
    }
    g_figures[mb].openChildren = total / double(state.iterations());
}

void BM_OpenFourLevels(benchmark::State &state)
{
    const int mb = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        display(mb);
        malloc_trim(0);
        const qint64 before = heapInUse();
        QTreeView *view = g_pane->getJTree();
        const QModelIndex root = g_pane->parseTreePathToJTreePath(g_books[mb]->getRoot());
        // The middle chapter.
        const QModelIndex chapter = view->model()->index(view->model()->rowCount(root) / 2, 0, root);
        view->setCurrentIndex(chapter);
        const double t0 = now();
        g_pane->expandDescendents(g_pane->getModel()->nodeFromIndex(chapter));
        QCoreApplication::processEvents();
        g_pane->grab();
        const double s = now() - t0;
        total += s;
        state.SetIterationTime(s);
        g_figures[mb].fourLevelsHeap = heapInUse() - before;
    }
    g_figures[mb].openFourLevels = total / double(state.iterations());
}

BENCHMARK(BM_Display)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenRootChildren)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenFourLevels)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        OrvexIcon::loadIcon();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icons: %s\n", e.what());
    }
    for (int mb : SIZES) {
        if (!DocBookGenerator::writeFile(bookPath(mb), mb * MB)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(bookPath(mb)));
            return 1;
        }
        arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
        const double t0 = now();
        try {
            d->parse(QUrl::fromLocalFile(bookPath(mb)));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(bookPath(mb)), e.what());
            return 1;
        }
        g_figures[mb].parse = now() - t0;
        if (!d->getRoot() || !d->getErrorMsg().isEmpty()) {
            std::fprintf(stderr, "%s did not parse as valid\n", qPrintable(bookPath(mb)));
            return 1;
        }
        g_books[mb] = d;
    }

    g_window = std::make_unique<QWidget>();
    g_pane = new TOCTree(nullptr);
    g_pane->setParent(g_window.get());
    g_window->resize(600, 800);
    g_pane->resize(600, 800);
    g_window->show();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto ms = [](double s) { return s * 1000.0; };
    const auto kb = [](qint64 b) { return double(b) / 1024.0; };
    std::printf("\n%-7s %9s %6s %11s %9s %11s %11s %9s %11s %9s\n", "book", "parse ms", "rows", "display ms",
                "display KB", "open all ms", "open all KB", "4 deep ms", "4 deep KB", "");
    for (int mb : SIZES) {
        const Figures &f = g_figures[mb];
        std::printf("%-7s %9.0f %6d %11.2f %9.0f %11.1f %11.0f %9.2f %11.0f\n", (std::to_string(mb) + " MB").c_str(),
                    ms(f.parse), f.rows, ms(f.display), kb(f.displayHeap), ms(f.openChildren), kb(f.childrenHeap),
                    ms(f.openFourLevels), kb(f.fourLevelsHeap));
    }
    const Figures &a = g_figures[10];
    const Figures &b = g_figures[100];
    std::printf("\n100 MB against 10 MB (the size ratio is 10): display x%.2f, open all x%.2f, 4 deep x%.2f\n",
                a.display > 0 ? b.display / a.display : 0.0, a.openChildren > 0 ? b.openChildren / a.openChildren : 0.0,
                a.openFourLevels > 0 ? b.openFourLevels / a.openFourLevels : 0.0);
    std::printf("Display against the parse: 10 MB %.4f, 100 MB %.4f\n", a.parse > 0 ? a.display / a.parse : 0.0,
                b.parse > 0 ? b.display / b.parse : 0.0);
    g_pane = nullptr;
    g_window.reset();
    return 0;
}
