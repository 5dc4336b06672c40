#include "app/file/NewWizardText.h"

#include <QRegularExpression>

#include "app/Util.h"
#include "app/XMLOutputString.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/TextCodec.h"
#include "arbolex/util/XMLOutputStream.h"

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

} // namespace

QString NewWizardText::entityValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'"') {
            out += QLatin1String("&#34;");
        } else if (c == u'%') {
            out += QLatin1String("&#37;");
        } else if (c == u'&') {
            const qsizetype n = referenceAt(value, i);
            if (n == 0) {
                out += QLatin1String("&amp;");
            } else {
                out += QStringView(value).mid(i, n);
                i += n - 1;
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> NewWizardText::entityLines(const QList<QPair<QString, QString>> &rows, QString *badName)
{
    QString lines;
    for (const auto &row : rows) {
        const QString name = row.first.trimmed();
        const QString value = row.second.trimmed();
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (!arbolex::Name::isXMLName(name)) {
            if (badName)
                *badName = name;
            return std::nullopt;
        }
        lines += QLatin1String("    <!ENTITY    ") + name + QLatin1String("    \"") + entityValue(value)
                 + QLatin1String("\" >\n");
    }
    return lines;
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

bool NewWizardText::isWritableEncoding(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return true;
    static const QRegularExpression encName(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
    return encName.match(n).hasMatch() && arbolex::TextCodec::create(n.toLatin1()) != nullptr;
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
        out.writeChars(systemLiteral(isBlank(relDTDPath) ? Util::getFile(urlDTD) : relDTDPath));
    }
    out.writeChars(u" [");
    out.writeNewLine();
    out.writeChars(u"<!--");
    out.writeNewLine();
    out.writeChars(u"    Description : ");
    if (!isBlank(desc))
        out.writeChars(XMLOutputStream::commentText(desc.trimmed()));
    out.writeNewLine();
    out.writeChars(u"    Author : ");
    if (!isBlank(author))
        out.writeChars(XMLOutputStream::commentText(author.trimmed()));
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
            std::fputs("NewWizard : NullPointer exeption, DTD를 읽어서template를 생성하지 못했다.\n", stderr);
            std::fflush(stderr);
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
