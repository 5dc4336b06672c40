#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "arbolex/om/Document.h"
#include "arbolex/util/Ref.h"
#include "validate/DTDAttrNode.h"
#include "validate/DTDElementNode.h"
#include "validate/DTDEntityNode.h"

namespace arbolex {
class DTD;
class XMLOutputStream;
} // namespace arbolex

// Derives a DTD from a parsed document: one pass over the element tree
// collects, per element name, the names that occur in its content and its
// attributes, and the entities met in content and in attribute values (with
// those their texts name; the text of an external entity is read as the
// parse read it and walked like an internal one's); then every element gets an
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
    // stands in an entity literal for itself, and so are characters a reader
    // could fold or drop: controls (CR among them), format characters,
    // spaces other than U+0020 and the line and paragraph separators.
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
        enum State { NEW, READING, DONE } state = NEW;
        // The text read as content, when it holds markup or references.
        arbolex::Ref<arbolex::Element> tree;
        // The earliest step at which the elements and entities inside were
        // added to the lists.
        quint64 doneAt = ~quint64(0);
        // The entities attribute values in the text named.
        arbolex::Document::AttributeEntityTable attributeEntities;
    };
    // An entity met in the document, by name.
    struct Met
    {
        const Fragment *fragment;
        // The earliest step it was met at.
        quint64 at;
    };

    // A document uses few tag names: a small direct-mapped cache in front
    // of the hash answers nearly every element.
    DTDElementNode *nodeFor(arbolex::Name *name)
    {
        NodeSlot &slot = m_nodeCache[(quintptr(name) >> 4) % NODE_CACHE];
        if (slot.name != name) {
            slot.name = name;
            slot.node = nodeForNew(name);
        }
        return slot.node;
    }
    DTDElementNode *nodeForNew(arbolex::Name *name);
    DTDAttrNode *attributesFor(const arbolex::Name *name)
    {
        AttSlot &slot = m_attCache[(quintptr(name) >> 4) % NODE_CACHE];
        if (slot.name != name) {
            slot.name = name;
            slot.node = attributesForNew(name);
        }
        return slot.node;
    }
    DTDAttrNode *attributesForNew(const arbolex::Name *name);
    void mergeAttributes(const arbolex::Name *tag, const arbolex::Attributes &atts);
    bool ignorableBlanks(const arbolex::Element *e);
    // Collects what the elements of an entity's text add, all at the
    // current step.
    void walkFragment(arbolex::Element *start, const arbolex::Document::AttributeEntityTable &entities);
    void fragmentChild(arbolex::Element *c, DTDElementNode &into, bool &content,
                       const arbolex::Document::AttributeEntityTable &entities);
    // Declares the entities e's attribute values named, at the current step.
    void attributeEntities(const arbolex::Element *e, const arbolex::Document::AttributeEntityTable &entities);
    void meetEntity(const arbolex::Element *entity, DTDElementNode &into);
    Met *metFor(const arbolex::Name *tag);
    void declareEntity(const QString &name, const arbolex::Element *node);
    const Fragment *fragment(const QString &name);
    void sortLists();
    // Calls the pause if the time has come.
    void pauseIfDue();

    arbolex::DocumentRef d;
    const arbolex::DTD *m_dtd = nullptr;
    // The document's entities named in attribute values; none when empty.
    const arbolex::Document::AttributeEntityTable *m_attributeEntities = nullptr;
    // The step of the walk that is being taken and the count of what was
    // met so far (see createDTD).
    quint64 m_at = 0;
    quint64 m_seq = 0;
    quint32 m_visits = 0;
    QHash<const arbolex::Name *, size_t> m_elementIndex;
    QHash<const arbolex::Name *, size_t> m_attIndex;
    // Positions in EntList by name.
    QHash<QString, qsizetype> m_entities;
    // The fragments by name: those read where the reference stands in the
    // document's own text, and those read while the text of an entity that
    // is network text is walked (m_inNetworkText), where a reference reads
    // no local file, as in the parse.
    std::unordered_map<QString, Fragment> m_fragments[2];
    int m_inNetworkText = 0;
    // The entities met, as m_fragments: in the document's own text and in
    // network text.
    std::unordered_map<const arbolex::Name *, Met> m_met[2];
    struct NodeSlot
    {
        const arbolex::Name *name = nullptr;
        DTDElementNode *node = nullptr;
    };
    struct AttSlot
    {
        const arbolex::Name *name = nullptr;
        DTDAttrNode *node = nullptr;
    };
    struct MetSlot
    {
        const arbolex::Name *name = nullptr;
        Met *met = nullptr;
    };
    static constexpr size_t NODE_CACHE = 256;
    std::array<NodeSlot, NODE_CACHE> m_nodeCache{};
    std::array<AttSlot, NODE_CACHE> m_attCache{};
    std::array<MetSlot, NODE_CACHE> m_metCache{};
    // The node class last found to be the library's node.
    const std::type_info *m_implType = nullptr;

    std::function<void()> m_pause;
    int m_interval = 10;
    static constexpr int TICK = 512;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
