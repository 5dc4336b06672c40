/*
 * Holds an element declaration's content model and attribute definitions, with lookups by Name and
 * by qualified text.
 */
#include "arbolex/parser/ElementDecl.h"

#include "arbolex/util/Name.h"

namespace arbolex {

ElementDecl::ElementDecl(Name *name, ContentModel content)
    : ElementImpl(name, ELEMENTDECL), m_content(std::move(content))
{
}

const AttDef *ElementDecl::findAttDef(const Name *name) const
{
    // Pointer identity first, so a later sameName match never shadows an exact one.
    for (const AttDef &a : m_attDefs)
        if (a.getName() == name)
            return &a;
    for (const AttDef &a : m_attDefs)
        if (sameName(a.getName(), name))
            return &a;
    return nullptr;
}

const AttDef *ElementDecl::findAttDef(QStringView qualifiedName) const
{
    for (const AttDef &a : m_attDefs)
        if (a.getName()->toString() == qualifiedName)
            return &a;
    return nullptr;
}

void ElementDecl::addAttDef(const AttDef &def)
{
    // Uses the Name lookup, so a definition matching by identity or sameName is dropped.
    if (!findAttDef(def.getName()))
        m_attDefs.append(def);
}

} // namespace arbolex
