#pragma once

// A main panel loaded as start-up loads it (without the splash), for tests:
// the DTD loader and the Component Manager's lock are stand-ins a test sets.

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <QUrl>

#include <stdexcept>

#include "app/Orvex.h"
#include "app/OrvexWindow.h"
#include "base/Action.h"

class LoadedOrvex : public Orvex
{
public:
    explicit LoadedOrvex(QMainWindow *frame, const QStringList &standIns = {}) : Orvex(frame), standIns(standIns) {}

    // The commands of the features that other windows and controllers bring
    // (the Component Manager's element commands, the wizard, printing, DTD
    // generation): a window opened with them as stand-ins enables their
    // items as the program will once they are registered.
    static QStringList standInCommands()
    {
        return {"insertElement", "insertPCDATA", "insertCDATA", "insertComment", "insertPI",
                "deleteElement", "editAttribute", "expandTree",  "collapseTree",  "moveUp",
                "moveDown",      "declareElement", "editSubDoc", "newWizard",     "print",
                "generateDTD"};
    }

    // The program's commands, and a stand-in for each name of standIns that
    // none of them has; a stand-in counts its runs in ran.
    QList<Action *> getActions() override
    {
        const QList<Action *> real = Orvex::getActions();
        QList<Action *> extra;
        for (const QString &name : standIns) {
            extra << new FunctionAction(name, [this, name](const QString &) { ran << name; }, this);
        }
        // The program's own command of a name wins over a stand-in, unless
        // the test asked for its stand-ins to win.
        return standInsWin ? mergeActions(real, extra) : mergeActions(extra, real);
    }

    bool isSubDocumentLocked() const override { return locked || Orvex::isSubDocumentLocked(); }

    bool loadDTD(const QUrl &url) override
    {
        ++loads;
        loadedFrom = url;
        if (loadThrows)
            throw std::runtime_error("no document type");
        return loadSucceeds;
    }

    QStringList standIns;
    bool standInsWin = false;
    QStringList ran;
    bool locked = false;
    int loads = 0;
    QUrl loadedFrom;
    bool loadSucceeds = true;
    bool loadThrows = false;

    // A frame with a loaded panel in it, laid out and shown.
    using Window = OrvexWindow<LoadedOrvex>;
    static Window open(const QStringList &standIns = {}, bool standInsWin = false)
    {
        return Window::open([&](QMainWindow *frame) {
            auto *panel = new LoadedOrvex(frame, standIns);
            panel->standInsWin = standInsWin;
            return panel;
        });
    }

    // The Interaction Manager's panes stood in for: a result tab widget with
    // its four tabs and a text content area.
    void standInResultPanes()
    {
        tpResult = new QTabWidget(this);
        for (const char *t : {"Attributes", "Content", "Search Results", "Validation"})
            tpResult->addTab(new QWidget, QString::fromLatin1(t));
        pcdataContent = new QPlainTextEdit(this);
    }
};
