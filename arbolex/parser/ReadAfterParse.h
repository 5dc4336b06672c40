#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include <QString>

namespace arbolex {

// The text of an external general entity read again after its parse (as
// DTD generation does), from the URI that parse left in the entity: exactly
// what the parse would read, nothing without the parse's verdict, and
// nothing over the network.
class ReadAfterParse
{
public:
    ReadAfterParse() = delete;

    // The text decoded from its encoding, its text declaration left out.
    // A reference in network text (inNetworkText) reads no local file, as
    // in the parse. False with the reason when it cannot be read or
    // decoded.
    static bool entityText(const QString &uri, const QString &publicId, QString &text, QString *why,
                           bool inNetworkText = false);
};

} // namespace arbolex
