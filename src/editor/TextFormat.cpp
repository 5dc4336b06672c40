#include "editor/TextFormat.h"

#include "arbolex/util/TextCodec.h"

using arbolex::TextCodec;

bool TextFormat::writesByteOrderMark(const QByteArray &to) const
{
    using Kind = TextCodec::Kind;
    const Kind kind = TextCodec::kindOf(to);
    const bool unicode = kind == Kind::Utf8 || TextCodec::unitSize(kind) > 1;
    if (!unicode)
        return false;
    if (byteOrderMark || kind == Kind::Utf16)
        return true;
    if (TextCodec::unitSize(kind) != 4)
        return false;
    // UTF-32 without a mark is read in one byte order by some readers and in
    // the other by others (the system's converter reads it little-endian,
    // Unicode's rule says big-endian): it gets one unless the declaration it
    // is written under names the byte order. Written in the encoding it was
    // read in, the text is taken to still name what it named then.
    const QByteArray &named = TextCodec::sameEncoding(to, encoding) ? declared : to;
    const Kind order = TextCodec::kindOf(named);
    return order != Kind::Utf32LE && order != Kind::Utf32BE;
}
