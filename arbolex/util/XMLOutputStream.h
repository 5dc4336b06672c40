#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>

class QIODevice;

namespace arbolex {

class Atom;
class DTD;
class Element;
class Name;
class TextCodec;

// Writes XML text to a byte device in an encoding the caller chooses (UTF-8
// by default), through one stateful encoder for the life of the stream, so a
// character split between two writes comes out whole. Nodes write themselves
// into it (Element::save).
//
// The stream owns the state that serialisation shares: the output style, the
// line-end text, the indentation unit and depth, and two switches that gate
// line breaks and indentation. writeNewLine and writeIndent write only in the
// PRETTY style while the line-break switch is on and the preserve switch is
// off; nodes turn the preserve switch on where keepsContent says so (text in
// the content, mixed content, xml:space="preserve"), and save(out, true)
// turns line breaks off.
//
// Output is buffered: call close() (or flush()) at the end, which also ends
// the encoder. A device that refuses bytes raises IOException. The stream
// never closes the device.
class XMLOutputStream
{
public:
    enum Style { DEFAULT = 0, PRETTY = 1 };

    // Raises IOException for an encoding that is not known.
    explicit XMLOutputStream(QIODevice *out, const QByteArray &encoding = QByteArrayLiteral("UTF-8"));
    virtual ~XMLOutputStream();
    XMLOutputStream(const XMLOutputStream &) = delete;
    XMLOutputStream &operator=(const XMLOutputStream &) = delete;

    void setOutputStyle(int style) { m_style = style; }
    int getOutputStyle() const { return m_style; }
    // The DTD of the document being written, for the node classes that need it.
    void setDTD(std::shared_ptr<DTD> dtd);
    const std::shared_ptr<DTD> &getDTD() const { return m_dtd; }

    // What writeNewLine writes and what a line feed in text becomes ("\n").
    void setNewLineText(const QString &text) { m_newLine = text; }
    const QString &getNewLineText() const { return m_newLine; }
    // The indentation unit, two blanks.
    void setIndentString(const QString &text) { m_indentString = text; }
    const QString &getIndentString() const { return m_indentString; }
    int getIndentLevel() const { return m_indent; }
    void setIndentLevel(int level) { m_indent = level < 0 ? 0 : level; }
    void addIndent() { ++m_indent; }
    void removeIndent()
    {
        if (m_indent > 0)
            --m_indent;
    }
    // The two switches; line breaks are on and preserve is off at first.
    bool getLineBreaks() const { return m_lineBreaks; }
    void setLineBreaks(bool on) { m_lineBreaks = on; }
    bool getPreserveSpace() const { return m_preserve; }
    void setPreserveSpace(bool on) { m_preserve = on; }
    // Whether the content of element e must be written exactly as it stands,
    // with no line break or indentation added inside it: it holds text (a
    // text, CDATA or entity node), the DTD lets it hold text (mixed content
    // or ANY), or xml:space="preserve" applies to it, written on it or given
    // by the DTD as the attribute's default or fixed value. Only element
    // content is indented.
    bool keepsContent(const Element &e);

    // A childless element is written as <n></n> instead of <n/>.
    bool getExpandEmptyElements() const { return m_expandEmpty; }
    void setExpandEmptyElements(bool on) { m_expandEmpty = on; }

    QByteArray encoding() const;
    // Puts a byte-order mark in front of the output (Unicode encodings).
    void setWriteByteOrderMark(bool on);
    // True once a character could not be written in the encoding where no
    // character reference could stand for it (a name, a comment); the output
    // then does not hold the tree, and a save must not claim success.
    bool hasEncodingError() const;

    // The character with the code c & 0xFFFF, as it is.
    void write(int c);
    // s as it is, but every line feed becomes the line-end text.
    void writeChars(QStringView s);
    // Character data: "&" and "<" are escaped, and ">" where it would close
    // "]]>"; a carriage return becomes a reference (so it reads back), a line
    // feed the line-end text; a character the encoding cannot hold becomes a
    // character reference.
    void writeText(QStringView s);
    // An attribute value in quotes: double quotes, unless the value holds a
    // double quote and no apostrophe. The chosen quote, "&", "<", tab, line
    // feed and carriage return are escaped, so the value reads back exactly.
    void writeQuotedString(QStringView s);
    // The name as written: prefix, ":" and local name. The namespace context
    // ns does not change it.
    void writeQualifiedName(const Name *name, const Atom *ns = nullptr);
    void writeNewLine();
    void writeIndent();
    // Text that can stand inside a comment and reads back: "--" cannot
    // stand there, nor "-" at its end, so a blank goes between.
    static QString commentText(const QString &t);

    // Hands everything written so far to the device.
    virtual void flush();
    // flush() and the end of the encoder's output; the device stays open.
    virtual void close();

protected:
    // A stream without a device, for streams that collect the text themselves
    // (they override writeRaw). Text is written as a save in encoding writes
    // it: a character the encoding cannot hold becomes a character reference
    // where one can stand. Without an encoding, or with one not known here,
    // every character is written as it is.
    explicit XMLOutputStream(const QByteArray &encoding = QByteArray());
    // Every character goes through here.
    virtual void writeRaw(QStringView s);

private:
    // Whether the encoding can hold the character: written as it is, it
    // reads back as itself. A few encodings give some characters, ASCII
    // ones too, bytes that read back as others (Shift_JIS writes the
    // backslash as the byte it reads as U+00A5).
    bool canEncode(char32_t c);
    bool readsBack(char32_t c); // asks the codec
    void drain();
    void writeReference(char32_t c);
    // Writes s, escaping the characters that escape(c) asks for.
    template <typename Escape>
    void writeEscaped(QStringView s, Escape escape);

    QIODevice *m_device = nullptr;
    std::unique_ptr<TextCodec> m_codec;
    std::unique_ptr<TextCodec> m_probe;
    bool m_unicode = true;             // holds every character up to m_lastCharacter
    char32_t m_lastCharacter = 0x10FFFF;
    QHash<char32_t, bool> m_encodable;
    enum class Asked : qint8 { NOT_YET, YES, NO };
    Asked m_asciiEncodable[128] = {}; // whether each ASCII character reads back
    QHash<const Name *, int> m_declared; // by tag: what the DTD says for keepsContent
    QString m_pending;
    std::shared_ptr<DTD> m_dtd;
    QString m_newLine = QStringLiteral("\n");
    QString m_indentString = QStringLiteral("  ");
    int m_style = DEFAULT;
    int m_indent = 0;
    bool m_lineBreaks = true;
    bool m_preserve = false;
    bool m_expandEmpty = false;
};

} // namespace arbolex
