/*
 * Fetches the editor's menu items and toolbar buttons by key and keeps them as fields for the code
 * that switches them by mode.
 */
#include "app/MenuAndButton.h"

#include <QAction>

#include "app/Editor.h"

MenuAndButton::MenuAndButton(Editor *editor) : orvex(editor) {}

void MenuAndButton::setMenu()
{
    const auto item = [this](const char *key) { return orvex->getMenuItem(QString::fromLatin1(key)); };
    _new = item("new");
    // The first item works as a marker: if "new" is not there yet, the menu is taken as unbuilt
    // and loadedMenu stays false. Later keys may still come back null one by one.
    if (!_new)
        return;
    newwizard = item("newWizard");
    save = item("save");
    saveas = item("saveas");
    open = item("open");
    openval = item("openval");
    print = item("print");
    cut = item("cut");
    copy = item("copy");
    paste = item("paste");
    undo = item("undo");
    redo = item("redo");
    val = item("val");
    subval = item("editSubDoc");
    tree2Doc = item("treeToDoc");
    insertElement = item("insertElement");
    insertPCDATA = item("insertPCDATA");
    insertCDATA = item("insertCDATA");
    insertPI = item("insertPI");
    insertComment = item("insertComment");
    deleteElement = item("deleteElement");
    editAttribute = item("editAttribute");
    expandTree = item("expandTree");
    collapseTree = item("collapseTree");
    moveUp = item("moveUp");
    moveDown = item("moveDown");
    // Set only after every lookup, so callers that test isLoadedMenu stop calling.
    loadedMenu = true;
}

void MenuAndButton::setToolbarButton()
{
    const auto button = [this](const char *key) { return orvex->getToolbarButton(QString::fromLatin1(key)); };
    newwizardButton = button("newWizard");
    // Same scheme, with "newWizard" as the marker.
    if (!newwizardButton)
        return;
    openvalButton = button("openval");
    saveButton = button("save");
    printButton = button("print");
    copyButton = button("copy");
    cutButton = button("cut");
    pasteButton = button("paste");
    valButton = button("val");
    tree2DocButton = button("treeToDoc");
    loadedToolbar = true;
}
