#include "arbolex/parser/Catalog.h"

#include "arbolex/util/UriText.h"

#include <libxml/catalog.h>
#include <libxml/globals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <QStringView>

#include <mutex>

namespace arbolex {

namespace {

// libxml2's catalog lookups share one state.
std::mutex g_lock;

void dropStructured(void *, xmlErrorPtr) {}
void dropGeneric(void *, const char *, ...) {}

// libxml2 loads a catalog file when a lookup first needs it and reports
// what is wrong with the file through the thread's handlers, which during
// a parse are the parse's own. While the catalog is asked they drop it: a
// broken catalog is skipped, as xmllint skips it, and the document asking
// is not at fault.
class QuietHandlers
{
public:
    QuietHandlers()
        : m_structured(xmlStructuredError),
          m_structuredContext(xmlStructuredErrorContext),
          m_generic(xmlGenericError),
          m_genericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, dropStructured);
        xmlSetGenericErrorFunc(nullptr, dropGeneric);
    }
    ~QuietHandlers()
    {
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
    }
    QuietHandlers(const QuietHandlers &) = delete;
    QuietHandlers &operator=(const QuietHandlers &) = delete;

private:
    xmlStructuredErrorFunc m_structured;
    void *m_structuredContext;
    xmlGenericErrorFunc m_generic;
    void *m_genericContext;
};

} // namespace

Catalog::Answer Catalog::Answer::of(const QString &text)
{
    Answer a;
    a.text = text;
    if (text.isEmpty())
        return a;
    a.place = urlOfReference(text);
    QString path;
    if (!localPathOf(a.place, path))
        return a;
    // the path exactly as the read opens it
    a.supplied = true;
    for (const QStringView segment : QStringView(path).split(QLatin1Char('/')))
        if (segment == u"." || segment == u"..")
            a.supplied = false;
    return a;
}

void Catalog::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // libxml2's own clients for http and ftp would fetch a catalog that
        // a catalog names by such a URL (nextCatalog, delegatePublic, ...):
        // only the local-file input stays.
        xmlCleanupInputCallbacks();
        xmlRegisterInputCallbacks(xmlFileMatch, xmlFileOpen, xmlFileRead, xmlFileClose);
        xmlInitializeCatalog();
    });
}

Catalog::Answer Catalog::ask(const QString &publicId, const QString &systemId)
{
    if (publicId.isEmpty() && systemId.isEmpty())
        return Answer();
    initialize();
    const QByteArray pub = publicId.toUtf8();
    const QByteArray sys = withoutDotSegments(systemId).toUtf8();
    xmlChar *r = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const QuietHandlers quiet;
        r = xmlCatalogResolve(publicId.isEmpty() ? nullptr : BAD_CAST pub.constData(),
                              systemId.isEmpty() ? nullptr : BAD_CAST sys.constData());
        if (!r && !systemId.isEmpty())
            r = xmlCatalogResolveURI(BAD_CAST sys.constData());
    }
    const QString text = r ? QString::fromUtf8(reinterpret_cast<const char *>(r)) : QString();
    xmlFree(r);
    return Answer::of(text);
}

QUrl Catalog::resolve(const QString &publicId, const QString &systemId)
{
    const Answer a = ask(publicId, systemId);
    return a.supplied ? a.place : QUrl();
}

} // namespace arbolex
