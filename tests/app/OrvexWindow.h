#pragma once

// A main window as start-up builds it (without the splash), for tests: the
// frame and its panel, with what tests look at and do in it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "app/Orvex.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/IOMan.h"
#include "editor/TextCanvas.h"
#include "gui/StatusBar.h"
#include "support/FileBytes.h"
#include "support/StartOrvex.h"
#include "validate/SourceText.h"
#include "validate/ValMenu.h"

class FileMenu;
class TOCTree;

template <class Panel>
struct OrvexWindow
{
    std::unique_ptr<QMainWindow> frame;
    Panel *orvex = nullptr;

    // A new frame with the panel make returns for it, started and shown.
    template <class Make>
    static OrvexWindow open(Make make)
    {
        OrvexWindow w;
        w.start(make);
        return w;
    }
    static OrvexWindow open()
    {
        return open([](QMainWindow *frame) { return new Panel(frame); });
    }
    // Starts the window in place (for a fixture whose stand-ins come first).
    template <class Make>
    void start(Make make)
    {
        frame = std::make_unique<QMainWindow>();
        orvex = startOrvex(frame.get(), make);
    }
    void start()
    {
        start([](QMainWindow *frame) { return new Panel(frame); });
    }

    XMLDocument *record() const { return orvex->xman->getTop(); }
    arbolex::DocumentRef doc() const { return record()->getDocument(); }
    TextCanvas *view() const { return orvex->getMyEditor(); }
    FileMenu *fileMenu() const { return orvex->fileMenu; }
    TOCTree *pane() const { return orvex->tocTree; }
    // The status line's message.
    QString status() const { return orvex->getStatusBar()->messageCell()->text(); }
    // The source view's text, lines joined by "\n".
    QString text() const { return SourceText::text(view()); }
    void run(const char *command) const { orvex->getAction(QString::fromLatin1(command))->trigger(); }

    // Waits until the document's loads and saves have ended.
    bool settle() const
    {
        QElapsedTimer clock;
        clock.start();
        while (orvex->ioMan->isBusy() && clock.elapsed() < 60000)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        return !orvex->ioMan->isBusy();
    }

    // Validates the text on screen and waits for the outcome: true when the
    // document is valid (or, without a DTD, well-formed).
    bool validateShown() const
    {
        record()->setCheckValidation(false);
        QSignalSpy done(orvex->valMenu, &ValMenu::validationFinished);
        orvex->getAction(ValMenu::valAction)->trigger();
        return done.wait(60000) && done.first().first().toBool();
    }

    // Shows the file's text under its name, validates it and turns to the
    // structure tree: true when it is valid and the tree is in front.
    bool validateFile(const QString &path) const
    {
        view()->setText(SourceText::fileText(path));
        record()->setURLXML(QUrl::fromLocalFile(path));
        if (!validateShown())
            return false;
        orvex->changeEditingMode(Editor::TREE_MODE);
        return orvex->isTreeMode();
    }

    // The same for a text, written to doc.xml in dir first.
    bool validateText(const QString &text, const QTemporaryDir &dir) const
    {
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        return writeAll(path, text.toUtf8()) && validateFile(path);
    }
};
