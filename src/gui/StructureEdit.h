#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "gui/ListData.h"

namespace arbolex {
class DTD;
class Element;
class Entity;
class Name;
class Notation;
} // namespace arbolex

// The Component Manager's structure edits that need no window: which nodes
// may not be deleted or moved, the node selected after a delete, the
// sibling a move steps over, where an entity goes and whether it may go
// there, what the entities tab shows, copying an edited attribute set back
// and checking a declared element name. The window's commands apply these
// to the structure tree and the document together.
class StructureEdit
{
public:
    static inline const QString CANNOT_REMOVE_ROOT = QStringLiteral("You cannot remove Doctype(root) Element.");
    static inline const QString CANNOT_MOVE_ROOT = QStringLiteral("You cannot move Doctype(root) Element.");
    static inline const QString CANNOT_REMOVE_XML = QStringLiteral("You cannot remove XML Element.");
    static inline const QString CANNOT_MOVE_XML = QStringLiteral("You cannot move XML Element.");
    static inline const QString CANNOT_INSERT_ENTITY = QStringLiteral("You cannot insert this Entity.");
    static inline const QString NO_ATTRIBUTES = QStringLiteral("There are no attributes.");

    // Nodes that stay where they are: the document's root element (that
    // node, not others of its name) and the XML declaration.
    enum Protection { FREE, ROOT, XML_DECLARATION };
    // root: the document's root element, or none when there is no document.
    static Protection protection(const arbolex::Element *s, const arbolex::Element *root);
    // A processing instruction named "xml" in any case.
    static bool isXmlDeclaration(const arbolex::Element *e);

    // Whether e is top or a node below it.
    static bool isWithin(const arbolex::Element *e, const arbolex::Element *top);

    // The node to select once s is deleted: the nearest earlier sibling that
    // the tree shows; else s's parent, or the root element when that parent
    // is the document (whose row is hidden).
    static arbolex::Element *nextSelection(const arbolex::Element *s);

    // The sibling s steps over when moved up (the nearest earlier one that
    // the tree shows) or down (the nearest later one); none at either end.
    static arbolex::Element *stepOver(const arbolex::Element *s, bool up);
    // Puts s directly before (up) or after (down) over, a sibling of s.
    static void move(arbolex::Element *s, arbolex::Element *over, bool up);

    // Where an entity node goes for the node selected in the tree: an
    // element takes it as its last child; a text, comment, processing
    // instruction, CDATA section or entity node gets it directly after
    // itself; other nodes take none (ok false).
    struct EntityPlace
    {
        bool ok = false;
        arbolex::Element *parent = nullptr;
        // The entity's index among parent's children.
        int elementIndex = 0;
        // The selected node is the parent: the entity becomes its last child.
        bool lastChild = false;
    };
    static EntityPlace entityPlace(const arbolex::Element *selected);
    // Whether an entity reference may stand in parent's content: never
    // beside the root element; under VC (2) only where the DTD's
    // declaration of parent allows text (or does not declare it); under WFC
    // (1) anywhere else; never under another constraint.
    static bool entityAllowed(const arbolex::Element *parent, int constraint, const arbolex::DTD *dtd);

    // The rows of the entities tab: the entities of both tables that may be
    // referred to in content (unparsed and parameter entities are not).
    static QList<ListData> entityRows(const QList<arbolex::Entity *> &first, const QList<arbolex::Entity *> &second);
    static QList<ListData> notationRows(const QList<arbolex::Notation *> &table);
    // The text the entities tab shows for an entity: the character of a
    // predefined one (and a plain space for nbsp), whatever the DTD says;
    // else the DTD's replacement text on one line, each carriage return and
    // each line feed a space. A null string when the DTD lacks the entity.
    static QString entityFieldText(const arbolex::DTD *dtd, QStringView name);
    // The predefined texts by name without regard to case, else null.
    static QString predefinedText(QStringView name);

    // Makes result's attributes e's attributes: unchanged ones stay where
    // they are, changed values are set in place, attributes only result has
    // follow in result's order, attributes result lacks go. Names match by
    // their qualified form. True when anything changed.
    static bool copyAttributes(arbolex::Element *e, const arbolex::Element *result);

    // A typed element name: trimmed; empty when nothing but blanks was
    // typed; null when the trimmed text is not an XML name.
    static QString declaredName(const QString &typed);
};
