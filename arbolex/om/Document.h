#pragma once

#include "arbolex/om/ElementImpl.h"
#include "arbolex/om/ErrorMsg.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

namespace arbolex {

class DTD;
class ElementFactory;
class TextInputStream;

// A parsed document, itself the node (type 3) above the root element: its
// children are the XML declaration, the document type declaration (type 4),
// comments and processing instructions around the root element, and the
// root element. It keeps what a parse found: the document type name, the
// DTD location as written, the DTD, the errors and the tag names met.
//
// The parse switches are read by the parse: set them before it runs.
class Document : public ElementImpl
{
public:
    // A document whose nodes are made by factory, or by the library's own
    // node class when there is none (a DTD read on its own).
    explicit Document(std::shared_ptr<ElementFactory> factory = nullptr);
    ~Document() override;

    // The language of messages for the parses that follow (all documents).
    static void setLanguage(const QString &code);
    static QString getLanguage();

    void setStopOnError(bool on) { m_stopOnError = on; }
    bool isStopOnError() const { return m_stopOnError; }
    void setIgnoreCase(bool on) { m_ignoreCase = on; }
    bool isIgnoreCase() const { return m_ignoreCase; }
    // On (the default): a document whose DTD declares elements is checked
    // against it. Off: well-formedness only (the DTD is still read for its
    // entities).
    void setFullParse(bool on) { m_fullParse = on; }
    bool isFullParse() const { return m_fullParse; }
    // parse reads the document type declaration only, as parseDocType.
    void setDocTypeOnly(bool on) { m_docTypeOnly = on; }
    bool isDocTypeOnly() const { return m_docTypeOnly; }
    void setBaseURL(const QUrl &url) { m_baseURL = url; }
    const QUrl &getBaseURL() const { return m_baseURL; }

    // Parses the document at url (a local file; a DTD file, named .dtd, .ent
    // or .mod or holding declarations only, is read as by parseDTD) into this
    // document: its children, the document type, the DTD, the errors and
    // the tag names met replace what an earlier parse left. Validity
    // problems only fill the error list. Raises ParseException when the
    // document is not well-formed or cannot be read (the problem is in the
    // list), StopOnErrorException at the first problem with stop on error,
    // DTDErrorException when the DTD cannot be read (1: the error list says
    // which and why), has errors (2) or is relative in a document without a
    // place (3), ParseStoppedException after requestStop (nothing is kept
    // then), std::bad_alloc when memory runs out.
    void parse(const QUrl &url);
    // The same for text read from in; relative references resolve against
    // baseURL unless noName says the document has no place of its own.
    void parse(TextInputStream &in, const QUrl &baseURL, bool noName);
    // Reads a DTD file on its own: getDTD gives it, getTagNames its declared
    // element names. With a public identifier the DTD is looked up in the
    // system catalog by it first, as the parse of a document that names the
    // DTD by both does, so that what is read is what that parse validates
    // against.
    void parseDTD(const QUrl &url, const QString &publicId = QString());
    // Reads the document type declaration only (the name, the DTD location
    // as written) without reading the DTD. Raises DTDErrorException (3) for
    // a relative DTD when there is no base URL.
    void parseDocType(TextInputStream &in);
    // Asks a running parse to end; safe from any thread. The request holds
    // for the parses of this document that follow, too.
    void requestStop() { m_stop.store(true); }
    bool isStopRequested() const { return m_stop.load(); }
    // Whether a sub-document of this document is to be checked against its
    // DTD (the last parse validated).
    bool getSubDocumentFlag() const { return m_validated; }

    // The root element: the first child of type 0, or nullptr.
    Element *getRoot() const;
    // The name the document type declaration gives the root, or nullptr.
    Name *getDocType() const { return m_docType; }
    void setDocType(Name *name) { m_docType = name; }
    // The DTD's location exactly as the declaration writes it (null: none).
    const QString &getDTDURL() const { return m_dtdURL; }
    void setDTDURL(const QString &url) { m_dtdURL = url; }
    // The DTD's public identifier as the declaration writes it (null: none).
    const QString &getDTDPublicId() const { return m_dtdPublicId; }

    // The problems of the last parse; empty when there was none.
    const QList<ErrorMsg> &getErrorMsg() const { return m_errors; }
    void addErrorMsg(const ErrorMsg &e) { m_errors.append(e); }
    void clearErrorMsg() { m_errors.clear(); }

    // Shared, so that a serialisation or a worker that holds the DTD keeps it
    // alive after the document is dropped.
    const std::shared_ptr<DTD> &getDTD() const { return m_dtd; }
    void setDTD(std::shared_ptr<DTD> dtd);
    const std::shared_ptr<ElementFactory> &getFactory() const { return m_factory; }

    // The tag names the last parse met.
    const QList<Name *> &getTagNames() const { return m_tagNames; }
    void setTagNames(const QList<Name *> &names) { m_tagNames = names; }

    // The general entities that an element's attribute values named as
    // written. Attribute values hold the replacement text, so the parse
    // keeps the names here: each once, in order. The element is held.
    struct AttributeEntities
    {
        Ref<Element> element;
        QStringList names;
    };
    using AttributeEntityTable = QHash<const Element *, AttributeEntities>;
    // Those of the elements the last parse made whose attribute values named
    // any; later changes of the tree do not change it.
    const AttributeEntityTable &getAttributeEntities() const { return m_attributeEntities; }

private:
    void reset();
    template <typename Job>
    void finish(Job &job);
    template <typename Job>
    void parseDocument(Job &job);

    std::shared_ptr<ElementFactory> m_factory;
    std::shared_ptr<DTD> m_dtd;
    QList<ErrorMsg> m_errors;
    QList<Name *> m_tagNames;
    AttributeEntityTable m_attributeEntities;
    QUrl m_baseURL;
    QString m_dtdURL;
    QString m_dtdPublicId;
    Name *m_docType = nullptr;
    bool m_stopOnError = false;
    bool m_ignoreCase = false;
    bool m_fullParse = true;
    bool m_docTypeOnly = false;
    bool m_validated = false;
    std::atomic<bool> m_stop{false};
};

using DocumentRef = Ref<Document>;

} // namespace arbolex
