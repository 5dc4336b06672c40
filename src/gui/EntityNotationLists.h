#pragma once

#include <QList>
#include <QString>

#include "gui/ListData.h"

class ElementDialog;
class Orvex;
class QListView;

namespace arbolex {
class DTD;
class Element;
class Entity;
class Name;
class Notation;
} // namespace arbolex

// The entities and notations tabs of the Component Manager. Their lists
// show what the DTD declares (the rows come from StructureEdit); under the
// entity list stands the selected entity's text, under the notation list
// the selected notation's public and system identifiers. The selected
// entity goes into the document as a reference: "&name;" at the caret of
// the target text view (or "&" and ";" around its selected text), or an
// entity node in the structure tree beside or below the selected node.
// Notations are not inserted.
//
// The lists and fields are the dialog's; the dialog's entity and notation
// methods forward here. This class holds no state of its own and is made
// for each call.
class EntityNotationLists
{
public:
    explicit EntityNotationLists(ElementDialog &dialog);

    // The entities of table and of dtd's parameter table (the open
    // document's DTD when none) that may be referred to in content.
    void setEntity(const QList<arbolex::Entity *> &table, const arbolex::DTD *dtd);
    void setNotation(const QList<arbolex::Notation *> &table);
    // Both lists and the fields under them emptied.
    void clear();
    // A row of the entity or the notation list changed selection.
    void selectionChanged(QListView *list);
    // The field under a list shows its selected row.
    void setEntityTextField();
    void setNotationValue();

    // The selected entity into the target (text) or the tree.
    void insertEntity();
    // Both of these refuse, with a message, an entity of the DTD whose text
    // does not read as element content: a document that refers to it does
    // not parse.
    // An entity node named name under parent, at row index of parent's tree
    // node (after the selected node, or last when parent is selected).
    void insertEntityAtTree(arbolex::Element *parent, arbolex::Name *name, int index);
    // A reference to name at the caret of the target text view.
    void insertEntityAtDocument(arbolex::Name *name);

private:
    // Says so and answers true when a reference to the DTD's entity name
    // would not read as element content.
    bool refuseUnreadable(arbolex::Name *name);
    // Puts rows into the list (sorted), the first one selected.
    void setRows(QListView *list, const QList<ListData> &rows);
    // The entry of list's sorted row, or none for row -1.
    static const ListData *entryAt(const QListView *list, int row);
    // The entry of list's selected row; none when no row is selected, or
    // (saying notSelected) when the row holds no entry.
    const ListData *selectedEntry(const QListView *list, const QString &notSelected);

    ElementDialog &dialog;
    Orvex *const orvex;
};
