#pragma once

#include <QString>
#include <QUrl>

namespace arbolex {

// The system XML catalog (Debian's xml-core catalog knows DocBook, XHTML and
// more), as the parser consults it before it reads an external DTD or
// entity. Catalog files are read from local files only, and what their own
// files raise (a catalog that is empty or not well-formed) is not the
// error of the document that happened to ask first.
class Catalog
{
public:
    Catalog() = delete;

    // What the catalog answers for a reference.
    struct Answer
    {
        // As the catalog gave it, a URL or a path; empty when the catalog
        // knows the reference by neither identifier.
        QString text;
        // Where the text points, as a read opens it.
        QUrl place;
        // Whether it is what the catalog supplies: a local file whose path,
        // as the read opens it, has no "." or ".." segment (a rewritten
        // prefix followed by such segments leads out of the catalog's
        // folder, to any file). Any other answer is read as what it names.
        bool supplied = false;

        bool known() const { return !text.isEmpty(); }
        // The answer text (or a reference as libxml2 hands it, a URL or an
        // absolute path) judged.
        static Answer of(const QString &text);
    };

    // Initialises libxml2, keeps its input to local files, so that no
    // catalog is fetched over the network, and loads the list of catalogs.
    // Does it once per process; every question asks for it first.
    static void initialize();

    // The answer for a public or system identifier (either may be empty).
    // The system identifier is asked with its dot segments removed, as a
    // URL reads.
    static Answer ask(const QString &publicId, const QString &systemId);

    // The local copy the catalog supplies for a DTD's public or system
    // identifier; an empty URL when the catalog knows neither or answers
    // with anything else.
    static QUrl resolve(const QString &publicId, const QString &systemId);
};

} // namespace arbolex
