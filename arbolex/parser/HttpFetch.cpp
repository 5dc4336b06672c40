#include "arbolex/parser/HttpFetch.h"

#include <libxml/globals.h>
#include <libxml/nanohttp.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace arbolex {

namespace {

void quietError(void *, xmlErrorPtr) {}

// nanohttp reports through the thread's error handlers; keep them quiet
// while it works and put back what was there.
struct QuietErrors
{
    QuietErrors()
    {
        m_structured = xmlStructuredError;
        m_structuredData = xmlStructuredErrorContext;
        xmlSetStructuredErrorFunc(nullptr, quietError);
    }
    ~QuietErrors() { xmlSetStructuredErrorFunc(m_structuredData, m_structured); }
    xmlStructuredErrorFunc m_structured;
    void *m_structuredData;
};

} // namespace

bool HttpFetch::fetch(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop,
                      qint64 maxBytes, QUrl *readFrom)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        data.clear();
        return false;
    };
    data.clear();
    if (url.scheme() != QLatin1String("http"))
        return fail(QStringLiteral("Only http URLs are read: %1").arg(url.toString()));
    static std::once_flag once;
    std::call_once(once, [] { xmlNanoHTTPInit(); });
    QuietErrors quiet;
    const QByteArray u = url.toString(QUrl::FullyEncoded).toUtf8();
    if (readFrom)
        *readFrom = url;
    char *redirected = nullptr;
    void *ctx = xmlNanoHTTPOpenRedir(u.constData(), nullptr, &redirected);
    if (redirected) {
        if (readFrom)
            *readFrom = QUrl(QString::fromUtf8(redirected));
        xmlFree(redirected);
    }
    if (!ctx)
        return fail(QStringLiteral("Cannot connect to %1").arg(url.toString()));
    const int code = xmlNanoHTTPReturnCode(ctx);
    if (code != 200) {
        xmlNanoHTTPClose(ctx);
        return fail(QStringLiteral("%1 answered %2").arg(url.toString()).arg(code));
    }
    // What the server announced; a body that ends short of it broke off.
    const int announced = xmlNanoHTTPContentLength(ctx);
    char buf[16384];
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            xmlNanoHTTPClose(ctx);
            return fail(QStringLiteral("Stopped"));
        }
        const int n = xmlNanoHTTPRead(ctx, buf, int(sizeof buf));
        if (n < 0) {
            xmlNanoHTTPClose(ctx);
            return fail(QStringLiteral("Cannot read %1").arg(url.toString()));
        }
        if (n == 0)
            break;
        if (data.size() + n > maxBytes) {
            xmlNanoHTTPClose(ctx);
            return fail(QStringLiteral("%1 is larger than %2 bytes").arg(url.toString()).arg(maxBytes));
        }
        data.append(buf, n);
    }
    xmlNanoHTTPClose(ctx);
    if (announced >= 0 && data.size() != announced)
        return fail(QStringLiteral("%1 broke off after %2 of %3 bytes").arg(url.toString()).arg(data.size()).arg(announced));
    return true;
}

} // namespace arbolex
