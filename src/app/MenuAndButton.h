#pragma once

class Editor;
class QAction;

// The menu items and tool-bar buttons that the editing mode, the selected
// node and a running validation switch on and off, looked up by their item
// keys on first use.
class MenuAndButton
{
public:
    explicit MenuAndButton(Editor *orvex);

    bool isLoadedMenu() const { return loadedMenu; }
    bool isLoadedToolbar() const { return loadedToolbar; }
    // Looks the items up; without the item "new" it stops and tries again
    // on the next call.
    void setMenu();
    // Looks the buttons up; without the button "newWizard" it stops and
    // tries again on the next call.
    void setToolbarButton();

    QAction *_new = nullptr;
    QAction *newwizard = nullptr;
    QAction *save = nullptr;
    QAction *saveas = nullptr;
    QAction *open = nullptr;
    QAction *openval = nullptr;
    QAction *print = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *val = nullptr;
    QAction *subval = nullptr;
    QAction *tree2Doc = nullptr;
    QAction *insertElement = nullptr;
    QAction *insertPCDATA = nullptr;
    QAction *insertCDATA = nullptr;
    QAction *insertPI = nullptr;
    QAction *insertComment = nullptr;
    QAction *deleteElement = nullptr;
    QAction *editAttribute = nullptr;
    QAction *expandTree = nullptr;
    QAction *collapseTree = nullptr;
    QAction *moveUp = nullptr;
    QAction *moveDown = nullptr;

    QAction *newwizardButton = nullptr;
    QAction *openvalButton = nullptr;
    QAction *saveButton = nullptr;
    QAction *printButton = nullptr;
    QAction *copyButton = nullptr;
    QAction *cutButton = nullptr;
    QAction *pasteButton = nullptr;
    QAction *valButton = nullptr;
    QAction *tree2DocButton = nullptr;

private:
    Editor *orvex;
    bool loadedMenu = false;
    bool loadedToolbar = false;
};
