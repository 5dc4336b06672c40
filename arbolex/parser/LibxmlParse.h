#pragma once

// The parse engine on libxml2 behind Document, Parser and XMLInputStream.
// Library-internal: nothing outside arbolex includes this header.
//
// runParse (LibxmlParse.cpp) runs a ParseRun (LibxmlParseRun.h), the parse
// as one object, which drives libxml2; the parts it is made of have files of
// their own in this folder: LibxmlInput (what libxml2 reads, also
// normalizeInput and holdsStartTag), LibxmlPosition (names and places),
// LibxmlParseState.h (the state of one parse), LibxmlErrors, LibxmlDTDModel,
// LibxmlSax (the callbacks), LibxmlTreeBuilder, and LibxmlIds (IDs and
// references, also collectIds). readResource is defined in ParseReads.cpp.

#include "arbolex/om/Document.h"
#include "arbolex/om/ErrorMsg.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace arbolex {

class DTD;
class Element;
class ElementFactory;
class Name;
class TextInputStream;

struct ParseJob
{
    enum Mode { DOCUMENT, DTD_FILE, SUB_DOCUMENT };
    Mode mode = DOCUMENT;

    // Input: a file (url) or a text stream (text, with base and noName).
    // DTD_FILE: url is the DTD, and publicId (when set) its public
    // identifier, which the system catalog is asked first, as for the DTD
    // a document names.
    QUrl url;
    TextInputStream *text = nullptr;
    QUrl base;
    bool noName = false;
    // SUB_DOCUMENT: the start tag that the text is the content of.
    QByteArray prefix;

    // Output: top-level nodes go below top (a Document, or the element
    // whose content a sub-document is); nothing is built without it.
    Element *top = nullptr;
    ElementFactory *factory = nullptr;
    bool ignoreCase = false;
    bool stopOnError = false;
    bool validate = true;
    const std::atomic<bool> *stop = nullptr;
    // SUB_DOCUMENT: the DTD to check against and the host document's root.
    DTD *hostDTD = nullptr;
    Element *hostRoot = nullptr;
    // SUB_DOCUMENT: the host element the text replaces (its IDs do not
    // count), or none.
    const Element *hostReplaced = nullptr;
    // SUB_DOCUMENT: the IDs of the host outside hostReplaced when the caller
    // has them (the host is then not walked), or none; asked for at the end
    // of the parse, when they are needed.
    std::function<const QSet<QString> *()> hostIds;

    // Results.
    QList<ErrorMsg> errors;
    QList<ErrorMsg> dtdErrors;
    QStringList dtdErrorTexts;
    QString fatalMessage;
    // The first error that makes the text parsed not well-formed (line 0
    // and no text: none), as fatalMessage says it.
    ErrorMsg firstFatal;
    bool wellFormed = true;
    bool stopped = false;
    // The DTD the document names could not be read: why, as one of errors.
    bool dtdNotFound = false;
    ErrorMsg dtdNotRead;
    bool relativeDTD = false;
    bool stopOnErrorHit = false;
    ErrorMsg firstError;
    bool outOfMemory = false;
    std::exception_ptr exception;
    std::shared_ptr<DTD> dtd;
    Name *docType = nullptr;
    QString dtdURL;
    // DOCUMENT: the DTD's public identifier as the declaration writes it.
    QString publicId;
    QList<Name *> tagNames;
    // The general entities the given attribute values of the elements built
    // named, by element.
    Document::AttributeEntityTable attributeEntities;
    // The bytes of text the parse read (the document and each external
    // text once), those its parameter-entity references produced, and the
    // most the second were of the first at any reference.
    qint64 textRead = 0;
    qint64 textExpanded = 0;
    double expansionPeak = 0;
};

// Runs the parse the job describes and fills in its results. Raises
// nothing: failures are in the job.
void runParse(ParseJob &job);

// Adds the values of the ID attributes (as dtd types them) of root and its
// descendants to ids, leaving out the subtree of leftOut.
void collectIds(const DTD &dtd, const Element *root, const Element *leftOut, QSet<QString> &ids);

// Where input decoded here holds the first bytes that are invalid in its
// encoding (line 0: it has none). The parser is handed the text up to there
// and one byte that is not UTF-8 in their place, and no more: it reports
// the fault where it stands, in order with the rest.
struct DecodingFault
{
    QByteArray encoding;
    int line = 0;
    int column = 0;
    // What is wrong, where it is not bytes invalid in the encoding (an
    // encoding declaration that names another encoding than the input is
    // in, or one unknown here).
    QString message;
    bool inDTD = false;    // the input is read as part of the DTD
    bool reported = false; // the parser has reported it
};

// The bytes of a document or external entity as the parser reads them:
// decoded to UTF-8 when they are in another encoding (the encoding
// declaration then names UTF-8), every line end made LF and names folded to
// lower case with ignoreCase, as a document's feeder hands them over.
// An encoding declaration whose name is not a legal encoding name stays as
// it is, for the parser to refuse. One that names an encoding unknown here,
// or another encoding than a byte-order mark gave (UTF-8 too), or without a
// mark the bytes (16- or 32-bit, or 8-bit, which are read as UTF-8), is a
// fault: the parser gets the input up to the end of the declaration.
QByteArray normalizeInput(const QByteArray &raw, bool ignoreCase, bool *decoded = nullptr,
                          DecodingFault *fault = nullptr);

// Reads a local file or an http URL as the document's DTD would be read
// (regular files only; http as HttpFetch reads it). False with a reason
// when it cannot be read. readFrom receives the URL finally read (after
// redirects).
bool readResource(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop = nullptr,
                  QUrl *readFrom = nullptr);

// Whether text (the head of a file) holds a start tag outside markup
// declarations, comments, processing instructions and literals: the text
// is a document, not a DTD.
bool holdsStartTag(const QByteArray &text);

} // namespace arbolex
