// The tree builder of LibxmlTreeBuilder.h: making nodes and handing them to
// the element factory, and expanding the entity references of attribute
// values.

#include "arbolex/parser/LibxmlTreeBuilder.h"

#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/Parser.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XmlDeclaration.h"

#include <QHash>

namespace arbolex {
namespace libxmlparse {

namespace {

// The deepest chain of internal entities expanded inside one attribute value; a reference met at
// this depth is written back as "&name;", which ends the expansion of an entity that refers to
// itself.
constexpr int MAX_ENTITY_NESTING = 40;

// Appends what a reference to the general entity name stands for: a
// predefined character, an internal entity's text (expanded in turn), or the
// reference as written when it is not expanded here.
void appendReference(State *st, const QString &name, int depth, QString &out)
{
    // The five predefined entities are looked up before the DTD, so they expand to their character
    // even where the DTD declares an entity of the same name.
    static const QHash<QString, QChar> predefined = {{QStringLiteral("amp"), QLatin1Char('&')},
                                                     {QStringLiteral("lt"), QLatin1Char('<')},
                                                     {QStringLiteral("gt"), QLatin1Char('>')},
                                                     {QStringLiteral("quot"), QLatin1Char('"')},
                                                     {QStringLiteral("apos"), QLatin1Char('\'')}};
    auto p = predefined.constFind(name);
    if (p != predefined.constEnd()) {
        out += p.value();
        return;
    }
    // With no DTD no entity is found. An undeclared name, an external entity, or a reference at
    // the nesting limit is copied out unchanged, '&' and ';' included.
    Entity *ent = st->job.dtd ? st->job.dtd->findEntity(QStringView(name)) : nullptr;
    if (!ent || ent->isExternal() || depth >= MAX_ENTITY_NESTING) {
        out += QLatin1Char('&') + name + QLatin1Char(';');
        return;
    }
    // The replacement text is expanded in turn with literal false, so its line ends and tabs
    // become spaces, and with depth one higher; depth grows only here, as appendEntityText and
    // appendReference call each other.
    appendEntityText(st, ent->getValue(), false, depth + 1, out);
}

} // namespace

const State::Tag &tagOf(State *st, const xmlChar *local, const xmlChar *prefix)
{
    // The key is the pair of string addresses, not their text, with a null prefix part of the key;
    // a hit needs libxml2 to hand over the same interned string again.
    const auto key = qMakePair(static_cast<const void *>(local), static_cast<const void *>(prefix));
    auto it = st->tagCache.constFind(key);
    if (it != st->tagCache.constEnd())
        return it.value();
    Name *n;
    const QString l = str(local);
    // With a prefix the Name is made from both parts; without one it is made from the local part's
    // characters and length.
    if (prefix)
        n = Name::createtag(l, str(prefix));
    else
        n = Name::createtag(l.constData(), 0, l.size());
    // tagSeen keeps each Name once in job.tagNames, in the order first met, which the
    // address-keyed cache alone does not ensure.
    if (!st->tagSeen.contains(n)) {
        st->tagSeen.insert(n);
        st->job.tagNames.append(n);
    }
    // The declaration is looked up only when validating, and then job.dtd is used unchecked, so a
    // validating parse needs a DTD.
    const ElementDecl *decl = st->validating ? st->job.dtd->findElementDecl(n) : nullptr;
    // insert hands back the stored entry, so the reference returned is the cache's own Tag.
    return st->tagCache.insert(key, State::Tag{n, decl}).value();
}

void place(State *st, Ref<Element> &&e)
{
    // With no element open the node goes to job.top at once; otherwise it waits in kids until the
    // element above it ends and takeKids hands it over.
    if (st->stack.empty())
        st->job.top->addChild(e.get());
    else
        st->kids.push_back(std::move(e));
}

void takeKids(State *st, const State::Open &open)
{
    // open.kids is the size kids had when the element opened. For example, a mark of 5 and 8 kids
    // now gives 3 children, after which kids shrinks back to 5. When open.e is null, the nodes are
    // dropped, not appended.
    const size_t n = st->kids.size() - open.kids;
    if (open.e && n > 0)
        open.e->appendChildren(st->kids.data() + open.kids, n);
    st->kids.resize(open.kids);
}

void closeOpen(State *st)
{
    // Innermost first, so that each element takes only the nodes past its own mark before its
    // parent counts the rest.
    while (!st->stack.empty()) {
        takeKids(st, st->stack.back());
        st->stack.pop_back();
    }
    // What lies below the outermost element's mark has no open element left to take it.
    st->kids.clear();
}

void flushText(State *st)
{
    if (!st->pendingActive)
        return;
    // The flag is cleared and pending emptied even when nothing is built, so text read outside the
    // tree is thrown away. Text gathered across several character callbacks becomes one PCDATA
    // node at the place it began.
    st->pendingActive = false;
    if (building(st)) {
        Ref<Element> e = st->job.factory->createElement(
            nullptr, Element::PCDATA, Parser::namePCDATA(),
            TextCodec::fromUtf8(st->pending.data(), qsizetype(st->pending.size())), st->pendingPos.line,
            st->pendingPos.col);
        st->job.factory->parsed(e.get());
        place(st, std::move(e));
    }
    st->pending.clear();
}

void appendEntityText(State *st, const QString &text, bool literal, int depth, QString &out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Checked before each character, so the output can pass the limit by what one step appends
        // before std::length_error is thrown.
        if (out.size() > MAX_ATTRIBUTE_EXPANSION)
            throw std::length_error("attribute value too large");
        if (c != QLatin1Char('&')) {
            // white space in replacement text becomes a space
            if (!literal && (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')))
                out += QLatin1Char(' ');
            else
                out += c;
            continue;
        }
        // An '&' with no later ';' stays a plain character; otherwise everything up to the next
        // ';' is taken as the reference.
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0) {
            out += c;
            continue;
        }
        const QStringView ref = QStringView(text).mid(i + 1, semi - i - 1);
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "#x" reads hexadecimal, any other '#' decimal: "&#38;" gives '&' and "&#x41;" gives
            // 'A'. "&#X41;" goes to the decimal branch, fails, and is copied as written.
            const uint code = ref.startsWith(QLatin1String("#x")) ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
            if (ok) {
                const char32_t cp = char32_t(code);
                out += QString::fromUcs4(&cp, 1);
            } else {
                out += QStringView(text).mid(i, semi - i + 1);
            }
        } else {
            appendReference(st, ref.toString(), depth, out);
        }
        // The loop goes on after the ';'.
        i = semi;
    }
}

void noteAttributeEntities(const xmlChar *begin, const xmlChar *end, QStringList &names)
{
    // This works on the raw UTF-8 bytes. It stops at the first '&' with no ';' after it, and skips
    // character references and "&;".
    for (const xmlChar *p = begin; (p = static_cast<const xmlChar *>(memchr(p, '&', size_t(end - p))));) {
        const auto *semi = static_cast<const xmlChar *>(memchr(p, ';', size_t(end - p)));
        if (!semi)
            break;
        if (semi > p + 1 && p[1] != '#') {
            const QString name = TextCodec::fromUtf8(cstr(p + 1), int(semi - p - 1));
            if (!names.contains(name))
                names.append(name);
        }
        p = semi + 1;
    }
}

void recordXmlDeclaration(State *st)
{
    // The declaration as written, which the feeder keeps apart from what
    // libxml2 reads (a declaration at fault is cut and made to name UTF-8).
    const QString &written = st->feeder->writtenDeclaration();
    if (written.isEmpty())
        return;
    Ref<Element> pi =
        st->job.factory->createElement(st->job.top, Element::PI, Name::create(QStringLiteral("xml")), QString(), 1, 1);
    for (const XmlDeclaration::Part &part : XmlDeclaration::of(written).parts()) {
        if (part.name == u"version" || part.name == u"encoding" || part.name == u"standalone")
            st->job.factory->parsedAttribute(pi.get(), Name::create(part.name), part.value);
    }
    st->job.factory->parsed(pi.get());
}

void makeDoctypeNode(State *st, xmlParserCtxtPtr ctxt, const xmlChar *name)
{
    QString text;
    const QByteArray &rec = st->feeder->recorded();
    const qint64 end = absOffset(ctxt, ctxt->input->cur);
    // The recorded bytes are used only when the declaration's start is known and its end lies
    // within them; otherwise the text is rebuilt from the identifiers.
    if (st->doctypeStart >= 0 && end <= rec.size() && end > st->doctypeStart) {
        QByteArray raw = rec.mid(st->doctypeStart, end - st->doctypeStart);
        // "<!DOCTYPE", blanks, the name, then the rest up to the final '>'
        qsizetype i = 9;
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t' || raw[i] == '\n' || raw[i] == '\r'))
            ++i;
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r' &&
               raw[i] != '[' && raw[i] != '>')
            ++i;
        // The last '>' is used, so an internal subset's own '>'s stay in the text; if it comes
        // before i the text stays empty.
        qsizetype stop = raw.lastIndexOf('>');
        if (stop >= i)
            text = TextCodec::fromUtf8(raw.constData() + i, stop - i);
    } else {
        // PUBLIC is written with both identifiers, SYSTEM when there is only a URL, and nothing
        // when dtdURL is null.
        if (!st->job.publicId.isEmpty())
            text = QStringLiteral(" PUBLIC \"%1\" \"%2\"").arg(st->job.publicId, st->job.dtdURL);
        else if (!st->job.dtdURL.isNull())
            text = QStringLiteral(" SYSTEM \"%1\"").arg(st->job.dtdURL);
    }
    Ref<Element> e = st->job.factory->createElement(st->job.top, Element::DOCTYPE, Name::create(str(name)), text,
                                                    st->doctypePos.line, st->doctypePos.col);
    st->job.factory->parsed(e.get());
}

void makeContentNode(State *st, xmlParserCtxtPtr ctxt, int type, Name *tag, const QString &content,
                     const char *marker)
{
    if (!building(st))
        return;
    // Outside the root element, comments and PIs are kept only when the whole document is parsed.
    if (st->depth == 0 && st->job.mode != ParseJob::DOCUMENT)
        return;
    Pos p;
    // When the marker is not found behind the parser's position, the last position noted is used
    // instead; either is then shifted for a sub-document's prefix.
    if (!scanBack(ctxt, marker, p))
        p = st->lastPos;
    p = adjust(st, p);
    ElementFactory *f = st->job.factory;
    Ref<Element> e = f->createElement(nullptr, type, tag, QString(), p.line, p.col);
    // The content goes into a CDATA child, which is reported parsed before its parent.
    Ref<Element> c = f->createElement(e.get(), Element::CDATA, Parser::nameCDATA(), content, p.line, p.col);
    f->parsed(c.get());
    f->parsed(e.get());
    place(st, std::move(e));
}

} // namespace libxmlparse
} // namespace arbolex
