/*
 * Keeps a DTD's declarations three ways: as children of a declaration tree rooted at a DOCUMENT
 * node named "DTD", in ordered lists per kind, and in hash tables keyed for lookup. Each add
 * method checks its table by the declaration's name as text and keeps only the first node of a
 * name, so the tree, the lists and the tables hold the same nodes in the same order. The parser's
 * native handle is kept with its release function: setNative and the destructor call that
 * function, while clear hands the handle to releaseNativeIds.
 */
#include "arbolex/parser/DTD.h"

#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/util/Name.h"

namespace arbolex {

void releaseNativeIds(void *handle); // LibxmlIds.cpp

DTD::DTD() : m_tree(new ElementImpl(Name::create(QStringLiteral("DTD")), Element::DOCUMENT)) {}

// The handle is released only when both a handle and a release function were set.
DTD::~DTD()
{
    if (m_native && m_release)
        m_release(m_native);
}

// Tries the Name pointer first, then its text, so a different Name object that spells a declared
// name still finds the declaration.
ElementDecl *DTD::findElementDecl(const Name *name) const
{
    if (!name)
        return nullptr;
    if (ElementDecl *d = m_elementByName.value(name))
        return d;
    return m_elementByText.value(name->toString());
}

ElementDecl *DTD::findElementDecl(QStringView qualifiedName) const
{
    return m_elementByText.value(qualifiedName.toString());
}

// General entities only; parameter entities sit in their own table.
Entity *DTD::findEntity(const Name *name) const
{
    return name ? m_entityByName.value(name->toString()) : nullptr;
}

Entity *DTD::findEntity(QStringView name) const
{
    return m_entityByName.value(name.toString());
}

Entity *DTD::findParameterEntity(QStringView name) const
{
    return m_paramByName.value(name.toString());
}

Notation *DTD::findNotation(const Name *name) const
{
    return name ? m_notationByName.value(name->toString()) : nullptr;
}

Notation *DTD::findNotation(QStringView name) const
{
    return m_notationByName.value(name.toString());
}

void DTD::clear()
{
    // Taken so this cannot run while setNative swaps the handle.
    std::lock_guard<std::mutex> lock(m_nativeLock);
    if (m_native)
        releaseNativeIds(m_native);
}

void DTD::addElementDecl(ElementDecl *decl)
{
    Ref<Element> hold(decl); // dropped when the name is declared already
    const QString key = decl->getName()->toString();
    // A later declaration of a name already declared is added nowhere; the first one holds.
    if (m_elementByText.contains(key))
        return;
    // Tree, list and both tables get the same node, so the tree's order matches
    // elementDeclarations().
    m_tree->addChild(decl);
    m_elements.append(decl);
    m_elementByName.insert(decl->getName(), decl);
    m_elementByText.insert(key, decl);
}

void DTD::addEntity(Entity *entity)
{
    Ref<Element> hold(entity);
    // Parameter and general entities have separate tables, so one name may be declared once as
    // each; duplicates are only checked within a kind.
    auto &table = entity->isParameter() ? m_paramByName : m_entityByName;
    const QString key = entity->getName()->toString();
    if (table.contains(key))
        return;
    m_tree->addChild(entity);
    table.insert(key, entity);
    (entity->isParameter() ? m_paramEntities : m_entities).append(entity);
}

void DTD::addNotation(Notation *notation)
{
    Ref<Element> hold(notation);
    const QString key = notation->getName()->toString();
    if (m_notationByName.contains(key))
        return;
    m_tree->addChild(notation);
    m_notationByName.insert(key, notation);
    m_notations.append(notation);
}

void DTD::setNative(void *handle, void (*release)(void *))
{
    std::lock_guard<std::mutex> lock(m_nativeLock);
    // The previous handle is released before the new one is stored.
    if (m_native && m_release)
        m_release(m_native);
    m_native = handle;
    m_release = release;
}

} // namespace arbolex
