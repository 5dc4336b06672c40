/*
 * Builds trees for one document's DTD: one tree per element declaration, made from its content
 * model and given the pretty-printed model as its content text. A root holds the tree of each
 * declaration whose name matches the document type. initDTD has to run before getDeclList or
 * makeDTDNode return anything. The root also goes into a file-level static, so dtdRoot and getTree
 * return the latest build of any builder.
 */
#include "view/GetDTDTree.h"

#include "app/XMLOutputString.h"
#include "arbolex/om/ElementImpl.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/IOException.h"
#include "arbolex/util/Name.h"

#include <stdexcept>

namespace {

// The root of the latest build. Builders are used on the GUI thread only.
arbolex::ElementRef &latestRoot()
{
    // A function-local static. The ref keeps the latest root alive until a later build replaces
    // it.
    static arbolex::ElementRef root;
    return root;
}

} // namespace

GetDTDTree::GetDTDTree(const arbolex::DocumentRef &doc, const QString &candidate) : d(doc), rootCandidate(candidate) {}

GetDTDTree::~GetDTDTree() = default;

arbolex::Element *GetDTDTree::dtdRoot()
{
    return latestRoot().get();
}

arbolex::Element *GetDTDTree::getTree(const QString &) const
{
    return dtdRoot();
}

void GetDTDTree::initDTD()
{
    using namespace arbolex;
    // The new root is published before the DTD check. A build that throws therefore still replaces
    // the previous root, with an empty one.
    m_root = new ElementImpl(Name::create(ROOT_NAME), Element::ELEMENT);
    latestRoot() = m_root;
    marked.clear();
    td = d ? d->getDTD().get() : nullptr;
    if (!td)
        throw std::runtime_error("the document has no DTD");
    DTDelement = td->getFirstDTDTree();
    // A DTD with no first tree leaves the root and the declaration list empty without raising.
    if (!DTDelement)
        return;
    clearDTDtree();
    // An IOException while writing or building stops the loop. The trees made before it stay in
    // the list and under the root.
    try {
        for (int i = 0, n = DTDelement->numElements(); i < n; ++i) {
            Element *e = DTDelement->getChild(i);
            // Children that are not element declarations, or that have no tag name, are skipped.
            if (!e || !e->getTagName() || e->getType() != Element::ELEMENTDECL)
                continue;
            auto *decl = dynamic_cast<ElementDecl *>(e);
            if (!decl)
                continue;
            const QString name = e->getTagName()->toString();
            XMLOutputString out;
            out.setOutputStyle(XMLOutputStream::PRETTY);
            decl->getContent().write(out);
            out.flush();
            ElementRef tree = decl->getContent().getTree(e->getTagName());
            tree->setElementContent(out.toString());
            // The comparison is exact and includes the prefix. Each matching declaration is added
            // to the root, so duplicates would give the root several children.
            if (name == rootCandidate)
                m_root->addChild(tree.get());
            marked.append(tree);
        }
    } catch (const IOException &) {
        // What was built so far is shown.
    }
}

arbolex::Element *GetDTDTree::makeDTDNode(const QString &name) const
{
    // A linear search in declaration order, so the first matching name wins.
    for (const arbolex::ElementRef &tree : marked) {
        if (tree->getTagName() && tree->getTagName()->toString() == name)
            return tree.get();
    }
    return nullptr;
}
