#include "editor/TextFormat.h"

#include "arbolex/util/TextCodec.h"

using arbolex::TextCodec;

bool TextFormat::writesByteOrderMark(const QByteArray &to) const
{
    using Kind = TextCodec::Kind;
    const Kind kind = TextCodec::kindOf(to);
    if (TextCodec::unitSize(kind) == 4)
        return byteOrderMark && TextCodec::unitSize(encoding) == 4;
    const bool unicode = kind == Kind::Utf8 || TextCodec::unitSize(kind) > 1;
    return unicode && (byteOrderMark || kind == Kind::Utf16);
}
