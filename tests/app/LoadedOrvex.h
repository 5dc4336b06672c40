#pragma once

// A main panel loaded as start-up loads it (without the splash), for tests:
// the DTD loader and the Component Manager's lock are stand-ins a test sets.

#include <QMainWindow>
#include <QUrl>

#include <memory>
#include <stdexcept>

#include "app/Orvex.h"
#include "app/OrvexResource.h"

class LoadedOrvex : public Orvex
{
public:
    explicit LoadedOrvex(QMainWindow *frame) : Orvex(frame) {}

    bool isSubDocumentLocked() const override { return locked; }

    bool loadDTD(const QUrl &url) override
    {
        ++loads;
        loadedFrom = url;
        if (loadThrows)
            throw std::runtime_error("no document type");
        return loadSucceeds;
    }

    bool locked = false;
    int loads = 0;
    QUrl loadedFrom;
    bool loadSucceeds = true;
    bool loadThrows = false;

    // A frame with a loaded panel in it, laid out and shown.
    struct Window
    {
        std::unique_ptr<QMainWindow> frame;
        LoadedOrvex *orvex;
    };
    static Window open()
    {
        OrvexResource::setLanguage(QStringLiteral("en"));
        Window w{std::make_unique<QMainWindow>(), nullptr};
        w.orvex = new LoadedOrvex(w.frame.get());
        Editor::progressCount = 0;
        Editor::orvexHeight = 580;
        w.orvex->loadComponent();
        w.frame->setCentralWidget(w.orvex);
        w.frame->resize(600, 440);
        w.frame->show();
        return w;
    }
};
