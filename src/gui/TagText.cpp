/*
 * Produces the text written for a new node: markers() gives the delimiters around a selection,
 * serialise() the pretty-printed node, and caretAfter() with endOf() where the caret lands after
 * insertion. attributesText() supplies the attribute part that markers() puts inside a start tag.
 */
#include "gui/TagText.h"

#include "app/XMLOutputString.h"
#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/parser/AttDef.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/util/Name.h"

using arbolex::Element;

namespace {

// The Component Manager's reserved attribute name, written by its local name.
arbolex::Name *reservedSpaceName()
{
    // Made once, on the first call; saveAttributes compares against it by pointer, so only
    // attribute names that are this same object match.
    static arbolex::Name *const name = arbolex::Name::create(QStringLiteral("xml-space"), QStringLiteral("xml"));
    return name;
}

QString qualified(const arbolex::Name *name)
{
    return name ? name->toString() : QString();
}

} // namespace

TagText::Markers TagText::markers(const Element *e, int constraint, const arbolex::DTD *dtd)
{
    Markers m;
    if (!e)
        return m;
    switch (e->getType()) {
    case Element::ELEMENT: {
        const QString name = qualified(e->getTagName());
        const QString attributes = attributesText(e);
        // Only a VC document with a DTD looks up the declaration; otherwise decl stays null and
        // every element gets both a start and an end tag.
        const arbolex::ElementDecl *decl =
            constraint == VC && dtd && e->getTagName() ? dtd->findElementDecl(e->getTagName()) : nullptr;
        // An EMPTY declaration, e.g. for br, gives the start "<br/>" with any attributes before
        // the slash, and a null end, so nothing follows the selection.
        if (decl && decl->getContent().isEmpty()) {
            m.start = u'<' + name + attributes + QStringLiteral("/>");
        } else {
            m.start = u'<' + name + attributes + u'>';
            m.end = QStringLiteral("</") + name + u'>';
        }
        break;
    }
    case Element::COMMENT:
        m.start = QStringLiteral("<!--");
        m.end = QStringLiteral("-->");
        break;
    case Element::PI:
        m.start = QStringLiteral("<?");
        m.end = QStringLiteral("?>");
        break;
    case Element::CDATA:
        m.start = QStringLiteral("<![CDATA[");
        m.end = QStringLiteral("]]>");
        break;
    case Element::ENTITYREF:
        m.start = QStringLiteral("&");
        m.end = QStringLiteral(";");
        break;
    default:
        break;
    }
    return m;
}

QString TagText::attributesText(const Element *e)
{
    XMLOutputString out;
    saveAttributes(e, nullptr, out);
    // Flushed before toString() so the result holds everything written.
    out.flush();
    return out.toString();
}

void TagText::saveAttributes(const Element *e, const arbolex::Atom *ns, arbolex::XMLOutputStream &out)
{
    const arbolex::Attributes *list = e ? e->getAttributeList() : nullptr;
    if (!list)
        return;
    for (const arbolex::Attribute &a : *list) {
        out.write(' ');
        if (a.getName() == reservedSpaceName())
            out.writeChars(a.getName()->getName());
        else
            out.writeQualifiedName(a.getName(), ns);
        out.write('=');
        // Values are text, written quoted and escaped so that they read back
        // (also those that name entities or notations).
        out.writeQuotedString(a.getValue());
    }
}

bool TagText::isAttributeQualified(const Element *e, const arbolex::Name *name, const arbolex::DTD *dtd)
{
    // A missing DTD, element, tag or name, or an undeclared element or attribute, answers false.
    if (!dtd || !e || !e->getTagName() || !name)
        return false;
    const arbolex::ElementDecl *decl = dtd->findElementDecl(e->getTagName());
    const arbolex::AttDef *def = decl ? decl->findAttDef(name) : nullptr;
    if (!def)
        return false;
    const int t = def->getType();
    return t == arbolex::AttDef::ENTITY || t == arbolex::AttDef::ENTITIES || t == arbolex::AttDef::NOTATION;
}

QString TagText::serialise(const Element *e, std::shared_ptr<arbolex::DTD> dtd)
{
    if (!e)
        return QString();
    XMLOutputString out;
    out.setOutputStyle(arbolex::XMLOutputStream::PRETTY);
    out.setDTD(std::move(dtd));
    e->save(out, true);
    out.flush();
    return out.toString();
}

TagText::Position TagText::endOf(const QString &text, Position at)
{
    // Example: "<a>\n</a>" inserted at (3,5) has one line feed, the last at index 3, so it ends at
    // (4, 8-3-1) = (4,4); without a line feed only the column grows.
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    if (lastBreak < 0)
        return {at.line, at.column + int(text.size())};
    return {at.line + int(text.count(u'\n')), int(text.size() - lastBreak - 1)};
}

TagText::Position TagText::caretAfter(const Element *e, const QString &text, Position at)
{
    Position end = endOf(text, at);
    if (!e)
        return end;
    QString closing;
    switch (e->getType()) {
    case Element::ELEMENT:
        closing = QStringLiteral("</") + qualified(e->getTagName()) + u'>';
        break;
    case Element::COMMENT:
        closing = QStringLiteral("-->");
        break;
    case Element::CDATA:
        closing = QStringLiteral("]]>");
        break;
    // A processing instruction's caret lands two columns after the insertion point, just past
    // "<?", whatever the text holds.
    case Element::PI:
        return {at.line, at.column + 2};
    default:
        return end;
    }
    // The closing delimiter is the text's last characters, on its last line.
    if (text.endsWith(closing) && end.column >= closing.size())
        end.column -= int(closing.size());
    return end;
}
