#pragma once

#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/ContentModel.h"

#include <QHash>
#include <QList>

namespace arbolex {

// An element declaration of a DTD: a node of type ELEMENTDECL (9) in the
// DTD's declaration tree, tagged with the declared name, holding the content
// model and the attribute definitions in declared order.
class ElementDecl : public ElementImpl
{
public:
    ElementDecl(Name *name, ContentModel content);

    Name *getName() const { return getTagName(); }
    const ContentModel &getContent() const { return m_content; }
    const QList<AttDef> &getAttDefs() const { return m_attDefs; }
    // The definition of the attribute of that name, or nullptr.
    const AttDef *findAttDef(const Name *name) const;
    const AttDef *findAttDef(QStringView qualifiedName) const;

    // Used while a DTD is read: adds a definition unless one of that name is
    // there already (the first declaration holds).
    void addAttDef(const AttDef &def);

private:
    ContentModel m_content;
    QList<AttDef> m_attDefs;
};

} // namespace arbolex
