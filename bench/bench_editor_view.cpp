// The source view on a large document: painting a page at the top, in the
// middle and at the end of a 100 MB, 2,000,000-line document and at the
// start and the far end of a document that is one 10 MB line (and typing
// there), a page of 3,000-character lines scrolled right, scrolling a page,
// and a mouse selection dragged across 10,000 lines. Each figure is printed with a baseline
// measured in the same run: the same rows drawn as plain text, one
// drawText call per row.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/Editor.h"
#include "base/OrvexFont.h"
#include "editor/LineInfo.h"
#include "editor/TextCanvas.h"
#include "editor/TextCursor.h"
#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/LargeXml.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr double FRAME_MS = 1000.0 / 60;

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A view of about 50 rows in a shown window, in text mode.
struct Window
{
    Editor editor{nullptr};
    QWidget host;
    TextCanvas *view;

    Window()
    {
        editor.editMode = Editor::DOC_MODE;
        view = new TextCanvas(&editor, nullptr, &host);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host.resize(800, 50 * 16 + 40);
        host.show();
        QApplication::processEvents();
        view->setFocus();
        QApplication::processEvents();
    }

    // Paints the whole view into an image, as a full repaint does.
    double paint(QImage &image)
    {
        QElapsedTimer t;
        t.start();
        view->viewport()->render(&image);
        return ms(t);
    }
    // One image for every paint, as a window's backing store is kept: a
    // fresh image would add the cost of its memory to the first paint.
    QImage &image()
    {
        if (m_image.size() != view->viewport()->size()) {
            m_image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            m_image.fill(Qt::white);
        }
        return m_image;
    }
    QImage m_image;

    // The baseline: the rows in sight drawn as plain text, one call a row:
    // the characters of each row that the width shows, from the first one
    // in sight (found with the view's own ruler, before the clock starts).
    double plainPaint(QImage &image)
    {
        const int h = view->getFontHeight();
        const int sx = view->getScrollX();
        QList<QPair<QString, int>> rows; // text in sight and its x
        for (int r = 0; r <= view->getVisibleRows(); ++r) {
            const int n = view->getFirstLine() + r;
            if (n >= view->getLineCount())
                break;
            const LineView text = view->getLineInfo(n)->text();
            const TextPosition first = view->model().getRuler().position(n, std::max(0, sx - TextCanvas::EDGE));
            const qsizetype from = std::max(0, first.column - 1);
            const qsizetype count = std::min<qsizetype>(text.size() - from, image.width() / 4 + 2);
            QString piece;
            for (qsizetype i = 0; i < count; ++i)
                piece += text.at(from + i);
            rows.append({piece, view->pixOf(n, int(from)) - sx});
        }
        QElapsedTimer t;
        t.start();
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setFont(OrvexFont::textFont);
        p.setPen(Qt::black);
        for (int r = 0; r < rows.size(); ++r)
            p.drawText(QPointF(rows[r].second, (r + 1) * h - 4), rows[r].first);
        return ms(t);
    }

    // Scrolls without letting the window repaint: the next paint is the
    // first of those rows.
    void scrollTo(int line) { view->verticalScrollBar()->setValue(line); }
};

Window &loaded()
{
    static Window *w = [] {
        auto *window = new Window;
        const TextFile::ReadResult r = window->view->read(defaultLargeXmlFile());
        if (!r.ok)
            std::fprintf(stderr, "cannot read the benchmark document: %s\n", qPrintable(r.error));
        QApplication::processEvents();
        return window;
    }();
    return *w;
}

struct Paints
{
    double first = 0; // the first paint after a jump: rows laid out afresh
    double again = 0; // the average of later paints of the same rows
    double plain = 0; // the average baseline paint
};

Paints paints(Window &w, int n)
{
    QImage &image = w.image();
    Paints r;
    r.first = w.paint(image);
    for (int i = 0; i < n; ++i) {
        r.again += w.paint(image);
        r.plain += w.plainPaint(image);
    }
    r.again /= n;
    r.plain /= n;
    return r;
}

void BM_PaintPage(benchmark::State &state)
{
    Window &w = loaded();
    const int lines = w.view->getLineCount();
    const int rows = w.view->getVisibleRows();
    std::map<std::string, Paints> at;
    for (auto _ : state) {
        double total = 0;
        for (const auto &[name, line] : std::map<std::string, int>{
                 {"1 top", 0}, {"2 middle", lines / 2}, {"3 end", lines - rows}}) {
            w.scrollTo(line);
            at[name] = paints(w, 20);
            total += at[name].first;
        }
        state.SetIterationTime(total / 1000);
    }
    for (const auto &[name, figures] : at) {
        state.counters[name.substr(2) + "_ms"] = figures.first;
        state.counters[name.substr(2) + "_again_ms"] = figures.again;
        state.counters[name.substr(2) + "_plain_ms"] = figures.plain;
    }
    note("1 paint", "one page (%.0f rows, 800 px) of the 2,000,000-line document: top %.2f ms, middle %.2f ms, end %.2f ms",
         rows, at["1 top"].first, at["2 middle"].first, at["3 end"].first);
    note("2 paint again", "painting the same page again (caret blink, selection, typing elsewhere): %.2f ms", at["2 middle"].again);
    note("2b paint baseline",
         "the same rows as plain text, one drawText a row: %.2f ms (first paint / plain %.2f); a frame is %.1f ms",
         at["2 middle"].plain, at["2 middle"].first / at["2 middle"].plain, FRAME_MS);
}

void BM_PaintOneLongLine(benchmark::State &state)
{
    Window w;
    // One line of 10 MB of markup.
    QString line;
    line.reserve(10 * 1000 * 1000 + 64);
    for (int i = 0; line.size() < 10 * 1000 * 1000; ++i)
        line += QStringLiteral("<item n=\"%1\">some text &amp; more</item>").arg(i);
    QElapsedTimer t;
    t.start();
    w.view->setText(line);
    QApplication::processEvents();
    const double load = ms(t);
    Action *lineEnd = w.view->getAction(QStringLiteral("cursor-line-end"));
    Action *lineBegin = w.view->getAction(QStringLiteral("cursor-line-begin"));
    double top = 0, topPlain = 0, end = 0, endMove = 0, endAgain = 0, endPlain = 0, click = 0, key = 0, keyMiddle = 0;
    int caretX = -1;
    const int keys = 50;
    QImage &image = w.image();
    // One typed character with the repaint it causes, as the window paints it.
    const auto typeOne = [&](QChar c) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QElapsedTimer k;
        k.start();
        QApplication::sendEvent(w.view, &press);
        w.view->viewport()->render(&image);
        return ms(k);
    };
    const int length = w.view->getLineInfo(0)->length();
    for (auto _ : state) {
        lineBegin->trigger();
        const Paints atStart = paints(w, 20);
        top = atStart.first;
        topPlain = atStart.plain;
        // End: the caret goes to the far end, the view follows it.
        t.restart();
        lineEnd->trigger();
        endMove = ms(t);
        w.view->viewport()->render(&image);
        end = ms(t);
        caretX = w.view->getCursorPos().x();
        const Paints atEnd = paints(w, 20);
        endAgain = atEnd.again;
        endPlain = atEnd.plain;
        // A click on the line, far right.
        const QPoint at(w.view->viewport()->width() - 10, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, w.view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, {});
        t.restart();
        QApplication::sendEvent(w.view->viewport(), &press);
        QApplication::sendEvent(w.view->viewport(), &release);
        click = ms(t);
        // Typing at the end, then in the middle of the line.
        lineEnd->trigger();
        key = 0;
        for (int i = 0; i < keys; ++i)
            key = std::max(key, typeOne(i % 2 ? u'a' : u'<'));
        w.view->setCaretPosition(1, int(line.size() / 2));
        w.view->viewport()->render(&image);
        keyMiddle = 0;
        for (int i = 0; i < keys; ++i)
            keyMiddle = std::max(keyMiddle, typeOne(i % 2 ? u'b' : u'>'));
        state.SetIterationTime((top + end) / 1000);
    }
    if (w.view->getLineInfo(0)->length() != length + 2 * keys)
        std::fprintf(stderr, "the keys did not reach the view\n");
    state.counters["top_ms"] = top;
    state.counters["end_ms"] = end;
    state.counters["click_ms"] = click;
    state.counters["key_end_ms"] = key;
    state.counters["key_middle_ms"] = keyMiddle;
    note("3 long line", "a 10 MB line: page at its start %.2f ms (plain %.2f ms); End, to its far end, with the paint "
                        "%.2f ms, that page again %.2f ms",
         top, topPlain, end, endAgain);
    note("3a long line end", "at the far end of the 10 MB line: End's caret move and scroll %.2f ms of it; plain paint "
                             "%.2f ms; the caret at x = %.0f in a view %.0f wide",
         endMove, endPlain, caretX, w.view->viewport()->width());
    note("4 long line click", "a click on it, far right: %.2f ms; setting the 10 MB text and colouring it %.0f ms", click,
         load);
    note("4b long line typing", "a key typed on it, with the repaint, at most: %.2f ms at its end, %.2f ms in its middle "
                                "(%.0f keys each; a frame is %.1f ms)",
         key, keyMiddle, keys, FRAME_MS);
}

void BM_PaintLongLinesScrolledRight(benchmark::State &state)
{
    Window w;
    // A page of 3,000-character lines full of markup, scrolled as far right as
    // the bar goes.
    QStringList lines;
    for (int l = 0; l < 60; ++l) {
        QString line;
        for (int i = 0; line.size() < 3000; ++i)
            line += QStringLiteral("<i n=\"%1\">t&amp;x</i>").arg(l * 1000 + i);
        lines << line;
    }
    w.view->setText(lines.join(u'\n'));
    // A first paint lets the bar reach the end of the rows.
    w.view->viewport()->render(&w.image());
    QApplication::processEvents();
    Paints page;
    for (auto _ : state) {
        w.view->horizontalScrollBar()->setValue(w.view->horizontalScrollBar()->maximum());
        // Nothing measured or laid out there yet.
        w.view->model().getRuler().invalidate();
        page = paints(w, 20);
        state.SetIterationTime(page.first / 1000);
    }
    state.counters["page_ms"] = page.first;
    note("3b long lines",
         "a page of 3,000-character lines of markup scrolled fully right: %.2f ms, again %.2f ms (plain %.2f ms)",
         page.first, page.again, page.plain);
}

void BM_ScrollPage(benchmark::State &state)
{
    Window &w = loaded();
    Action *pageDown = w.view->getAction(QStringLiteral("page-down"));
    QImage &image = w.image();
    double step = 0, plain = 0;
    const int pages = 50;
    for (auto _ : state) {
        w.scrollTo(w.view->getLineCount() / 3);
        w.view->setCaretPosition(w.view->getFirstLine() + 1, 1);
        double total = 0;
        for (int i = 0; i < pages; ++i) {
            QElapsedTimer t;
            t.start();
            pageDown->trigger();
            w.view->viewport()->render(&image);
            total += ms(t);
            plain += w.plainPaint(image);
        }
        step = total / pages;
        plain /= pages;
        state.SetIterationTime(total / 1000);
    }
    state.counters["page_ms"] = step;
    note("5 scroll", "page down (caret, scroll, colouring the new rows, paint): %.2f ms a page (plain paint %.2f ms)", step,
         plain);
}

void BM_SelectionDrag10000Lines(benchmark::State &state)
{
    Window &w = loaded();
    QImage &image = w.image();
    const int fh = w.view->getFontHeight();
    double total = 0;
    int steps = 0;
    int selected = 0;
    for (auto _ : state) {
        const int start = w.view->getLineCount() / 4;
        w.scrollTo(start);
        const QPoint from(40, fh / 2);
        QMouseEvent press(QEvent::MouseButtonPress, from, w.view->viewport()->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(w.view->viewport(), &press);
        // The pointer rests 40 rows below the view: each drag step moves the
        // selection's end on and repaints.
        const QPoint below(300, w.view->viewport()->height() + 40 * fh);
        QElapsedTimer t;
        t.start();
        steps = 0;
        while (w.view->model().caret().eline < start + 10000) {
            QMouseEvent move(QEvent::MouseMove, below, w.view->viewport()->mapToGlobal(below), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(w.view->viewport(), &move);
            w.view->viewport()->render(&image);
            ++steps;
        }
        total = ms(t);
        QMouseEvent release(QEvent::MouseButtonRelease, below, w.view->viewport()->mapToGlobal(below), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(w.view->viewport(), &release);
        selected = w.view->model().caret().heline - w.view->model().caret().hline;
        state.SetIterationTime(total / 1000);
    }
    state.counters["total_ms"] = total;
    state.counters["step_ms"] = total / steps;
    note("6 drag", "a selection dragged across %.0f lines in %.0f steps: %.0f ms, %.2f ms a step with its repaint",
         selected, steps, total, total / steps);
}

} // namespace

BENCHMARK(BM_PaintPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOneLongLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLongLinesScrolledRight)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionDrag10000Lines)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    TextCursor::setBlinkingByDefault(false);
    benchmark::Initialize(&argc, argv);
    if (!printDocument(defaultLargeXmlFile()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    char heading[80];
    std::snprintf(heading, sizeof heading, "Source view on the document above (a frame is %.1f ms):", FRAME_MS);
    printSummary(heading);
    return 0;
}
