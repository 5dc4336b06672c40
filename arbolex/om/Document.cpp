/*
 * Parses documents, DTD files and bare document type declarations into a Document node and records
 * what each parse found. parse and parseDTD clear the node with reset, fill a ParseJob and hand it
 * to runParse. finish then copies the job's results into the members and raises the first problem
 * in a fixed order. parseDocType scans the prolog itself with scanProlog, and looksLikeDTD uses
 * the same scan to send DTD files given by URL to parseDTD. The message language is one value
 * shared by all documents and guarded by a mutex.
 */
#include "arbolex/om/Document.h"

#include "arbolex/om/ElementFactory.h"
#include "arbolex/parser/DTD.h"
#include "arbolex/parser/ElementDecl.h"
#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/parser/XMLException.h"
#include "arbolex/util/Name.h"
#include "arbolex/util/StringInputStream.h"
#include "arbolex/util/TextInputStream.h"
#include "arbolex/util/UriText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace arbolex {

namespace {
std::mutex languageLock;
// A function-local static, so the shared code exists from first use; every read and write of it
// holds languageLock.
QString &language()
{
    static QString code = QStringLiteral("en");
    return code;
}

// The nodes of a document parsed without a factory of the program's.
class LibraryFactory : public ElementFactory
{
public:
    Ref<Element> createElement(Element *parent, int type, Name *tag, const QString &text, int line,
                               int column) override
    {
        // Nodes of the library's own class; a non-null text is set on the node, and a null one
        // leaves the node's text unset.
        Ref<Element> e(new ElementImpl(tag, type, line, column));
        if (!text.isNull())
            e->setText(text);
        if (parent)
            parent->addChild(e.get());
        return e;
    }
    void parsed(Element *) override {}
    void parsedAttribute(Element *e, Name *name, const QString &value) override
    {
        if (e)
            e->setAttribute(name, value);
    }
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// What stands before the root element: the document type declaration, or
// the sign that the text is a DTD (declarations only).
struct Prolog
{
    bool isDTD = false;
    bool hasDocType = false;
    QString name;
    QString publicId;
    QString systemId;
};

// Reads the prolog of text: skips the XML declaration, comments,
// processing instructions and blanks. Reads at most what it needs.
Prolog scanProlog(TextInputStream &in)
{
    Prolog p;
    QString t;
    qsizetype i = 0;
    bool ended = false;
    auto need = [&](qsizetype n) {
        // Reads 8192-unit chunks until n characters past i are buffered, the stream reports its
        // end with a negative count, or the buffer holds 4 << 20 (4,194,304) characters. The
        // result says whether the n characters are there.
        while (!ended && t.size() < i + n && t.size() < (4 << 20)) {
            char16_t buf[8192];
            const qsizetype r = in.read(buf, 8192);
            if (r < 0)
                ended = true;
            else
                t.append(reinterpret_cast<const QChar *>(buf), r);
        }
        return t.size() >= i + n;
    };
    auto skipBlanks = [&] {
        while (need(1) && isBlank(t.at(i)))
            ++i;
    };
    auto skipPast = [&](QLatin1String end) {
        for (;;) {
            const qsizetype at = t.indexOf(end, i);
            if (at >= 0) {
                i = at + end.size();
                return true;
            }
            // With no end marker yet, this asks for 4096 characters beyond what is buffered, since
            // need(t.size() - i + 4096) requires t.size() + 4096. It returns false once the stream
            // ends or the cap is reached.
            if (!need(t.size() - i + 4096))
                return false;
        }
    };
    auto literal = [&](QString &out) {
        skipBlanks();
        // A literal needs a single or double quote and runs to the same quote, or to the end of
        // the buffered text when that quote never comes.
        if (!need(1) || (t.at(i) != QLatin1Char('"') && t.at(i) != QLatin1Char('\'')))
            return false;
        const QChar q = t.at(i++);
        const qsizetype start = i;
        while (need(1) && t.at(i) != q)
            ++i;
        out = t.mid(start, i - start);
        ++i;
        return true;
    };
    need(1);
    // A leading byte order mark is skipped before the prolog is read.
    if (i < t.size() && t.at(0) == QChar(0xFEFF))
        ++i;
    for (;;) {
        skipBlanks();
        if (!need(2))
            return p;
        const QStringView v = QStringView(t).mid(i);
        // The XML declaration and processing instructions are skipped whole; an unclosed one ends
        // the scan with nothing found.
        if (v.startsWith(QLatin1String("<?"))) {
            if (!skipPast(QLatin1String("?>")))
                return p;
        } else if (need(4) && QStringView(t).mid(i).startsWith(QLatin1String("<!--"))) {
            if (!skipPast(QLatin1String("-->")))
                return p;
        } else if (need(9) && QStringView(t).mid(i).startsWith(QLatin1String("<!DOCTYPE"))) {
            i += 9;
            skipBlanks();
            const qsizetype start = i;
            // The root name ends at a blank, the internal subset's '[' or the closing '>'.
            while (need(1) && !isBlank(t.at(i)) && t.at(i) != QLatin1Char('[') && t.at(i) != QLatin1Char('>'))
                ++i;
            p.hasDocType = true;
            p.name = t.mid(start, i - start);
            skipBlanks();
            if (need(6) && QStringView(t).mid(i).startsWith(QLatin1String("SYSTEM"))) {
                i += 6;
                literal(p.systemId);
            } else if (need(6) && QStringView(t).mid(i).startsWith(QLatin1String("PUBLIC"))) {
                i += 6;
                if (literal(p.publicId))
                    literal(p.systemId);
            }
            // The scan stops at the first document type declaration; an internal subset after the
            // identifiers is not read.
            return p;
        } else if (QStringView(t).mid(i).startsWith(QLatin1String("<!")) || t.at(i) == QLatin1Char('%')) {
            p.isDTD = true;
            return p;
        } else {
            // Anything else, such as a start tag, ends the prolog with no document type.
            return p;
        }
    }
}

bool looksLikeDTD(const QUrl &url)
{
    QString path;
    // Only local files are examined; any other URL is taken for a document.
    if (!localPathOf(url, path))
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dtd") || suffix == QLatin1String("ent") || suffix == QLatin1String("mod"))
        return true;
    // A document is never taken for a DTD, however broken its prolog: an
    // .xml file, or one with a start tag outside declarations.
    if (suffix == QLatin1String("xml"))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = normalizeInput(f.read(16384), false);
    StringInputStream in(QString::fromUtf8(head));
    // The text counts as a DTD only when the scan says so and holdsStartTag finds no start tag in
    // the same bytes.
    return scanProlog(in).isDTD && !holdsStartTag(head);
}

} // namespace

Document::Document(std::shared_ptr<ElementFactory> factory)
    : ElementImpl(nullptr, DOCUMENT), m_factory(std::move(factory))
{
}

Document::~Document() = default;

void Document::setLanguage(const QString &code)
{
    std::lock_guard<std::mutex> lock(languageLock);
    language() = code;
}

QString Document::getLanguage()
{
    std::lock_guard<std::mutex> lock(languageLock);
    return language();
}

Element *Document::getRoot() const
{
    const int n = numElements();
    for (int i = 0; i < n; ++i) {
        Element *c = getChild(i);
        if (c->getType() == ELEMENT)
            return c;
    }
    return nullptr;
}

void Document::setDTD(std::shared_ptr<DTD> dtd)
{
    m_dtd = std::move(dtd);
}

void Document::reset()
{
    // Removes from the last child down, so no removal has siblings after it to renumber. The parse
    // switches, the base URL, the factory and a stop request survive a reset.
    for (int i = numElements(); i-- > 0;)
        removeChild(getChild(i));
    m_errors.clear();
    m_dtd.reset();
    m_docType = nullptr;
    m_dtdURL = QString();
    m_dtdPublicId = QString();
    m_tagNames.clear();
    m_attributeEntities.clear();
    m_validated = false;
}

template <typename Job>
void Document::finish(Job &job)
{
    // A stop the job reports always discards everything. A stop requested on the document gives
    // way to running out of memory, which then raises bad_alloc below.
    if (job.stopped || (m_stop.load() && !job.outOfMemory)) {
        reset();
        throw ParseStoppedException();
    }
    // The results are stored before any exception below, so the errors, the DTD and the tag names
    // stay readable after a failed parse.
    m_errors = job.errors;
    m_docType = job.docType;
    m_dtdURL = job.dtdURL;
    m_dtdPublicId = job.publicId;
    m_tagNames = job.tagNames;
    m_attributeEntities = std::move(job.attributeEntities);
    m_dtd = job.dtd;
    // Set only for a full parse whose DTD declares at least one element; a DTD that declares only
    // entities does not count.
    m_validated = m_fullParse && m_dtd && !m_dtd->elementDeclarations().isEmpty();
    // Only one problem is raised, the first that applies in this order.
    if (job.outOfMemory)
        throw std::bad_alloc();
    if (job.exception)
        std::rethrow_exception(job.exception);
    if (job.relativeDTD)
        throw DTDErrorException(DTDErrorException::SAVE_FIRST,
                                QStringLiteral("The document names the relative DTD \"%1\" but has no place of its own.")
                                    .arg(job.dtdURL));
    if (job.dtdNotFound)
        throw DTDErrorException(DTDErrorException::NOT_FOUND, job.dtdNotRead.getText(), {job.dtdNotRead});
    if (!job.dtdErrors.isEmpty())
        throw DTDErrorException(DTDErrorException::HAS_ERRORS,
                                QStringLiteral("The DTD \"%1\" has errors.").arg(job.dtdURL), job.dtdErrors,
                                job.dtdErrorTexts);
    if (job.stopOnErrorHit)
        throw StopOnErrorException(job.firstError);
    if (!job.wellFormed)
        throw ParseException(job.fatalMessage);
}

// A document parse into this node, with the switches set on it.
template <typename Job>
void Document::parseDocument(Job &job)
{
    job.top = this;
    LibraryFactory library;
    // The LibraryFactory on the stack is used only while runParse and finish run within this call.
    job.factory = m_factory ? m_factory.get() : &library;
    job.ignoreCase = m_ignoreCase;
    job.stopOnError = m_stopOnError;
    job.validate = m_fullParse;
    job.stop = &m_stop;
    runParse(job);
    finish(job);
}

void Document::parse(const QUrl &url)
{
    // In doc-type-only mode the whole resource is read but only its prolog is scanned;
    // readResource's message becomes the ParseException.
    if (m_docTypeOnly) {
        QByteArray data;
        QString why;
        if (!readResource(url, data, &why, &m_stop))
            throw ParseException(why);
        StringInputStream in(QString::fromUtf8(normalizeInput(data, false)));
        parseDocType(in);
        return;
    }
    if (looksLikeDTD(url)) {
        parseDTD(url);
        return;
    }
    reset();
    ParseJob job;
    job.mode = ParseJob::DOCUMENT;
    job.url = url;
    job.base = url;
    parseDocument(job);
}

void Document::parse(TextInputStream &in, const QUrl &baseURL, bool noName)
{
    if (m_docTypeOnly) {
        // The base URL is kept so that parseDocType can judge a relative DTD location against it.
        m_baseURL = baseURL;
        parseDocType(in);
        return;
    }
    reset();
    ParseJob job;
    job.mode = ParseJob::DOCUMENT;
    job.text = &in;
    // Without a place of its own, the document gets an empty base; an empty baseURL also counts as
    // having no place.
    job.base = noName ? QUrl() : baseURL;
    job.noName = noName || baseURL.isEmpty();
    parseDocument(job);
}

void Document::parseDTD(const QUrl &url, const QString &publicId)
{
    reset();
    ParseJob job;
    job.mode = ParseJob::DTD_FILE;
    job.url = url;
    job.publicId = publicId;
    job.base = url;
    job.ignoreCase = m_ignoreCase;
    job.stopOnError = m_stopOnError;
    // The job validates whatever setFullParse says, while finish still derives the sub-document
    // flag from m_fullParse.
    job.validate = true;
    job.stop = &m_stop;
    runParse(job);
    // A DTD file has no document type, and its tag names are the declared element names in
    // declaration order rather than names met in a document.
    job.docType = nullptr;
    job.tagNames.clear();
    if (job.dtd)
        for (ElementDecl *d : job.dtd->elementDeclarations())
            job.tagNames.append(d->getName());
    // a DTD that cannot be read at all is a DTD not found
    finish(job);
}

void Document::parseDocType(TextInputStream &in)
{
    reset();
    const Prolog p = scanProlog(in);
    // A stop request is noticed only after the scan has returned.
    if (m_stop.load())
        throw ParseStoppedException();
    // Without a declaration the members stay as reset left them: no document type and null
    // locations.
    if (!p.hasDocType)
        return;
    // Set before the relative check, so the name and the locations remain after its exception;
    // with ignore case the name is lower-cased.
    m_docType = Name::create(m_ignoreCase ? p.name.toLower() : p.name);
    m_dtdURL = p.systemId;
    m_dtdPublicId = p.publicId;
    // A relative location is a non-empty system id, with no base URL, that is neither an absolute
    // file path nor an absolute URL. Example: "doc.dtd" with an empty base raises SAVE_FIRST,
    // while "/dtds/doc.dtd" does not.
    if (!p.systemId.isEmpty() && m_baseURL.isEmpty() && !QDir::isAbsolutePath(p.systemId) &&
        QUrl(p.systemId).isRelative())
        throw DTDErrorException(DTDErrorException::SAVE_FIRST,
                                QStringLiteral("The document names the relative DTD \"%1\" but has no place of its own.")
                                    .arg(p.systemId));
}

} // namespace arbolex
