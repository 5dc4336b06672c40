#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "arbolex/om/Document.h"
#include "validate/DTDAttrNode.h"
#include "validate/DTDElementNode.h"
#include "validate/DTDEntityNode.h"

namespace arbolex {
class DTD;
class XMLOutputStream;
} // namespace arbolex

// Derives a DTD from a parsed document: one pass over the element tree
// collects, per element name, the names that occur in its content and its
// attributes, and the entities met in content; then every element gets an
// ELEMENT declaration (a starred choice of what occurred in it), ATTLIST
// lines for its attributes (optional character data) and the entities
// their ENTITY declarations. The document, its DOCTYPE pointing to the
// result, is valid against it.
//
// One generator is one run with its own lists. The tree is only read; the
// walk runs on the thread that owns the tree and can hand control back
// (pause) at regular intervals, so that a window stays drawn.
class DTDGenerator
{
public:
    explicit DTDGenerator(const arbolex::DocumentRef &d);
    ~DTDGenerator();

    // Called every intervalMs or so during the walk.
    void setPause(std::function<void()> pause, int intervalMs = 10);

    // Walks the document and writes the declarations; without attributes
    // no ATTLIST line is written. Writes nothing without a document.
    void getDTDText(bool attributes, arbolex::XMLOutputStream &out);
    // The whole text, as getDTDText(true, ...) writes it.
    QString generate();
    // Collects what e and everything below it contribute.
    void createDTD(arbolex::Element *e);

    // Writes "&", "%" and '"' as character references, so that the text
    // stands in an entity literal for itself.
    static QString escapeEntityText(const QString &text);

    // The lists of the run: element names in order of first visit, the
    // attributes per element name, the entities in order of first meeting.
    std::deque<DTDElementNode> ElementList;
    std::deque<DTDAttrNode> AttList;
    QList<DTDEntityNode> EntList;

    // The longest stretch between two pauses, in milliseconds.
    qint64 longestStretch() const { return m_longest; }

private:
    // What an entity's replacement text holds at its top level.
    struct Fragment
    {
        QList<arbolex::Name *> names;
        bool text = false;
        bool other = false;
        bool done = false;
    };

    size_t nodeFor(arbolex::Name *name);
    size_t nodeForNew(arbolex::Name *name);
    DTDAttrNode &attributesFor(const arbolex::Name *name);
    size_t attributesForNew(const arbolex::Name *name);
    // Records e's content and pushes its children.
    void visitElement(arbolex::Element *e, std::vector<arbolex::Element *> &stack);
    void meetEntity(const arbolex::Element *entity, size_t node);
    void declareEntity(const QString &name, const arbolex::Element *node);
    const Fragment *fragment(const QString &name);
    void tick();

    arbolex::DocumentRef d;
    const arbolex::DTD *m_dtd = nullptr;
    QHash<const arbolex::Name *, size_t> m_elementIndex;
    QHash<const arbolex::Name *, size_t> m_attIndex;
    QSet<QString> m_entities;
    QHash<QString, Fragment> m_fragments;
    // Entities met in the document by name, with what their text holds.
    QHash<const arbolex::Name *, Fragment> m_metEntities;
    struct NodeSlot
    {
        const arbolex::Name *name = nullptr;
        size_t index = 0;
    };
    static constexpr size_t NODE_CACHE = 256;
    std::array<NodeSlot, NODE_CACHE> m_nodeCache{};
    std::array<NodeSlot, NODE_CACHE> m_attCache{};

    std::function<void()> m_pause;
    int m_interval = 10;
    int m_count = 0;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
