/*
 * Implements Parser: the names shared by text, CDATA and comment nodes, the parse of one element's
 * edited content, and the well-formedness check of a whole document. Both parses fill a ParseJob,
 * hand it to runParse and then turn the job's flags into a result. They check those flags in a
 * fixed order: a stop comes first, then running out of memory, then an exception the job caught,
 * and only then the text's own errors. The sub-document parse keeps its errors and attribute
 * entities in the Parser for getErrorMsg and getAttributeEntities.
 */
#include "arbolex/parser/Parser.h"

#include "arbolex/om/Element.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"

#include <new>

namespace arbolex {

Parser::Parser() = default;
Parser::~Parser() = default;

Name *Parser::namePCDATA()
{
    // A function-local static, so the Name is created on the first call only and every later call
    // returns the same pointer; nothing frees it.
    static Name *const n = Name::create(QStringLiteral("#PCDATA"));
    return n;
}

Name *Parser::nameCDATA()
{
    static Name *const n = Name::create(QStringLiteral("#CDATA"));
    return n;
}

Name *Parser::nameComment()
{
    static Name *const n = Name::create(QStringLiteral("#COMMENT"));
    return n;
}

namespace {

// Escapes a value so that it reads back unchanged inside a double-quoted attribute. Tab, newline
// and carriage return become character references, because a literal one would be normalized to a
// space when the value is parsed again. Example: a"b followed by a newline becomes a&quot;b&#10;.
QString escapeAttribute(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

void Parser::parseSubDocument(TextInputStream &in, ElementFactory *factory, DTD *dtd, Element *root, Element *target,
                              bool validate, const Element *replaced)
{
    // Cleared first, so the early throw below leaves no results of an earlier parse behind.
    m_errors.clear();
    m_attributeEntities.clear();
    if (!target || !target->getTagName())
        throw ParseException(QStringLiteral("No element to parse the content of."));
    // The content is read as that of the element's start tag, put in front
    // of the first line.
    QString start = QLatin1Char('<') + target->getTagName()->toString();
    // The start tag carries target's attributes too. For example, <p class="x"> gives the prefix
    // <p class="x">.
    if (const Attributes *atts = target->getAttributeList()) {
        for (const Attribute &a : *atts)
            start += QLatin1Char(' ') + a.getName()->toString() + QLatin1String("=\"") + escapeAttribute(a.getValue()) +
                     QLatin1Char('"');
    }
    start += QLatin1Char('>');

    ParseJob job;
    job.mode = ParseJob::SUB_DOCUMENT;
    job.text = &in;
    job.noName = true;
    job.prefix = start.toUtf8();
    job.top = target;
    job.factory = factory;
    job.ignoreCase = dtd && dtd->isIgnoreCase();
    job.stopOnError = m_stopOnError;
    job.validate = validate && dtd;
    job.stop = &m_stop;
    job.hostDTD = dtd;
    job.hostRoot = root;
    job.hostReplaced = replaced;
    job.hostIds = m_hostIds;
    runParse(job);

    // The errors are stored before any throw, so getErrorMsg still holds them when ParseException
    // or StopOnErrorException is raised; a stop clears them again.
    m_errors = job.errors;
    m_attributeEntities = std::move(job.attributeEntities);
    if (job.stopped) {
        m_errors.clear();
        // Removes the children the stopped parse made. It goes from the last index down so that
        // each removal leaves the lower indices in place.
        const int n = target->numElements();
        for (int i = n; i-- > 0;)
            target->removeChild(target->getChild(i));
        throw ParseStoppedException();
    }
    if (job.outOfMemory)
        throw std::bad_alloc();
    if (job.exception)
        std::rethrow_exception(job.exception);
    if (job.stopOnErrorHit)
        throw StopOnErrorException(job.firstError);
    if (!job.wellFormed)
        throw ParseException(job.fatalMessage);
}

Parser::Verdict Parser::checkWellFormed(TextInputStream &in, const QUrl &baseURL, bool noName, bool ignoreCase,
                                        const std::atomic<bool> *stop)
{
    // A document parse as Document::parse(in, ...) runs it, with no node to
    // build below and no validation.
    ParseJob job;
    job.mode = ParseJob::DOCUMENT;
    job.text = &in;
    // With noName the base is dropped; an empty baseURL also counts as having no name.
    job.base = noName ? QUrl() : baseURL;
    job.noName = noName || baseURL.isEmpty();
    job.ignoreCase = ignoreCase;
    job.validate = false;
    job.stop = stop;
    runParse(job);

    Verdict v;
    // A stop flag found set counts as a stop even when the job did not report one, except when
    // memory ran out, which raises std::bad_alloc instead.
    if (job.stopped || (stop && stop->load() && !job.outOfMemory)) {
        v.kind = Verdict::STOPPED;
        return v;
    }
    if (job.outOfMemory)
        throw std::bad_alloc();
    if (job.exception)
        std::rethrow_exception(job.exception);
    // A problem of the text itself comes first, even where the DTD then
    // failed too (the internal subset is part of the text).
    if (!job.firstFatal.getText().isEmpty()) {
        v.kind = Verdict::NOT_WELL_FORMED;
        v.error = job.firstFatal;
        return v;
    }
    // Among DTD problems, a DTD that was not found is reported first, then a relative DTD in an
    // unplaced text, then the DTD's own first error.
    if (job.dtdNotFound) {
        v.kind = Verdict::DTD_UNREAD;
        v.error = job.dtdNotRead;
        return v;
    }
    if (job.relativeDTD) {
        v.kind = Verdict::DTD_UNREAD;
        v.error = ErrorMsg(0, 0, QStringLiteral("The document names the relative DTD \"%1\" but has no place of its own.")
                                     .arg(job.dtdURL));
        return v;
    }
    if (!job.dtdErrors.isEmpty()) {
        v.kind = Verdict::DTD_UNREAD;
        v.error = job.dtdErrors.first();
        return v;
    }
    // No first fatal error was recorded, so the job's fatal message is used, with no position.
    if (!job.wellFormed) {
        v.kind = Verdict::NOT_WELL_FORMED;
        v.error = ErrorMsg(0, 0, job.fatalMessage);
    }
    return v;
}

void Parser::setHostIds(const QSet<QString> *ids)
{
    // Wraps the pointer in a source that returns it on every call. A null pointer clears the
    // source, so the next parse walks the document.
    if (ids)
        m_hostIds = [ids] { return ids; };
    else
        m_hostIds = nullptr;
}

void Parser::collectIds(const DTD &dtd, const Element *root, const Element *leftOut, QSet<QString> &ids)
{
    // The qualified name calls the namespace's free function, not this static member, which would
    // call itself.
    arbolex::collectIds(dtd, root, leftOut, ids);
}

} // namespace arbolex
