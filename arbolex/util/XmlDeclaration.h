#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace arbolex {

// Finds the XML declaration at the start of a text, fed in pieces as
// characters or as bytes, and reads its pseudo-attributes. Bytes are read
// as ASCII, or as EBCDIC when the first four are "<?xm" in EBCDIC
// (4C 6F A7 94, as XML tells such a document): the characters of a
// declaration have the same bytes in every EBCDIC code page this program
// reads. Reading, writing, the parse and the declaration node all find it
// here, so they agree on where it ends and what it holds.
//
// A declaration is "<?xml" and a blank. It ends at the first "?>" outside a
// quoted value; a '>' inside a quoted value ("a>b") does not end it. Where
// the text breaks off first (a '>' outside quotes, a '<'), the declaration
// ends there, not closed.
class XmlDeclaration
{
public:
    // Takes the next piece of the text. True once decided(): the pieces
    // after that are not looked at.
    bool feed(QStringView piece);
    bool feed(QByteArrayView piece);
    // True when what was fed tells whether a declaration starts the text
    // and, if one does, where it ends.
    bool decided() const { return m_decided; }
    // The text starts with a declaration ("<?xml" and a blank).
    bool found() const { return m_found; }
    // The declaration ended with "?>".
    bool closed() const { return m_closed; }
    // The length of the declaration in the units fed (with its "?>"); 0
    // when there is none. Until decided(), what was fed so far.
    qsizetype length() const { return m_found ? m_end : 0; }
    // The declaration as fed.
    QString text() const { return m_found ? m_text.first(m_end) : QString(); }
    // A pseudo-attribute as written: a name, '=' and a value in single or
    // double quotes, blanks allowed around the '='. Places count units of
    // the declaration.
    struct Part
    {
        QString name;
        QString value;            // without its quotes
        char16_t quote = u'"';
        bool blankBefore = false; // blanks part it from what stands before it
        qsizetype start = -1;     // the name
        qsizetype end = -1;       // after the closing quote
    };
    // Its pseudo-attributes in the order written, up to the first thing
    // that is not one. *onlyParts says whether nothing else stands in the
    // declaration but blanks before its "?>" (or its end, when it is not
    // closed).
    QList<Part> parts(bool *onlyParts = nullptr) const;
    // The value of its encoding pseudo-attribute (the first of them), or an
    // empty name when it has none (or one with a blank or a character
    // outside ASCII in it).
    QByteArray encoding() const;
    // Where encoding="..." stands in the declaration, from the name to the
    // closing quote; -1 when it has none.
    qsizetype encodingStart() const;
    qsizetype encodingEnd() const;

    // The declaration at the start of a whole text; one that does not end
    // in it ends with it.
    static XmlDeclaration of(QStringView text);
    static XmlDeclaration of(QByteArrayView bytes);
    // True when the bytes hold all a scan of them needs (see decided()).
    static bool holdsEnd(QByteArrayView bytes) { return XmlDeclaration().feed(bytes); }
    // True when the bytes start with "<?xm" in EBCDIC.
    static bool startsEbcdic(QByteArrayView bytes);
    // The character of a declaration (a letter, a digit, a blank or one of
    // < ? = > " ' - . _ :) that the byte is in EBCDIC, or 0 for any other byte.
    static char16_t ebcdicCharacter(uchar byte);

private:
    void scan();
    void finish();
    void appendEbcdic(QByteArrayView bytes);
    Part findEncoding() const;

    QString m_text;     // what was fed, up to the end of the declaration
    qsizetype m_at = 0; // the next unit to look at
    qsizetype m_end = 0;
    char16_t m_quote = 0;
    bool m_decided = false;
    bool m_found = false;
    bool m_closed = false;
    bool m_ebcdic = false; // bytes are read as EBCDIC
};

} // namespace arbolex
