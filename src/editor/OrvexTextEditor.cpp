/*
 * Builds the source editor panel around a single TextCanvas and forwards the panel's calls to it.
 * The settings come from the caller's PropMan, or from one the panel makes and owns in ownProps;
 * they are loaded before the view is made, so the view reads them complete. The destructor deletes
 * the view while ownProps still exists.
 */
#include "editor/OrvexTextEditor.h"

#include "base/LookAndFeel.h"
#include "base/OrvexBorder.h"
#include "editor/PropMan.h"
#include "editor/TextCanvas.h"

#include <QVBoxLayout>

#include <cstdio>

OrvexTextEditor::OrvexTextEditor(TextCanvasHost *editor, QWidget *parent) : OrvexTextEditor(editor, nullptr, parent) {}

OrvexTextEditor::OrvexTextEditor(TextCanvasHost *editor, PropMan *props, QWidget *parent) : QWidget(parent)
{
    // With no props given, the panel makes its own settings; ownProps keeps them alive as long as
    // the panel.
    if (!props) {
        ownProps = std::make_unique<PropMan>();
        props = ownProps.get();
    }
    propMan = props;
    // This loads the defaults and the file once, before the view first reads the settings.
    propMan->getProperties();

    // The view is built under the metal look and feel, and the default is set back afterwards, so
    // widgets made later get the default.
    LookAndFeel::toMetalLookAndFeel();
    textCanvas = new TextCanvas(editor, propMan, this);
    LookAndFeel::toDefaultLookAndFeel();

    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    OrvexBorder::compoundBorder.install(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the border set the margins
    layout->setSpacing(0);
    layout->addWidget(textCanvas);
    // Focus given to the panel passes to the view.
    setFocusProxy(textCanvas);
}

OrvexTextEditor::~OrvexTextEditor()
{
    // The view goes first: it reads the settings while it lives.
    delete textCanvas;
    textCanvas = nullptr;
}

void OrvexTextEditor::clearCanvas()
{
    textCanvas->clear();
}

void OrvexTextEditor::redoCanvas()
{
    textCanvas->redoCanvas();
    textCanvas->viewport()->update();
}

void OrvexTextEditor::legalizeCursor()
{
    textCanvas->legalizeCursor();
}

void OrvexTextEditor::release_cursor()
{
    textCanvas->release_cursor();
}

void OrvexTextEditor::pause_cursor()
{
    textCanvas->pause_cursor();
}

void OrvexTextEditor::setPos(const TextPosition &p)
{
    textCanvas->setPos(p);
}

void OrvexTextEditor::showLine(int n)
{
    // Goto is given one more than n: showLine(0) calls Goto(1).
    textCanvas->Goto(n + 1);
}

void OrvexTextEditor::setReadOnly(bool on)
{
    textCanvas->setReadOnly(on);
}

void OrvexTextEditor::setTitle(const QString &title)
{
    std::printf("QUILLET - %s\n", qPrintable(title));
    // The flush sends the title out at once, even when stdout is buffered.
    std::fflush(stdout);
}
