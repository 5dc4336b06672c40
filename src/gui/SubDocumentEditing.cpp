/*
 * Opens the sub-document editor for the element selected in the structure tree after a series of
 * checks, and decides whether another edit must be refused while that editor holds a node. open
 * requires tree mode and no unapplied edits, and it refuses the root element and text-like nodes
 * with a status message. It then writes out the element's children, records the lock chain in the
 * dialog and hands the text to the validation menu. All state lives in the ElementDialog, which
 * this object only borrows.
 */
#include "gui/SubDocumentEditing.h"

#include <QTreeView>

#include "app/Orvex.h"
#include "app/OrvexResource.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Document.h"
#include "gui/ElementDialog.h"
#include "gui/ElementTreeNode.h"
#include "gui/StatusBar.h"
#include "gui/TOCTree.h"
#include "validate/SubDocDialog.h"
#include "validate/ValMenu.h"

#include <cstdio>
#include <exception>

using arbolex::Element;
using arbolex::ElementRef;

SubDocumentEditing::SubDocumentEditing(ElementDialog &dialog) : dialog(dialog), orvex(dialog.orvex) {}

void SubDocumentEditing::open()
{
    // Nothing happens outside tree mode or when the tree or the validation menu is absent.
    if (!orvex || !orvex->isTreeMode() || !orvex->tocTree || !orvex->valMenu)
        return;
    StatusBar *bar = orvex->getStatusBar();
    const auto status = [bar](const QString &text) {
        if (bar)
            bar->setMessage(text);
    };
    // Edits not yet put back are not dropped for another element.
    if (SubDocDialog *open = orvex->valMenu->subDocDialog; open && open->stopsForUnappliedEdits())
        return;
    const QModelIndex selected = dialog.selectedTreeIndex();
    if (!selected.isValid()) {
        orvex->setMessage(QStringLiteral("orvex.msg.el.treenode.not.selected"));
        return;
    }
    Element *s = orvex->tocTree->getModel()->nodeFromIndex(selected)->getElement();
    if (!s)
        return;
    // An element with no parent, or whose parent is the document, stands for the whole document;
    // it is refused in the status bar and a line goes to standard output.
    if (!s->getParent() || s->getParent()->getType() == Element::DOCUMENT) {
        status(ElementDialog::ROOT_REFUSED);
        std::puts("전체 문서를 가지고 편집한다.");
        std::fflush(stdout);
        return;
    }
    switch (s->getType()) {
    case Element::PCDATA:
    case Element::COMMENT:
    case Element::PI:
    case Element::CDATA:
    case Element::ENTITY:
        status(ElementDialog::FRAGMENT_REFUSED);
        std::puts("일부 문서로 편집할 수 없는 엘리먼트들입니다.");
        std::fflush(stdout);
        return;
    default:
        break;
    }
    // The build flag is set before the content is written, so it is on even if writing then fails.
    if (bar)
        bar->setBuildIcon(true);
    const std::optional<QString> text = contentText(s);
    // Part of the content is not the content: nothing is locked.
    if (!text)
        return;
    // The old chain is cleared first. The new one runs from s up through its ancestors, stopping
    // before the document node.
    dialog.selectedPath = selected;
    dialog.lockingElement.clear();
    for (Element *e = s; e && e->getType() != Element::DOCUMENT; e = e->getParent())
        dialog.lockingElement.append(ElementRef(e));
    orvex->valMenu->editSubDocument(*text, selected);
}

std::optional<QString> SubDocumentEditing::contentText(const Element *s)
{
    try {
        XMLOutputString out;
        out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
        const arbolex::DocumentRef doc = orvex->getDocument();
        if (doc)
            out.setDTD(doc->getDTD());
        // Only the children are written, not s's own tag, so the editor gets s's content; the
        // document's DTD is set for the output when there is a document.
        for (int i = 0; i < s->numElements(); ++i)
            s->getChild(i)->save(out);
        out.flush();
        return out.toString();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ERROR! : %s\n", e.what());
        std::fflush(stderr);
        dialog.status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.unwritable")));
        return std::nullopt;
    }
}

bool SubDocumentEditing::refuse(const Element *e, bool removing)
{
    // An edit inside the edited sub-document is refused; a locked node outside it is refused only
    // when it would be removed.
    if (!(dialog.isInSubDocument(e) || (removing && dialog.isLock(e))))
        return false;
    dialog.status(OrvexResource::getMessage(QStringLiteral("orvex.msg.subdoc.pending")));
    // A visible editor is brought to the front so the user sees what holds the node.
    if (ValMenu *val = orvex ? orvex->valMenu : nullptr; val && val->subDocDialog && val->subDocDialog->isVisible())
        val->subDocDialog->raise();
    return true;
}
