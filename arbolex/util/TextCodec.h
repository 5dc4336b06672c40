#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstring>
#include <memory>

namespace arbolex {

// Converts between bytes in a named character encoding and text. A codec
// keeps state between calls in each direction, so a character whose bytes
// are split across two reads, or a surrogate pair split across two writes,
// comes out whole. Unicode encodings and ISO-8859-1 are converted by Qt, the
// others (EUC-KR, Shift_JIS, windows-1252, ...) by the system's iconv.
class TextCodec
{
public:
    ~TextCodec();
    TextCodec(const TextCodec &) = delete;
    TextCodec &operator=(const TextCodec &) = delete;

    // What an encoding name stands for. This one table decides for reading
    // (detection and decoding), writing, keeping bytes and the parse alike:
    // a name it does not know is unknown everywhere. Names are matched as
    // written, letter case aside; Qt's looser matching (which takes "UTF--8"
    // for UTF-8) has no say. Besides the Unicode encodings and ISO-8859-1,
    // the table knows what the system's iconv converts both ways and reads
    // as ASCII where an XML declaration stands (letters, digits, blanks and
    // the marks of a declaration), so that a declaration read as ASCII can
    // name it.
    enum class Kind {
        Unknown,
        Utf8,
        Latin1,     // ISO-8859-1: each byte is the character of its value
        SingleByte, // every byte on its own is one character or invalid
        MultiByte,  // a character may take more than one byte (EUC-KR, Shift_JIS, GBK, Big5, ...)
        Utf16,      // byte order from a byte-order mark
        Utf16LE,
        Utf16BE,
        Utf32, // byte order from a byte-order mark
        Utf32LE,
        Utf32BE,
    };
    static Kind kindOf(const QByteArray &name);
    // True when name has the form an XML declaration may give an encoding:
    // [A-Za-z] ([A-Za-z0-9._] | '-')*.
    static bool isEncodingName(const QByteArray &name);
    // Bytes a unit: 2 in UTF-16, 4 in UTF-32, 1 in the other known encodings, 0 unknown.
    static int unitSize(Kind kind);
    static int unitSize(const QByteArray &name) { return unitSize(kindOf(name)); }
    // True when the two names are the same encoding (letter case aside, and
    // the names this table takes for one another).
    static bool sameEncoding(const QByteArray &a, const QByteArray &b);
    // True when an XML declaration that names `declared` tells the truth
    // about text read in `readAs`: the same encoding, or the plain UTF-16 or
    // UTF-32 whose byte order a mark gave (readAs "UTF-16LE", declared
    // "UTF-16"). A declaration that names a byte order must name the one
    // read; an unknown name agrees with nothing.
    static bool declarationAgrees(const QByteArray &declared, const QByteArray &readAs);

    // A codec for the encoding name (case does not matter), or nullptr when
    // the table above does not know it.
    static std::unique_ptr<TextCodec> create(const QByteArray &name);

    // The encoding of a document from its first bytes: a byte-order mark
    // decides, else the encoding of an XML declaration, else "UTF-8". The
    // declaration is looked at up to its end, however long: head must hold
    // it (see holdsDeclarationEnd).
    static QByteArray detect(const QByteArray &head);
    // True when head holds all that detect() looks at: a byte-order mark, or
    // enough to tell that no XML declaration starts it, or the '>' that ends
    // the declaration. Only from `from` on is searched for the '>' (a caller
    // that reads in pieces passes the size the head had before the last one).
    static bool holdsDeclarationEnd(QByteArrayView head, qsizetype from = 0);

    // The encoding named by an XML declaration at the start of text that is
    // already decoded, or an empty name when there is none. The declaration
    // is found as detect() finds it in bytes: "<?xml" and a blank start it.
    static QByteArray declaredEncoding(QStringView text);
    // True when text starts with an XML declaration ("<?xml" and a blank).
    static bool startsWithDeclaration(QStringView text);

    QByteArray name() const { return m_name; }

    // Decodes the next piece of input. Bytes of an incomplete character at
    // the end are kept for the next call. A byte-order mark at the very
    // start is dropped and remembered (hadByteOrderMark).
    QString decode(const char *data, qsizetype size);
    QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
    // Ends the input: bytes of a character left incomplete become U+FFFD.
    QString finishDecoding();
    // Decodes a whole input: decode(), then finishDecoding().
    QString decodeAll(const QByteArray &bytes)
    {
        // two statements: the operands of + are not evaluated in order
        QString text = decode(bytes);
        text += finishDecoding();
        return text;
    }
    bool hadByteOrderMark() const { return m_hadBom; }
    // True once any input could not be decoded (it became U+FFFD). In UTF-16
    // and UTF-32 that includes lone surrogates and values above U+10FFFF.
    bool hasDecodingError() const { return m_decodeError; }

    // Encodes the next piece of text. With writeByteOrderMark set, the first
    // call puts a byte-order mark in front (Unicode encodings only).
    QByteArray encode(QStringView text);
    // Ends the output (a lone high surrogate left over is an error).
    QByteArray finishEncoding();
    void setWriteByteOrderMark(bool on) { m_writeBom = on; }
    // True once a character could not be represented in the encoding; such
    // characters are written as '?', so a caller must not pretend the output
    // holds the text.
    bool hasEncodingError() const { return m_encodeError; }

    // Starts over in both directions.
    void reset();

    // Keeping bytes, for a text that is read and written back: in UTF-8 and
    // the other byte encodings, a byte 0x80-0xFF that is not valid where it
    // stands decodes to a code point of its own, U+DC80-U+DCFF (0xDC00 plus
    // the byte), instead of U+FFFD; and such a code point encodes back to its
    // byte wherever no high surrogate stands right before it. In UTF-16 and
    // UTF-32 every byte of a unit that is no character (a lone surrogate, a
    // value above U+10FFFF) or of a unit cut off by the end decodes so, any
    // byte value: U+DC00-U+DCFF; and every such code point encodes back to
    // its byte. Off by default.
    void setKeepInvalidBytes(bool on);
    bool keepsInvalidBytes() const { return m_keepBytes; }
    // True once a byte was kept while decoding.
    bool hasKeptBytes() const { return m_keptBytes; }
    // The byte 0x80-0xFF that text[i] keeps, or -1: a code unit
    // U+DC80-U+DCFF with no high surrogate before it. (Text read in UTF-16
    // or UTF-32 keeps bytes below 0x80 as U+DC00-U+DC7F too.)
    static int keptByteAt(QStringView text, qsizetype i)
    {
        const char16_t c = text[i].unicode();
        if (c < 0xDC80 || c > 0xDCFF || (i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())))
            return -1;
        return c - 0xDC00;
    }
    // Text from UTF-8, every character as it stands: QString::fromUtf8 takes
    // a U+FEFF at the start for a byte-order mark and drops it.
    static QString fromUtf8(const char *utf8, qsizetype size)
    {
        QString text = QString::fromUtf8(utf8, size);
        if (size >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF')
            text.prepend(QChar(0xFEFF));
        return text;
    }
    static QString fromUtf8(const char *utf8) { return fromUtf8(utf8, utf8 ? qsizetype(std::strlen(utf8)) : 0); }

    // The UTF-8 of text with every kept byte written as that byte (a lone
    // surrogate otherwise becomes '?'): a parse of it meets the bytes as the
    // file holds them.
    static QByteArray toUtf8KeepingBytes(QStringView text);

private:
    explicit TextCodec(const QByteArray &name);
    struct Impl;
    QByteArray m_name;
    Kind m_kind = Kind::Unknown;
    std::unique_ptr<Impl> d;
    bool m_hadBom = false;
    bool m_atStart = true;
    bool m_writeBom = false;
    bool m_bomWritten = false;
    bool m_decodeError = false;
    bool m_encodeError = false;
    bool m_keepBytes = false;
    bool m_keptBytes = false;
    bool m_lastEncodedHigh = false; // the text last encoded ended with a high surrogate
    bool m_keptWritten = false;     // a kept byte was encoded

    QString decodeUtf8KeepingBytes(QByteArrayView in);
    QString decodeWide(QByteArrayView in, bool final);
    QByteArray encodeWideKeepingBytes(QStringView text);
    QByteArray encodeUtf8KeepingBytes(QStringView text);
    QByteArray encodeText(QStringView text);
};

} // namespace arbolex
