// Printing the source text of a large document to a PDF file through the
// print command's page layout, against a bare QPainter loop that draws the
// same rows on the same pages in the same run (each line wrapped to the text
// column by a QTextLayout of its own); and the peak memory the printing adds
// for documents of growing size, which stays flat: pages are handed to the
// PDF file as they are made and the lines are read one at a time from a
// snapshot of the text.
//
// ORVEX_BENCH_PRINT_LINES sets the document's line count (default: the
// shared 100 MB document of 2,000,000 lines, which takes minutes per pass).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextLayout>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/file/FileMenu.h"
#include "app/file/PrintMenu.h"
#include "base/OrvexFont.h"
#include "editor/LineSnapshot.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "editor/TextModel.h"
#include "gui/MessageDialog.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/LargeXml.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

QTemporaryDir &outDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The most heap in use while work runs, above what was in use before: a
// thread samples the allocator's figures every millisecond. (Resident
// memory would hide it: printing reuses heap freed by the loads before.)
double peakHeapMb(const std::function<void()> &work)
{
    const qint64 before = heapInUse();
    std::atomic<bool> done{false};
    std::atomic<qint64> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            const qint64 now = heapInUse();
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done.store(true);
    sampler.join();
    return double(std::max(peak.load(), heapInUse()) - before) / 1e6;
}

qint64 documentLines()
{
    const qint64 n = qEnvironmentVariableIntValue("ORVEX_BENCH_PRINT_LINES");
    return n > 0 ? n : 0;
}

// The document of n lines (0: the shared default), about 50 bytes a line.
QString documentFile(qint64 n)
{
    if (n <= 0)
        return defaultLargeXmlFile();
    LargeXmlOptions o;
    o.lines = n;
    o.bytes = n * 50;
    return largeXmlFile(o);
}

std::unique_ptr<QPrinter> pdfPrinter(const QString &name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setOutputFileName(outDir().filePath(name));
    return printer;
}

// The main window, built once; its source view holds the document.
struct Window : BenchWindow
{
    using BenchWindow::BenchWindow;
    QString loaded;
};
std::unique_ptr<Window> g_window;

Window &window()
{
    if (!g_window) {
        g_window = std::make_unique<Window>(true);
        closeEveryBox(false);
    }
    return *g_window;
}

LineSnapshot load(const QString &file)
{
    Window &w = window();
    TextModel &model = w.orvex->getMyEditor()->model();
    if (w.loaded != file) {
        model.read(file);
        w.loaded = file;
    }
    return model.snapshot();
}

// What the print command does with the lines.
bool printOrvex(const LineSnapshot &lines, QPrinter *printer)
{
    return window().orvex->fileMenu->printMenu->printDocument(lines, printer, PrintMenu::UNTITLED, Qt::black);
}

// The same rows at the same places on the same pages, and nothing else: each
// line is wrapped to the text column by a layout of its own. Returns the
// number of rows drawn (-1 when the printer cannot be used).
qint64 printBare(const LineSnapshot &lines, QPrinter *printer)
{
    QPainter p;
    if (!p.begin(printer))
        return -1;
    const qreal scale = printer->resolution() / 72.0;
    p.scale(scale, scale);
    p.setFont(OrvexFont::printFont);
    const QFontMetrics fm(OrvexFont::printFont);
    const QRectF paper = printer->pageRect(QPrinter::Point);
    const int perPage = PrintMenu::linesPerPage(int(paper.height()), fm.ascent(), fm.lineSpacing());
    const qreal column = int(paper.width()) - PrintMenu::WIDTH_CUT - PrintMenu::RIGHT - PrintMenu::LEFT;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qint64 rows = 0;
    const int n = lines.size();
    for (int i = 0; i < n; ++i) {
        const QString text = lines.view(i).toString();
        QTextLayout layout(text, OrvexFont::printFont, printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(column);
            const int k = int(rows++ % perPage);
            if (k == 0 && rows > 1)
                printer->newPage();
            p.drawText(PrintMenu::LEFT, fm.ascent() + PrintMenu::TOP + k * fm.lineSpacing(),
                       text.mid(row.textStart(), row.textLength()));
        }
        layout.endLayout();
    }
    return p.end() ? rows : -1;
}

// The page count a PDF file of Qt's states, read from its page tree near
// the end of the file; -1 when it cannot be read.
qint64 pdfPages(const QString &name)
{
    QFile f(outDir().filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    f.seek(std::max<qint64>(0, f.size() - (8 << 20)));
    const QByteArray tail = f.readAll();
    const qsizetype at = tail.lastIndexOf("/Count ");
    return at < 0 ? -1 : tail.mid(at + 7, 12).split('\n').first().trimmed().toLongLong();
}

double g_orvex = 0, g_bare = 0;
qint64 g_rows = 0;

void BM_PrintBareLoop(benchmark::State &state)
{
    const LineSnapshot lines = load(documentFile(documentLines()));
    for (auto _ : state) {
        auto printer = pdfPrinter(QStringLiteral("bare.pdf"));
        QElapsedTimer t;
        t.start();
        g_rows = printBare(lines, printer.get());
        g_bare = seconds(t);
        state.SetIterationTime(g_bare);
    }
}

void BM_PrintCommand(benchmark::State &state)
{
    const LineSnapshot lines = load(documentFile(documentLines()));
    for (auto _ : state) {
        auto printer = pdfPrinter(QStringLiteral("orvex.pdf"));
        QElapsedTimer t;
        t.start();
        printOrvex(lines, printer.get());
        g_orvex = seconds(t);
        state.SetIterationTime(g_orvex);
    }
    const double pages = double(pdfPages(QStringLiteral("orvex.pdf")));
    state.counters["pages"] = pages;
    const double mb = double(QFileInfo(outDir().filePath(QStringLiteral("orvex.pdf"))).size()) / 1e6;
    note("1 pages", "%.0f lines in %.0f rows; pages in the PDF: print command %.0f, bare loop %.0f",
         double(lines.size()), double(g_rows), pages, double(pdfPages(QStringLiteral("bare.pdf"))));
    note("1 speed", "print command %.1f s, bare QPainter loop %.1f s", g_orvex, g_bare);
    note("2 ratio", "ratio print command / bare loop: %.2f (PDF %.0f MB)", g_bare > 0 ? g_orvex / g_bare : 0, mb);
}

// The peak heap that printing adds, for a quarter, half and the whole of
// the document's line count.
void BM_PrintPeakMemory(benchmark::State &state)
{
    const qint64 full = documentLines() > 0 ? documentLines() : 2000000;
    for (auto _ : state) {
        int row = 3;
        for (qint64 n : {full / 4, full / 2, full}) {
            const LineSnapshot lines = load(documentFile(n == full && documentLines() == 0 ? 0 : n));
            double added[2];
            for (int bare = 0; bare < 2; ++bare) {
                auto printer = pdfPrinter(QStringLiteral("peak.pdf"));
                added[bare] = peakHeapMb([&] {
                    if (bare)
                        printBare(lines, printer.get());
                    else
                        printOrvex(lines, printer.get());
                });
            }
            char key[16];
            std::snprintf(key, sizeof key, "%d peak", row++);
            note(key, "%.0f lines: peak heap added by the print command %.2f MB, by the bare loop %.2f MB",
                 double(lines.size()), added[0], added[1]);
        }
    }
}

} // namespace

BENCHMARK(BM_PrintBareLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintCommand)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PrintPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!printDocument(documentFile(documentLines())))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary("Printing the source text to PDF:");
    std::fflush(stdout);
    g_window.reset();
    return 0;
}
