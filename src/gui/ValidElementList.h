#pragma once

#include <QList>

#include <memory>
#include <optional>
#include <vector>

#include "gui/ListData.h"

namespace arbolex {
class DTD;
class Element;
class Name;
} // namespace arbolex

// What the Component Manager's element list offers for a selected node: by
// the list's filter, the document's constraint and, for a valid document,
// the content model the DTD declares. The work is split so that only a small
// snapshot is read from the document tree (on the GUI thread); the list is
// computed from the snapshot alone, on any thread.
class ValidElementList
{
public:
    // What one recomputation reads.
    struct Snapshot
    {
        int constraint = 0;
        int validMode = 0;
        // The selected node stands at the document's top level.
        bool topLevel = false;
        // The node whose children are listed: the selected node, or its
        // parent where the new node goes beside the selected one (the
        // "before" and "after" filters; a comment, processing instruction or
        // entity node under the "child" filter).
        int kind = -1;
        arbolex::Name *tag = nullptr;
        // That node or one of its ancestors carries the ANY mark.
        bool anyMark = false;
        // The tag names of its element children (read only when the
        // content model decides the list).
        std::vector<arbolex::Name *> present;
        std::shared_ptr<arbolex::DTD> dtd;
        QList<arbolex::Name *> allTagNames;
        QList<arbolex::Name *> importedNames;
    };

    // The list and the text-node choices that follow from a snapshot.
    struct Result
    {
        // The rows, in name order of the lists the names came from.
        QList<ListData> rows;
        // Passed on to the context menu's list (no effect there).
        bool flag = true;
        // The text and CDATA choices: enabled or disabled (no value: left
        // as they are), and unselected when clearText is set.
        std::optional<bool> textEnabled;
        bool clearText = false;
    };

    // Reads what a recomputation for the selected node e needs (GUI thread).
    static Snapshot take(const arbolex::Element *e, int constraint, int validMode,
                         std::shared_ptr<arbolex::DTD> dtd, const QList<arbolex::Name *> &allTagNames,
                         const QList<arbolex::Name *> &importedNames);
    // Computes the list (any thread).
    static Result compute(const Snapshot &s);

    // Every known tag name, then the imported names not among them, all
    // usable; the text name enables the text choices instead of making a row.
    static Result allElements(const Snapshot &s);
    // The children the listed node's declaration allows.
    static Result validChildren(const Snapshot &s);
};
