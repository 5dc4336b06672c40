#include "gui/ValidElementList.h"

#include <QSet>

#include "arbolex/om/Element.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "gui/ElementPlacement.h"

using arbolex::Element;
using arbolex::Name;

namespace {

// Constraints of the document record and the filter values of the list.
constexpr int WFC = 1;
constexpr int VC = 2;
constexpr int ALL = 0;
constexpr int ABOVE = 1;
constexpr int BELOW = 2;

bool needsChildren(int constraint, int validMode)
{
    return constraint == VC && validMode != ALL;
}

} // namespace

ValidElementList::Snapshot ValidElementList::take(const Element *e, int constraint, int validMode,
                                                  std::shared_ptr<arbolex::DTD> dtd,
                                                  const QList<Name *> &allTagNames, const QList<Name *> &importedNames)
{
    Snapshot s;
    s.constraint = constraint;
    s.validMode = validMode;
    s.allTagNames = allTagNames;
    s.importedNames = importedNames;
    if (!e)
        return s;
    const Element *parent = e->getParent();
    s.topLevel = parent && parent->getType() == Element::DOCUMENT;
    // The list offers what may go where an insertion puts the new node: its
    // parent's children when it goes beside the selected node. A text node
    // lists nothing of its own under the "child" filter.
    const int kind = e->getType();
    const bool beside = validMode == ABOVE || validMode == BELOW
                        || (kind != Element::PCDATA && kind != Element::CDATA
                            && ElementPlacement::where(kind, validMode) != ElementPlacement::LAST_CHILD);
    const Element *target = beside ? parent : e;
    if (!target)
        return s;
    s.kind = target->getType();
    s.tag = target->getTagName();
    for (const Element *a = target; a; a = a->getParent()) {
        if (a->isANY()) {
            s.anyMark = true;
            break;
        }
    }
    if (s.kind == Element::ELEMENT && needsChildren(constraint, validMode)) {
        const int n = target->numElements();
        s.present.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const Element *c = target->getChild(i);
            if (c->getType() == Element::ELEMENT)
                s.present.push_back(c->getTagName());
        }
    }
    s.dtd = std::move(dtd);
    return s;
}

ValidElementList::Result ValidElementList::compute(const Snapshot &s)
{
    // The top level holds one element: nothing is offered beside it.
    if (s.topLevel && s.constraint == VC && (s.validMode == ABOVE || s.validMode == BELOW))
        return {};
    if (s.constraint == WFC || s.validMode == ALL)
        return allElements(s);
    return validChildren(s);
}

ValidElementList::Result ValidElementList::allElements(const Snapshot &s)
{
    Result r;
    Name *text = arbolex::Parser::namePCDATA();
    QSet<const Name *> seen;
    seen.reserve(s.allTagNames.size());
    const auto add = [&](Name *name) {
        if (!name)
            return;
        // A name imported twice, or known already, makes one row.
        if (seen.contains(name))
            return;
        seen.insert(name);
        if (name == text || name->equals(text)) {
            r.textEnabled = true;
            r.clearText = true;
            return;
        }
        r.rows.append(ListData(name, true));
    };
    for (Name *name : s.allTagNames)
        add(name);
    for (Name *name : s.importedNames)
        add(name);
    return r;
}

ValidElementList::Result ValidElementList::validChildren(const Snapshot &s)
{
    Result r;
    // The document's top level takes no element and no text.
    if (s.kind == Element::DOCUMENT) {
        r.textEnabled = false;
        r.clearText = true;
        return r;
    }
    // A text or CDATA node: no element can stand inside it; text can stand
    // beside it.
    if (s.kind != Element::ELEMENT) {
        r.textEnabled = true;
        return r;
    }
    const arbolex::ElementDecl *decl = s.dtd && s.tag ? s.dtd->findElementDecl(s.tag) : nullptr;
    if (!decl) {
        // Undeclared: nothing to go by, unless the element stands in ANY
        // content, where every name may stand.
        if (s.anyMark) {
            r = allElements(s);
            r.textEnabled = true;
        } else {
            r.textEnabled = true;
        }
        return r;
    }
    const arbolex::ContentModel &cm = decl->getContent();
    if (cm.isAny() || s.anyMark) {
        r = allElements(s);
        r.textEnabled = true;
        r.clearText = true;
        return r;
    }
    r.textEnabled = false;
    r.clearText = true;
    if (cm.isEmpty())
        return r;
    Name *text = arbolex::Parser::namePCDATA();
    const QSet<const Name *> present(s.present.begin(), s.present.end());
    bool textSeen = false;
    for (Name *n : cm.getNames()) {
        if (n == text || (n && n->equals(text))) {
            r.textEnabled = true;
            textSeen = true;
            continue;
        }
        const bool active = cm.mayRepeat(n) || !present.contains(n);
        r.rows.append(ListData(n, active));
    }
    r.flag = textSeen || s.constraint == WFC;
    return r;
}
