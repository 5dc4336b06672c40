#pragma once

#include <QString>

#include "base/Action.h"
#include "gui/ElementDialog.h"

// The Component Manager's named commands, which menus, the tool bar and the
// structure tree's context menu bind by name; each keeps the dialog and
// calls its operation. They are classes of ElementDialog, which makes them
// and lists them in getActions.

// "insertElement" (kind 0: the list's entry, through the insert dialog),
// "insertPCDATA", "insertCDATA", "insertComment", "insertPI".
class ElementDialog::InsertElementAction : public Action
{
public:
    InsertElementAction(ElementDialog *owner, const QString &name, int type);
    void actionPerformed(const QString &command) override;
    ElementDialog *owner;
    int elementType;
};

// A named command whose work is one operation of the dialog.
class ElementDialog::DialogAction : public Action
{
public:
    using Operation = void (ElementDialog::*)();
    DialogAction(ElementDialog *owner, const QString &name, Operation operation);
    void actionPerformed(const QString &command) override;
    ElementDialog *owner;

private:
    Operation operation;
};

// "editAttribute": the selected element's attributes in the edit dialog.
class ElementDialog::EditAttributeAction : public DialogAction
{
public:
    EditAttributeAction(ElementDialog *owner, const QString &name);
};

// "deleteElement", "moveUp", "moveDown": the selected node.
class ElementDialog::DeleteElementAction : public DialogAction
{
public:
    explicit DeleteElementAction(ElementDialog *owner);
};

class ElementDialog::MoveUpAction : public DialogAction
{
public:
    explicit MoveUpAction(ElementDialog *owner);
};

class ElementDialog::MoveDownAction : public DialogAction
{
public:
    explicit MoveDownAction(ElementDialog *owner);
};

// "declareElement": a new element name for a well-formed document.
class ElementDialog::DeclareElementAction : public DialogAction
{
public:
    explicit DeclareElementAction(ElementDialog *owner);
};

// "expandTree": the selected node and four levels below it.
class ElementDialog::ExpandTreeAction : public DialogAction
{
public:
    explicit ExpandTreeAction(ElementDialog *owner);
};

// "collapseTree": the selected node's whole subtree.
class ElementDialog::CollapseTreeAction : public DialogAction
{
public:
    explicit CollapseTreeAction(ElementDialog *owner);
};

// "editSubDoc": the selected element's content edited as a sub-document.
class ElementDialog::EditSubDocAction : public DialogAction
{
public:
    explicit EditSubDocAction(ElementDialog *owner);
};
