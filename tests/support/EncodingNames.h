#pragma once

// The names of every encoding the program knows: those the system's
// converter lists, and the table's own.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSet>

#include "arbolex/util/TextCodec.h"

// Each name the table of names knows once, whatever its case.
inline QList<QByteArray> encodingNames()
{
    QList<QByteArray> names = {"UTF-8",    "utf8",     "ISO-8859-1", "latin1",   "UTF-16",  "UTF-16LE", "UTF-16BE",
                               "UTF-32",   "UTF-32LE", "UTF-32BE",   "UCS-2",    "UCS2",    "CSUNICODE",
                               "ISO-10646-UCS-2", "UCS-4", "ISO-10646-UCS-4"};
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-l")});
    if (iconv.waitForFinished(30000)) {
        const QByteArray listed = iconv.readAllStandardOutput();
        // one name a line (or a list split by commas), each ending in "//"
        for (QByteArray name : QByteArray(listed).replace(',', '\n').split('\n')) {
            name = name.trimmed();
            if (name.endsWith("//"))
                name.chop(2);
            if (!name.isEmpty())
                names << name;
        }
    }
    QList<QByteArray> known;
    QSet<QByteArray> seen;
    for (const QByteArray &name : std::as_const(names)) {
        if (arbolex::TextCodec::kindOf(name) != arbolex::TextCodec::Kind::Unknown && !seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            known << name;
        }
    }
    return known;
}
