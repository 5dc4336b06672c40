#pragma once

// Inputs made to keep a parser busy: entity bombs, deep nesting and a huge
// DTD. The parser tests check what the parse of each ends with; the parser
// benchmark times the same inputs against libxml2 on its own.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace hostile {

// A document given as text.
struct Text
{
    const char *name;
    QString xml;
};

// Every one of these is refused as not well-formed.
inline QList<Text> texts()
{
    QString laughs = QStringLiteral("<!DOCTYPE a [<!ENTITY l0 \"lol\">");
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    laughs += QStringLiteral("]>");
    const QString big = QString(100000, QLatin1Char('x'));
    return {
        {"billion laughs in content", laughs + "<a>&l9;</a>"},
        {"billion laughs in an attribute", laughs + "<a b='&l9;'/>"},
        {"quadratic blowup in an attribute",
         QStringLiteral("<!DOCTYPE a [<!ENTITY x \"%1\">]><a b='%2'/>").arg(big, QStringLiteral("&x;").repeated(20000))},
        {"entity loop", QStringLiteral("<!DOCTYPE a [<!ENTITY x \"&y;\"><!ENTITY y \"&x;\">]><a>&x;</a>")},
        {"deep nesting", QStringLiteral("<a>").repeated(5000) + QStringLiteral("</a>").repeated(5000)},
    };
}

// A document whose DTD (and an entity it declares) lie in files beside it.
struct Files
{
    const char *name;
    QByteArray dtd;     // big.dtd
    QByteArray entity;  // part.xml
    QByteArray content; // inside the root <a>
    bool valid;         // else: not well-formed
};

inline QList<Files> files()
{
    // 12 MB of declarations, each a choice of 3,000 names.
    QByteArray names;
    QByteArray empties;
    for (int i = 0; i < 3000; ++i) {
        names += (i ? "|n" : "n") + QByteArray::number(i);
        empties += "<!ELEMENT n" + QByteArray::number(i) + " EMPTY>\n";
    }
    QByteArray big = "<!ELEMENT a (c0)>\n" + empties;
    for (int i = 0; big.size() < 12 * 1024 * 1024; ++i)
        big += "<!ELEMENT c" + QByteArray::number(i) + " (" + names + ")*>\n";

    // The bounds on entities hold for what is read from files as well.
    QByteArray laughs = "<!ELEMENT a ANY>\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10)
                  + "\">\n";

    return {
        {"12 MB DTD of long choices", big, QByteArray(), "<c0><n1/><n2999/></c0>", true},
        {"billion laughs in an external DTD", laughs, QByteArray(), "&l9;", false},
        {"deep nesting in an external entity",
         "<!ELEMENT a ANY><!ELEMENT b ANY><!ENTITY part SYSTEM \"part.xml\">",
         QByteArray("<b>").repeated(5000) + QByteArray("</b>").repeated(5000), "&part;", false},
    };
}

// Writes big.dtd, part.xml and doc.xml into dir: the path of doc.xml, or an
// empty string when a file could not be written.
inline QString write(const Files &input, const QString &dir)
{
    const auto put = [&](const char *name, const QByteArray &bytes) {
        QFile f(QDir(dir).filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    if (!put("big.dtd", input.dtd) || !put("part.xml", input.entity)
        || !put("doc.xml", "<!DOCTYPE a SYSTEM \"big.dtd\">\n<a>" + input.content + "</a>\n"))
        return QString();
    return QDir(dir).filePath(QStringLiteral("doc.xml"));
}

} // namespace hostile
