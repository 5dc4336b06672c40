// The ID bookkeeping of LibxmlIds.h: the IDs and IDREFs of entity content,
// the check of every reference at the end of a parse, the IDs of a host
// document (also for Parser::collectIds), and freeing libxml2's tables.

#include "arbolex/parser/LibxmlIds.h"

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/LibxmlErrors.h"
#include "arbolex/parser/LibxmlPosition.h"
#include "arbolex/parser/LibxmlTreeBuilder.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace arbolex {
namespace libxmlparse {

namespace {

// Adds the values of the ID attributes of e and its descendants to ids,
// leaving out the subtree of left.
void collectHostIds(const DTD &dtd, const Element *e, const Element *left, QSet<QString> &ids)
{
    std::vector<const Element *> todo{e};
    while (!todo.empty()) {
        const Element *n = todo.back();
        todo.pop_back();
        if (n == left)
            continue;
        // Most elements carry no attribute: the declaration is looked up
        // only for those that do.
        const Attributes *atts = n->getType() == Element::ELEMENT ? n->getAttributeList() : nullptr;
        if (atts && atts->size() > 0) {
            if (const ElementDecl *decl = dtd.findElementDecl(n->getTagName())) {
                for (const Attribute &a : *atts) {
                    const AttDef *def = decl->findAttDef(a.getName());
                    if (def && def->getType() == AttDef::ID)
                        ids.insert(a.getValue().trimmed());
                }
            }
        }
        for (int i = n->numElements(); i-- > 0;)
            todo.push_back(n->getChild(i));
    }
}

// The problem text at the place of r, naming the file r stands in when
// that is an external entity's.
ErrorMsg errorAt(const RefRecord &r, const QString &text)
{
    if (!r.otherFile)
        return ErrorMsg(r.pos.line, r.pos.col, text);
    return ErrorMsg(r.pos.line, r.pos.col, inEntityFile(r.otherFile->file, text), r.otherFile);
}

} // namespace

void freeIdTables(xmlDocPtr doc)
{
    if (doc->ids) {
        xmlFreeIDTable(static_cast<xmlIDTablePtr>(doc->ids));
        doc->ids = nullptr;
    }
    if (doc->refs) {
        xmlFreeRefTable(static_cast<xmlRefTablePtr>(doc->refs));
        doc->refs = nullptr;
    }
}

void noteEntityIds(State *st, xmlParserCtxtPtr ctxt, const xmlChar *localname, const xmlChar *prefix,
                   int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    if (!st->validating || !st->job.dtd)
        return;
    const ElementDecl *decl = st->job.dtd->findElementDecl(makeName(localname, prefix));
    if (!decl)
        return;
    // The end of the start tag, as for the document's own elements, in the
    // nearest input that has a file: the text of an internal entity has
    // none and stands at its reference, in the entity's file or in the
    // document.
    Pos at = adjust(st, current(st->main));
    std::shared_ptr<const ErrorMsg::OtherFile> otherFile;
    if (xmlParserCtxtPtr named = st->fileContext(ctxt); named != st->main) {
        at = current(named);
        otherFile = st->otherFile(named->input->filename);
    }
    auto valueOf = [st](const xmlChar **a) {
        const QString value = TextCodec::fromUtf8(cstr(a[3]), int(a[4] - a[3]));
        if (!value.contains(QLatin1Char('&')))
            return value;
        QString out;
        appendEntityText(st, value, true, 0, out);
        return out;
    };
    const int given = nbAttributes - nbDefaulted;
    for (int i = 0; i < given; ++i) {
        const xmlChar **a = attributes + 5 * i;
        Name *n = makeName(a[0], a[1]);
        noteIdAttribute(st, decl->findAttDef(n), n, [&] { return valueOf(a); }, at, otherFile);
    }
}

void checkReferences(State *st)
{
    if (!st->validating)
        return;
    // The IDs a reference may name: those of the text, and for a
    // sub-document those of the host document and of the element the text
    // is the content of, each looked up where it is (a large document holds
    // many: not copied into one set).
    const QSet<QString> &known = st->ids;
    QSet<QString> own;
    QSet<QString> walked;
    const QSet<QString> *host = nullptr;
    // Nothing to look up: the host document is not walked.
    if (st->refs.empty() && (st->idsAt.empty() || !st->job.hostReplaced))
        return;
    if (st->job.mode == ParseJob::SUB_DOCUMENT && st->job.hostRoot && st->job.dtd) {
        host = st->job.hostIds ? st->job.hostIds() : nullptr;
        if (!host) {
            collectHostIds(*st->job.dtd, st->job.hostRoot, st->job.hostReplaced, walked);
            host = &walked;
        }
        // The text takes the place of hostReplaced: an ID the rest of the
        // document holds may not be given again.
        if (st->job.hostReplaced) {
            for (const RefRecord &r : st->idsAt) {
                if (host->contains(r.value))
                    addError(st, errorAt(r, QStringLiteral("ID %1 already defined").arg(r.value)), false, false,
                             QString());
            }
        }
        // The element the text is the content of keeps its own IDs.
        if (const Element *top = st->job.top; top && top->getType() == Element::ELEMENT) {
            if (const ElementDecl *decl = st->job.dtd->findElementDecl(top->getTagName())) {
                if (const Attributes *atts = top->getAttributeList()) {
                    for (const Attribute &a : *atts) {
                        const AttDef *def = decl->findAttDef(a.getName());
                        if (def && def->getType() == AttDef::ID)
                            own.insert(a.getValue().trimmed());
                    }
                }
            }
        }
    }
    for (const RefRecord &r : st->refs) {
        // Most values are one name: looked up as they stand.
        const bool one = std::none_of(r.value.cbegin(), r.value.cend(), [](QChar c) { return c.isSpace(); });
        const QStringList tokens = one ? (r.value.isEmpty() ? QStringList() : QStringList(r.value))
                                       : r.value.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &t : tokens) {
            if (!known.contains(t) && !own.contains(t) && !(host && host->contains(t)))
                addError(st,
                         errorAt(r, QStringLiteral("IDREF attribute %1 references an unknown ID \"%2\"")
                                        .arg(r.attribute, t)),
                         false, false, QString());
        }
    }
}

} // namespace libxmlparse

void collectIds(const DTD &dtd, const Element *root, const Element *leftOut, QSet<QString> &ids)
{
    if (root)
        libxmlparse::collectHostIds(dtd, root, leftOut, ids);
}

void releaseNativeIds(void *handle)
{
    libxmlparse::freeIdTables(static_cast<xmlDocPtr>(handle));
}

} // namespace arbolex
