#pragma once

#include <memory>

class MetalPopupMenuBorder;
class QMenu;
class QPainter;
class QWidget;

// The context menu's own look: an opaque menu with MetalPopupMenuBorder as
// its frame, whatever the style of the rest of the program.
class MetalPopupMenuUI
{
public:
    MetalPopupMenuUI();
    ~MetalPopupMenuUI();

    // A new look for every call.
    static std::unique_ptr<MetalPopupMenuUI> createUI(QWidget *component);
    // Keeps the menu, makes it opaque and gives it a new frame; nothing else.
    void installUI(QMenu *menu);
    // Paints the frame over what the menu painted.
    void paint(QPainter *g) const;

    QMenu *popupMenu = nullptr;
    std::unique_ptr<MetalPopupMenuBorder> border;
};
