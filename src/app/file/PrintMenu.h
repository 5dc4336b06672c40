#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "base/Action.h"

class FileMenu;
class LineSnapshot;
class Orvex;
class QPrinter;
class QTextDocument;
class QWidget;

// The print command: the text of the current view (the XML source in the
// structure and source modes, the DTD text in the DTD mode) on the pages of
// a printer the user chooses, in a fixed-pitch font, with a footer rule,
// the document's location at the bottom left and the page number at the
// bottom right. A line wider than the text column goes on in the rows
// below it. A printout into a file is written to a temporary file that
// takes the file's place only once it is complete. The File menu owns one
// and lists its action with its own.
class PrintMenu : public QObject
{
    Q_OBJECT
public:
    static inline const QString printAction = QStringLiteral("print");
    static inline const QString UNTITLED = QStringLiteral("Untitled Document");

    // Page geometry, in points: the width used is the page's less
    // WIDTH_CUT; margins left, top, right and bottom. The text column runs
    // from LEFT to the end of the footer rule, RIGHT short of the width used.
    static constexpr int WIDTH_CUT = 50;
    static constexpr int LEFT = 15;
    static constexpr int TOP = 30;
    static constexpr int RIGHT = 40;
    static constexpr int BOTTOM = 40;

    class PrintAction : public Action
    {
    public:
        explicit PrintAction(PrintMenu *printMenu);
        void actionPerformed(const QString &command) override;
        PrintMenu *printMenu;
    };

    // How many lines a page of height pageHeight holds when the first
    // baseline is at ascent + TOP and lines are lineHeight apart: as many
    // as keep their baseline above the footer (pageHeight - BOTTOM - 20),
    // and at least one, so that every page moves the text on.
    static int linesPerPage(int pageHeight, int ascent, int lineHeight);

    // Where the printer comes from: the desktop's print dialog by default;
    // none when the user cancels or there is no printer.
    using PrinterProvider = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;
    static void setPrinterProvider(PrinterProvider provider);
    class ScopedPrinterProvider
    {
    public:
        explicit ScopedPrinterProvider(PrinterProvider provider);
        ~ScopedPrinterProvider();
        ScopedPrinterProvider(const ScopedPrinterProvider &) = delete;
        ScopedPrinterProvider &operator=(const ScopedPrinterProvider &) = delete;

    private:
        PrinterProvider m_previous;
    };

    explicit PrintMenu(Orvex *orvex);
    ~PrintMenu() override;

    QList<Action *> getActions() const { return printActions; }

    // The print command for the current editing mode, or for mode. False
    // when nothing could be printed (no printer, a page or the end of the
    // job failed).
    bool print();
    bool print(int mode);

    // Lays the lines out on the pages of job, with title in the footer
    // (none: no title), drawn in color. False, after saying so in the
    // status line, when the job could not be started, a page could not be
    // had or the job could not be ended, and when its output file could not
    // be written (a message then says why; a file of that name that was
    // there before stays as it was). A source text without lines prints no
    // page and writes no file; a DTD text prints at least one.
    bool printDocument(const LineSnapshot &lines, QPrinter *job, const QString &title, const QColor &color);
    bool printDocument(const QTextDocument *document, QPrinter *job, const QString &title, const QColor &color);

    Orvex *orvex;
    FileMenu *fileMenu;
    QList<Action *> printActions;

private:
    // Gives the next line to print; false after the last one.
    using LineSource = std::function<bool(QString &line)>;
    bool printLines(const LineSource &next, bool atLeastOnePage, QPrinter *job, const QString &title,
                    const QColor &color);
    bool cannotWrite(const QString &file, const QString &reason);
    void setStatus(const QString &key, const QVariant &arg = QVariant());
    int tabSize() const;
};
