#pragma once

#include "arbolex/om/ElementImpl.h"

namespace arbolex {

// An entity a DTD declares: a node of type ENTITY (11) in the DTD's
// declaration tree, its tag the entity's name and its text the replacement
// text of an internal general entity (empty for an external one, and for a
// parameter entity, whose text is used up where the DTD refers to it).
// Entity nodes in a document's content share this text.
class Entity : public ElementImpl
{
public:
    enum Kind { INTERNAL = 0, EXTERNAL_PARSED = 1, UNPARSED = 2, PARAMETER = 3, EXTERNAL_PARAMETER = 4 };

    Entity(Name *name, int kind, const QString &value, const QString &publicId, const QString &systemId,
           Name *notation);

    Name *getName() const { return getTagName(); }
    // The replacement text of an internal general entity; empty for an
    // external or a parameter entity.
    QString getValue() const { return getText(); }
    int getKind() const { return m_kind; }
    bool isParameter() const { return m_kind == PARAMETER || m_kind == EXTERNAL_PARAMETER; }
    bool isExternal() const { return m_kind == EXTERNAL_PARSED || m_kind == UNPARSED || m_kind == EXTERNAL_PARAMETER; }
    // Unparsed and parameter entities cannot be referred to in content: they
    // are never offered for insertion.
    bool isExcluded() const { return m_kind == UNPARSED || isParameter(); }
    const QString &getPublicId() const { return m_publicId; }
    const QString &getSystemId() const { return m_systemId; }
    // Where an external entity is: its system identifier resolved against
    // the resource whose text declares it (a URL as text), or as written
    // when there was nothing to resolve it against.
    QString getLocation() const;
    // Reads the replacement text of an external parsed entity the way the
    // parse that declared it reads it: from the system catalog or a local
    // file, never over the network, and not at all when the origin rule
    // refused its declaration or the parse left no verdict on it. A
    // reference that stands in network text (inNetworkText) reads no local
    // file either. The text declaration is left out. False, with the
    // reason, when it cannot be read.
    bool readReplacementText(QString &text, QString *why = nullptr, bool inNetworkText = false) const;
    // Whether the parse took its text for network text: the replacement
    // text of an internal entity declared in text read over http, or the
    // text of an external entity such text named. A reference in it stands
    // in network text.
    bool isNetworkText() const;
    // Used by the parser: the location as the parse resolved (and judged) it.
    void setResolved(const QString &resolved) { m_resolved = resolved; }
    // The notation of an unparsed entity, or nullptr.
    Name *getNotation() const { return m_notation; }

private:
    QString m_publicId;
    QString m_systemId;
    QString m_resolved;
    Name *m_notation;
    int m_kind;
};

} // namespace arbolex
