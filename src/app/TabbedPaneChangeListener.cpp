/*
 * Reacts to a change of the selected view tab in two steps. It first prepares the newly selected
 * view: focus, the one-time DTD load, and restoring the structure-mode state. It then handles
 * leaving the previous view, which it reads from the panel's editMode before overwriting it. For
 * example, going from the tree view to the source view stores the valid mode and result tab in
 * oldValidMode and oldInteractionMode; going back to the tree view restores both.
 */
#include "app/TabbedPaneChangeListener.h"

#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/Orvex.h"
#include "app/Util.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "gui/ElementDialog.h"
#include "gui/StatusBar.h"

#include <cstdio>
#include <exception>

TabbedPaneChangeListener::TabbedPaneChangeListener(Editor *editor) : QObject(editor), orvex(editor) {}

void TabbedPaneChangeListener::stateChanged(int mode)
{
    // The panel may not be an Orvex; in that case no DTD is loaded and the editing mode is not
    // passed on.
    auto *app = qobject_cast<Orvex *>(orvex);
    switch (mode) {
    case Editor::DTD_MODE: {
        QPlainTextEdit *area = orvex->getEditor();
        if (area)
            area->setFocus();
        try {
            XMLDocument *top = orvex->xman->getTop();
            // The DTD is read at most once per document, because loadDTD stays set after a
            // successful load; an unnamed document has no URL to load from and is skipped.
            if (!top->loadDTD && !top->isNoname() && app && app->loadDTD(top->getURLXML()))
                top->loadDTD = true;
        } catch (const std::exception &) {
            // A failing load writes a message on standard error and empties the editor's text.
            std::fputs("DTD 문서를 읽을수 없습니다.\n", stderr);
            if (area)
                Util::clearEditor(area->document());
        }
        break;
    }
    case Editor::TREE_MODE:
        if (QWidget *tree = orvex->treePane())
            tree->setFocus();
        if (QTabWidget *results = orvex->tpResult) {
            results->setTabEnabled(Editor::ATTRIBUTE, true);
            results->setTabEnabled(Editor::PCDATACONTENT, true);
            // A stored value of -1 means no result tab was stored yet, and the current tab is
            // kept.
            if (oldInteractionMode != -1)
                results->setCurrentIndex(oldInteractionMode);
        }
        if (ElementDialog *components = orvex->getElementDialog(); components && oldValidMode != -1)
            components->setValidMode(oldValidMode);
        break;
    case Editor::DOC_MODE:
        orvex->sourceViewFocusGained();
        break;
    default:
        break;
    }

    if (app)
        app->setEditingMode(mode);

    // The previous mode is still in editMode here. Leaving the tree view stores its state and
    // switches to the text-mode state; leaving the source view reports the lost focus.
    if (orvex->editMode == Editor::TREE_MODE)
        modeTree(mode);
    else if (orvex->editMode == Editor::DOC_MODE)
        orvex->sourceViewFocusLost();
    orvex->editMode = mode;
}

void TabbedPaneChangeListener::modeTree(int mode)
{
    // Any other target mode leaves the Component Manager and the result tabs as they are.
    if (mode != Editor::DOC_MODE && mode != Editor::DTD_MODE)
        return;
    if (ElementDialog *components = orvex->getElementDialog()) {
        oldValidMode = components->getValidMode();
        components->setValidMode(ElementDialog::AllElement);
    }
    if (QTabWidget *results = orvex->tpResult) {
        oldInteractionMode = results->currentIndex();
        results->setCurrentIndex(Editor::VALIDATION);
        results->setTabEnabled(Editor::ATTRIBUTE, false);
        results->setTabEnabled(Editor::PCDATACONTENT, false);
    }
    if (StatusBar *bar = orvex->getStatusBar())
        bar->setMessage(QStringLiteral(" "));
}
