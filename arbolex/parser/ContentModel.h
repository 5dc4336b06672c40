#pragma once

#include "arbolex/util/Ref.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace arbolex {

class Atom;
class DTD;
class Element;
class ElementDecl;
class Name;
class XMLOutputStream;

// The content model of an element declaration: EMPTY, ANY, mixed content
// (#PCDATA | a | b)* or element content, a tree of particles.
class ContentModel
{
public:
    // Content kinds (getContentKind); also the mark that element insertion
    // records with Element::setANY.
    enum Kind { UNDEFINED = 0, EMPTY = 1, ANY = 2, MIXED = 3, ELEMENTS = 4 };

    // One particle: an element name, #PCDATA, or a group of particles, with
    // its repetition (Element::ONCE, STAR, PLUS, QUESTION).
    struct Particle
    {
        enum Type { NAME = 0, PCDATA = 1, SEQUENCE = 2, CHOICE = 3 };
        int type = NAME;
        Name *name = nullptr;
        int repeat = 0;
        std::vector<Particle> children;
    };

    ContentModel();
    // Takes the model as it stands; what is worked out of it (names, the
    // automaton that checks children) is worked out when first asked for.
    ContentModel(int kind, Particle root);

    int getContentKind() const { return m_kind; }
    bool isAny() const { return m_kind == ANY; }
    bool isEmpty() const { return m_kind == EMPTY; }
    // Text may stand in the content (mixed content or ANY).
    bool isTextAllowed() const { return m_kind == MIXED || m_kind == ANY; }
    const Particle &getRoot() const { return m_root; }

    // The names the model mentions, each once, in model order; #PCDATA as
    // Parser::namePCDATA().
    QList<Name *> getNames() const;
    // The element names only (empty for EMPTY, ANY and (#PCDATA)).
    QList<Name *> getElementNames() const;
    // The names that may occur more than once, counting the repetition of
    // enclosing groups. Under ANY every name may repeat; this list is empty.
    QList<Name *> getRepeatableNames() const;
    bool mayRepeat(const Name *name) const;

    // How many of the leading children of changed's parent fit the model, or
    // -1 when all do and the content is complete. The count indexes the full
    // child list: comments, processing instructions, entity nodes and blank
    // text in element content fit. A parent whose children all fit but whose
    // content is not complete yet gives the number of children.
    int checkValidity(const Element *changed) const;
    // The same for the children of parent.
    int checkChildren(const Element *parent) const;

    // The model as a declaration writes it: "EMPTY", "ANY", "(#PCDATA | a)*",
    // "(title, (para | note)+)".
    QString toString() const;
    void write(XMLOutputStream &out) const;

    // A fresh tree form of the model, made on every call: a node of type
    // ELEMENTDECL named elementName carrying the composite and repetition of
    // the top group, with the particles below it. Element references are
    // element nodes named after the element, nested groups element nodes
    // named "(…)" with their composite and repetition, #PCDATA a text node,
    // EMPTY and ANY element nodes of that name.
    Ref<Element> getTree(Name *elementName) const;

    // Writes the content skeleton of an element with this model: the
    // elements the model requires, each with its own skeleton and its
    // required attributes, in PRETTY style. A choice takes the alternative
    // with the smallest skeleton that the DTD accepts (the first of equals),
    // so the skeleton is valid wherever the DTD allows one. stack holds the
    // names of the elements around this one; where no valid skeleton exists,
    // an element already on it is written empty, so recursive models end.
    // ID values are "id" and the next number.
    void writeTemplate(const DTD &dtd, QList<Name *> &stack, Atom *ns, XMLOutputStream &out) const;
    // Writes the skeleton of a document whose element is name, declared in
    // dtd: its start tag with its required attributes where the stream
    // stands, each attribute with a value of its type, the skeleton of its
    // content as writeTemplate() writes it, a new line and its end tag with
    // a line end ("/>" and a line end for an element declared EMPTY).
    // Writes nothing when dtd does not declare name.
    static void writeTemplateElement(const DTD &dtd, Name *name, XMLOutputStream &out);

    static QString particleText(const Particle &p, bool top);

private:
    struct Derived;
    // The derived data with the names, or the automaton, worked out.
    const Derived &withNames() const;
    const Derived &withAutomaton() const;

    Particle m_root;
    int m_kind = UNDEFINED;
    // Worked out on first use, shared by copies (a model never changes).
    std::shared_ptr<Derived> m_derived;
};

} // namespace arbolex
