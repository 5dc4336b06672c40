/*
 * Reads, checks and writes the body of an XML declaration. read checks typed text by wrapping it
 * into a whole declaration and scanning that with XmlDeclaration. of takes a declaration node's
 * pseudo-attributes, and tries read on the node's text when it has no version attribute. applyTo
 * writes a body back as the node's attributes, and toString formats one. The is* checks judge each
 * value's form and are shared by read and of.
 */
#include "arbolex/util/DeclarationBody.h"

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/XmlDeclaration.h"

namespace arbolex {

namespace {

constexpr QStringView VERSION = u"version";
constexpr QStringView ENCODING = u"encoding";
constexpr QStringView STANDALONE = u"standalone";

} // namespace

bool DeclarationBody::isVersion(QStringView v)
{
    // "1." must be followed by at least one digit: "1.0" and "1.10" pass, while "1." and "2.0"
    // fail.
    if (v.size() < 3 || !v.startsWith(u"1."))
        return false;
    for (QChar c : v.sliced(2)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool DeclarationBody::isEncoding(QStringView name)
{
    for (QChar c : name) {
        if (c.unicode() > 0x7F)
            return false;
    }
    // Only ASCII names reach the form check, which wants a letter first and then letters, digits,
    // '.', '_' or '-'.
    return EncodingTable::isEncodingName(name.toLatin1());
}

bool DeclarationBody::isStandalone(QStringView v)
{
    return v == u"yes" || v == u"no";
}

std::optional<DeclarationBody> DeclarationBody::read(QStringView text)
{
    // The body is read as the declaration it makes, by the scanner every
    // reader of declarations uses: it must be that declaration whole, and
    // hold nothing but its parts.
    QString whole = QStringLiteral("<?xml ");
    whole += text;
    whole += u"?>";
    const XmlDeclaration declaration = XmlDeclaration::of(whole);
    bool onlyParts = false;
    const QList<XmlDeclaration::Part> parts = declaration.parts(&onlyParts);
    // The scan must end exactly at the appended "?>", and the parts must be all it found; text
    // with an early "?>" or a stray character fails, and so does an empty body, which gives no
    // parts.
    if (!declaration.closed() || declaration.length() != whole.size() || !onlyParts || parts.isEmpty())
        return std::nullopt;
    // version, then encoding, then standalone, the first required, none
    // twice, blanks between them
    static constexpr QStringView order[] = {VERSION, ENCODING, STANDALONE};
    static bool (*const valid[])(QStringView) = {&isVersion, &isEncoding, &isStandalone};
    DeclarationBody body;
    QString *const values[] = {&body.version, &body.encoding, &body.standalone};
    qsizetype next = 0; // the first of them that may still come
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const XmlDeclaration::Part &part = parts[i];
        // Parts after the first need a blank before them, so version="1.0"encoding="UTF-8" is
        // refused.
        if (i > 0 && !part.blankBefore)
            return std::nullopt;
        qsizetype k = next;
        // The search starts at next, so names must keep their order and none may repeat: a second
        // "encoding" after "encoding" searches from standalone on, reaches 3 and fails.
        while (k < 3 && part.name != order[k])
            ++k;
        // Only version may come first (k 0), and each value must pass the check for its own name.
        if (k == 3 || (i == 0 && k != 0) || !valid[k](part.value))
            return std::nullopt;
        *values[k] = part.value;
        next = k + 1;
    }
    return body;
}

bool DeclarationBody::isDeclaration(const Element *e)
{
    return e && e->getType() == Element::PI && e->getTagName()
           && e->getTagName()->toString().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

DeclarationBody DeclarationBody::of(const Element *declaration)
{
    DeclarationBody body;
    if (!declaration)
        return body;
    const QString version = declaration->getAttribute(VERSION);
    // A node without a version attribute may carry its body as text; if that text is not a valid
    // body, the attributes below are still read and the version stays 1.0.
    if (version.isNull()) {
        if (const std::optional<DeclarationBody> typed = read(declaration->getText()))
            return *typed;
    } else if (isVersion(version)) {
        // A version out of form is dropped, which leaves the default 1.0.
        body.version = version;
    }
    const QString encoding = declaration->getAttribute(ENCODING);
    if (isEncoding(encoding))
        body.encoding = encoding;
    const QString standalone = declaration->getAttribute(STANDALONE);
    if (isStandalone(standalone))
        body.standalone = standalone;
    return body;
}

QString DeclarationBody::toString() const
{
    // The version is always written; encoding and standalone are written only when they are not
    // null.
    QString out = QStringLiteral("version=\"") + version + u'"';
    if (!encoding.isNull())
        out += QStringLiteral(" encoding=\"") + encoding + u'"';
    if (!standalone.isNull())
        out += QStringLiteral(" standalone=\"") + standalone + u'"';
    return out;
}

void DeclarationBody::applyTo(Element *declaration) const
{
    if (!declaration)
        return;
    // Every attribute is removed first, so the three are added in order and no other attribute
    // remains.
    for (const Attribute &a : declaration->getAttributes())
        declaration->removeAttribute(a.getName());
    declaration->setAttribute(VERSION.toString(), version);
    if (!encoding.isNull())
        declaration->setAttribute(ENCODING.toString(), encoding);
    if (!standalone.isNull())
        declaration->setAttribute(STANDALONE.toString(), standalone);
    // The text is cleared so the node holds its body only as attributes; because a version
    // attribute is now set, of reads those attributes and ignores the text.
    declaration->setText(QString());
}

} // namespace arbolex
