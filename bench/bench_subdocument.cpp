// The sub-document editor on a generated 100 MB DocBook book in a loaded
// main window (offscreen, tree mode, valid document) whose first chapter
// holds about 5 MB: opening that chapter as a sub-document (its content
// written as text, locked, shown in the editor) against the library's
// writer alone on the same content (target ratio <= 1.5); validating the
// chapter's text against a libxml2 parse of the same text with the DTD
// (target ratio <= 1.5; the baseline also reads the DTD, which the editor
// has at hand, so a second baseline parses against a DTD read once); and
// Apply, the validated chapter put in the old one's place in the document
// and the tree (target 16 ms on the GUI thread).

#include "support/BenchReport.h"
#include "support/BenchWindow.h"
#include "support/DocBookGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTreeView>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/valid.h>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "editor/TextCanvas.h"
#include "gui/ElementDialog.h"
#include "gui/TOCTree.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const qint64 MB = 1024 * 1024;
const QByteArray DOCTYPE_CHAPTER = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE chapter PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
                                   "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n";

QString bookPath()
{
    return QDir::tempPath() + QStringLiteral("/orvex-bench-subdoc-book.xml");
}

std::unique_ptr<BenchWindow> g_window;
Orvex *g_orvex = nullptr;
arbolex::DocumentRef g_book;
// The chapter as the editor shows it, and as a document of its own.
QByteArray g_chapterDocument;

ElementDialog *components()
{
    return g_orvex->getElementDialog();
}

arbolex::Element *chapter()
{
    arbolex::Element *root = g_book->getRoot();
    for (int i = 0; i < root->numElements(); ++i) {
        arbolex::Element *c = root->getChild(i);
        if (c->getType() == arbolex::Element::ELEMENT && c->getTagName()->toString() == QLatin1String("chapter"))
            return c;
    }
    return nullptr;
}

// One chapter of about `bytes` bytes: the chapters of a generated book
// joined into one, its ids and references moved apart from the book's.
QByteArray bigChapter(qint64 bytes)
{
    QString text = QString::fromUtf8(DocBookGenerator::make(bytes));
    const qsizetype first = text.indexOf(QLatin1String("<chapter "));
    const qsizetype end = text.lastIndexOf(QLatin1String("</chapter>"));
    text = text.mid(first, end - first + int(strlen("</chapter>"))) + u'\n';
    text.replace(QRegularExpression(QStringLiteral("</chapter>\n<chapter id=\"c\\d+\">\n<title>[^<]*</title>\n")),
                 QString());
    text.replace(QStringLiteral("id=\"c"), QStringLiteral("id=\"big"));
    text.replace(QRegularExpression(QStringLiteral("linkend=\"c(\\d+)\"")), QStringLiteral("linkend=\"big1\""));
    text.replace(QRegularExpression(QStringLiteral("linkend=\"c(\\d+s\\d+)\"")), QStringLiteral("linkend=\"big\\1\""));
    return text.toUtf8();
}

bool writeBook()
{
    const QByteArray big = bigChapter(5 * MB);
    g_chapterDocument = DOCTYPE_CHAPTER + big;
    QByteArray book = DocBookGenerator::make(100 * MB);
    const QByteArray after = "<title>Generated book</title>\n";
    book.insert(book.indexOf(after) + after.size(), big);
    QFile f(bookPath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(book) == book.size();
}

SubDocDialog *dialog()
{
    return g_orvex->valMenu->subDocDialog;
}

void openChapter()
{
    g_orvex->tocTree->getJTree()->setCurrentIndex(g_orvex->tocTree->parseTreePathToJTreePath(chapter()));
    components()->editSubDocument();
}

// Opening: the command to the shown editor. Baseline: the library's writer
// on the same children.
void BM_OpenChapter(benchmark::State &state)
{
    double best = 1e9, bestBase = 1e9;
    qsizetype chars = 0;
    for (auto _ : state) {
        const double t0 = now();
        openChapter();
        QCoreApplication::processEvents();
        const double t1 = now();
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);
        dialog()->closeDialog();

        const double b0 = now();
        XMLOutputString out;
        out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
        out.setDTD(g_book->getDTD());
        arbolex::Element *c = chapter();
        for (int i = 0; i < c->numElements(); ++i)
            c->getChild(i)->save(out);
        out.flush();
        chars = out.toString().size();
        const double b1 = now();
        bestBase = std::min(bestBase, b1 - b0);
    }
    char line[300];
    std::snprintf(line, sizeof line,
                  "open a %.1f MB chapter as a sub-document: %.1f ms; the library's writer alone %.1f ms, ratio "
                  "%.2f (target <= 1.5)",
                  double(chars) / MB, best * 1000, bestBase * 1000, bestBase > 0 ? best / bestBase : 0.0);
    summary()["1 open"] = line;
}

// Validation of the chapter's text. Baselines: libxml2 parsing the same
// text with validation (reading the DTD), and parsing it then validating
// against a DTD read once.
void BM_ValidateChapter(benchmark::State &state)
{
    openChapter();
    // A small document that brings the DTD along.
    const QByteArray small = DOCTYPE_CHAPTER + "<chapter><title>t</title><para/></chapter>\n";
    xmlDocPtr dtdHolder =
        xmlReadMemory(small.constData(), int(small.size()), "chapter.xml", nullptr, XML_PARSE_DTDLOAD | XML_PARSE_NONET);
    xmlDtdPtr dtd = dtdHolder ? dtdHolder->extSubset : nullptr;
    double best = 1e9, bestBase = 1e9, bestOnce = 1e9;
    bool ok = true;
    for (auto _ : state) {
        const double t0 = now();
        ok = dialog()->parseSubDocument() && ok;
        const double t1 = now();
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);
        // An earlier chapter handed to a pool thread to be freed is gone
        // before the baselines run, so that they do not share the machine
        // with it.
        QThreadPool::globalInstance()->waitForDone();

        const double b0 = now();
        xmlDocPtr d = xmlReadMemory(g_chapterDocument.constData(), int(g_chapterDocument.size()), "chapter.xml",
                                    nullptr, XML_PARSE_DTDVALID | XML_PARSE_NONET | XML_PARSE_NOERROR);
        const double b1 = now();
        xmlFreeDoc(d);
        bestBase = std::min(bestBase, b1 - b0);

        if (dtd) {
            const double o0 = now();
            xmlDocPtr plain = xmlReadMemory(g_chapterDocument.constData(), int(g_chapterDocument.size()),
                                            "chapter.xml", nullptr,
                                            XML_PARSE_DTDLOAD | XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR);
            xmlValidCtxtPtr v = xmlNewValidCtxt();
            xmlValidateDtd(v, plain, dtd);
            xmlFreeValidCtxt(v);
            const double o1 = now();
            xmlFreeDoc(plain);
            bestOnce = std::min(bestOnce, o1 - o0);
        }
    }
    if (dtdHolder)
        xmlFreeDoc(dtdHolder);
    dialog()->closeDialog();
    char line[400];
    std::snprintf(line, sizeof line,
                  "validate the chapter's text%s: %.1f ms; libxml2 parsing it with validation %.1f ms, ratio %.2f "
                  "(target <= 1.5); libxml2 parse then validation against a DTD read once %.1f ms, ratio %.2f",
                  ok ? "" : " (FAILED)", best * 1000, bestBase * 1000, bestBase > 0 ? best / bestBase : 0.0,
                  bestOnce * 1000, bestOnce > 0 && bestOnce < 1e9 ? best / bestOnce : 0.0);
    summary()["2 validate"] = line;
}

// Apply: the validated chapter in the old one's place (GUI thread).
void BM_ApplyChapter(benchmark::State &state)
{
    openChapter();
    double best = 1e9, worst = 0;
    for (auto _ : state) {
        if (!dialog()->parseSubDocument()) {
            state.SkipWithError("the chapter did not validate");
            break;
        }
        const double t0 = now();
        dialog()->applyEdits();
        const double t1 = now();
        state.SetIterationTime(t1 - t0);
        best = std::min(best, t1 - t0);
        worst = std::max(worst, t1 - t0);
    }
    dialog()->closeDialog();
    char line[300];
    std::snprintf(line, sizeof line, "apply the validated chapter: %.2f ms on the GUI thread (slowest %.2f; target <= 16)",
                  best * 1000, worst * 1000);
    summary()["3 apply"] = line;
}

BENCHMARK(BM_OpenChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ValidateChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ApplyChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!writeBook()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(bookPath()));
        return 1;
    }
    g_book = parseBook(bookPath());
    if (!g_book)
        return 1;
    if (!g_book->getRoot() || !g_book->getDTD() || !g_book->getErrorMsg().isEmpty() || !chapter()) {
        std::fprintf(stderr, "%s did not parse cleanly\n", qPrintable(bookPath()));
        return 1;
    }

    g_window = std::make_unique<BenchWindow>();
    g_orvex = g_window->orvex;
    g_window->showInTree(g_book);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nbook: %.0f MB file, %d children of the root, chapter of %d children\n",
                double(QFileInfo(bookPath()).size()) / MB, g_book->getRoot()->numElements(), chapter()->numElements());
    printSummary("Sub-document editor (fastest of the runs):");
    g_window.reset();
    return 0;
}
