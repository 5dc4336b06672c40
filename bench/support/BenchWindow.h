#pragma once

#include <QString>

#include <memory>

#include "arbolex/om/Document.h"

class Orvex;
class QMainWindow;
class TextCanvas;
class XMLDocument;

// What the benchmarks that time the main window share: the window as
// start-up builds it, the books they load into it, and the program's icons.

// The main window as start-up builds it (messages in English), shown.
struct BenchWindow
{
    std::unique_ptr<QMainWindow> frame;
    Orvex *orvex = nullptr;

    // steadyCaret: the source view's caret does not blink (no blinking
    // repaints while typing and painting are timed).
    explicit BenchWindow(bool steadyCaret = false);
    ~BenchWindow();
    BenchWindow(BenchWindow &&) noexcept;
    BenchWindow &operator=(BenchWindow &&) noexcept;

    XMLDocument *record() const;
    TextCanvas *view() const;
    // Shows a valid document as validation leaves it: the document of the
    // record, its tag names known, the tree built and in front.
    void showInTree(const arbolex::DocumentRef &d) const;
};

// Answers every message box as if it were closed at once; say writes the
// message to standard error first.
void closeEveryBox(bool say);

// Writes a generated DocBook book of about bytes bytes to path; false, said
// on standard error, when it cannot be written.
bool writeBook(const QString &path, qint64 bytes);
// The document at path parsed into the editor's element views; null, with
// the reason on standard error, when the parser gave up.
arbolex::DocumentRef parseBook(const QString &path);

// The generated book written to path, then parsed; null, said on standard
// error, when either fails.
arbolex::DocumentRef generatedBook(const QString &path, qint64 bytes);

// Shows windows offscreen unless QT_QPA_PLATFORM names a platform; called
// before the application object is made.
void offscreenUnlessSet();
// Loads the program's icons; says on standard error when they cannot be.
void loadIcons();
