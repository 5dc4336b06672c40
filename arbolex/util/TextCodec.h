#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstring>
#include <memory>

#include "arbolex/util/EncodingTable.h"

namespace arbolex {

// Converts between bytes in a named character encoding and text, for the
// encodings the name table (EncodingTable) knows. A codec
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

    // The name table's answers, for the codec's users (see EncodingTable).
    using Kind = EncodingTable::Kind;
    static Kind kindOf(const QByteArray &name) { return EncodingTable::kindOf(name); }
    static bool isEncodingName(const QByteArray &name) { return EncodingTable::isEncodingName(name); }
    static bool isEbcdic(const QByteArray &name) { return EncodingTable::isEbcdic(name); }
    static int unitSize(Kind kind) { return EncodingTable::unitSize(kind); }
    static int unitSize(const QByteArray &name) { return EncodingTable::unitSize(name); }
    static bool sameEncoding(const QByteArray &a, const QByteArray &b) { return EncodingTable::sameEncoding(a, b); }
    static bool declarationAgrees(const QByteArray &declared, const QByteArray &readAs)
    {
        return EncodingTable::declarationAgrees(declared, readAs);
    }

    // A codec for the encoding name (case does not matter), or nullptr when
    // the name table does not know it. It reads as EncodingTable::systemName
    // says and writes as EncodingTable::standardName says: EUC-KR is read
    // as CP949, so that CP949 bytes labelled EUC-KR show what they meant,
    // but a character EUC-KR lacks cannot be written (hasEncodingError).
    // Likewise the names of UCS-2 are read as UTF-16 and written as UCS-2
    // (setUcs2).
    static std::unique_ptr<TextCodec> create(const QByteArray &name);
    // For a name this program reads more leniently than its standard reader
    // does (EUC-KR, read as CP949): a codec that reads as that reader reads
    // (the system's converter under the name, as libxml2 reads it), to
    // judge what a save writes by. nullptr for the other names, which
    // create() reads as their standard reader does.
    static std::unique_ptr<TextCodec> createStandardReader(const QByteArray &name);

    // The encoding of a document from its first bytes: a byte-order mark
    // decides, else the first bytes of "<?xml" in UTF-16 or of any character
    // in UTF-32 (either byte order), else the encoding of an XML declaration
    // (XmlDeclaration), else "UTF-8". Bytes that start "<?xm" in EBCDIC are
    // in the EBCDIC encoding their declaration names (see refusal when it
    // names none); a declaration read as ASCII names no EBCDIC encoding.
    // head must hold the declaration up to its end (XmlDeclaration::holdsEnd).
    static QByteArray detect(QByteArrayView head);
    // Why a document that starts with head is not read, or an empty text:
    // one in EBCDIC whose declaration names no EBCDIC encoding known here
    // (none, an unknown one, or one of another kind) is not, as it would be
    // read in a code page it may not be in, showing other characters.
    static QString refusal(QByteArrayView head);
    // True when no byte has its high bit set.
    static bool isAscii(QByteArrayView bytes);

    QByteArray name() const { return m_name; }
    Kind kind() const { return m_kind; }

    // Decodes the next piece of input. Bytes of an incomplete character at
    // the end are kept for the next call. A byte-order mark at the very
    // start is dropped and remembered (hadByteOrderMark).
    // Bytes that cannot be decoded: in the byte encodings each byte that
    // cannot start a character where it stands is one (and decoding goes on
    // with the byte after it); a character a converter held back (to join
    // a mark to it) comes out before it.
    QString decode(const char *data, qsizetype size);
    QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
    // Ends the input: the first byte of a character left incomplete cannot
    // be decoded, and decoding goes on after it; a character a converter
    // held back comes out.
    QString finishDecoding();
    // The start of the input was read elsewhere (a reader that passes plain
    // ASCII around the codec): a U+FEFF from now on is a character.
    void markStarted() { m_atStart = false; }
    // Decodes a whole input: decode(), then finishDecoding().
    QString decodeAll(const QByteArray &bytes)
    {
        // two statements: the operands of + are not evaluated in order
        QString text = decode(bytes);
        text += finishDecoding();
        return text;
    }
    bool hadByteOrderMark() const { return m_hadBom; }
    // Matching lines to the bytes they were read from (encodings the
    // system's converter handles): while on, decoding notes which byte gave
    // each line end (see takeLineEnds).
    void setTrackLineEnds(bool on);
    // For each CR and LF of the text decoded since the last call, in order:
    // where the byte that gave it on its own (0x0A, 0x0D, or one that reads
    // as either) stands in the input, counted from the start; -1 when no
    // such byte gave it (a line end written in another form, as UTF-7 may).
    QList<qint64> takeLineEnds();
    // True once any input could not be decoded (it became U+FFFD). In UTF-16
    // and UTF-32 that includes lone surrogates and values above U+10FFFF.
    bool hasDecodingError() const;

    // Encodes the next piece of text. With writeByteOrderMark set, the first
    // call puts a byte-order mark in front (Unicode encodings only). The
    // designation some encodings write at the start (ISO-2022-KR's
    // ESC $ ) C) is written once, after the XML declaration the text starts
    // with, where a read finds the declaration first: until it is known where
    // that ends, the text is held (finishEncoding writes what is held).
    QByteArray encode(QStringView text);
    // Ends the output (a lone high surrogate left over is an error).
    QByteArray finishEncoding();
    // The designation encode() writes once (see above); empty in the
    // encodings that write none.
    QByteArray designation() const;
    // For a text written in parts, each encoded on its own (the edited runs
    // of a save): the designation goes `at` units into the text encoded
    // from now on, or nowhere when at is -1, instead of after the
    // declaration that text starts with. Until reset().
    void placeDesignation(qsizetype at);
    void setWriteByteOrderMark(bool on) { m_writeBom = on; }
    // UTF-16 written as UCS-2, for the bytes of a text that goes under a
    // name of UCS-2 (EncodingTable::isUcs2), whose readers refuse a
    // surrogate: a character beyond U+FFFF cannot be represented (it is
    // written as '?', and hasEncodingError says so). Reading is not
    // changed: a surrogate pair still reads as its character. create()
    // turns it on for the names of UCS-2; in the other encodings it does
    // nothing.
    void setUcs2(bool on) { m_ucs2 = on; }
    bool isUcs2() const { return m_ucs2; }
    // True once a character could not be represented in the encoding; such
    // characters are written as '?', so a caller must not pretend the output
    // holds the text.
    bool hasEncodingError() const { return m_encodeError; }

    // Starts over in both directions.
    void reset();

    // In an encoding whose bytes depend on the bytes before them: bytes
    // that take a reader back to its first state from whatever shift it is
    // in (ESC ( B in ISO-2022-JP, SI in ISO-2022-KR) and that read as
    // nothing in the first state; empty when the encoding has none such
    // (UTF-7 ends base64 with '-', which reads as '-' outside it).
    QByteArray backToStart() const;

    // Keeping bytes, for a text that is read and written back: a byte that
    // cannot be decoded where it stands decodes to the code unit of its own
    // that keptUnit gives, instead of U+FFFD, and such a unit encodes back
    // to its byte. In UTF-8 and the other byte encodings those are bytes
    // 0x80-0xFF that no character starts with where they stand, and in the
    // encodings whose bytes depend on the bytes before them any byte the
    // state refuses; in UTF-16 and UTF-32 every byte of a unit that is no
    // character (a lone surrogate, a value above U+10FFFF) or of a unit cut
    // off by the end. Off by default.
    void setKeepInvalidBytes(bool on);
    bool keepsInvalidBytes() const { return m_keepBytes; }
    // True once a byte was kept while decoding.
    bool hasKeptBytes() const;

    // The one rule of kept bytes, for every reader, writer and parse of a
    // text: the byte b is kept as the unit 0xDC00 + b (U+DC00-U+DCFF), a low
    // surrogate with no high surrogate right before it, which no decoding
    // gives for a character.
    static constexpr char16_t keptUnit(uchar byte) { return char16_t(0xDC00 + byte); }
    // True when c keeps a byte unless a high surrogate stands right before it.
    static constexpr bool mayKeepByte(char16_t c) { return (c & 0xFF00) == 0xDC00; }
    // The byte that text[i] keeps, or -1.
    static int keptByteAt(QStringView text, qsizetype i)
    {
        const char16_t c = text[i].unicode();
        if (!mayKeepByte(c) || (i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())))
            return -1;
        return c & 0xFF;
    }
    // Where text holds its first kept byte at or after from, or -1.
    static qsizetype firstKeptByte(QStringView text, qsizetype from = 0);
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
    // A codec for name that the system's converter reads as readAs (for
    // the encodings it converts).
    static std::unique_ptr<TextCodec> create(const QByteArray &name, const QByteArray &readAs);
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
    bool m_ucs2 = false;

    // UTF-8 read here: each byte that cannot start a character where it
    // stands cannot be decoded (as Qt's decoder reads a whole input).
    QString decodeUtf8(QByteArrayView in);
    QString decodeWide(QByteArrayView in, bool final);
    QByteArray encodeWide(QStringView text);
    QByteArray encodeUtf8KeepingBytes(QStringView text);
    QByteArray encodePiece(QStringView text);
    QByteArray encodeHead();
    QByteArray encodeText(QStringView text);
    QChar undecodable(uchar byte);
};

} // namespace arbolex
