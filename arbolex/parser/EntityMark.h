#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include "arbolex/parser/LoadRule.h"

#include <QByteArray>
#include <QString>

namespace arbolex {

// The verdict a declaration got, kept in libxml2's entity: libxml2 takes
// the reference from the entity's URI whenever it reads the entity, so the
// URI becomes "<mark><verdict>:<text>:<name>:<reference>", <text> saying
// who named the entity and whether that text held local text, <name> the
// entity's name (escaped), for the reasons that name it. An internal
// general entity has a mark too, with no reference: <text> is its
// replacement text. Only the loader writes a mark: every declaration it
// judges gets one, whatever its system identifier held, so a mark written
// in a document is no more than the reference inside the loader's own.
class EntityMark
{
public:
    EntityMark() = delete;

    static QByteArray write(LoadRule::Verdict verdict, const LoadRule::Text &namedBy, const QByteArray &name,
                            const QString &reference);
    // Reads a mark back; false for a URI without one.
    static bool read(const QString &uri, LoadRule::Verdict *verdict, LoadRule::Text *namedBy, QString *reference,
                     QString *name = nullptr);
    static bool isMarked(const char *uri);
    // The reference a URI left by a parse names, marked or not, and the
    // verdict (REFUSED_UNJUDGED when it has none).
    static QString location(const QString &uri, LoadRule::Verdict *verdict);
};

} // namespace arbolex
