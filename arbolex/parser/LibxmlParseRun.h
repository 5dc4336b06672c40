#pragma once

// One parse on libxml2, as an object (runParse of LibxmlParse.h makes one
// and runs it). Internal to the parser.

#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/LibxmlParseState.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace arbolex {
namespace libxmlparse {

// The encoding declarations libxml2 heeds, in one place. A feeder that
// decodes its input hands the parser UTF-8, whatever the document's own
// declaration names (it stays as written, so that columns on its line are
// those the view shows): from the moment the context is made (BEFORE_PARSE)
// until the parser has read that declaration (AFTER_XML_DECLARATION, at the
// document's start) the parser ignores the encoding it names. Every
// declaration after it, the text declarations of the DTD and of external
// entities, is heeded: their bytes are libxml2's to decode (normalizeInput
// made decoded ones name UTF-8), and a name that is no encoding name is
// refused as in a file.
enum class EncodingStage { BEFORE_PARSE, AFTER_XML_DECLARATION };
void heedEncodingDeclarations(xmlParserCtxtPtr ctxt, bool decodedInput, EncodingStage stage);

// A parse from its input to the results in its job. For as long as it lives
// it owns what the parse is made of: the State, libxml2's parser context
// with the document the context builds, the loan of a host DTD's document
// and dictionary (a sub-document is read against them, under the DTD's
// lock), and the thread's error handler and running parse, which it takes
// over for the parse and gives back. Whatever way it ends, an exception
// included, its destructor leaves nothing behind: the host's document is
// handed back as it was found, the rest is freed, and the thread has its
// handler and its parse back.
class ParseRun
{
public:
    explicit ParseRun(ParseJob &job);
    ~ParseRun();
    ParseRun(const ParseRun &) = delete;
    ParseRun &operator=(const ParseRun &) = delete;

    // Runs the parse and fills in the job's results. May throw (memory, the
    // factory's nodes); what is in the job then stays as far as it got.
    void run();

private:
    // Chooses what libxml2 reads; false, with the job saying why, when the
    // input cannot be read at all.
    bool openInput(QString &inputName);
    void makeContext(const QString &inputName);
    // SUB_DOCUMENT: reads against the DTD's own document and dictionary.
    void borrowHostDocument();
    // Takes the sub-document out of the host's document again.
    void returnHostDocument();
    void finish();

    ParseJob &m_job;
    State m_st;
    State *const m_previous;
    const xmlStructuredErrorFunc m_handler;
    void *const m_handlerContext;
    xmlParserCtxtPtr m_ctxt = nullptr;
    std::unique_lock<std::mutex> m_hostLock;
    bool m_hostReturned = false;
};

} // namespace libxmlparse
} // namespace arbolex
