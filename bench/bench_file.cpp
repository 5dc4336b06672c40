// The file commands on a 100 MB document in the main window (offscreen):
// opening, saving the text and saving the pretty-printed tree through the
// File menu's workers, against the plain reads and writes measured in the
// same run, and how long the GUI thread's event loop is held up meanwhile.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileIOThread.h"
#include "app/file/FileMenu.h"
#include "app/file/IOMan.h"
#include "arbolex/om/Document.h"
#include "editor/LineSnapshot.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "gui/MessageDialog.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/LargeXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

QTemporaryDir &outDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The main window, built once.
using Window = BenchWindow;
std::unique_ptr<Window> g_window;

Window &window()
{
    if (g_window)
        return *g_window;
    g_window = std::make_unique<Window>(true);
    closeEveryBox(true);
    return *g_window;
}

// Runs the event loop until the document's requests have ended, ticking a
// timer every millisecond: the longest gap between two ticks is how long
// the GUI thread was held up at a time.
struct Responsiveness
{
    double seconds = 0;
    double longestGapMs = 0;
    int gapsOverFrame = 0; // gaps longer than 20 ms
};

Responsiveness runUntilIdle(const std::function<void()> &start)
{
    Orvex *orvex = window().orvex;
    Responsiveness r;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer last;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double gap = double(last.nsecsElapsed()) / 1e6;
        r.longestGapMs = std::max(r.longestGapMs, gap);
        r.gapsOverFrame += gap > 20 ? 1 : 0;
        last.restart();
    });
    QObject::connect(orvex->ioMan, &IOMan::idle, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    start();
    last.start();
    tick.start();
    if (orvex->ioMan->isBusy())
        loop.exec();
    r.seconds = seconds(clock);
    return r;
}

// Baselines.
double plainRead(const QString &path, qsizetype *lines)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QStringList list = QString::fromUtf8(file.readAll()).split(u'\n');
    *lines = list.size();
    return seconds(t);
}

double plainWrite(const QString &path, const QByteArray &bytes)
{
    QElapsedTimer t;
    t.start();
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
    return seconds(t);
}

void BM_Open(benchmark::State &state)
{
    Window &w = window();
    double total = 0, plainTotal = 0, modelTotal = 0, gap = 0;
    int over = 0, runs = 0;
    for (auto _ : state) {
        qsizetype n = 0;
        plainTotal += plainRead(defaultLargeXmlFile(), &n);
        {
            TextModel model;
            QElapsedTimer t;
            t.start();
            model.read(defaultLargeXmlFile());
            modelTotal += seconds(t);
        }
        const Responsiveness r = runUntilIdle([&] { w.orvex->fileMenu->openFile(defaultLargeXmlFile()); });
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
    }
    const double mb = double(QFileInfo(defaultLargeXmlFile()).size()) / 1e6;
    state.counters["open_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("1 open", "open %.0f ms (%.0f MB/s); the model's own read %.0f ms, plain read+decode+split %.0f ms",
         total / runs * 1000, mb / (total / runs), modelTotal / runs * 1000, plainTotal / runs * 1000);
    note("2 open gui", "while opening, the GUI thread was held up at most %.1f ms at a time (%.0f gaps over 20 ms)",
         gap, double(over) / runs);
}

void BM_SaveText(benchmark::State &state)
{
    Window &w = window();
    if (w.orvex->getMyEditor()->getLineCount() < 1000)
        runUntilIdle([&] { w.orvex->fileMenu->openFile(defaultLargeXmlFile()); });
    const QString out = outDir().filePath(QStringLiteral("text.xml"));
    QFile in(defaultLargeXmlFile());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    double total = 0, plainTotal = 0, modelTotal = 0, gap = 0, snapshot = 0, snapshotBare = 0;
    int over = 0, runs = 0;
    bool same = true;
    for (auto _ : state) {
        plainTotal += plainWrite(out, bytes);
        {
            // What the save holds the GUI thread for: the snapshot, into room
            // the worker made ready; and, for comparison, without that room
            // (taken first, so that it does not reuse the memory the other
            // one has just given back).
            TextCanvas *view = w.orvex->getMyEditor();
            QElapsedTimer t;
            t.start();
            LineSnapshot taken = view->snapshot();
            snapshotBare = std::max(snapshotBare, seconds(t));
            taken = LineSnapshot();
            LineSnapshot room = LineSnapshot::withRoom(view->getLineCount());
            t.restart();
            taken = view->snapshot(std::move(room));
            snapshot = std::max(snapshot, seconds(t));
        }
        {
            TextModel &model = w.orvex->getMyEditor()->model();
            const LineSnapshot lines = model.snapshot();
            QElapsedTimer t;
            t.start();
            TextFile::write(out, lines, model.getFormat());
            modelTotal += seconds(t);
        }
        QFile::remove(out);
        w.orvex->getMyEditor()->insertString(0, 0, QStringLiteral(" "));
        const Responsiveness r = runUntilIdle(
            [&] { w.orvex->fileMenu->saveXMLDocument(FileMenu::DOCSAVE, QUrl::fromLocalFile(out), true); });
        w.orvex->getMyEditor()->model().undo();
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
        QFile written(out);
        written.open(QIODevice::ReadOnly);
        same = same && written.size() == bytes.size() + 1;
    }
    const double mb = double(bytes.size()) / 1e6;
    state.counters["save_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("3 save text",
         "save text %.0f ms (%.0f MB/s); the model's own write %.0f ms, plain write of the bytes %.0f ms",
         total / runs * 1000, mb / (total / runs), modelTotal / runs * 1000, plainTotal / runs * 1000);
    note("4 save text gui", "while saving the text, the GUI thread was held up at most %.1f ms at a time (%.0f gaps "
                            "over 20 ms)",
         gap, double(over) / runs);
    note("4b save snapshot", "the snapshot a save takes on the GUI thread: at most %.1f ms (target 50 ms); without "
                             "the room the worker makes ready for it %.1f ms",
         snapshot * 1000, snapshotBare * 1000);
    if (!same)
        summary()["3 save text"] += "; WRONG SIZE";
}

void BM_SaveTree(benchmark::State &state)
{
    Window &w = window();
    // The tree as validation leaves it in the record.
    auto document = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    {
        QElapsedTimer t;
        t.start();
        document->parse(QUrl::fromLocalFile(defaultLargeXmlFile()));
        std::printf("tree parsed in %.0f ms\n", seconds(t) * 1000);
    }
    w.orvex->setDocument(document);
    const QString out = outDir().filePath(QStringLiteral("tree.xml"));
    const QString libxmlOut = outDir().filePath(QStringLiteral("libxml2.xml"));

    // Baseline: libxml2 writes its own tree of the same document, indented.
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(defaultLargeXmlFile()).constData(), nullptr, XML_PARSE_HUGE);
    double libxml = 0;
    double total = 0, serialise = 0, gap = 0;
    int over = 0, runs = 0;
    qint64 size = 0;
    for (auto _ : state) {
        {
            QElapsedTimer t;
            t.start();
            xmlSaveFormatFileEnc(QFile::encodeName(libxmlOut).constData(), doc, "UTF-8", 1);
            libxml += seconds(t);
        }
        {
            QList<QByteArray> pieces;
            QString error;
            QElapsedTimer t;
            t.start();
            FileIOThread::serialize(*document, pieces, &error);
            serialise += seconds(t);
            size = 0;
            for (const QByteArray &piece : pieces)
                size += piece.size();
        }
        const Responsiveness r = runUntilIdle(
            [&] { w.orvex->fileMenu->saveXMLDocument(FileMenu::TREESAVE, QUrl::fromLocalFile(out), true); });
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        gap = std::max(gap, r.longestGapMs);
        over += r.gapsOverFrame;
        ++runs;
    }
    xmlFreeDoc(doc);
    const double mb = double(size) / 1e6;
    state.counters["save_tree_ms"] = total / runs * 1000;
    state.counters["longest_gui_gap_ms"] = gap;
    note("5 save tree",
         "save tree %.0f ms (%.0f MB/s, %.0f MB written); the serialiser into memory alone %.0f ms; libxml2's indented save of "
         "its own tree",
         total / runs * 1000, mb / (total / runs), mb, serialise / runs * 1000);
    summary()["5 save tree"] += " " + std::to_string(int(libxml / runs * 1000)) + " ms";
    note("6 save tree gui",
         "while saving the tree, the GUI thread was held up at most %.1f ms at a time (%.0f gaps over 20 ms)", gap,
         double(over) / runs);
    w.orvex->setDocument(nullptr);
}

} // namespace

BENCHMARK(BM_Open)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveText)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTree)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!printDocument(defaultLargeXmlFile()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary("File commands on the document above:");
    std::fflush(stdout);
    // The window goes before the application object.
    g_window.reset();
    return 0;
}
