// Searching the tree of a 100 MB DocBook book (set ORVEX_FIND_BENCH_MB for
// another size), each search set against a baseline in the same run:
//   - All by element name, and Next from the beginning to a hit in the last
//     chapter, against a plain depth-first walk of the tree (target <= 1.5 x);
//   - All with a text condition that matches nothing (and, for information,
//     one that matches often) against a walk that joins every text node's
//     text once (target <= 3 x);
//   - the longest hold-up of the GUI thread during All and Next in the
//     search window over the shown tree (target <= 50 ms), and the time to
//     open the window and to switch its pages (target < 16 ms).

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "arbolex/om/Document.h"
#include "arbolex/om/ElementFactory.h"
#include "arbolex/util/Name.h"
#include "editor/TextCursor.h"
#include "find/FindDialog.h"
#include "find/FindElement.h"
#include "find/FindMenu.h"
#include "gui/FindResultTable.h"
#include "gui/MessageDialog.h"
#include "gui/TOCTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

using arbolex::Element;
using arbolex::ElementRef;

namespace {

// Bytes in a mebibyte; main multiplies the book size by it, so the default of 100 asks
// generatedBook for 104,857,600 bytes.
const qint64 MB = 1024 * 1024;
// Tag name of the one element main adds at the end of the last chapter; the Next benchmarks search
// for it by name, and BM_GuiNext checks that the selected element carries it.
const QString MARK = QStringLiteral("findmark");
// Text condition of the no-match search; BM_AllTextNoMatch writes to stderr if any hit comes back.
const QString NO_MATCH = QStringLiteral("zqxjv");
// Text condition of the frequent search, also printed in the summary's first line.
const QString COMMON = QStringLiteral("parser");

// Book size in MB; main replaces it with ORVEX_FIND_BENCH_MB only when that variable parses as a
// positive integer.
int g_mb = 100;
// The parsed book shared by every benchmark; main loads it and adds the mark before any benchmark
// runs.
arbolex::DocumentRef g_book;
// Node count left by the last plain walk; it stays 0 in the summary if BM_PlainWalk did not run.
qint64 g_nodes = 0;

using Window = BenchWindow;
// Built by window() on the first GUI benchmark and reused by the later ones; main resets it before
// returning, while the QApplication still exists.
std::unique_ptr<Window> g_window;

// Results left for main's summary: the search times are means in milliseconds per iteration, while
// the hold-ups and the open and switch figures are the largest seen. main skips the lines whose
// time is still zero.
struct Figures
{
    double walk = 0, join = 0;
    double allByName = 0, nextToLast = 0, allNoMatch = 0, allCommon = 0;
    int allByNameHits = 0, allCommonHits = 0;
    double guiAllMs = 0, guiAllHold = 0, guiNextMs = 0, guiNextHold = 0;
    double open = 0, switchPage = 0, switchView = 0, viewAlone = 0;
} g;

// Milliseconds with nanosecond resolution: 2,500,000 ns gives 2.5.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The node types whose text joinWalk appends.
bool isTextLike(int type)
{
    return type == Element::PCDATA || type == Element::CDATA || type == Element::ENTITY
           || type == Element::ENTITYREF;
}

// The baseline: every node once, depth first, with a stack of positions.
qint64 plainWalk(const Element *root)
{
    qint64 n = 0;
    // Each entry holds a node and the index of its next child. The root is counted before the loop
    // and each child when it is pushed, so n ends as the number of nodes, the root included.
    std::vector<std::pair<const Element *, int>> stack{{root, 0}};
    ++n;
    while (!stack.empty()) {
        // The references are used only before emplace_back can reallocate the vector, because i++
        // is evaluated as getChild's argument before the push.
        auto &[e, i] = stack.back();
        if (i < e->numElements()) {
            const Element *c = e->getChild(i++);
            ++n;
            stack.emplace_back(c, 0);
        } else {
            stack.pop_back();
        }
    }
    return n;
}

// The second baseline: the same walk joining the text of every text node
// once (as an element's text is made).
qsizetype joinWalk(const Element *root)
{
    // One growing string; returning its length keeps the result in use.
    QString text;
    std::vector<std::pair<const Element *, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto &[e, i] = stack.back();
        if (i < e->numElements()) {
            const Element *c = e->getChild(i++);
            // Text-like children are appended and not descended into, and only ELEMENT children
            // are pushed, so nodes of any other type are neither joined nor walked.
            if (isTextLike(c->getType()))
                text += c->getText();
            else if (c->getType() == Element::ELEMENT)
                stack.emplace_back(c, 0);
        } else {
            stack.pop_back();
        }
    }
    return text.size();
}

// Gives each iteration's wall time to Google Benchmark as manual time and returns the mean in
// milliseconds: iterations of 0.2, 0.3 and 0.4 s give 300.
template <typename Fn>
double timed(benchmark::State &state, Fn &&fn)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        fn();
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    return total / double(state.iterations()) * 1000.0;
}

void BM_PlainWalk(benchmark::State &state)
{
    // The node count goes to g_nodes as a side effect; DoNotOptimize keeps the walk from being
    // removed.
    g.walk = timed(state, [] { benchmark::DoNotOptimize(g_nodes = plainWalk(g_book->getRoot())); });
}

void BM_JoinWalk(benchmark::State &state)
{
    g.join = timed(state, [] { benchmark::DoNotOptimize(joinWalk(g_book->getRoot())); });
}

// One search from the root with the root itself a candidate; callers pass an empty QString for the
// condition they do not want.
QList<ElementRef> allOf(const QString &name, const QString &text)
{
    FindElement engine;
    engine.setCondition(g_book->getRoot(), name, text);
    engine.setStartIncluded(true);
    return engine.findAll();
}

void BM_AllByName(benchmark::State &state)
{
    // BM_GuiAll later compares the window's result count with this count, so this benchmark must
    // run before it.
    g.allByName = timed(state, [] { g.allByNameHits = int(allOf(QStringLiteral("para"), QString()).size()); });
}

void BM_NextToLastChapter(benchmark::State &state)
{
    // Each iteration builds its own engine and condition, so their cost is in the time and nothing
    // carries over from an earlier find.
    g.nextToLast = timed(state, [] {
        FindElement engine;
        engine.setCondition(g_book->getRoot(), MARK, QString());
        engine.setStartIncluded(true);
        // False means the mark added by main was not reached; the time is still recorded.
        if (!engine.find())
            std::fputs("the mark was not found\n", stderr);
    });
}

void BM_AllTextNoMatch(benchmark::State &state)
{
    g.allNoMatch = timed(state, [] {
        if (!allOf(QString(), NO_MATCH).isEmpty())
            std::fputs("a text that is not there was found\n", stderr);
    });
}

void BM_AllTextCommon(benchmark::State &state)
{
    g.allCommon = timed(state, [] { g.allCommonHits = int(allOf(QStringLiteral("para"), COMMON).size()); });
}

// The first call builds the window, loads the book into the main window and its structure tree,
// creates the find dialog and drains pending events before any timing; later calls return the same
// window.
Window &window()
{
    if (g_window)
        return *g_window;
    g_window = std::make_unique<Window>(true);
    closeEveryBox(true);
    g_window->orvex->setDocument(g_book);
    g_window->orvex->tocTree->setNewTree(g_book);
    g_window->orvex->findMenu->createFindDialog();
    QCoreApplication::processEvents();
    return *g_window;
}

// Runs a press of the search window while a timer ticks every millisecond:
// the longest time between two ticks (or between the last tick and the end
// of the press) is the longest hold-up of the GUI thread.
double holdUp(const std::function<void()> &press, double *total)
{
    // Ticks fire only when the event loop runs, so a long gap means press() kept the thread from
    // handling events; a press that never returns to the loop counts its whole length as the
    // hold-up.
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer last;
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, ms(last));
        last.restart();
    });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    last.start();
    press();
    // Closes the final gap: a 120 ms press with ticks at 10 and 60 ms has gaps of 10, 50 and 60 ms
    // and reports 60.
    longest = std::max(longest, ms(last));
    *total = ms(clock);
    return longest;
}

void BM_GuiAll(benchmark::State &state)
{
    Window &w = window();
    FindDialog *d = w.orvex->findMenu->findDialog;
    double hold = 0, total = 0;
    for (auto _ : state) {
        // The page, name, text and scope are set again each iteration, so nothing typed earlier
        // changes the search.
        d->showTab(FindMenu::FINDELEMENT);
        d->elementFindElement->setText(QStringLiteral("para"));
        d->elementFindText->clear();
        d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);
        double t = 0;
        hold = std::max(hold, holdUp([d] { d->find(true); }, &t));
        total += t;
        // The press time in seconds: 250 ms becomes 0.25.
        state.SetIterationTime(t / 1000.0);
    }
    g.guiAllHold = hold;
    g.guiAllMs = total / double(state.iterations());
    // If BM_AllByName did not run, allByNameHits is 0 and any non-empty table prints the message.
    if (w.orvex->findResultTable->getFindResult().size() != g.allByNameHits)
        std::fputs("the window listed another number of hits\n", stderr);
}

void BM_GuiNext(benchmark::State &state)
{
    Window &w = window();
    FindDialog *d = w.orvex->findMenu->findDialog;
    double hold = 0, total = 0;
    for (auto _ : state) {
        d->showTab(FindMenu::FINDELEMENT);
        d->elementFindElement->setText(MARK);
        d->elementFindText->clear();
        d->setSelectedWhere(FindMenu::FINDELEMENT, FindMenu::ENTIRE_DOCUMENT);
        double t = 0;
        hold = std::max(hold, holdUp([d] { d->find(false); }, &t));
        total += t;
        state.SetIterationTime(t / 1000.0);
        // A null selection or another tag name is only reported on stderr and does not stop the
        // benchmark.
        const Element *e = w.orvex->tocTree->getSelectedElement();
        if (!e || e->getTagName()->getName() != MARK)
            std::fputs("Next did not select the mark\n", stderr);
    }
    g.guiNextHold = hold;
    g.guiNextMs = total / double(state.iterations());
}

void BM_OpenAndSwitch(benchmark::State &state)
{
    Window &w = window();
    FindMenu *menu = w.orvex->findMenu;
    // Times a call together with the events it queued, so work it posts to the loop falls inside
    // the measurement.
    const auto step = [](const std::function<void()> &fn) {
        QElapsedTimer t;
        t.start();
        fn();
        QCoreApplication::processEvents();
        return ms(t);
    };
    double open = 0, same = 0, other = 0, viewAlone = 0;
    for (auto _ : state) {
        // Closes the dialog and puts the main window back in document mode, so each iteration
        // opens the dialog from the same state.
        menu->findDialog->cancel();
        w.orvex->changeEditingMode(Editor::DOC_MODE);
        QCoreApplication::processEvents();
        // Only the open time becomes the iteration's manual time; the switches are kept as maxima.
        const double o = step([menu] { menu->showFindDialog(FindMenu::FINDSTRING); });
        open = std::max(open, o);
        FindDialog *d = menu->findDialog;
        // Pages of the same view, then pages that bring the other view.
        same = std::max(same, step([d] { d->showTab(FindMenu::REPLACESTRING); }));
        other = std::max(other, step([d] { d->showTab(FindMenu::FINDELEMENT); }));
        same = std::max(same, step([d] { d->showTab(FindMenu::FINDATTRIBUTE); }));
        other = std::max(other, step([d] { d->showTab(FindMenu::FINDSTRING); }));
        // The baseline: the main window's own switch of its view, both ways.
        viewAlone = std::max(viewAlone, step([&w] { w.orvex->changeEditingMode(Editor::TREE_MODE); }));
        viewAlone = std::max(viewAlone, step([&w] { w.orvex->changeEditingMode(Editor::DOC_MODE); }));
        state.SetIterationTime(o / 1000.0);
    }
    g.viewAlone = viewAlone;
    g.open = open;
    g.switchPage = same;
    g.switchView = other;
}

// Benchmarks run in the order they are registered, which puts BM_AllByName ahead of BM_GuiAll and
// its hit-count check.
BENCHMARK(BM_PlainWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AllByName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NextToLastChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_JoinWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllTextNoMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllTextCommon)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GuiAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GuiNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenAndSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    bool ok = false;
    const int mb = qEnvironmentVariableIntValue("ORVEX_FIND_BENCH_MB", &ok);
    if (ok && mb > 0)
        g_mb = mb;
    // The same file name pattern that bench_parser uses for its books.
    const QString path = QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-%1MB.xml").arg(g_mb);
    g_book = generatedBook(path, g_mb * MB);
    if (!g_book)
        return 1;
    Element *root = g_book->getRoot();
    // A missing root or any error message counts as a failed parse.
    if (!root || !g_book->getErrorMsg().isEmpty()) {
        std::fprintf(stderr, "%s did not parse as valid\n", qPrintable(path));
        return 1;
    }
    // The hit of Next: an element at the end of the last chapter.
    Element *lastChapter = nullptr;
    // Scans the root's children from the last and stops at the first element named chapter,
    // passing over any other nodes after it.
    for (int i = root->numElements() - 1; i >= 0 && !lastChapter; --i) {
        Element *c = root->getChild(i);
        if (c->getType() == Element::ELEMENT && c->getTagName()->getName() == QLatin1String("chapter"))
            lastChapter = c;
    }
    if (!lastChapter) {
        std::fputs("the book has no chapter\n", stderr);
        return 1;
    }
    // Takes the chapter's last child whatever its type and assumes the chapter has at least one
    // child.
    Element *lastSection = lastChapter->getChild(lastChapter->numElements() - 1);
    // The mark is created as a child of that last child before any benchmark runs, so it is
    // present in every search and in the window's tree.
    g_book->getFactory()->createElement(lastSection, Element::ELEMENT, arbolex::Name::create(MARK), QString(), 0, 0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Returns 0 when the baseline is 0, so a baseline that did not run prints a ratio of 0.00
    // rather than dividing by zero.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%d MB book, %lld nodes; %d para elements, %d of them containing \"%s\"\n", g_mb,
                static_cast<long long>(g_nodes), g.allByNameHits, g.allCommonHits, qPrintable(COMMON));
    // Each line is printed only when its benchmark stored a positive time.
    if (g.walk > 0) {
        note("1 all by name", "All by element name %.0f ms, plain walk %.0f ms: ratio %.2f (target <= 1.5)",
             g.allByName, g.walk, ratio(g.allByName, g.walk));
        note("2 next", "Next from the beginning to the last chapter %.0f ms, plain walk %.0f ms: ratio %.2f (target <= 1.5)",
             g.nextToLast, g.walk, ratio(g.nextToLast, g.walk));
    }
    if (g.join > 0) {
        note("3 text no match", "All with a text that is nowhere %.0f ms, joining walk %.0f ms: ratio %.2f (target <= 3); "
             "%.2f x the plain walk", g.allNoMatch, g.join, ratio(g.allNoMatch, g.join), ratio(g.allNoMatch, g.walk));
        note("4 text common", "All para with a frequent text %.0f ms, joining walk %.0f ms: ratio %.2f (no target)",
             g.allCommon, g.join, ratio(g.allCommon, g.join));
    }
    if (g.guiAllMs > 0)
        note("5 gui all", "window All %.0f ms, longest GUI hold-up %.1f ms (target <= 50)", g.guiAllMs, g.guiAllHold);
    if (g.guiNextMs > 0)
        note("6 gui next", "window Next %.0f ms, longest GUI hold-up %.1f ms (target <= 50)", g.guiNextMs,
             g.guiNextHold);
    if (g.open > 0)
        note("7 open", "opening the window %.1f ms, switching pages %.1f ms, switching pages and the main view "
             "(structure tree or source text in front) %.1f ms, at most (target < 16); the main view's switch alone "
             "%.1f ms", g.open, g.switchPage, g.switchView, g.viewAlone);
    printSummary("Searching the tree:");
    // Destroys the window before the QApplication goes out of scope.
    g_window.reset();
    return 0;
}
