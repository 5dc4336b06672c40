/*
 * Defines the named commands of the Component Manager; each one, when run, calls back into its
 * owning ElementDialog. InsertElementAction first chooses the insertion target and then picks the
 * work by its node kind. The other commands derive from DialogAction, which stores a
 * member-function pointer of ElementDialog and calls it on the owner.
 */
#include "gui/ElementDialogCommands.h"

#include "arbolex/om/Element.h"

using arbolex::Element;

ElementDialog::InsertElementAction::InsertElementAction(ElementDialog *o, const QString &name, int type)
    : Action(name, o), owner(o), elementType(type)
{
}

void ElementDialog::InsertElementAction::actionPerformed(const QString &)
{
    // The target must be chosen before the switch, since insert and insertIntoTarget both work on
    // the target chosen last.
    owner->chooseTarget();
    switch (elementType) {
    case Element::ELEMENT:
        owner->insert();
        break;
    case Element::PCDATA:
    case Element::CDATA:
    case Element::COMMENT:
    case Element::PI: {
        owner->insertIntoTarget([this] {
            // While the sub-document editor shows, the text goes into it.
            if (owner->editor != owner->getSubDocumentEditor())
                owner->editor = nullptr;
            owner->insertElement(elementType);
        });
        break;
    }
    // Any other node kind does nothing.
    default:
        break;
    }
}

ElementDialog::DialogAction::DialogAction(ElementDialog *o, const QString &name, Operation operation)
    : Action(name, o), owner(o), operation(operation)
{
}

// The command string is ignored; the call goes to the operation bound in the constructor.
void ElementDialog::DialogAction::actionPerformed(const QString &)
{
    (owner->*operation)();
}

ElementDialog::EditAttributeAction::EditAttributeAction(ElementDialog *o, const QString &name)
    : DialogAction(o, name, static_cast<Operation>(&ElementDialog::editAttribute))
{
}

ElementDialog::DeleteElementAction::DeleteElementAction(ElementDialog *o)
    : DialogAction(o, deleteElementAction, &ElementDialog::removeElement)
{
}

ElementDialog::MoveUpAction::MoveUpAction(ElementDialog *o) : DialogAction(o, moveUpAction, &ElementDialog::moveUpElement)
{
}

ElementDialog::MoveDownAction::MoveDownAction(ElementDialog *o)
    : DialogAction(o, moveDownAction, &ElementDialog::moveDownElement)
{
}

ElementDialog::DeclareElementAction::DeclareElementAction(ElementDialog *o)
    : DialogAction(o, declareElementAction, &ElementDialog::declareElement)
{
}

ElementDialog::ExpandTreeAction::ExpandTreeAction(ElementDialog *o)
    : DialogAction(o, expandTreeAction, &ElementDialog::expandAllDescendents)
{
}

ElementDialog::CollapseTreeAction::CollapseTreeAction(ElementDialog *o)
    : DialogAction(o, collapseTreeAction, &ElementDialog::collapseAllDescendents)
{
}

ElementDialog::EditSubDocAction::EditSubDocAction(ElementDialog *o)
    : DialogAction(o, editSubDocAction, &ElementDialog::editSubDocument)
{
}
