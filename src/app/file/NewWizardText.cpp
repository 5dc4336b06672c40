#include "app/file/NewWizardText.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QUrl>

#include "app/Util.h"
#include "app/XMLOutputString.h"
#include "editor/LineList.h"
#include "editor/LineMan.h"
#include "editor/LineSplitter.h"
#include "editor/TextFile.h"
#include "editor/TextFormat.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XMLOutputStream.h"
#include "arbolex/util/XmlChars.h"

#include <cstdio>
#include <stdexcept>

using arbolex::XMLOutputStream;

namespace {

bool isBlank(const QString &s)
{
    return s.trimmed().isEmpty();
}

// A character or entity reference at text[i] ("&name;", "&#10;", "&#x1F;");
// its length, or 0.
qsizetype referenceAt(const QString &text, qsizetype i)
{
    static const QRegularExpression reference(
        QStringLiteral("\\G&(?:#[0-9]+|#x[0-9A-Fa-f]+|[^\\s&;#%\"<>]+);"));
    const QRegularExpressionMatch m = reference.match(text, i);
    if (!m.hasMatch())
        return 0;
    const QString body = m.captured().mid(1, m.capturedLength() - 2);
    if (body.startsWith(u'#') || arbolex::Name::isXMLName(body))
        return m.capturedLength();
    return 0;
}

// The character a character reference ("&#60;", "&#x3C;") stands for; a
// value beyond Unicode as 0x110000.
char32_t referencedChar(QStringView reference)
{
    const bool hex = reference.startsWith(u"&#x");
    const QStringView digits = reference.mid(hex ? 3 : 2, reference.size() - (hex ? 4 : 3));
    char32_t c = 0;
    for (const QChar d : digits) {
        const char16_t u = d.unicode(); // an ASCII digit, or a hex digit after "&#x"
        c = c * (hex ? 16 : 10) + char32_t(u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10);
        if (c > 0x10FFFF)
            return 0x110000;
    }
    return c;
}

// The characters that XML predefines, by entity name, and the one value a
// declaration of each may give (the character as a reference; "<" and "&"
// escaped twice, so that a reference still reads as the character).
struct Predefined
{
    const char16_t *name;
    char16_t character;
    const char *declared;
};
constexpr Predefined PREDEFINED_ENTITIES[] = {
    {u"lt", u'<', "&#38;#60;"}, {u"gt", u'>', "&#62;"},   {u"amp", u'&', "&#38;#38;"},
    {u"apos", u'\'', "&#39;"},  {u"quot", u'"', "&#34;"},
};

// A whole text as the lines of the line store.
void setLines(LineMan &store, const QString &text)
{
    LineList list(text.size());
    LineSplitter splitter(list);
    splitter.feed(text);
    splitter.finish();
    store.setLines(std::move(list));
}

} // namespace

QString NewWizardText::entityValue(const QString &value)
{
    // The literal is read twice: its character references are replaced
    // when the declaration is read, and what that gives is read as content
    // where the entity is used. So '&' and '<' reach the replacement text as
    // references ("&#38;#38;" gives "&#38;", which gives "&"), as does the
    // '>' of "]]>" and a carriage return, which content would not keep; '"'
    // would end the literal and '%' start a parameter-entity reference.
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&#38;#38;");
            break;
        case u'<':
            out += QLatin1String("&#38;#60;");
            break;
        case u'>':
            if (i >= 2 && value.at(i - 1) == u']' && value.at(i - 2) == u']')
                out += QLatin1String("&#38;#62;");
            else
                out += c;
            break;
        case u'\r':
            out += QLatin1String("&#38;#13;");
            break;
        case u'"':
            out += QLatin1String("&#34;");
            break;
        case u'%':
            out += QLatin1String("&#37;");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::optional<QString> NewWizardText::entityLines(const QList<QPair<QString, QString>> &rows, EntityRefusal *refusal)
{
    auto refuse = [refusal](EntityFault fault, const QString &name, const QString &detail) {
        if (refusal)
            *refusal = EntityRefusal{fault, name, detail};
        return std::nullopt;
    };
    QString lines;
    for (const auto &row : rows) {
        const QString name = row.first.trimmed();
        const QString value = row.second.trimmed();
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (!arbolex::Name::isXMLName(name))
            return refuse(BAD_NAME, name, QString());
        QString written;
        for (const Predefined &p : PREDEFINED_ENTITIES) {
            if (name != QStringView(p.name))
                continue;
            // The character itself, or a reference to it.
            const bool same = value == QChar(p.character)
                              || (referenceAt(value, 0) == value.size() && value.startsWith(QLatin1String("&#"))
                                  && referencedChar(value) == p.character);
            if (!same)
                return refuse(PREDEFINED, name, QString(QChar(p.character)));
            written = QString::fromLatin1(p.declared);
        }
        if (written.isNull()) {
            if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(value))
                return refuse(BAD_CHARACTER, name, arbolex::characterCode(bad.code));
            written = entityValue(value);
        }
        lines += QLatin1String("    <!ENTITY    ") + name + QLatin1String("    \"") + written + QLatin1String("\" >\n");
    }
    return lines;
}

NewWizardText::CommentRefusal NewWizardText::commentRefusal(const QString &text)
{
    if (const arbolex::NonXmlChar bad = arbolex::firstNonXmlChar(text))
        return {COMMENT_CHARACTER, arbolex::characterCode(bad.code)};
    // A line end follows each value in the comment: a '-' at the end is no
    // harm.
    if (text.contains(QLatin1String("--")))
        return {COMMENT_HYPHENS, QString()};
    return {};
}

QString NewWizardText::systemLiteral(const QString &path)
{
    if (!path.contains(u'"'))
        return u'"' + path + u'"';
    if (!path.contains(u'\''))
        return u'\'' + path + u'\'';
    // Both quotes: the double quote as the URI escape it stands for.
    return u'"' + QString(path).replace(u'"', QLatin1String("%22")) + u'"';
}

QString NewWizardText::systemReference(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

NewWizardText::EncodingFault NewWizardText::readsBack(const QString &text)
{
    LineMan written;
    setLines(written, text);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    // New text has the format the source view gives a new document.
    const TextFile::WriteResult w = TextFile::encode(written.snapshot(), TextFormat(), bytes);
    if (!w.ok)
        return w.badLine > 0 && !w.unknownEncoding && !w.readsBackOther ? ENCODING_CHARACTERS : ENCODING_UNREADABLE;
    bytes.close();
    bytes.open(QIODevice::ReadOnly);
    TextFile::ReadResult r = TextFile::read(bytes, bytes.size());
    if (!r.ok || r.unknownEncoding || r.decodingErrors || r.keptBytes)
        return ENCODING_UNREADABLE;
    LineMan read;
    read.setLines(std::move(r.lines));
    if (read.size() != written.size())
        return ENCODING_UNREADABLE;
    for (int i = 0; i < read.size(); ++i) {
        if (read.getString(i) != written.getString(i))
            return ENCODING_UNREADABLE;
    }
    return ENCODING_OK;
}

NewWizardText::EncodingFault NewWizardText::readsBack(const arbolex::DTD *dtd, arbolex::Name *root) const
{
    return readsBack(compose(dtd, root, nullptr, true));
}

bool NewWizardText::isWritableEncoding(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return true;
    static const QRegularExpression encName(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    if (!encName.match(n).hasMatch() || !arbolex::TextCodec::create(n.toLatin1()))
        return false;
    // A small document of every kind of line the wizard writes.
    NewWizardText t;
    t.choice = WELLFORMED;
    t.encoding = n;
    t.desc = QStringLiteral("<test> & \"quotes\"");
    t.entityText = QStringLiteral("    <!ENTITY    e    \"x\" >\n");
    return readsBack(t.write(nullptr, arbolex::Name::create(QStringLiteral("doc")))) == ENCODING_OK;
}

void NewWizardText::templateDTD(const arbolex::DTD *dtd, arbolex::Name *root, XMLOutputStream &out,
                                bool skeleton) const
{
    const QString rootName = root ? root->getName() : QString();
    out.writeChars(u"<?xml version=\"");
    out.writeChars(version);
    out.write('"');
    if (!isBlank(encoding)) {
        out.writeChars(u" encoding=\"");
        out.writeChars(encoding.trimmed());
        out.write('"');
    }
    if (!isBlank(standalone)) {
        out.writeChars(u" standalone=\"");
        out.writeChars(standalone.trimmed());
        out.write('"');
    }
    out.writeChars(u"?>");
    out.writeNewLine();

    out.writeChars(u"<!DOCTYPE ");
    out.writeChars(rootName);
    if (choice == VALID && !urlDTD.isEmpty()) {
        out.writeChars(u" SYSTEM ");
        out.writeChars(systemLiteral(systemReference(isBlank(relDTDPath) ? Util::getFile(urlDTD) : relDTDPath)));
    }
    out.writeChars(u" [");
    out.writeNewLine();
    out.writeChars(u"<!--");
    out.writeNewLine();
    out.writeChars(u"    Description : ");
    if (!isBlank(desc))
        out.writeChars(desc.trimmed());
    out.writeNewLine();
    out.writeChars(u"    Author : ");
    if (!isBlank(author))
        out.writeChars(author.trimmed());
    out.writeNewLine();
    out.writeChars(u"-->");
    out.writeNewLine();
    out.writeChars(entityText);
    out.writeChars(u"]>");
    out.writeNewLine();

    if (choice == VALID && skeleton) {
        Util::templateDTD(dtd, root, out);
    } else {
        out.write('<');
        out.writeChars(rootName);
        out.write('>');
        out.writeNewLine();
        out.writeChars(u"</");
        out.writeChars(rootName);
        out.write('>');
    }
}

QString NewWizardText::write(const arbolex::DTD *dtd, arbolex::Name *root, bool *fellBack) const
{
    return compose(dtd, root, fellBack, false);
}

QString NewWizardText::compose(const arbolex::DTD *dtd, arbolex::Name *root, bool *fellBack, bool quiet) const
{
    if (fellBack)
        *fellBack = false;
    {
        XMLOutputString out;
        out.setOutputStyle(XMLOutputStream::PRETTY);
        try {
            templateDTD(dtd, root, out, true);
            out.close();
            return out.toString();
        } catch (const std::invalid_argument &) {
            if (!quiet) {
                std::fputs("NewWizard : NullPointer exeption, DTD를 읽어서template를 생성하지 못했다.\n", stderr);
                std::fflush(stderr);
            }
        }
    }
    if (fellBack)
        *fellBack = true;
    XMLOutputString out;
    out.setOutputStyle(XMLOutputStream::PRETTY);
    templateDTD(dtd, root, out, false);
    out.close();
    return out.toString();
}
