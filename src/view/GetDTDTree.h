#pragma once

#include <QList>
#include <QString>

#include "arbolex/om/Document.h"

namespace arbolex {
class DTD;
}

// Prepares the element trees the DTD window shows for one parsed DTD: the
// tree form of every element declaration's content model, with the model's
// text as its content text, in declaration order, and a root "DTD Tree"
// holding the tree of the document type's declaration.
//
// The declaration trees are fresh copies made from the DTD: the DTD itself
// is only read, and nothing done to the trees reaches it. A builder runs on
// the thread that uses it; the trees are not locked.
class GetDTDTree
{
public:
    static inline const QString ROOT_NAME = QStringLiteral("DTD Tree");

    // d: the document whose DTD is shown; rootCandidate: the document type
    // name as written (with its prefix, if any).
    GetDTDTree(const arbolex::DocumentRef &d, const QString &rootCandidate);
    ~GetDTDTree();

    // Builds the root and the declaration list. Raises std::runtime_error
    // when the document has no DTD.
    void initDTD();
    // The declaration trees in DTD order.
    const QList<arbolex::ElementRef> &getDeclList() const { return marked; }
    // The root "DTD Tree" of the most recent build of any builder.
    arbolex::Element *getTree(const QString &name) const;
    const arbolex::DocumentRef &getDocument() const { return d; }
    // The first declaration tree whose element name, as written (prefix
    // included), is name exactly; nullptr when there is none.
    arbolex::Element *makeDTDNode(const QString &name) const;
    // Fresh trees are made by every build: there is nothing to empty.
    void clearDTDtree() {}

    // The most recent root; nullptr before the first build.
    static arbolex::Element *dtdRoot();

private:
    arbolex::DocumentRef d;
    const arbolex::DTD *td = nullptr;
    arbolex::Element *DTDelement = nullptr;
    QList<arbolex::ElementRef> marked;
    QString rootCandidate;
    // This build's root, kept while the builder lives.
    arbolex::ElementRef m_root;
};
