/*
 * Builds the program's main window for benchmarks and gives them the helpers around it.
 * `BenchWindow` makes a `QMainWindow`, starts the application in it through `startOrvex`, and
 * reaches the record and source view through `orvex`. `showInTree` puts a parsed document into the
 * state a successful validation leaves. The free functions answer message boxes, write a DocBook
 * book and parse it, choose the offscreen platform and load icons; each reports its failure on
 * standard error instead of throwing.
 */
#include "support/BenchWindow.h"

#include "support/DocBookGenerator.h"
#include "support/StartOrvex.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QUrl>

#include <cstdio>
#include <exception>

#include "app/ElementViewFactory.h"
#include "app/Orvex.h"
#include "app/OrvexIcon.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "editor/TextCursor.h"
#include "gui/MessageDialog.h"

BenchWindow::BenchWindow(bool steadyCaret)
{
    // The default is set before the window is built, so the source view made during start-up
    // already has the steady caret.
    if (steadyCaret)
        TextCursor::setBlinkingByDefault(false);
    frame = std::make_unique<QMainWindow>();
    orvex = startOrvex(frame.get(), [](QMainWindow *f) { return new Orvex(f); });
}

// The special members are defined here, where `QMainWindow` is a complete type, because
// `unique_ptr` needs one to delete it.
BenchWindow::~BenchWindow() = default;
BenchWindow::BenchWindow(BenchWindow &&) noexcept = default;
BenchWindow &BenchWindow::operator=(BenchWindow &&) noexcept = default;

XMLDocument *BenchWindow::record() const
{
    return orvex->xman->getTop();
}

TextCanvas *BenchWindow::view() const
{
    return orvex->getMyEditor();
}

void BenchWindow::showInTree(const arbolex::DocumentRef &d) const
{
    record()->setDocument(d);
    record()->setAllTagNames(d->getTagNames());
    orvex->showValResult(d, true);
    orvex->changeEditingMode(Editor::TREE_MODE);
    // Runs the events that are waiting, so the mode switch and the tree's repaint are done before
    // the benchmark goes on.
    QCoreApplication::processEvents();
}

void closeEveryBox(bool say)
{
    MessageDialog::setResponder([say](const MessageDialog::Request &r) {
        if (say)
            std::fprintf(stderr, "box: %s\n", qPrintable(r.message));
        // A default-made answer is what the dialog gets when it is closed without a choice.
        return MessageDialog::Answer{};
    });
}

bool writeBook(const QString &path, qint64 bytes)
{
    if (DocBookGenerator::writeFile(path, bytes))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

arbolex::DocumentRef parseBook(const QString &path)
{
    // The document is built with an `ElementViewFactory`, so its elements are the editor's element
    // views; any `std::exception` from parsing ends in null.
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    try {
        d->parse(QUrl::fromLocalFile(path));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
        return nullptr;
    }
    return d;
}

arbolex::DocumentRef generatedBook(const QString &path, qint64 bytes)
{
    return writeBook(path, bytes) ? parseBook(path) : nullptr;
}

void offscreenUnlessSet()
{
    // Only an unset or empty variable is replaced; a platform the user named is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void loadIcons()
{
    try {
        OrvexIcon::loadIcon();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "icons: %s\n", e.what());
    }
}
