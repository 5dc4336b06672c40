// The source editor's model on a large document: loading against a plain
// read, memory against the file size, colouring, typing (also on a line of
// 10 MB), undo and redo, pasting and cutting, searching. Each figure is
// printed with the baseline measured in the same run.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include "editor/Hilite.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSnapshot.h"
#include "editor/Ruler.h"
#include "editor/TextFile.h"
#include "editor/TextModel.h"
#include "editor/TextModelView.h"
#include "support/BenchReport.h"
#include "support/LargeXml.h"

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// A window of 50 rows on the text.
class PageView : public TextModelView
{
public:
    // The model sees rows top through top + 49 as on screen; for example, top 100 shows rows 100
    // to 149.
    int getHighest() const override { return top + 49; }
    // Moved by the benchmarks to bring the rows being edited into view.
    int top = 0;
};

// Encodes the model's snapshot in its own format into memory, giving the bytes a save would write;
// used to compare text byte for byte.
QByteArray bytesOf(const TextModel &model)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TextFile::encode(model.snapshot(), model.getFormat(), buffer);
    return bytes;
}

// The plain way: read, decode, split into a list of lines.
QStringList plainLoad(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splits on '\n' only, so any '\r' stays at the end of its line.
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The view is set before reading; a failed read prints a message but the model is still returned.
std::unique_ptr<TextModel> loadModel(PageView *view)
{
    auto model = std::make_unique<TextModel>();
    model->setView(view);
    if (!model->read(defaultLargeXmlFile()).ok)
        std::fprintf(stderr, "cannot read the benchmark document\n");
    return model;
}

void BM_LoadAgainstPlainRead(benchmark::State &state)
{
    const double fileSize = double(QFileInfo(defaultLargeXmlFile()).size());
    double plainTotal = 0, loadTotal = 0, plainMemory = 0, loadMemory = 0;
    int runs = 0;
    for (auto _ : state) {
        // Freed memory is trimmed before each reading, so the heap difference counts only what the
        // load that follows allocates.
        malloc_trim(0);
        qint64 before = heapInUse();
        QElapsedTimer t;
        t.start();
        QStringList plain = plainLoad(defaultLargeXmlFile());
        const double plainTime = seconds(t);
        plainMemory = double(heapInUse() - before);
        benchmark::DoNotOptimize(plain.size());
        // The plain list is released before the model loads, so its memory is not counted in the
        // model's.
        plain = QStringList();
        malloc_trim(0);

        PageView view;
        before = heapInUse();
        t.restart();
        std::unique_ptr<TextModel> model = loadModel(&view);
        const double loadTime = seconds(t);
        loadMemory = double(heapInUse() - before);
        benchmark::DoNotOptimize(model->getLineCount());
        // Only the model's load is reported as the iteration's time; the plain read is kept for
        // the ratio.
        state.SetIterationTime(loadTime);
        plainTotal += plainTime;
        loadTotal += loadTime;
        ++runs;
    }
    // Times are averaged over the runs; the memory figures come from the last run alone.
    state.counters["plain_ms"] = plainTotal / runs * 1000;
    state.counters["load_ms"] = loadTotal / runs * 1000;
    // A ratio of totals, equal to the ratio of the averages since both share the same run count.
    state.counters["ratio"] = loadTotal / plainTotal;
    state.counters["memory_x_file"] = loadMemory / fileSize;
    state.counters["plain_memory_x_file"] = plainMemory / fileSize;
    note("1 load", "load %.0f ms, plain read+decode+split %.0f ms: ratio %.2f (target <= 1.5)", loadTotal / runs * 1000,
         plainTotal / runs * 1000, loadTotal / plainTotal);
    note("2 memory", "model %.2f x file size (target <= 2.5); plain QStringList %.2f x", loadMemory / fileSize,
         plainMemory / fileSize);
}

void BM_FullColouring(benchmark::State &state)
{
    PageView view;
    std::unique_ptr<TextModel> model = loadModel(&view);
    const int last = model->getLineCount() - 1;
    const double fileSize = double(QFileInfo(defaultLargeXmlFile()).size());
    double total = 0, memory = 0;
    int runs = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        QElapsedTimer t;
        t.start();
        // Colours every line up to the last one.
        model->getHilite().scan(last);
        const double s = seconds(t);
        // Only the first run's heap growth is kept; later runs scan a model that has already been
        // scanned once.
        if (runs == 0)
            memory = double(heapInUse() - before);
        state.SetIterationTime(s);
        total += s;
        ++runs;
    }
    // Baseline: one plain pass over the same characters.
    QElapsedTimer t;
    t.start();
    // Counting '<' makes the baseline touch every character once, without colouring anything.
    qint64 angles = 0;
    const LineSnapshot snap = model->snapshot();
    for (int i = 0; i < snap.size(); ++i) {
        const LineView v = snap.view(i);
        for (qsizetype k = 0; k < v.size(); ++k)
            angles += v.at(k) == u'<';
    }
    const double plain = seconds(t);
    benchmark::DoNotOptimize(angles);
    state.counters["colouring_ms"] = total / runs * 1000;
    state.counters["plain_pass_ms"] = plain * 1000;
    note("3 colouring", "full colouring pass %.0f ms (a plain pass over the characters %.0f ms); the runs take %.2f x file size",
         total / runs * 1000, plain * 1000, memory / fileSize);
}

void BM_Typing(benchmark::State &state)
{
    PageView view;
    std::unique_ptr<TextModel> model = loadModel(&view);
    const int last = model->getLineCount() - 1;
    double atEnd = 0, atTop = 0, topThenEnd = 0;
    const int keys = 2000;
    for (auto _ : state) {
        // At the end, the end in view.
        view.top = last - 49;
        model->extendHilite(last);
        model->setPos(TextPosition(last - 1, 0));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < keys; ++i)
            model->typeChar(u'x');
        atEnd = seconds(t) / keys;
        // At the top, the top in view.
        view.top = 0;
        model->setPos(TextPosition(20, 4));
        t.restart();
        for (int i = 0; i < keys; ++i)
            model->typeChar(i % 2 ? u'<' : u'>');
        atTop = seconds(t) / keys;
        // A key near the top, then a jump to the end, again and again.
        t.restart();
        // Each round types one key near the top, then moves the view to the end and extends the
        // colouring to the last line, and both steps are timed.
        for (int i = 0; i < 200; ++i) {
            view.top = 0;
            model->setPos(TextPosition(30, 4));
            model->typeChar(u'<');
            view.top = last - 49;
            model->extendHilite(last);
        }
        topThenEnd = seconds(t) / 200;
        // The iteration time is the two per-key figures only; the top-then-end figure is reported
        // on its own.
        state.SetIterationTime(atEnd + atTop);
    }
    state.counters["end_us"] = atEnd * 1e6;
    state.counters["top_us"] = atTop * 1e6;
    state.counters["top_then_end_us"] = topThenEnd * 1e6;
    note("4 typing", "one character: at the end %.1f us, at the top %.1f us; a key at the top then a jump to the end %.1f us",
         atEnd * 1e6, atTop * 1e6, topThenEnd * 1e6);
}

void BM_TypingOnA10MBLine(benchmark::State &state)
{
    // One line of 10 MB of markup, in view and coloured.
    QString line;
    // Reserved up front so building the line does not reallocate; pieces are appended until the
    // line reaches 10,000,000 characters.
    line.reserve(10 * 1000 * 1000 + 64);
    for (int i = 0; line.size() < 10 * 1000 * 1000; ++i)
        line += QStringLiteral("<item n=\"%1\">some text &amp; more</item>").arg(i);
    PageView view;
    TextModel model;
    model.setView(&view);
    model.setText(line);
    // Every character is 7 units wide, so measuring the line needs no font.
    model.getRuler().setWidthFunction([](const QString &, int length) { return length * 7.0; });
    const int keys = 200;
    std::map<std::string, double> worst;
    for (auto _ : state) {
        double total = 0;
        // The map orders by its keys, so the digits fix the order: end, middle, start; a column of
        // -1 stands for the line's end.
        for (const auto &[name, column] :
             std::map<std::string, int>{{"1 end", -1}, {"2 middle", int(line.size() / 2)}, {"3 start", 0}}) {
            // The -1 becomes the line's current length, so the caret goes to the very end.
            model.setPos(TextPosition(0, column < 0 ? model.getLine(0).size() : column));
            // Measured once when the caret got there, as the view does.
            model.getRuler().length(0, model.caret().column);
            double most = 0;
            for (int i = 0; i < keys; ++i) {
                QElapsedTimer t;
                t.start();
                model.typeChar(i % 3 ? u'x' : u'<');
                // Where the caret now stands, as the view asks.
                benchmark::DoNotOptimize(model.getRuler().length(0, model.caret().column));
                const double s = seconds(t);
                most = std::max(most, s);
                total += s;
            }
            // Slowest key at each position; a later iteration overwrites an earlier one.
            worst[name] = most;
        }
        state.SetIterationTime(total);
    }
    // Baselines: a key on an ordinary line of the same text, and inserting
    // one character into a plain QString of the line.
    model.setText(line.left(40) + u'\n' + line);
    model.setPos(TextPosition(0, 20));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < keys; ++i)
        model.typeChar(u'x');
    const double shortLine = seconds(t) / keys;
    QString plain = line;
    t.restart();
    for (int i = 0; i < keys; ++i)
        plain.insert(plain.size() / 2, u'x');
    const double plainInsert = seconds(t) / keys;
    for (const auto &[name, s] : worst)
        state.counters[name.substr(2) + "_ms"] = s * 1000;
    note("4b typing long line", "one key on a 10 MB line, the slowest of %.0f: at its end %.2f ms, in its middle %.2f ms, "
                                "at its start %.2f ms (target 16 ms)",
         keys, worst["1 end"] * 1000, worst["2 middle"] * 1000, worst["3 start"] * 1000);
    note("4c typing long line baseline", "one key on a 40-character line %.3f ms; QString::insert into the 10 MB line "
                                         "%.2f ms",
         shortLine * 1000, plainInsert * 1000);
}

void BM_ColumnsOnAWide10MBLine(benchmark::State &state)
{
    // One line of 10 MB of text stored in two bytes a character (Korean, and
    // characters of two code units): the column the status line shows for a
    // caret at its far end, and the place of a column number given there.
    QString line;
    line.reserve(10 * 1000 * 1000 + 64);
    for (int i = 0; line.size() < 10 * 1000 * 1000; ++i)
        line += QString::fromUtf8("<p n=\"%1\">\xed\x95\x9c\xea\xb8\x80 \xf0\x9f\x92\x80 text</p>").arg(i);
    TextModel model;
    model.setText(line);
    // The line's length in code units; code points of two code units make it larger than the count
    // of characters.
    const int end = model.getLine(0).size();
    int characters = 0;
    double shown = 0, placed = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Turns the code-unit column at the end into the column in characters, then times placing
        // that character column back.
        characters = model.characterColumn(0, end);
        shown = seconds(t);
        t.restart();
        benchmark::DoNotOptimize(model.caretPositionFor(1, characters));
        placed = seconds(t);
        state.SetIterationTime(shown + placed);
    }
    // Baseline: one pass over the line's code units.
    QElapsedTimer t;
    t.start();
    // Counting tabs is only a single pass over the code units; the count itself is not used.
    benchmark::DoNotOptimize(QStringView(line).count(u'\t'));
    const double pass = seconds(t);
    state.counters["shown_ms"] = shown * 1000;
    state.counters["placed_ms"] = placed * 1000;
    note("4d columns long line", "a 10 MB line of two-byte characters: the column at its end counted %.2f ms, that "
                                 "column placed %.2f ms (one pass of QStringView::count over it %.2f ms)",
         shown * 1000, placed * 1000, pass * 1000);
}

void BM_UndoRedoMixedEdits(benchmark::State &state)
{
    PageView view;
    std::unique_ptr<TextModel> model = loadModel(&view);
    // The file's bytes before any edit, compared with the text once every edit is undone.
    const QByteArray original = bytesOf(*model);
    double edits = 0, undo = 0, redo = 0;
    bool same = false, sameAfterRedo = false;
    for (auto _ : state) {
        // A fixed seed, so every run makes the same edits.
        QRandomGenerator rng(7);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10000; ++i) {
            const int n = model->getLineCount();
            const int line = rng.bounded(n);
            const int len = model->getLine(line).size();
            // Column runs from 0 to len inclusive, so an edit may fall at the line's end.
            const int column = rng.bounded(len + 1);
            view.top = std::max(0, line - 20);
            // Nine cases, 0 to 8; case 8 falls to the default and types a character at the caret.
            switch (rng.bounded(9)) {
            case 0: model->insert_char(line, column, u'q'); break;
            case 1:
                // An empty line has no character to delete.
                if (len > 0)
                    model->delete_char(line, rng.bounded(len));
                break;
            case 2: model->split_line(line, column); break;
            case 3:
                // Joining needs a following line.
                if (line + 1 < n)
                    model->join_line(line, len);
                break;
            case 4: model->insert_section(line, column, QStringLiteral("<new a=\"1\">\n  text\n</new>"), true); break;
            case 5: {
                // The end line is up to four lines below, clamped to the last line; the section
                // ends at column 0 of it.
                const int eline = std::min(n - 1, line + rng.bounded(5));
                model->delete_section(line, column, eline, 0, true);
                break;
            }
            case 6: model->delete_line(line); break;
            case 7:
                if (line + 1 < n)
                    model->swap_lines(line, line + 1);
                break;
            default:
                model->setPos(TextPosition(line, column));
                model->typeChar(u'z');
                break;
            }
        }
        edits = seconds(t);
        // Hash of the edited text, compared with the text after redoing everything.
        const QByteArray edited = QCryptographicHash::hash(bytesOf(*model), QCryptographicHash::Sha1);
        t.restart();
        while (model->canUndo())
            model->undo();
        undo = seconds(t);
        same = bytesOf(*model) == original;
        t.restart();
        while (model->canRedo())
            model->redo();
        redo = seconds(t);
        sameAfterRedo = QCryptographicHash::hash(bytesOf(*model), QCryptographicHash::Sha1) == edited;
        // Only undo and redo are reported as the iteration's time; the edits are timed separately.
        state.SetIterationTime(undo + redo);
        // Undone again so that a further iteration would start from the file's text.
        while (model->canUndo())
            model->undo();
    }
    state.counters["edits_ms"] = edits * 1000;
    state.counters["undo_ms"] = undo * 1000;
    state.counters["redo_ms"] = redo * 1000;
    state.counters["identical"] = same && sameAfterRedo ? 1 : 0;
    note("5 undo", "10,000 mixed edits %.0f ms; undo all %.0f ms, redo all %.0f ms", edits * 1000, undo * 1000,
         redo * 1000);
    // The flags come from the last iteration only.
    summary()["5 undo"] += same ? "; text after undo identical to the file, byte for byte" : "; TEXT DIFFERS after undo";
    summary()["5 undo"] += sameAfterRedo ? ", after redo identical to the edited text" : ", REDO DIFFERS";
}

void BM_PasteAndCut10000Lines(benchmark::State &state)
{
    PageView view;
    std::unique_ptr<TextModel> model = loadModel(&view);
    QStringList block;
    for (int i = 0; i < 10000; ++i)
        block << QStringLiteral("    <author>pasted line %1</author>").arg(i);
    const QString text = block.join(u'\n') + u'\n';
    double paste = 0, cut = 0;
    for (auto _ : state) {
        model->setPos(TextPosition(10, 0));
        QElapsedTimer t;
        t.start();
        model->paste(text);
        paste = seconds(t);
        t.restart();
        model->delete_section(10, 0, 10010, 0, true);
        cut = seconds(t);
        state.SetIterationTime(paste + cut);
    }
    // Baseline: the same on a plain list of the document's lines.
    QStringList plain = plainLoad(defaultLargeXmlFile());
    QElapsedTimer t;
    t.start();
    // The same paste and cut done as a list splice and remove, for the baseline.
    plain = plain.mid(0, 10) + block + plain.mid(10);
    plain.remove(10, 10000);
    const double list = seconds(t);
    state.counters["paste_ms"] = paste * 1000;
    state.counters["cut_ms"] = cut * 1000;
    note("6 paste", "paste 10,000 lines at line 10: %.1f ms, cut them: %.1f ms (a plain QStringList splice and remove: %.1f ms)",
         paste * 1000, cut * 1000, list * 1000);
}

void BM_SearchWithoutMatch(benchmark::State &state)
{
    PageView view;
    std::unique_ptr<TextModel> model = loadModel(&view);
    double search = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The word does not occur, so the search goes through the whole text.
        const bool found = model->find(QStringLiteral("NoSuchWordAnywhere"), 1, false, 1);
        search = seconds(t);
        benchmark::DoNotOptimize(found);
        state.SetIterationTime(search);
    }
    // Baseline: QString's case-insensitive indexOf over a plain list of the lines.
    const QStringList plain = plainLoad(defaultLargeXmlFile());
    QElapsedTimer t;
    t.start();
    int hits = 0;
    for (const QString &line : plain)
        hits += line.indexOf(QLatin1StringView("NoSuchWordAnywhere"), 0, Qt::CaseInsensitive) >= 0;
    const double list = seconds(t);
    benchmark::DoNotOptimize(hits);
    state.counters["search_ms"] = search * 1000;
    state.counters["plain_ms"] = list * 1000;
    note("7 search", "case-insensitive search without a match %.0f ms (QString::indexOf over a QStringList %.0f ms: ratio %.2f)",
         search * 1000, list * 1000, search / list);
}

// Lines that keep the bytes they were read from (a stateful file keeps
// every line's): the heap they take beyond their characters and bytes,
// per line, when the bytes are given as each line is appended and when
// they come a hundred lines late; against the same lines keeping nothing.
void BM_KeptBytesPerLine(benchmark::State &state)
{
    constexpr int LINES = 1000000;
    // A line of Japanese text and its bytes in ISO-2022-JP (about 2 + 6 bytes a character).
    const QString text = QStringLiteral("<p>\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002</p>");
    const QByteArray bytes = "<p>\x1b$BF|K\\8l$NJ8>O$G$9!#\x1b(B</p>";
    const auto build = [&](int lag) {
        // Sized by the file, as a read sizes it.
        LineList list(qsizetype(LINES) * (bytes.size() + 1));
        for (int i = 0; i < LINES; ++i) {
            list.append(text);
            if (lag >= 0 && i >= lag)
                list.keepBytes(i - lag, bytes);
        }
        // For lag 0 the start is LINES, so the loop does nothing; for lag -1 the lag >= 0 test
        // stops it.
        for (int i = std::max(0, LINES - lag); lag >= 0 && i < LINES; ++i)
            list.keepBytes(i, bytes);
        auto store = std::make_unique<LineMan>();
        // The list is moved into the store, so the measurement covers the lines as the store holds
        // them.
        store->setLines(std::move(list));
        return store;
    };
    double plainMemory = 0, inPlaceMemory = 0, lateMemory = 0, plainTime = 0, inPlaceTime = 0, lateTime = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto measure = [&](int lag, double *memory, double *time) {
            malloc_trim(0);
            const qint64 before = heapInUse();
            QElapsedTimer t;
            t.start();
            std::unique_ptr<LineMan> store = build(lag);
            *time += seconds(t);
            *memory = double(heapInUse() - before);
            benchmark::DoNotOptimize(store->size());
        };
        measure(-1, &plainMemory, &plainTime);
        measure(0, &inPlaceMemory, &inPlaceTime);
        measure(100, &lateMemory, &lateTime);
        // The iteration time is the build that keeps bytes as it goes.
        state.SetIterationTime(inPlaceTime);
        ++runs;
    }
    // The kept bytes themselves; subtracting them and the plain build leaves the extra heap per
    // line, for example (in-place − plain − kept) / 1,000,000.
    const double kept = double(bytes.size()) * LINES;
    state.counters["in_place_bytes_per_line"] = (inPlaceMemory - plainMemory - kept) / LINES;
    state.counters["late_bytes_per_line"] = (lateMemory - plainMemory - kept) / LINES;
    note("8 kept bytes", "a line that keeps %.0f bytes pays %.1f bytes more as each line is appended, %.1f when they "
         "come 100 lines late (target: a few bytes)", double(bytes.size()), (inPlaceMemory - plainMemory - kept) / LINES,
         (lateMemory - plainMemory - kept) / LINES);
    note("8b kept bytes time", "1M lines: %.0f ms keeping nothing, %.0f ms keeping their bytes, %.0f ms 100 lines late",
         plainTime / runs * 1000, inPlaceTime / runs * 1000, lateTime / runs * 1000);
}

} // namespace

// With manual time, the times reported are those passed to SetIterationTime, not the whole loop's.
BENCHMARK(BM_LoadAgainstPlainRead)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullColouring)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Typing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingOnA10MBLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsOnAWide10MBLine)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoMixedEdits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteAndCut10000Lines)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithoutMatch)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptBytesPerLine)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The document is printed before any benchmark runs; if that fails, the program ends with
    // status 1 and runs nothing.
    if (!printDocument(defaultLargeXmlFile()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary("Source editor model on the document above:");
    return 0;
}
