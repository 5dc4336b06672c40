#pragma once

#include "arbolex/om/Document.h"
#include "arbolex/om/ErrorMsg.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace arbolex {

class DTD;
class Element;
class ElementFactory;
class Name;
class TextInputStream;

// Parses the edited content of one element against a document's DTD (the
// sub-document editor), checks a whole document's text for well-formedness,
// and holds the names the library gives to text, CDATA and comment nodes.
class Parser
{
public:
    Parser();
    ~Parser();

    // How a check of a document's text ended.
    struct Verdict
    {
        enum Kind {
            WELL_FORMED,
            NOT_WELL_FORMED,
            // The DTD the document names could not be read, has errors of
            // its own, or is relative in a text without a place: the
            // entities the document may use are not known, and the text is
            // not judged.
            DTD_UNREAD,
            STOPPED
        };
        Kind kind = WELL_FORMED;
        // NOT_WELL_FORMED: the first problem (where it stands in the text
        // read: getDocumentLine, getDocumentColumn). DTD_UNREAD: why.
        ErrorMsg error;
    };
    // Reads in as Document::parse(in, baseURL, noName) reads a document
    // (the DTD it names, and the entities the DTD and the internal subset
    // declare, read as that parse reads them) for well-formedness alone:
    // nothing is built and nothing is checked against the DTD's
    // declarations. A set stop flag ends it (STOPPED). Raises std::bad_alloc
    // when memory runs out.
    static Verdict checkWellFormed(TextInputStream &in, const QUrl &baseURL, bool noName, bool ignoreCase,
                                   const std::atomic<bool> *stop = nullptr);

    // Reads in as the content of target followed by target's end tag (the
    // caller appends "</tag>" on a line of its own), makes the children of
    // target through factory and checks target and everything below it
    // against dtd when validate is set (and dtd declares elements). Error
    // lines and columns are those of the text read; entities of the DTD
    // resolve. root is the document's root element: IDREF attributes may
    // refer to the IDs of that document. With replaced (an element of that
    // document the text is to take the place of), the IDs inside replaced
    // do not count, and an ID of the text that the rest of the document
    // holds is an error. Raises ParseException when the text
    // is not well-formed (the error is in getErrorMsg), StopOnErrorException
    // with stopOnError at the first problem, ParseStoppedException after
    // requestStop, std::bad_alloc when memory runs out.
    void parseSubDocument(TextInputStream &in, ElementFactory *factory, DTD *dtd, Element *root, Element *target,
                          bool validate, const Element *replaced = nullptr);

    // The IDs of the document outside replaced, when the caller keeps them
    // (collectIds): the next parseSubDocument uses them instead of walking
    // the document. ids must outlive that parse; none walks again.
    void setHostIds(const QSet<QString> *ids);
    // The same, from a source the parse asks once, at its end, and only when
    // the text holds IDs or references: the caller may still be gathering
    // them (on another thread, while the host stays unchanged). A source
    // answering none has the parse walk the document.
    void setHostIds(std::function<const QSet<QString> *()> source) { m_hostIds = std::move(source); }
    // Adds the ID attribute values (as dtd types them) of root's tree to ids,
    // leaving out the subtree of leftOut.
    static void collectIds(const DTD &dtd, const Element *root, const Element *leftOut, QSet<QString> &ids);

    // The problems of the last parseSubDocument; empty when there was none.
    const QList<ErrorMsg> &getErrorMsg() const { return m_errors; }
    // The general entities that attribute values of the elements the last
    // parseSubDocument made named (see Document::getAttributeEntities).
    const Document::AttributeEntityTable &getAttributeEntities() const { return m_attributeEntities; }
    void setStopOnError(bool on) { m_stopOnError = on; }
    // Asks a running parse to end; safe from any thread.
    void requestStop() { m_stop.store(true); }

    // The tag of text nodes ("#PCDATA"), CDATA nodes ("#CDATA") and comment
    // nodes ("#COMMENT"); #PCDATA is also the name content models give to
    // text.
    static Name *namePCDATA();
    static Name *nameCDATA();
    static Name *nameComment();

private:
    QList<ErrorMsg> m_errors;
    Document::AttributeEntityTable m_attributeEntities;
    std::function<const QSet<QString> *()> m_hostIds;
    std::atomic<bool> m_stop{false};
    bool m_stopOnError = false;
};

} // namespace arbolex
