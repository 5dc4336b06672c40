#pragma once

#include "arbolex/om/ElementImpl.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

namespace arbolex {

class ElementDecl;
class Entity;
class Notation;

// The DTD of a parsed document (or a DTD read on its own): the element
// declarations in declaration order (internal subset first), the general
// entities, the parameter entities and the notations. Lookups are safe from
// several threads once the parse that made the DTD has ended.
class DTD
{
public:
    DTD();
    ~DTD();
    DTD(const DTD &) = delete;
    DTD &operator=(const DTD &) = delete;

    const QList<ElementDecl *> &elementDeclarations() const { return m_elements; }
    // The declaration of the element, or nullptr when it is not declared.
    ElementDecl *findElementDecl(const Name *name) const;
    ElementDecl *findElementDecl(QStringView qualifiedName) const;

    // The first entity table: general entities (internal, external and
    // unparsed), in declaration order.
    const QList<Entity *> &getEntities() const { return m_entities; }
    // The second entity table: parameter entities. All carry the exclusion
    // mark.
    const QList<Entity *> &getParameterEntities() const { return m_paramEntities; }
    const QList<Notation *> &getNotations() const { return m_notations; }
    Entity *findEntity(const Name *name) const;
    Entity *findEntity(QStringView name) const;
    Entity *findParameterEntity(QStringView name) const;
    Notation *findNotation(const Name *name) const;
    Notation *findNotation(QStringView name) const;

    // The declaration tree: a node whose children are the declarations in
    // declaration order: element declarations (ElementDecl, type 9),
    // entities (type 11) and notations (type 8).
    Element *getFirstDTDTree() const { return m_tree.get(); }

    // Forgets what the last parse against this DTD kept (the ID table);
    // the declarations stay.
    void clear();

    // Names were read without regard to case (they are held in lower case).
    bool isIgnoreCase() const { return m_ignoreCase; }
    // The DTD's location as resolved (empty for an internal subset only).
    const QUrl &getURL() const { return m_url; }

    // Used by the parser while it reads a DTD.
    void addElementDecl(ElementDecl *decl);
    void addEntity(Entity *entity);
    void addNotation(Notation *notation);
    void setIgnoreCase(bool on) { m_ignoreCase = on; }
    void setURL(const QUrl &url) { m_url = url; }
    // The parser's own form of the DTD, kept for sub-document parses; freed
    // with the DTD. Library-internal.
    void setNative(void *handle, void (*release)(void *));
    void *native() const { return m_native; }
    std::mutex &nativeLock() const { return m_nativeLock; }

private:
    Ref<Element> m_tree;
    QList<ElementDecl *> m_elements;
    QList<Entity *> m_entities;
    QList<Entity *> m_paramEntities;
    QList<Notation *> m_notations;
    QHash<const Name *, ElementDecl *> m_elementByName;
    QHash<QString, ElementDecl *> m_elementByText;
    QHash<QString, Entity *> m_entityByName;
    QHash<QString, Entity *> m_paramByName;
    QHash<QString, Notation *> m_notationByName;
    QUrl m_url;
    void *m_native = nullptr;
    void (*m_release)(void *) = nullptr;
    mutable std::mutex m_nativeLock;
    bool m_ignoreCase = false;
};

} // namespace arbolex
