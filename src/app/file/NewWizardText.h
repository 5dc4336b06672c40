#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace arbolex {
class DTD;
class Name;
class XMLOutputStream;
} // namespace arbolex

// The first text of a document made with the new-document wizard: the XML
// declaration, the document type declaration with the DTD reference, a
// description comment, the entity declarations and the root element (for a
// valid document, the skeleton of its content model). The values are those
// the wizard's pages collected, each written as it is: the pages take only
// what the XML can hold (entityLines, commentRefusal), so everything written
// is well-formed XML. No widgets: the wizard fills one and writes it.
class NewWizardText
{
public:
    // The kinds of document.
    static constexpr int WELLFORMED = 1;
    static constexpr int VALID = 2;
    static constexpr int EMPTY = 3;

    int choice = VALID;
    // The DTD file, and its path relative to the new document's file
    // (empty: no file, the DTD is named by its file name alone).
    QUrl urlDTD;
    QString relDTDPath;
    // The entity declarations, one line each (see entityLines).
    QString entityText;
    QString version = QStringLiteral("1.0");
    QString standalone = QStringLiteral("yes");
    QString encoding;
    QString desc;
    QString author;

    // Writes the whole text into out; with skeleton, a valid document's root
    // element holds the skeleton of its content model. Raises
    // std::invalid_argument when the skeleton cannot be made (no DTD, or it
    // does not declare root), IOException from the stream.
    void templateDTD(const arbolex::DTD *dtd, arbolex::Name *root, arbolex::XMLOutputStream &out,
                     bool skeleton) const;
    // The text for the root element named root: with the skeleton when it
    // can be made, otherwise (fellBack set) with an empty root element.
    QString write(const arbolex::DTD *dtd, arbolex::Name *root, bool *fellBack = nullptr) const;

    // Why a filled entity row cannot be declared: its name is not an XML
    // name; it names an entity XML predefines with another value; its value
    // holds a character that no XML document may hold.
    enum EntityFault { NO_FAULT = 0, BAD_NAME, PREDEFINED, BAD_CHARACTER };
    struct EntityRefusal
    {
        EntityFault fault = NO_FAULT;
        QString name;   // the row's name, trimmed
        QString detail; // PREDEFINED: the one value allowed; BAD_CHARACTER: the character as U+XXXX
    };
    // The entity declarations of the rows (name, value): one line for each
    // row whose trimmed name and value are both filled, in row order. The
    // first filled row that cannot be declared gives none, and why in
    // *refusal.
    static std::optional<QString> entityLines(const QList<QPair<QString, QString>> &rows,
                                              EntityRefusal *refusal = nullptr);
    // The literal of an entity whose text is value: a reference to the
    // entity in content reads as exactly value, whatever it holds ('<', '&',
    // a character or entity reference, "]]>", '"', '%'), every character
    // standing for itself.
    static QString entityValue(const QString &value);
    // Why a description or an author cannot go into the description
    // comment: it holds "--", which would end the comment; or a character
    // that no XML document may hold (detail: its code, as U+XXXX).
    enum CommentFault { COMMENT_OK = 0, COMMENT_HYPHENS, COMMENT_CHARACTER };
    struct CommentRefusal
    {
        CommentFault fault = COMMENT_OK;
        QString detail;
    };
    static CommentRefusal commentRefusal(const QString &text);
    // A SYSTEM literal for path, quoted so that it ends where it should.
    static QString systemLiteral(const QString &path);
    // A file path (relative or absolute, "/" between folders) as a URI
    // reference: every character but ASCII letters, digits, "-", ".", "_",
    // "~" and "/" percent-encoded (as UTF-8 bytes), so that a blank, "%",
    // "#" or any other character in a folder's name reads back.
    static QString systemReference(const QString &path);

    // Whether a text, saved as a new document's text is saved (in the
    // encoding its declaration names), reads back as the same text.
    enum EncodingFault { ENCODING_OK = 0, ENCODING_UNREADABLE, ENCODING_CHARACTERS };
    // ENCODING_CHARACTERS: the encoding cannot hold a character of text;
    // ENCODING_UNREADABLE: the bytes written read back as something else
    // (or the encoding is unknown).
    static EncodingFault readsBack(const QString &text);
    // The same for the text write() makes for root, without its diagnostics.
    EncodingFault readsBack(const arbolex::DTD *dtd, arbolex::Name *root) const;
    // A name an XML declaration may give as its encoding, in which a new
    // document's text is written so that it reads back (blank: no encoding
    // is declared).
    static bool isWritableEncoding(const QString &name);

private:
    // write(), saying on the error stream when the skeleton cannot be made
    // unless quiet.
    QString compose(const arbolex::DTD *dtd, arbolex::Name *root, bool *fellBack, bool quiet) const;
};
