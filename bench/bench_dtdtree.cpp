// DTD tools on DocBook: generating a DTD from the parsed 100 MB book against
// a plain walk of the same tree that reads each node's type, name and
// attributes (with the longest time the GUI thread goes without drawing),
// and the DTD window for DocBook 4.5 until painted against the parse of
// docbookx.dtd alone, with the time to open a node ten levels down section.

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "validate/DTDGenerator.h"
#include "view/DTDTOCTree.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const qint64 MB = 1024 * 1024;
// Every DTD benchmark here parses this one file, anew on each iteration, so the DocBook 4.5 DTD
// must be installed at this path.
const QString DOCBOOK_DTD = QStringLiteral("/usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd");

// The generated book, built once in main before any benchmark runs; the plain walk and the
// generator read the same tree.
arbolex::DocumentRef g_book;
// The one dialog made in main; the tree benchmarks reuse it and clear its tree at the start of
// each iteration.
ViewDTDDialog *g_window = nullptr;
// Best times in seconds, written by each benchmark when it ends and read by main after the run to
// print the ratios.
double g_walk = 0, g_generate = 0, g_parseDTD = 0, g_shown = 0;
// Largest longestStretch over every generation run, not the best one; main prints it as
// milliseconds.
qint64 g_longest = 0;
// Slowest single opening over every level of every iteration.
double g_slowestOpen = 0;

// Every node's type, name and attributes, iteratively.
quint64 plainWalk(arbolex::Element *top)
{
    // The sum only keeps the reads from being optimised away; its value means nothing.
    quint64 sum = 0;
    // An explicit stack rather than recursion, so the depth of the tree does not grow the call
    // stack.
    std::vector<arbolex::Element *> stack{top};
    while (!stack.empty()) {
        arbolex::Element *e = stack.back();
        stack.pop_back();
        sum += quint64(e->getType());
        // Adds the name's address, not its text, so no characters are read.
        if (const arbolex::Name *n = e->getTagName())
            sum += quintptr(n) >> 4;
        if (const arbolex::Attributes *atts = e->getAttributeList()) {
            for (const arbolex::Attribute &a : *atts)
                sum += quintptr(a.getName()) >> 4;
        }
        // Children are pushed last to first so the first child is popped next, giving document
        // order.
        for (int i = e->numElements() - 1; i >= 0; --i)
            stack.push_back(e->getChild(i));
    }
    return sum;
}

void BM_PlainWalk(benchmark::State &state)
{
    // Starts high so the first measurement replaces it; the benchmark keeps the minimum, not the
    // mean.
    double best = 1e9;
    for (auto _ : state) {
        const double t0 = now();
        benchmark::DoNotOptimize(plainWalk(g_book.get()));
        best = std::min(best, now() - t0);
    }
    g_walk = best;
}

void BM_GenerateDTD(benchmark::State &state)
{
    double best = 1e9;
    for (auto _ : state) {
        // A fresh generator each iteration, so no state from one run carries into the next.
        DTDGenerator generator(g_book);
        // The pause hook lets queued events, but not user input, run while generating, as they
        // would in the GUI.
        generator.setPause([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        const double t0 = now();
        benchmark::DoNotOptimize(generator.generate());
        best = std::min(best, now() - t0);
        g_longest = std::max(g_longest, generator.longestStretch());
    }
    g_generate = best;
}

void BM_ParseDocBookDTD(benchmark::State &state)
{
    double best = 1e9;
    for (auto _ : state) {
        const double t0 = now();
        // The same call articleDTD makes, so this is the baseline the painted tree is divided by
        // in main.
        arbolex::DocumentRef d = ViewMenu::parseDTD(QUrl::fromLocalFile(DOCBOOK_DTD));
        benchmark::DoNotOptimize(d.get());
        best = std::min(best, now() - t0);
    }
    g_parseDTD = best;
}

// The DTD read on its own, named for an article as the document record
// names it.
arbolex::DocumentRef articleDTD()
{
    arbolex::DocumentRef d = ViewMenu::parseDTD(QUrl::fromLocalFile(DOCBOOK_DTD));
    // A failed parse returns the null reference as it is, without naming a document type.
    if (d)
        d->setDocType(arbolex::Name::create(QStringLiteral("article")));
    return d;
}

// What "dtdTree" does for a DocBook document: the DTD parsed, the tree
// built, the window painted.
void BM_DTDTreeShown(benchmark::State &state)
{
    double best = 1e9;
    for (auto _ : state) {
        // The old tree is cleared and pending events run before the clock starts, so its teardown
        // is not timed.
        g_window->clearTree();
        QCoreApplication::processEvents();
        const double t0 = now();
        g_window->setDTD(articleDTD(), QUrl::fromLocalFile(DOCBOOK_DTD));
        // grab renders the widget, so the time includes painting and not just building the model.
        g_window->grab();
        // No model means setDTD built no tree; the run is marked as an error and stops.
        if (!g_window->getDTDTree()->model()) {
            state.SkipWithError("no tree");
            return;
        }
        best = std::min(best, now() - t0);
    }
    g_shown = best;
}

// Looks first among parent's direct rows for a label starting with label; only if none matches
// does it descend into rows whose first word is a group name, up to depth levels (three by
// default), returning the first match found.
QModelIndex findChild(QAbstractItemModel *m, const QModelIndex &parent, const QString &label, int depth = 3)
{
    for (int i = 0; i < m->rowCount(parent); ++i) {
        const QModelIndex c = m->index(i, 0, parent);
        if (c.data().toString().startsWith(label))
            return c;
    }
    if (depth == 0)
        return {};
    for (int i = 0; i < m->rowCount(parent); ++i) {
        const QModelIndex c = m->index(i, 0, parent);
        // section takes the label's first space-separated word, the part checked as a group name.
        if (DTDTOCTree::isGroupName(c.data().toString().section(u' ', 0, 0))) {
            const QModelIndex found = findChild(m, c, label, depth - 1);
            if (found.isValid())
                return found;
        }
    }
    return {};
}

// Opens section in section ten levels down, painting after each opening.
void BM_OpenTenLevels(benchmark::State &state)
{
    double slowest = 0;
    for (auto _ : state) {
        g_window->clearTree();
        g_window->setDTD(articleDTD(), QUrl::fromLocalFile(DOCBOOK_DTD));
        QTreeView *tree = g_window->getDTDTree()->tree;
        QAbstractItemModel *m = tree->model();
        if (!m) {
            state.SkipWithError("no tree");
            return;
        }
        // The search starts under the first top-level row.
        QModelIndex at = findChild(m, m->index(0, 0), QStringLiteral("section"));
        // Stops early once no section is found at the next level.
        for (int level = 0; level < 10 && at.isValid(); ++level) {
            const double t0 = now();
            tree->expand(at);
            tree->scrollTo(at);
            tree->setCurrentIndex(at);
            g_window->grab();
            // The clock covers expanding, scrolling, selecting and painting together.
            slowest = std::max(slowest, now() - t0);
            at = findChild(m, at, QStringLiteral("section"));
        }
    }
    g_slowestOpen = slowest;
}

BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GenerateDTD)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseDocBookDTD)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DTDTreeShown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenTenLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    loadIcons();
    // The book is generated at this path in the temporary directory; a null result ends the
    // program with status 1.
    const QString path = QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-100MB.xml");
    g_book = generatedBook(path, 100 * MB);
    if (!g_book)
        return 1;
    // Sized and shown before the benchmarks run, so grab paints a visible window of fixed size.
    ViewDTDDialog window(nullptr, nullptr);
    window.resize(300, 600);
    window.show();
    g_window = &window;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    note("1 generate", "Generate DTD %.0f ms, plain walk %.0f ms: ratio %.2f (target <= 1.5)", g_generate * 1000,
         g_walk * 1000, g_generate / g_walk);
    note("2 hold-up", "longest stretch without drawing during generation: %.0f ms (target <= 50)", double(g_longest));
    note("3 dtd tree", "DTD tree painted %.1f ms, docbookx.dtd parse %.1f ms: ratio %.2f (target <= 1.5)",
         g_shown * 1000, g_parseDTD * 1000, g_shown / g_parseDTD);
    note("4 open", "slowest opening of section ten levels down: %.2f ms (target < 16)", g_slowestOpen * 1000);
    printSummary("DTD tools");
    return 0;
}
