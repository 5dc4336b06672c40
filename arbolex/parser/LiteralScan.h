#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include <QByteArray>

struct _xmlParserInput;

namespace arbolex {

// Reading back what libxml2 has just parsed: the quoted literal before a
// place, and the parameter-entity references it holds. libxml2 drops the
// start of an input's buffer as it reads on (all but a line's worth before
// its cursor, once little is left to read), so a literal is read back from
// the text the loader handed libxml2 (EntityInput::handed) wherever the
// buffer no longer holds it: what is read back does not depend on where the
// buffer stands. Only the document's own input is not the loader's.
class LiteralScan
{
public:
    LiteralScan() = delete;

    // The quoted literal that ends at p in the text of in (blanks before p
    // skipped), or nullptr: its first character and, in end, the closing
    // quote. A literal holds no quote of its own kind. nullptr too where
    // neither the buffer nor the handed text holds its start.
    static const unsigned char *before(_xmlParserInput *in, const unsigned char *p, const unsigned char **end);
    // The literal the parser has just read, when its cursor stands right
    // after the closing quote (as when it calls back on an entity value), or
    // nullptr.
    static const unsigned char *justRead(_xmlParserInput *in, const unsigned char **end);
    // Whether the quoted literal that ends at p in the text of in holds
    // exactly text (of length bytes). Where its start is gone from the
    // buffer and the input is not the loader's, what is left of it must be
    // the end of text: libxml2 reads no literal across the end of an input,
    // so a literal that ends in an input was written there whole.
    static bool holds(_xmlParserInput *in, const unsigned char *p, const unsigned char *text, int length);
    // The entity declaration whose system literal ends at p in the text of
    // in, written there whole ("<!ENTITY [%] name SYSTEM ..." or "...
    // PUBLIC ..."): what it declares, its name, public identifier (empty
    // when none) and system identifier. NO_DECLARATION for any other text.
    enum Declaration { NO_DECLARATION, GENERAL_ENTITY, PARAMETER_ENTITY };
    static Declaration entityDeclarationBefore(_xmlParserInput *in, const unsigned char *p, QByteArray &name,
                                               QByteArray &publicId, QByteArray &systemId);
    // The parameter-entity reference that starts at p (a '%') within
    // [p, end): its name, and in next where the text goes on after it.
    // False when no ';' ends it.
    static bool referenceAt(const unsigned char *p, const unsigned char *end, QByteArray &name,
                            const unsigned char **next);
};

} // namespace arbolex
