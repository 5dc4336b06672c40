#pragma once

// Documents for tests of the tree and its commands: parsed from a text, their
// nodes reached by child positions or tag names, and described as text to
// compare.

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "app/ElementViewFactory.h"
#include "app/XMLOutputString.h"
#include "arbolex/om/Document.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "gui/ElementTreeNode.h"
#include "gui/TOCTree.h"

// The document of a text, parsed as validation parses it; errors are kept
// in the document.
inline arbolex::DocumentRef parsed(const QString &text)
{
    arbolex::DocumentRef d = arbolex::makeRef<arbolex::Document>(std::make_shared<ElementViewFactory>());
    arbolex::StringInputStream in(text);
    try {
        d->parse(in, QUrl(), true);
    } catch (const arbolex::XMLException &) {
    }
    return d;
}

// The node reached from e through child positions separated by '.' or '/'
// ("3.1.0" or "3/1/0"); e itself for an empty path.
inline arbolex::Element *at(arbolex::Element *e, const QString &path)
{
    for (const QString &step : QString(path).replace(u'/', u'.').split(u'.', Qt::SkipEmptyParts))
        e = e ? e->getChild(step.toInt()) : nullptr;
    return e;
}
inline arbolex::Element *at(const arbolex::DocumentRef &d, const QString &path)
{
    return at(d.get(), path);
}

// The first element child of e named tag, from the end when last.
inline arbolex::Element *child(arbolex::Element *e, const char *tag, bool last = false)
{
    arbolex::Element *found = nullptr;
    for (int i = 0; e && i < e->numElements(); ++i) {
        arbolex::Element *c = e->getChild(i);
        if (c->getType() == arbolex::Element::ELEMENT && c->getTagName()->toString() == QLatin1String(tag)) {
            found = c;
            if (!last)
                break;
        }
    }
    return found;
}

// The child positions of a node from the document down, joined by separator.
inline QString pathOf(const arbolex::Element *e, QChar separator = u'.')
{
    QStringList steps;
    for (; e && e->getParent(); e = e->getParent())
        steps.prepend(QString::number(e->getParent()->getIndex(e)));
    return steps.join(separator);
}

// The document as a tree save writes it.
inline QString serialise(const arbolex::DocumentRef &d)
{
    XMLOutputString out;
    out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    out.setDTD(d->getDTD());
    d->save(out);
    return out.toString();
}

// A node's children: tag names of elements, "#text", "#comment", "?target",
// "&name" (entity nodes, also references), "!doctype"; other kinds by number.
inline QString labels(const arbolex::Element *parent)
{
    using arbolex::Element;
    QStringList out;
    for (int i = 0; i < parent->numElements(); ++i) {
        const Element *c = parent->getChild(i);
        switch (c->getType()) {
        case Element::ELEMENT:
            out << c->getTagName()->toString();
            break;
        case Element::PCDATA:
            out << QStringLiteral("#text");
            break;
        case Element::COMMENT:
            out << QStringLiteral("#comment");
            break;
        case Element::PI:
            out << u'?' + c->getTagName()->toString();
            break;
        case Element::ENTITY:
        case Element::ENTITYREF:
            out << u'&' + c->getTagName()->toString();
            break;
        case Element::DOCTYPE:
            out << QStringLiteral("!doctype");
            break;
        default:
            out << QString::number(c->getType());
        }
    }
    return out.join(u' ');
}

// An element's attributes as "name=value", blank separated.
inline QString attributesOf(const arbolex::Element *e)
{
    QStringList out;
    for (const arbolex::Attribute &a : e->getAttributes())
        out << a.getName()->toString() + u'=' + a.getValue();
    return out.join(u' ');
}

// Empty when every loaded node's rows show its element's shown children in
// order, each row under its node; else what differs.
inline QString rowsMismatch(TOCTree::TOCTreeModel *model, const QModelIndex &index = QModelIndex())
{
    ElementTreeNode *node = model->nodeFromIndex(index);
    if (!node->isLoaded() || node->isLeaf())
        return {};
    QList<arbolex::Element *> shown;
    for (int i = 0; i < node->getElement()->numElements(); ++i) {
        if (ElementTreeNode::isShownKind(node->getElement()->getChild(i)->getType()))
            shown << node->getElement()->getChild(i);
    }
    if (model->rowCount(index) != shown.size())
        return QStringLiteral("%1: %2 rows for %3 children").arg(node->toString()).arg(model->rowCount(index)).arg(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        const QModelIndex child = model->index(i, 0, index);
        if (model->nodeFromIndex(child)->getElement() != shown.at(i))
            return QStringLiteral("%1: row %2 shows another node").arg(node->toString()).arg(i);
        if (child.parent() != index)
            return QStringLiteral("%1: row %2 has another parent").arg(node->toString()).arg(i);
        const QString deeper = rowsMismatch(model, child);
        if (!deeper.isEmpty())
            return deeper;
    }
    return {};
}
