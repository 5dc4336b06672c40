#pragma once

#include <QMenu>
#include <QString>

class Editor;

// The structure tree's context menu. The main panel fills it from the
// editor table's "tocPopup" description; its items are reached by position.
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

    explicit TOCPopupMenu(Editor *editor);

    // Adds the insert-element sub-menu, titled label, at the end of the menu.
    virtual void addInsertElement(const QString &label);

    Editor *orvex;
    QMenu *elementSubMenu = nullptr;
};
