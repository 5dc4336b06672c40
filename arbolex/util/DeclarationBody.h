#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace arbolex {

class Element;

// What stands between "<?xml " and "?>" in an XML declaration: a version
// ("1." and digits), then optionally an encoding name, then optionally
// standalone "yes" or "no", in that order. A declaration node keeps them as
// its pseudo-attributes version, encoding and standalone.
class DeclarationBody
{
public:
    QString version = QStringLiteral("1.0");
    QString encoding;   // null: none
    QString standalone; // null: none

    // A body as typed: the parts in their order, each name, "=" and a value
    // in single or double quotes, with blanks between the parts and around
    // "=" and the whole; nothing else. None when the text is not one.
    static std::optional<DeclarationBody> read(QStringView text);
    // The body a declaration node writes: its pseudo-attributes where they
    // are in form (a version that is not becomes 1.0); other attributes are
    // left out. A node without a version of its own whose text is a body
    // gives that body.
    static DeclarationBody of(const Element *declaration);
    // A processing instruction whose target is "xml" in any letter case:
    // only a declaration may carry that target.
    static bool isDeclaration(const Element *e);

    // version="1.0" encoding="UTF-8" standalone="yes", as far as it has them.
    QString toString() const;
    // Makes these the node's pseudo-attributes, in order; any other
    // attribute and any text of the node go.
    void applyTo(Element *declaration) const;

    static bool isVersion(QStringView v);
    static bool isEncoding(QStringView name);
    static bool isStandalone(QStringView v);

    bool operator==(const DeclarationBody &) const = default;
};

} // namespace arbolex
