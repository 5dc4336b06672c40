#pragma once

// Text in an encoding as the system's converter (iconv) writes it: the
// bytes of a test file, made apart from the program's own codecs.

#include <QByteArray>
#include <QStringView>

#include <iconv.h>

// The bytes of text in the encoding, or an empty array when the converter
// does not know the encoding or has no bytes for a character of text.
inline QByteArray systemBytes(const char *encoding, QStringView text)
{
    const iconv_t cd = iconv_open(encoding, "UTF-16LE");
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray out(text.size() * 8 + 16, '\0');
    char *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char *outPtr = out.data();
    size_t room = size_t(out.size());
    const bool ok = iconv(cd, &in, &inLeft, &outPtr, &room) != size_t(-1)
                    && iconv(cd, nullptr, nullptr, &outPtr, &room) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        return QByteArray();
    out.truncate(outPtr - out.data());
    return out;
}
