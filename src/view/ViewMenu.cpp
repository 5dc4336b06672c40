/*
 * Carries out the View menu's five commands, each an Action that calls back into its ViewMenu
 * owner, and keeps the one DTD window. A "dtdTree" press takes a new run id from m_lastRun and may
 * load the DTD text on the GUI thread. It then reuses the document already loaded, reports an
 * empty URL at once, or starts a QThread that parses into a fresh document and posts the result
 * back with GuiThread::post. showTree applies a result only while its id still equals m_lastRun,
 * so a newer press or Stop drops older results by raising that counter. m_workers keeps each
 * worker's thread and target document so its read can be stopped and its thread joined.
 */
#include "view/ViewMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QThread>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "arbolex/parser/XMLException.h"
#include "base/GuiThread.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/StatusBar.h"
#include "view/ViewDTDDialog.h"

#include <cstdio>
#include <exception>

namespace {

// The window and everything in it is drawn again.
void repaintAll(QWidget *w)
{
    // Callers pass windows that may not exist yet, such as the DTD window before its first show.
    if (!w)
        return;
    w->updateGeometry();
    w->update();
    // Calling update() on the top widget repaints only its own area, so each descendant is queued
    // for a repaint too.
    for (QWidget *child : w->findChildren<QWidget *>())
        child->update();
}

bool isTicked(Orvex *orvex, const QString &name)
{
    QAction *item = orvex->getCheckMenuItem(name);
    // With no check item of that name the command counts as ticked, so the window is shown rather
    // than hidden.
    return !item || item->isChecked();
}

} // namespace

// --- Commands ---

ViewMenu::ViewDTDTreeAction::ViewDTDTreeAction(ViewMenu *o) : Action(dtdtreeAction, o), owner(o) {}

void ViewMenu::ViewDTDTreeAction::actionPerformed(const QString &)
{
    run();
}

void ViewMenu::ViewDTDTreeAction::run()
{
    owner->showDTDTree();
}

ViewMenu::ViewElementListAction::ViewElementListAction(ViewMenu *o) : Action(elementlistAction, o), owner(o) {}

void ViewMenu::ViewElementListAction::actionPerformed(const QString &)
{
    QWidget *window = owner->componentManager();
    if (!window)
        return;
    window->setVisible(isTicked(owner->orvex, elementlistAction));
}

ViewMenu::ViewResultWindowAction::ViewResultWindowAction(ViewMenu *o) : Action(resultWindowAction, o), owner(o) {}

void ViewMenu::ViewResultWindowAction::actionPerformed(const QString &)
{
    ContentDialog *window = owner->orvex->getContentDialog();
    if (!window)
        return;
    window->setVisible(isTicked(owner->orvex, resultWindowAction));
}

ViewMenu::ResetPositionAction::ResetPositionAction(ViewMenu *o) : Action(positionAction, o), owner(o) {}

void ViewMenu::ResetPositionAction::actionPerformed(const QString &)
{
    // Each window places itself; a window that has not been made yet is skipped.
    owner->placeComponentManager();
    if (ContentDialog *results = owner->orvex->getContentDialog())
        results->setLocation();
    if (ViewDTDDialog *dtd = owner->viewDTDDialog)
        dtd->setLocation();
}

ViewMenu::RedrawAction::RedrawAction(ViewMenu *o) : Action(redrawAction, o), owner(o) {}

void ViewMenu::RedrawAction::actionPerformed(const QString &)
{
    owner->redrawOrvex();
}

// --- The controller ---

ViewMenu::ViewMenu(Orvex *o) : QObject(o), orvex(o)
{
    // The order matters: getActions enables index 1, the element-list command, by whether the
    // Component Manager exists.
    viewActions = {new ViewDTDTreeAction(this), new ViewElementListAction(this), new ViewResultWindowAction(this),
                   new ResetPositionAction(this), new RedrawAction(this)};
}

ViewMenu::~ViewMenu()
{
    // Every stop is requested before any wait, so running parses wind down together instead of one
    // after another.
    for (const Worker &w : std::as_const(m_workers)) {
        if (w.thread && w.doc)
            w.doc->requestStop();
    }
    for (const Worker &w : std::as_const(m_workers)) {
        // thread is a QPointer, so a thread already deleted through its finished-to-deleteLater
        // connection reads as null and is skipped.
        if (QThread *t = w.thread) {
            t->wait();
            delete t;
        }
    }
}

const QList<Action *> &ViewMenu::getActions()
{
    // No window, no command: the item stays disabled.
    viewActions.at(1)->setEnabled(componentManager() != nullptr);
    return viewActions;
}

ViewDTDDialog *ViewMenu::getViewDTDDialog() const
{
    return viewDTDDialog;
}

QWidget *ViewMenu::componentManager() const
{
    return orvex ? orvex->getElementDialog() : nullptr;
}

void ViewMenu::placeComponentManager()
{
    if (ElementDialog *manager = orvex ? orvex->getElementDialog() : nullptr)
        manager->setLocation();
}

void ViewMenu::redrawOrvex()
{
    repaintAll(orvex->getFrame());
    repaintAll(orvex->getContentDialog());
    repaintAll(componentManager());
    repaintAll(viewDTDDialog);
}

ViewDTDDialog *ViewMenu::dtdDialog()
{
    if (!viewDTDDialog)
        viewDTDDialog = new ViewDTDDialog(orvex->getFrame(), orvex);
    return viewDTDDialog;
}

void ViewMenu::setStatus(const QString &text)
{
    if (StatusBar *bar = orvex->getStatusBar())
        bar->setMessage(text);
}

// --- "dtdTree" ---

arbolex::DocumentRef ViewMenu::parseDTD(const QUrl &url, const QString &publicId, arbolex::DocumentRef d,
                                        QString *why)
{
    // An empty URL has nothing to read; the null result is reported by showTree as a missing DTD.
    if (url.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(DTD_FAILED));
        std::fflush(stderr);
        return nullptr;
    }
    // The worker passes in the document it registered in m_workers, so requestStop on that same
    // object can cut this read short.
    if (!d)
        d = arbolex::makeRef<arbolex::Document>();
    try {
        d->setFullParse(true);
        d->setIgnoreCase(false);
        d->setStopOnError(false);
        d->parseDTD(url, publicId);
        return d;
    } catch (const arbolex::XMLException &e) {
        std::fprintf(stderr, "d.load() : %s\n", qPrintable(e.message()));
        if (why)
            *why = e.message();
    } catch (const std::exception &) {
        std::fprintf(stderr, "%s\n", qPrintable(DTD_FAILED));
    }
    std::fflush(stderr);
    return nullptr;
}

void ViewMenu::dropPending()
{
    if (!m_pending)
        return;
    for (const Worker &w : std::as_const(m_workers)) {
        // Only the pending run's worker is stopped; workers of older runs were asked when their
        // own run was dropped.
        if (w.id == m_pending && w.thread && w.doc)
            w.doc->requestStop();
    }
    m_pending = 0;
    orvex->updateStopButton();
}

void ViewMenu::stopDTDTree()
{
    if (!m_pending)
        return;
    dropPending();
    // A result that still comes is not shown; when no window shows, the
    // item says so.
    ++m_lastRun;
    QAction *item = orvex->getCheckMenuItem(dtdtreeAction);
    if (item && !(viewDTDDialog && viewDTDDialog->isVisible()))
        item->setChecked(false);
    emit dtdTreeFinished(false);
}

void ViewMenu::showDTDTree()
{
    // A press replaces the run before it, whose read is no longer wanted.
    dropPending();
    // The id is taken before the tick check, so even a hide invalidates a result still on its way.
    // Example: press 1 gets id 1 and starts a worker, press 2 gets id 2, and when worker 1 posts,
    // showTree sees 1 != 2 and returns.
    const quint64 id = ++m_lastRun;
    if (!isTicked(orvex, dtdtreeAction)) {
        if (viewDTDDialog)
            viewDTDDialog->hide();
        emit dtdTreeFinished(false);
        return;
    }
    XMLDocument *record = orvex->xman->getTop();
    // The DTD text is loaded once per record; on failure loadDTD stays false so the next press
    // tries again, and the tree is still attempted below.
    if (!record->loadDTD) {
        if (record->isNoname()) {
            setStatus(SAVE_FIRST);
        } else {
            bool loaded = false;
            try {
                loaded = orvex->loadDTD(record->getURLXML());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "ERROR! : %s\n", e.what());
                std::fflush(stderr);
            }
            if (loaded) {
                record->loadDTD = true;
                orvex->setEnableTab(Editor::DTD_MODE, true);
                setStatus(DTD_LOADED);
            } else {
                setStatus(DTD_NOT_LOADED);
            }
        }
    }
    const QUrl url = record->getURLDTD();
    // The DTD is looked up as the document's parse looks it up, so that the
    // tree shows what a validation checks against.
    const QString publicId = record->getDTDPublicId();
    const arbolex::DocumentRef doc = orvex->getDocument();
    // When the DTD window already shows this URL, the document's own parse is reused instead of
    // reading the DTD again.
    if (doc && viewDTDDialog && !url.isEmpty() && viewDTDDialog->getURLDTD() == url) {
        showTree(id, doc, url);
        return;
    }
    if (url.isEmpty()) {
        showTree(id, parseDTD(url), url);
        return;
    }
    // The DTD is read off the GUI thread; the window is filled back here.
    m_pending = id;
    // Entries whose thread has finished and been deleted are pruned before the new one is added,
    // so the list does not grow with every press.
    for (qsizetype i = m_workers.size() - 1; i >= 0; --i) {
        if (!m_workers.at(i).thread)
            m_workers.removeAt(i);
    }
    // The worker captures a QPointer rather than this, so a result posted after the menu is
    // destroyed is dropped.
    QPointer<ViewMenu> self(this);
    const arbolex::DocumentRef target = arbolex::makeRef<arbolex::Document>();
    QThread *thread = QThread::create([self, id, url, publicId, target] {
        QString why;
        arbolex::DocumentRef parsed = parseDTD(url, publicId, target, &why);
        GuiThread::post([self, id, parsed, url, why] {
            if (self)
                self->showTree(id, parsed, url, why);
        });
    });
    // The thread deletes itself once finished; the destructor waits for and deletes only threads
    // still alive.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_workers.append({id, thread, target});
    thread->start();
    orvex->updateStopButton();
}

void ViewMenu::showTree(quint64 id, const arbolex::DocumentRef &doc, const QUrl &url, const QString &failure)
{
    // A later press has taken over.
    if (id != m_lastRun)
        return;
    m_pending = 0;
    orvex->updateStopButton();
    ViewDTDDialog *window = dtdDialog();
    // The window is shown even on failure, next to the status message saying why it is empty.
    if (!doc || !doc->getDTD()) {
        // a DTD that cannot be read or has errors is not one the document lacks
        setStatus(failure.isEmpty() ? NO_DTD : failure);
    } else {
        window->setDTD(doc, url);
    }
    window->show();
    window->raise();
    emit dtdTreeFinished(true);
}
