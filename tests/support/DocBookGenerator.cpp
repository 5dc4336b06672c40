/*
 * Builds a synthetic DocBook 4.5 book of at least a requested size and writes it to a file. make
 * appends whole chapters, each with eight sections holding six paragraphs, a three-item list and a
 * CDATA listing, until the buffer reaches the target. The words come from a generator whose state
 * starts at 42 on every call, so the same target always gives the same bytes. writeFile skips
 * writing when a file of fitting size already exists.
 */
#include "support/DocBookGenerator.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char *const words[] = {"parser", "element", "validation", "entity", "tree",   "document", "schema",
                             "node",   "buffer",  "attribute",  "editor", "memory", "content",  "model"};

QByteArray sentence(quint32 &seed, int n)
{
    QByteArray s;
    for (int i = 0; i < n; ++i) {
        // One linear congruential step; seed is passed by reference, so each call continues the
        // sequence where the previous one stopped.
        seed = seed * 1103515245u + 12345u;
        if (i)
            s += ' ';
        s += words[(seed >> 16) % (sizeof words / sizeof words[0])];
    }
    return s;
}

} // namespace

QByteArray DocBookGenerator::make(qint64 targetBytes)
{
    QByteArray out;
    out.reserve(targetBytes + 65536);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\"\n"
           "  \"http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd\">\n"
           "<book id=\"book\" lang=\"en\">\n"
           "<title>Generated book</title>\n";
    quint32 seed = 42;
    int chapter = 0;
    // Size is checked only between chapters, so the output exceeds the target by up to one chapter
    // plus the closing tag.
    while (out.size() < targetBytes) {
        ++chapter;
        const QByteArray c = "c" + QByteArray::number(chapter);
        out += "<chapter id=\"" + c + "\">\n<title>Chapter " + QByteArray::number(chapter) + "</title>\n";
        for (int s = 1; s <= 8; ++s) {
            const QByteArray sid = c + "s" + QByteArray::number(s);
            out += "<section id=\"" + sid + "\">\n<title>" + sentence(seed, 3) + "</title>\n";
            for (int p = 0; p < 6; ++p) {
                // The xref names the previous chapter; chapter 1 has none, so it names itself
                // (c1).
                out += "<para>" + sentence(seed, 12) + " <emphasis role=\"bold\">" + sentence(seed, 2) +
                       "</emphasis> &mdash; see <xref linkend=\"" + (chapter > 1 ? "c" + QByteArray::number(chapter - 1) : c) +
                       "\"/> and <link linkend=\"" + sid + "\">" + sentence(seed, 2) + "</link> &amp; " +
                       sentence(seed, 8) + ".</para>\n";
            }
            out += "<itemizedlist>\n";
            for (int i = 0; i < 3; ++i)
                out += "<listitem><para>" + sentence(seed, 6) + "</para></listitem>\n";
            out += "</itemizedlist>\n<programlisting><![CDATA[if (a < b) { run(); }]]></programlisting>\n</section>\n";
        }
        out += "</chapter>\n";
    }
    out += "</book>\n";
    return out;
}

bool DocBookGenerator::writeFile(const QString &path, qint64 targetBytes)
{
    const QFileInfo info(path);
    // An existing file is reused if its size lies in [target, target+65536); for 12288 that
    // accepts 12288 to 77823 bytes.
    if (info.exists() && info.size() >= targetBytes && info.size() < targetBytes + 65536)
        return true;
    const QByteArray data = make(targetBytes);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}
