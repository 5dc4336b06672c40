#include "arbolex/util/DeclarationBody.h"

#include "arbolex/om/Attributes.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/EncodingTable.h"
#include "arbolex/util/Name.h"

namespace arbolex {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Reads the text a part at a time.
class Scanner
{
public:
    explicit Scanner(QStringView text) : text(text) {}

    // Skips blanks; true when there was at least one.
    bool blanks()
    {
        const qsizetype start = at;
        while (at < text.size() && isBlank(text[at]))
            ++at;
        return at > start;
    }
    bool atEnd() const { return at >= text.size(); }
    bool startsWith(QStringView word) const { return text.sliced(at).startsWith(word); }
    // name Eq quoted-value, the value without its quotes; none when the
    // text here is not that.
    std::optional<QString> part(QStringView name)
    {
        if (!startsWith(name))
            return std::nullopt;
        at += name.size();
        blanks();
        if (atEnd() || text[at] != u'=')
            return std::nullopt;
        ++at;
        blanks();
        if (atEnd() || (text[at] != u'"' && text[at] != u'\''))
            return std::nullopt;
        const QChar quote = text[at++];
        const qsizetype close = text.indexOf(quote, at);
        if (close < 0)
            return std::nullopt;
        const QString value = text.sliced(at, close - at).toString();
        at = close + 1;
        return value;
    }

private:
    QStringView text;
    qsizetype at = 0;
};

constexpr QStringView VERSION = u"version";
constexpr QStringView ENCODING = u"encoding";
constexpr QStringView STANDALONE = u"standalone";

} // namespace

bool DeclarationBody::isVersion(QStringView v)
{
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
    return EncodingTable::isEncodingName(name.toLatin1());
}

bool DeclarationBody::isStandalone(QStringView v)
{
    return v == u"yes" || v == u"no";
}

std::optional<DeclarationBody> DeclarationBody::read(QStringView text)
{
    Scanner in(text);
    in.blanks();
    DeclarationBody body;
    const std::optional<QString> version = in.part(VERSION);
    if (!version || !isVersion(*version))
        return std::nullopt;
    body.version = *version;
    bool separated = in.blanks();
    if (separated && in.startsWith(ENCODING)) {
        const std::optional<QString> encoding = in.part(ENCODING);
        if (!encoding || !isEncoding(*encoding))
            return std::nullopt;
        body.encoding = *encoding;
        separated = in.blanks();
    }
    if (separated && in.startsWith(STANDALONE)) {
        const std::optional<QString> standalone = in.part(STANDALONE);
        if (!standalone || !isStandalone(*standalone))
            return std::nullopt;
        body.standalone = *standalone;
        in.blanks();
    }
    if (!in.atEnd())
        return std::nullopt;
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
    if (version.isNull()) {
        if (const std::optional<DeclarationBody> typed = read(declaration->getText()))
            return *typed;
    } else if (isVersion(version)) {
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
    for (const Attribute &a : declaration->getAttributes())
        declaration->removeAttribute(a.getName());
    declaration->setAttribute(VERSION.toString(), version);
    if (!encoding.isNull())
        declaration->setAttribute(ENCODING.toString(), encoding);
    if (!standalone.isNull())
        declaration->setAttribute(STANDALONE.toString(), standalone);
    declaration->setText(QString());
}

} // namespace arbolex
