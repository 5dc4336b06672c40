#pragma once

#include <QByteArray>
#include <QStringView>

namespace arbolex {

// Writes text in UTF-7 so that every character ASCII can say in UTF-7 on its
// own stands as itself: the direct characters (letters, digits, blank, tab,
// CR, LF and ' ( ) , - . / : ?) and the optional direct ones
// (! " # $ % & * ; < = > @ [ ] ^ _ ` { | }), the marks of XML among them,
// so that an XML declaration and the markup read as ASCII. '+' is written
// "+-"; every other character (\ and ~ too) goes in modified base64 after
// a '+', its UTF-16 code units sixteen bits each. A base64 run ends with
// '-' where the next byte would otherwise be read as part of it (a base64
// letter or a '-') and at the end of the text; before any other character
// the character itself ends it. (The system's converter writes the optional
// direct characters in base64, which leaves a declaration no reader finds.)
class Utf7Encoder
{
public:
    // The bytes of text, every base64 run ended within it: texts written
    // one after the other read back as the texts joined. A lone surrogate
    // has no bytes in UTF-7: it is written '?' and unrepresentable is set.
    static QByteArray encode(QStringView text, bool *unrepresentable);
    // True when the character is written as itself.
    static bool writtenAsItself(char16_t c);
    // True when the system's converter knows the encoding under this name
    // (EncodingTable::systemName) as UTF-7.
    static bool isUtf7(const QByteArray &systemName);
};

} // namespace arbolex
