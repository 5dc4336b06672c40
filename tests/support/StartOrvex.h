#pragma once

// The main window as start-up builds it, without the splash screen, for
// tests and benchmarks.

#include <QMainWindow>
#include <QString>

#include "app/Editor.h"
#include "app/OrvexResource.h"

// Builds the main panel that make returns for frame (a new Orvex, or a test's
// own panel) as start-up does: messages in English, the panel loaded, laid
// out in the frame and shown. Returns the panel.
template <class Make>
auto startOrvex(QMainWindow *frame, Make make)
{
    OrvexResource::setLanguage(QStringLiteral("en"));
    auto *panel = make(frame);
    Editor::progressCount = 0;
    Editor::orvexHeight = 580;
    panel->loadComponent();
    frame->setCentralWidget(panel);
    frame->resize(600, 440);
    frame->show();
    return panel;
}
