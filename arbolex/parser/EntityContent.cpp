#include "arbolex/parser/EntityContent.h"

#include "arbolex/om/Document.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/Entity.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"

#include <QList>
#include <QSet>

#include <new>

namespace arbolex {

namespace {

bool isPredefined(QStringView name)
{
    return name == u"lt" || name == u"gt" || name == u"amp" || name == u"apos" || name == u"quot";
}

// The names text refers to as "&name;" (character references left out).
QList<QStringView> referencedNames(QStringView text)
{
    QList<QStringView> names;
    for (qsizetype i = text.indexOf(u'&'); i >= 0; i = text.indexOf(u'&', i + 1)) {
        const qsizetype end = text.indexOf(u';', i + 1);
        if (end < 0)
            break;
        if (end > i + 1 && text[i + 1] != u'#')
            names.append(text.mid(i + 1, end - i - 1));
    }
    return names;
}

// A literal whose replacement text is text: the literal's own character
// references are replaced when the declaration is read, so '&' and '%' go
// in as references, and the quote; a carriage return too, which a line end
// would otherwise become.
QString literal(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&#38;");
            break;
        case u'%':
            out += QLatin1String("&#37;");
            break;
        case u'"':
            out += QLatin1String("&#34;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace

QString entityContentProblem(const DTD &dtd, const Entity &entity)
{
    if (entity.getKind() != Entity::INTERNAL)
        return QString();

    // The entity and those its text refers to, in turn: each once.
    QList<const Entity *> declared{&entity};
    QSet<QString> seen{entity.getName()->getName()};
    for (qsizetype k = 0; k < declared.size(); ++k) {
        if (declared[k]->getKind() != Entity::INTERNAL)
            continue;
        const QString text = declared[k]->getValue();
        for (const QStringView name : referencedNames(text)) {
            if (isPredefined(name) || seen.contains(name.toString()))
                continue;
            seen.insert(name.toString());
            if (const Entity *e = dtd.findEntity(name); e && !e->isParameter())
                declared.append(e);
        }
    }

    QString text = QStringLiteral("<!DOCTYPE arbolex-entity [\n");
    bool notation = false;
    for (const Entity *e : declared) {
        const QString name = e->getName()->getName();
        switch (e->getKind()) {
        case Entity::INTERNAL:
            text += QLatin1String("<!ENTITY ") + name + u' ' + literal(e->getValue()) + QLatin1String(">\n");
            break;
        case Entity::UNPARSED:
            notation = true;
            text += QLatin1String("<!ENTITY ") + name + QLatin1String(" SYSTEM \"unparsed\" NDATA arbolex-n>\n");
            break;
        default: // an external parsed entity, whose text is not read here
            text += QLatin1String("<!ENTITY ") + name + QLatin1String(" \"\">\n");
            break;
        }
    }
    if (notation)
        text += QLatin1String("<!NOTATION arbolex-n SYSTEM \"n\">\n");
    text += QLatin1String("]>\n<arbolex-entity>&") + entity.getName()->getName() + QLatin1String(";</arbolex-entity>\n");

    DocumentRef d = makeRef<Document>();
    d->setFullParse(false);
    d->setIgnoreCase(dtd.isIgnoreCase());
    StringInputStream in(text);
    try {
        d->parse(in, QUrl(), true);
        return QString();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const XMLException &e) {
        const QList<ErrorMsg> &errors = d->getErrorMsg();
        return errors.isEmpty() ? e.message() : errors.first().getText();
    }
}

} // namespace arbolex
