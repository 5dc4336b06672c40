// buildDTD of LibxmlDTDModel.h and the translations of libxml2's codes it
// needs: repetition marks, attribute types and default kinds, and content
// models, whose groups libxml2 keeps as binary trees.

#include "arbolex/parser/LibxmlDTDModel.h"

#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/ContentModel.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/Notation.h"
#include "arbolex/util/Name.h"

#include <libxml/hash.h>
#include <libxml/valid.h>

#include <QList>

#include <algorithm>
#include <cstring>
#include <vector>

namespace arbolex {
namespace libxmlparse {

namespace {

// Any code but the three marks below, XML_ELEMENT_CONTENT_ONCE included, gives ONCE.
int repeatOf(int ocur)
{
    switch (ocur) {
    case XML_ELEMENT_CONTENT_OPT:
        return Element::QUESTION;
    case XML_ELEMENT_CONTENT_MULT:
        return Element::STAR;
    case XML_ELEMENT_CONTENT_PLUS:
        return Element::PLUS;
    default:
        return Element::ONCE;
    }
}

// libxml2 keeps a group as a binary tree, nested once per particle:
// (a, b, c) is SEQ(a, SEQ(b, c)). The model gets one group per pair of
// parentheses, with its particles side by side. Works without recursion:
// such chains are as long as the model.
ContentModel::Particle convertParticle(xmlElementContentPtr root)
{
    // The result; the work list holds pointers into it and into the children of particles already
    // filled in.
    ContentModel::Particle top;
    struct Step
    {
        xmlElementContentPtr from;
        ContentModel::Particle *into;
    };
    // Each step fills the particle it points at, then queues that particle's own members, so
    // nesting depth costs work-list entries, not stack frames.
    std::vector<Step> todo{{root, &top}};
    std::vector<xmlElementContentPtr> chain;
    std::vector<xmlElementContentPtr> members;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        xmlElementContentPtr c = step.from;
        ContentModel::Particle &p = *step.into;
        // A group's repetition is that of its own node; members folded into it had ONCE, so
        // nothing is lost.
        p.repeat = repeatOf(c->ocur);
        switch (c->type) {
        case XML_ELEMENT_CONTENT_PCDATA:
            p.type = ContentModel::Particle::PCDATA;
            break;
        case XML_ELEMENT_CONTENT_ELEMENT:
            p.type = ContentModel::Particle::NAME;
            p.name = makeName(c->name, c->prefix);
            break;
        case XML_ELEMENT_CONTENT_SEQ:
        case XML_ELEMENT_CONTENT_OR: {
            p.type = c->type == XML_ELEMENT_CONTENT_SEQ ? ContentModel::Particle::SEQUENCE
                                                        : ContentModel::Particle::CHOICE;
            // the particles of this group, left to right: nodes of the same
            // kind without a repetition of their own belong to the group
            members.clear();
            // c2 goes on first so that c1 is taken first, which keeps the members left to right;
            // for SEQ(a, SEQ(b, c)), a is taken, then SEQ(b, c) pushes c and b, giving a, b, c.
            chain.assign({c->c2, c->c1});
            while (!chain.empty()) {
                xmlElementContentPtr m = chain.back();
                chain.pop_back();
                // An absent child adds no member.
                if (!m)
                    continue;
                // A node of the other kind, or of the same kind with a repetition of its own such
                // as (b, c)*, stays one member and becomes a nested group in a later step.
                if (m->type == c->type && m->ocur == XML_ELEMENT_CONTENT_ONCE) {
                    chain.push_back(m->c2);
                    chain.push_back(m->c1);
                } else {
                    members.push_back(m);
                }
            }
            // The children are sized once, before any pointer into them is taken, so those
            // pointers stay valid while the steps below fill them.
            p.children.resize(members.size());
            // Pushed from the last, so the first member is taken next.
            for (size_t i = members.size(); i-- > 0;)
                todo.push_back({members[i], &p.children[i]});
            break;
        }
        }
    }
    return top;
}

// Codes not listed, XML_ATTRIBUTE_CDATA among them, give CDATA.
int attType(int t)
{
    switch (t) {
    case XML_ATTRIBUTE_ID:
        return AttDef::ID;
    case XML_ATTRIBUTE_IDREF:
        return AttDef::IDREF;
    case XML_ATTRIBUTE_IDREFS:
        return AttDef::IDREFS;
    case XML_ATTRIBUTE_ENTITY:
        return AttDef::ENTITY;
    case XML_ATTRIBUTE_ENTITIES:
        return AttDef::ENTITIES;
    case XML_ATTRIBUTE_NMTOKEN:
        return AttDef::NMTOKEN;
    case XML_ATTRIBUTE_NMTOKENS:
        return AttDef::NMTOKENS;
    case XML_ATTRIBUTE_ENUMERATION:
        return AttDef::ENUMERATION;
    case XML_ATTRIBUTE_NOTATION:
        return AttDef::NOTATION;
    default:
        return AttDef::CDATA;
    }
}

// Codes not listed, a plain default value among them, give DEFAULT.
int attDefault(int d)
{
    switch (d) {
    case XML_ATTRIBUTE_REQUIRED:
        return AttDef::REQUIRED;
    case XML_ATTRIBUTE_IMPLIED:
        return AttDef::IMPLIED;
    case XML_ATTRIBUTE_FIXED:
        return AttDef::FIXED;
    default:
        return AttDef::DEFAULT;
    }
}

// Callback of xmlHashScan; the hash key is not needed, as each notation carries its name.
void collectNotation(void *payload, void *data, const xmlChar *)
{
    auto *n = static_cast<xmlNotationPtr>(payload);
    static_cast<std::vector<xmlNotationPtr> *>(data)->push_back(n);
}

} // namespace

std::shared_ptr<DTD> buildDTD(xmlDocPtr doc, bool ignoreCase)
{
    auto dtd = std::make_shared<DTD>();
    // Set first, before any declaration is added or looked up.
    dtd->setIgnoreCase(ignoreCase);
    if (!doc)
        return dtd;
    // The internal subset is walked before the external one, so its declarations are added first.
    xmlDtdPtr subsets[2] = {doc->intSubset, doc->extSubset};
    for (xmlDtdPtr s : subsets) {
        if (!s)
            continue;
        for (xmlNodePtr n = s->children; n; n = n->next) {
            if (n->type == XML_ELEMENT_DECL) {
                auto *el = reinterpret_cast<xmlElementPtr>(n);
                // An element node without a declared content type is skipped.
                if (el->etype == XML_ELEMENT_TYPE_UNDEFINED)
                    continue;
                ContentModel::Particle root;
                // A declaration with no content tree keeps a default particle as its root.
                if (el->content)
                    root = convertParticle(el->content);
                dtd->addElementDecl(new ElementDecl(makeName(el->name, el->prefix), ContentModel(el->etype, root)));
            } else if (n->type == XML_ENTITY_DECL) {
                auto *e = reinterpret_cast<xmlEntityPtr>(n);
                int kind = Entity::INTERNAL;
                QString value;
                Name *notation = nullptr;
                switch (e->etype) {
                case XML_EXTERNAL_GENERAL_PARSED_ENTITY:
                    kind = Entity::EXTERNAL_PARSED;
                    break;
                case XML_EXTERNAL_GENERAL_UNPARSED_ENTITY:
                    kind = Entity::UNPARSED;
                    // For an unparsed entity the content field is read as the name of its
                    // notation; none when it is null.
                    notation = e->content ? Name::create(str(e->content)) : nullptr;
                    break;
                case XML_INTERNAL_PARAMETER_ENTITY:
                    // its text has been used where the DTD refers to it
                    kind = Entity::PARAMETER;
                    break;
                case XML_EXTERNAL_PARAMETER_ENTITY:
                    kind = Entity::EXTERNAL_PARAMETER;
                    break;
                // Any other kind, such as an internal general entity, keeps its text as the value.
                default:
                    value = str(e->content);
                    break;
                }
                auto *entity = new Entity(Name::create(str(e->name)), kind, value, str(e->ExternalID),
                                          str(e->SystemID), notation);
                // where the parse looked for it, and whether it was let to
                entity->setResolved(str(e->URI));
                dtd->addEntity(entity);
            }
        }
    }
    // Attribute lists are taken in a pass of their own, once every element of both subsets is in,
    // so a list in the internal subset also finds an element declared only in the external one.
    for (xmlDtdPtr s : subsets) {
        if (!s)
            continue;
        for (xmlNodePtr n = s->children; n; n = n->next) {
            if (n->type != XML_ATTRIBUTE_DECL)
                continue;
            auto *a = reinterpret_cast<xmlAttributePtr>(n);
            ElementDecl *decl = dtd->findElementDecl(QStringView(str(a->elem)));
            // A list for an element with no declaration is dropped.
            if (!decl)
                continue;
            QList<Name *> values;
            // The enumerated values, kept in the order of libxml2's list; empty for other types.
            for (xmlEnumerationPtr v = a->tree; v; v = v->next)
                values.append(Name::create(str(v->name)));
            decl->addAttDef(AttDef(makeName(a->name, a->prefix), attType(a->atype), attDefault(a->def),
                                   str(a->defaultValue), values));
        }
    }
    // The notations of both subsets are gathered from their hash tables.
    std::vector<xmlNotationPtr> notations;
    for (xmlDtdPtr s : subsets)
        if (s && s->notations)
            xmlHashScan(static_cast<xmlHashTablePtr>(s->notations), collectNotation, &notations);
    // Hash scan order is not fixed, so the notations are sorted by name, compared as bytes, to add
    // them in the same order on every parse.
    std::sort(notations.begin(), notations.end(),
              [](xmlNotationPtr a, xmlNotationPtr b) { return strcmp(cstr(a->name), cstr(b->name)) < 0; });
    for (xmlNotationPtr n : notations)
        dtd->addNotation(new Notation(Name::create(str(n->name)), str(n->PublicID), str(n->SystemID)));
    // Without doc the DTD is returned empty, only its case setting made.
    return dtd;
}

} // namespace libxmlparse
} // namespace arbolex
