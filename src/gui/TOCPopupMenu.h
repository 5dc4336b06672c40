#pragma once

#include <QList>
#include <QMenu>
#include <QString>

#include <memory>

#include "arbolex/om/Element.h"

class Editor;
class MetalPopupMenuUI;

namespace arbolex {
class Name;
}

// The structure tree's context menu: the insert-element sub-menu and the
// Component Manager's element commands. The main panel fills it from the
// editor table's "tocPopup" description; its items are reached by position,
// so the description must put them at the positions below. It is drawn with
// its own plain look and frame whatever the style of the rest.
class TOCPopupMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr int INSERTELEMENT = 0;
    static constexpr int INSERTPCDATA = 2;
    static constexpr int INSERTCDATA = 3;
    static constexpr int INSERTCOMMENT = 4;
    static constexpr int INSERTPI = 5;
    static constexpr int DELETEELEMENT = 7;
    static constexpr int EDITATTRIBUTE = 8;
    static constexpr int EXPANDTREE = 10;
    static constexpr int COLLAPSETREE = 11;
    static constexpr int EDITSUBDOC = 13;
    // The position the menu's selection starts from when it opens.
    static constexpr int SELECTED_ON_OPEN = 4;

    // One entry of the insert-element list: an element name and whether it
    // may be inserted at the selected place.
    struct ElementEntry
    {
        arbolex::Name *value = nullptr;
        bool active = false;
    };

    explicit TOCPopupMenu(Editor *editor);
    ~TOCPopupMenu() override;

    QSize minimumSizeHint() const override { return {0, 0}; }

    // Adds the insert-element sub-menu, titled label, at the end of the menu.
    virtual void addInsertElement(const QString &label);
    // Fills the sub-menu with one item per entry, in list order, enabled
    // when the entry is active; an empty list disables the sub-menu. The
    // flag changes nothing. Callable from any thread (applied on the GUI
    // thread, in call order).
    void makeElementList(const QList<ElementEntry> &list);
    void makeElementList(const QList<ElementEntry> &list, bool flag);
    // Switches the positioned items by the kind of the selected node.
    void updateMenu(const arbolex::Element *e);
    // The menu's selection starts at SELECTED_ON_OPEN the next time it opens.
    void correctSelectedIndex();
    int getSelectedIndex() const { return selectedIndex; }
    // The item at a position (separators and the sub-menu count), or none.
    QAction *getComponentAtIndex(int index) const;
    // A sub-menu item was chosen: a new element of that name is made through
    // the open document's factory and handed to insertElementAtTree.
    virtual void actionPerformed(QAction *item);
    // Places a new element relative to the selected node, through the
    // Component Manager's insertion into the tree.
    virtual void insertElementAtTree(const arbolex::ElementRef &element);

    MetalPopupMenuUI *getUI() const { return ui.get(); }

    Editor *orvex;
    QMenu *elementSubMenu = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillElementList(const QList<ElementEntry> &list);

    std::unique_ptr<MetalPopupMenuUI> ui;
    int selectedIndex = -1;
};
