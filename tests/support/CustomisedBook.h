#pragma once

#include "support/FileBytes.h"

#include <QDir>
#include <QString>

// A book as people keep one: a local customisation layer over DocBook 4.5
// from the system catalog, which adds an element of its own through a local
// module, and chapters in local files named by external entities. Writes it
// into dir and returns the book's path (empty when a file cannot be
// written). The book is valid.
inline QString writeCustomisedBook(const QString &dir)
{
    const QDir d(dir);
    const bool ok =
        writeAll(d.filePath(QStringLiteral("custom.dtd")),
                 "<!ENTITY % local.para.char.mix \"| mine\">\n"
                 "<!ENTITY % intermod.redecl.module \"INCLUDE\">\n"
                 "<!ENTITY % rdbmods \"<!ENTITY &#37; mine SYSTEM 'mine.mod'>&#37;mine;\">\n"
                 "<!ENTITY % db PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
                 "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n%db;\n") &&
        writeAll(d.filePath(QStringLiteral("mine.mod")), "<!ELEMENT mine (#PCDATA)>\n") &&
        writeAll(d.filePath(QStringLiteral("ch1.xml")),
                 "<chapter id=\"c1\"><title>One</title><para>Tides <mine>high</mine> and low.</para></chapter>\n") &&
        writeAll(d.filePath(QStringLiteral("ch2.xml")),
                 "<chapter id=\"c2\"><title>Two</title><para>See <xref linkend=\"c1\"/>.</para></chapter>\n") &&
        writeAll(d.filePath(QStringLiteral("book.xml")),
                 "<?xml version=\"1.0\"?>\n"
                 "<!DOCTYPE book SYSTEM \"custom.dtd\" [\n"
                 "<!ENTITY ch1 SYSTEM \"ch1.xml\">\n"
                 "<!ENTITY ch2 SYSTEM \"ch2.xml\">\n"
                 "]>\n"
                 "<book><title>Tides</title>\n&ch1;\n&ch2;\n</book>\n");
    return ok ? d.filePath(QStringLiteral("book.xml")) : QString();
}
