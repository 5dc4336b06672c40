/*
 * Prints the text of the current view on the pages of a printer that comes from a process-wide
 * provider or, when none is set, from the desktop print dialog. print(mode) picks the source: the
 * editor's line snapshot or the DTD area's text blocks. Each printDocument wraps its source in a
 * LineSource lambda and passes it to printLines. printLines cuts lines into rows that fit the text
 * column, fills each page with up to linesPerPage rows, and draws the footer rule, title and page
 * number. Output into a file goes through a QPdfWriter on a QSaveFile, so an existing file is
 * replaced only after every write succeeded.
 */
#include "app/file/PrintMenu.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/PrintRows.h"
#include "base/OrvexFont.h"
#include "editor/LineSnapshot.h"
#include "editor/TextCanvas.h"
#include "gui/StatusBar.h"

#include <algorithm>

namespace {

// Gives the printer only when the dialog is accepted; on cancel it gives null, which print()
// reports as a print job that could not be had.
std::unique_ptr<QPrinter> askDesktop(QWidget *parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Printing"));
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

// A function-local static, so it exists on first use and starts empty; while it is empty, print()
// asks the desktop dialog.
PrintMenu::PrinterProvider &providerRef()
{
    static PrintMenu::PrinterProvider provider;
    return provider;
}

} // namespace

PrintMenu::PrintAction::PrintAction(PrintMenu *p) : Action(printAction, p), printMenu(p) {}

void PrintMenu::PrintAction::actionPerformed(const QString &)
{
    printMenu->print();
}

PrintMenu::PrintMenu(Orvex *o) : QObject(o), orvex(o), fileMenu(o ? o->fileMenu : nullptr)
{
    printActions = {new PrintAction(this)};
}

PrintMenu::~PrintMenu() = default;

void PrintMenu::setPrinterProvider(PrinterProvider provider)
{
    providerRef() = std::move(provider);
}

// Saves the current provider and installs the new one; the destructor puts the saved one back, so
// nested scopes must end in reverse order.
PrintMenu::ScopedPrinterProvider::ScopedPrinterProvider(PrinterProvider provider) : m_previous(std::move(providerRef()))
{
    providerRef() = std::move(provider);
}

PrintMenu::ScopedPrinterProvider::~ScopedPrinterProvider()
{
    providerRef() = std::move(m_previous);
}

int PrintMenu::linesPerPage(int pageHeight, int ascent, int lineHeight)
{
    // The room runs from the first baseline down to the footer limit, and the count rounds up:
    // with pageHeight 800, ascent 10 and lineHeight 12, room is 800 - 40 - 20 - 40 = 700, and (700
    // + 11) / 12 gives 59.
    const int room = pageHeight - BOTTOM - 20 - (ascent + TOP);
    if (room <= 0 || lineHeight <= 0)
        return 1;
    return std::max(1, (room + lineHeight - 1) / lineHeight);
}

void PrintMenu::setStatus(const QString &key, const QVariant &arg)
{
    if (orvex)
        orvex->setStatus(key, arg);
}

// Always returns false, so that printLines can return its result directly.
bool PrintMenu::cannotWrite(const QString &file, const QString &reason)
{
    setStatus(QStringLiteral("orvex.text.print.cannot.write"), file);
    Util::showMessageBox(orvex, OrvexResource::getMessage(OrvexResource::ORVEX,
                                                          QStringLiteral("orvex.msg.print.write.failed"), file,
                                                          reason, QVariant(), QVariant()));
    return false;
}

int PrintMenu::tabSize() const
{
    TextCanvas *view = orvex ? orvex->getMyEditor() : nullptr;
    // Falls back to 4 when there is no editor view to ask.
    return view ? view->getTabSize() : 4;
}

bool PrintMenu::print()
{
    // Without a main window the mode is DOC_MODE, whose empty snapshot prints nothing.
    return print(orvex ? orvex->getEditingMode() : Editor::DOC_MODE);
}

bool PrintMenu::print(int mode)
{
    QWidget *parent = orvex ? static_cast<QWidget *>(orvex->getFrame()) : nullptr;
    const PrinterProvider &provider = providerRef();
    // An installed provider takes precedence over the dialog.
    std::unique_ptr<QPrinter> job = provider ? provider(parent) : askDesktop(parent);
    if (!job) {
        setStatus(QStringLiteral("orvex.text.print.cannot.printjob"));
        return false;
    }
    XMLDocument *record = orvex ? orvex->xman->getTop() : nullptr;
    // A document that has no URL yet is titled UNTITLED in the footer.
    const auto titleOf = [](const QUrl &url) { return url.isEmpty() ? UNTITLED : url.toDisplayString(); };
    bool ok = true;
    switch (mode) {
    case Editor::TREE_MODE:
    case Editor::DOC_MODE: {
        TextCanvas *view = orvex ? orvex->getMyEditor() : nullptr;
        // With no editor the empty snapshot yields no lines, so printLines returns true without
        // starting a page or writing a file.
        ok = printDocument(view ? view->snapshot() : LineSnapshot(), job.get(),
                           titleOf(record ? record->getURLXML() : QUrl()), Qt::black);
        break;
    }
    case Editor::DTD_MODE: {
        QPlainTextEdit *area = orvex ? orvex->getEditor() : nullptr;
        // A null document gives an invalid block and so no lines, but DTD printing still produces
        // one page carrying only the footer.
        ok = printDocument(area ? area->document() : nullptr, job.get(),
                           titleOf(record ? record->getURLDTD() : QUrl()), Qt::black);
        break;
    }
    default:
        // A sub-document has no text of the main window to print.
        break;
    }
    if (ok)
        setStatus(QStringLiteral("orvex.text.print.successful"));
    return ok;
}

bool PrintMenu::printDocument(const LineSnapshot &lines, QPrinter *job, const QString &title, const QColor &color)
{
    // The counter is captured by reference and lives on this frame, so the lambda is only valid
    // during the printLines call.
    int i = 0;
    const int n = lines.size();
    return printLines(
        [&](QString &line) {
            if (i >= n)
                return false;
            line = lines.view(i++).toString();
            return true;
        },
        false, job, title, color);
}

bool PrintMenu::printDocument(const QTextDocument *document, QPrinter *job, const QString &title,
                              const QColor &color)
{
    // The lambda advances this block itself, one text block per call.
    QTextBlock block = document ? document->begin() : QTextBlock();
    return printLines(
        [&](QString &line) {
            if (!block.isValid())
                return false;
            line = block.text();
            block = block.next();
            return true;
        },
        true, job, title, color);
}

bool PrintMenu::printLines(const LineSource &next, bool atLeastOnePage, QPrinter *job, const QString &title,
                           const QColor &color)
{
    QString line;
    // The first line is read before the job is checked, so an empty source that needs no page
    // returns true even when job is null.
    bool more = next(line);
    if (!more && !atLeastOnePage)
        return true;
    const auto fail = [this] {
        setStatus(QStringLiteral("orvex.text.print.cannot.printjob"));
        return false;
    };
    if (!job)
        return fail();

    // A printout into a file goes to a temporary file beside it, which takes
    // the file's place only when every byte of it is written: a full disk
    // or a size limit then leaves an older file of that name as it was, and
    // is reported. The printer's own PDF output would not notice the error.
    const QString target = job->outputFileName();
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice *device = job;
    // The job's resolution is reused for the PDF writer, so the point scale below fits whichever
    // device is painted.
    const int resolution = job->resolution();
    if (!target.isEmpty()) {
        // Only a regular file takes a printout. A pipe or a device would be
        // written to directly, or replaced by the temporary file, and a
        // write into it that failed would go unnoticed.
        const QFileInfo existing(target);
        if (existing.exists() && !existing.isFile())
            return cannotWrite(target, OrvexResource::getMessage(OrvexResource::ORVEX,
                                                                 QStringLiteral("orvex.msg.file.not.regular"), target,
                                                                 QVariant(), QVariant(), QVariant()));
        file = std::make_unique<QSaveFile>(target);
        if (!file->open(QIODevice::WriteOnly))
            return cannotWrite(target, file->errorString());
        pdf = std::make_unique<QPdfWriter>(file.get());
        pdf->setPdfVersion(job->pdfVersion());
        pdf->setTitle(job->docName());
        pdf->setCreator(job->creator());
        pdf->setResolution(resolution);
        pdf->setPageLayout(job->pageLayout());
        device = pdf.get();
    }
    QPainter painter;
    if (!painter.begin(device))
        return fail();

    // Everything below is in points.
    const qreal scale = resolution / 72.0;
    // For example, at 1200 dpi one point is 1200 / 72, about 16.7 device units.
    painter.scale(scale, scale);
    const QRectF paper = device->pageLayout().paintRect(QPageLayout::Point);
    // W leaves WIDTH_CUT off the paint width; H is the full paint height, and the footer is placed
    // within H - BOTTOM.
    const int W = int(paper.width()) - WIDTH_CUT;
    const int H = int(paper.height());

    const QFont &textFont = OrvexFont::printFont;
    const QFont &titleFont = OrvexFont::headerFont;
    const QFont &pageFont = OrvexFont::footerFont;
    const QFontMetrics text(textFont);
    const QFontMetrics footer(pageFont);
    const int lineHeight = text.lineSpacing();
    const int ascent = text.ascent();
    const int perPage = linesPerPage(H, ascent, lineHeight);
    const int ruleY = H - BOTTOM - footer.height() + 8;
    const int footerBaseline = H - BOTTOM - footer.descent();

    // The rows of the lines, each as wide as the text column at most.
    PrintRows rows(textFont, device, W - RIGHT - LEFT, tabSize());
    // Only a line that was actually read is given to the row splitter.
    if (more)
        rows.setLine(line);
    // Keeps pulling source lines until one yields a row; false once the source is exhausted.
    const auto nextRow = [&](QString &row) {
        while (!rows.next(row)) {
            if (!next(line))
                return false;
            rows.setLine(line);
        }
        return true;
    };
    QString row;
    more = more && nextRow(row);

    StatusBar *bar = orvex ? orvex->getStatusBar() : nullptr;
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    bool ok = true;
    // Each pass draws one page; newPage is requested only before the second and later pages, and
    // its failure stops the job.
    for (int page = 1;; ++page) {
        if (page > 1 && !device->newPage()) {
            ok = false;
            break;
        }
        painter.setFont(textFont);
        painter.setPen(color);
        int baseline = ascent + TOP;
        // Stops at the page's capacity or when the rows run out; in the second case the loop below
        // ends after this page's footer.
        for (int k = 0; k < perPage && more; ++k) {
            painter.drawText(LEFT, baseline, row);
            baseline += lineHeight;
            more = nextRow(row);
        }
        painter.drawLine(LEFT, ruleY, W - RIGHT, ruleY);
        if (!title.isEmpty()) {
            painter.setFont(titleFont);
            painter.drawText(LEFT, footerBaseline, title);
        }
        const QString number = QStringLiteral("Page ") + QString::number(page);
        painter.setFont(pageFont);
        // The page number ends 45 points short of the width used, measured in the footer font.
        painter.drawText(W - footer.horizontalAdvance(number) - 45, footerBaseline, number);

        // The status text changes on every page, but the status bar is repainted at most about
        // every 100 ms.
        setStatus(QStringLiteral("orvex.text.print.printing.page"), page);
        // The window shows how far printing is, a few times a second.
        if (bar && sinceRepaint.elapsed() >= 100) {
            bar->repaint();
            sinceRepaint.restart();
        }
        if (!more)
            break;
    }
    if (!painter.end())
        ok = false;
    // The writer is destroyed before the save file is flushed or cancelled, because the writer
    // writes into that file.
    pdf.reset();
    if (!ok) {
        // Discarding the temporary file leaves any earlier file at the target untouched.
        if (file)
            file->cancelWriting();
        return fail();
    }
    if (file) {
        // What the write buffer still holds is written out here, where a
        // failure shows: commit() would replace the old file regardless.
        if (!file->flush() || file->error() != QFileDevice::NoError) {
            const QString reason = file->errorString();
            file->cancelWriting();
            return cannotWrite(target, reason);
        }
        if (!file->commit())
            return cannotWrite(target, file->errorString());
    }
    return true;
}
