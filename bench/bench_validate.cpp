// Validation from the source view on a 100 MB DocBook book, in a loaded
// main window (offscreen): the time from the Validate command to the
// painted result against the library's parse of the same file alone; how
// soon Stop gives the window back during that validation; and an invalid
// document with 100,000 errors, from the command to the painted, capped
// error list, against its parse alone. Prints the ratios.
//
// Before that, the peak memory of the first validation of the book and of
// the second (which builds the new tree while the old one is still shown).

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/StringInputStream.h"
#include "editor/TextCanvas.h"
#include "gui/ContentDialog.h"
#include "gui/ListErrorBox.h"
#include "validate/ValMenu.h"

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const qint64 MB = 1024 * 1024;

QString bookPath()
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-docbook-100MB.xml");
}

using Window = BenchWindow;

Window *g_window = nullptr;
QString g_bookText;
QString g_invalidText;
std::map<std::string, double> g_seconds;

// The machine may be busy with other work: each figure is the fastest of
// its runs.
void keepFastest(const std::string &key, double s)
{
    auto it = g_seconds.find(key);
    if (it == g_seconds.end() || s < it->second)
        g_seconds[key] = s;
}

// Every measurement starts from the same state: the previous run's
// document freed (in the background) and its memory handed back, so that
// each parse, alone or from the command, builds its tree in fresh memory.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    loop.exec();
    malloc_trim(0);
}

// A text of the same kind with an error on every line.
QString invalidText(int errors)
{
    QString t = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE log [<!ELEMENT log (entry*)>\n"
                               "<!ELEMENT entry (#PCDATA)>\n<!ATTLIST entry n CDATA #REQUIRED>]>\n<log>\n");
    t.reserve(errors * 40);
    for (int i = 0; i < errors; ++i)
        t += QStringLiteral("<entry>entry %1 lacks its number</entry>\n").arg(i);
    t += QStringLiteral("</log>\n");
    return t;
}

// The library's parse of the file through the program's factory; the
// caller lets go of the tree after the measurement.
arbolex::DocumentRef parseFileAlone(const QString &path)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    d->parse(QUrl::fromLocalFile(path));
    return d->getRoot() && d->getErrorMsg().isEmpty() ? d : nullptr;
}

arbolex::DocumentRef parseTextAlone(const QString &text)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    arbolex::StringInputStream in(text);
    try {
        d->parse(in, QUrl(), true);
    } catch (...) {
        return nullptr;
    }
    return d;
}

// Runs the Validate command and returns once its outcome is applied and
// the window painted; false when it did not end.
bool validateAndPaint(Window &w, bool *result = nullptr)
{
    QEventLoop loop;
    bool outcome = false;
    bool ended = false;
    const auto c = QObject::connect(w.orvex->valMenu, &ValMenu::validationFinished, &loop, [&](bool r) {
        outcome = r;
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    w.orvex->getAction(ValMenu::valAction)->trigger();
    if (!ended)
        loop.exec();
    QObject::disconnect(c);
    QCoreApplication::processEvents();
    (void)w.frame->grab();
    if (w.orvex->contentDialog)
        (void)w.orvex->contentDialog->grab();
    if (result)
        *result = outcome;
    return ended;
}

void BM_ParseAlone(benchmark::State &state)
{
    for (auto _ : state) {
        settle();
        QElapsedTimer t;
        t.start();
        const arbolex::DocumentRef d = parseFileAlone(bookPath());
        const double s = seconds(t);
        if (!d)
            state.SkipWithError("the book did not parse");
        state.SetIterationTime(s);
        keepFastest("parse", s);
    }
}

// The worker's part: the parse of a snapshot of the source view.
void BM_ParseSnapshot(benchmark::State &state)
{
    Window &w = *g_window;
    for (auto _ : state) {
        settle();
        QElapsedTimer t;
        t.start();
        ValMenu::Request r = w.orvex->valMenu->takeRequest(ValMenu::VALINSCREEN, QUrl());
        const ValMenu::Outcome o = ValMenu::runParse(r, ValMenu::newDocument());
        const double s = seconds(t);
        if (!o.result)
            state.SkipWithError("the snapshot did not validate");
        state.SetIterationTime(s);
        keepFastest("snapshot", s);
    }
}

void BM_ValidateCommand(benchmark::State &state)
{
    Window &w = *g_window;
    for (auto _ : state) {
        settle();
        QElapsedTimer t;
        t.start();
        bool ok = false;
        if (!validateAndPaint(w, &ok) || !ok)
            state.SkipWithError("the book did not validate");
        const double s = seconds(t);
        state.SetIterationTime(s);
        keepFastest("validate", s);
    }
}

void BM_StopDuringValidation(benchmark::State &state)
{
    Window &w = *g_window;
    double back = 0, ended = 0;
    int n = 0;
    for (auto _ : state) {
        settle();
        w.orvex->getAction(ValMenu::valAction)->trigger();
        // Let the parse get well under way.
        QEventLoop wait;
        QTimer::singleShot(int(state.range(0)), &wait, &QEventLoop::quit);
        wait.exec();
        QElapsedTimer t;
        t.start();
        w.orvex->getAction(ValMenu::stopvalAction)->trigger();
        QCoreApplication::processEvents();
        const double s = seconds(t);
        state.SetIterationTime(s);
        keepFastest("stop-fastest", s);
        back = std::max(back, s);
        while (w.orvex->valMenu->hasWorkers()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        ended += seconds(t);
        ++n;
    }
    g_seconds["stop"] = back;
    g_seconds["stop-worker"] = ended / n;
}

void BM_ManyErrors(benchmark::State &state)
{
    Window &w = *g_window;
    w.view()->setText(g_invalidText);
    for (auto _ : state) {
        settle();
        QElapsedTimer a;
        a.start();
        arbolex::DocumentRef d = parseTextAlone(g_invalidText);
        keepFastest("errors-parse", seconds(a));
        d.reset();
        settle();
        QElapsedTimer t;
        t.start();
        bool ok = true;
        if (!validateAndPaint(w, &ok) || ok)
            state.SkipWithError("the errors were not shown");
        const double s = seconds(t);
        state.SetIterationTime(s);
        keepFastest("errors", s);
    }
    g_seconds["errors-rows"] = w.orvex->ErrorBox ? w.orvex->ErrorBox->rows().size() : 0;
    w.view()->setText(g_bookText);
}

BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ParseSnapshot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ValidateCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StopDuringValidation)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ManyErrors)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!writeBook(bookPath(), 100 * MB))
        return 1;
    {
        QFile f(bookPath());
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        g_bookText = QString::fromUtf8(f.readAll());
    }
    g_invalidText = invalidText(100000);

    Window w;
    w.view()->setText(g_bookText);
    XMLDocument *record = w.record();
    record->setURLXML(QUrl::fromLocalFile(bookPath()));
    record->setCheckValidation(false);
    g_window = &w;

    // Peak memory of the first validation and of the second, each from the
    // settled state before it.
    qint64 peaks[2] = {-1, -1};
    qint64 before[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        settle();
        before[i] = rssKb();
        resetPeakRss();
        bool ok = false;
        if (!validateAndPaint(w, &ok) || !ok)
            std::fprintf(stderr, "the book did not validate\n");
        peaks[i] = peakRssKb();
    }

    // Both sides have read the DTD once before the timing runs.
    parseFileAlone(bookPath());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double parse = g_seconds["parse"];
    const double validate = g_seconds["validate"];
    std::printf("\n100 MB DocBook (%lld bytes, %d lines)\n", static_cast<long long>(QFileInfo(bookPath()).size()),
                w.view()->getLineCount());
    std::printf("  (fastest of the runs; each run builds its tree in fresh memory)\n");
    std::printf("  parse alone                    %8.3f s\n", parse);
    std::printf("  parse of the view's snapshot   %8.3f s\n", g_seconds["snapshot"]);
    std::printf("  Validate to painted result     %8.3f s   ratio %.2f (target <= 1.20)\n", validate,
                parse > 0 ? validate / parse : 0.0);
    std::printf("  Stop: window back after        %8.1f ms  slowest of the runs (target <= 100 ms)\n",
                g_seconds["stop"] * 1000);
    std::printf("  Stop: worker ended after       %8.1f ms  on average\n", g_seconds["stop-worker"] * 1000);
    std::printf("  peak of the first validation   %8lld MB  (%lld MB before it)\n", peaks[0] / 1024, before[0] / 1024);
    std::printf("  peak of the second validation  %8lld MB  (%lld MB before it)   ratio %.2f (target <= 1.20)\n",
                peaks[1] / 1024, before[1] / 1024, peaks[0] > 0 ? double(peaks[1]) / double(peaks[0]) : 0.0);
    std::printf("100,000 errors\n");
    std::printf("  parse alone                    %8.3f s\n", g_seconds["errors-parse"]);
    std::printf("  Validate to painted list       %8.3f s   ratio %.2f (target <= 1.50), %d rows shown\n", g_seconds["errors"],
                g_seconds["errors-parse"] > 0 ? g_seconds["errors"] / g_seconds["errors-parse"] : 0.0,
                int(g_seconds["errors-rows"]));

    g_window = nullptr;
    return 0;
}
