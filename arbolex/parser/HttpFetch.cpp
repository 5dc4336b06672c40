#include "arbolex/parser/HttpFetch.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <mutex>

namespace arbolex {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_NOTHING); });
}

bool isAddress(const QByteArray &host)
{
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.constData(), buf) == 1 || inet_pton(AF_INET6, host.constData(), buf) == 1;
}

// One request's body as it arrives, and whether it may go on.
struct Transfer
{
    QByteArray *data = nullptr;
    qint64 maxBytes = 0;
    const std::atomic<bool> *stop = nullptr;
    bool tooLarge = false;

    static size_t write(char *bytes, size_t size, size_t count, void *context)
    {
        auto *t = static_cast<Transfer *>(context);
        const size_t n = size * count;
        // The server may announce no length: the cap holds for what arrives.
        if (qint64(t->data->size()) + qint64(n) > t->maxBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->data->append(bytes, qsizetype(n));
        return n;
    }
    static int progress(void *context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto *t = static_cast<const Transfer *>(context);
        return t->stop && t->stop->load(std::memory_order_relaxed) ? 1 : 0;
    }
};

// What one request brought: its answer, where its redirect leads, and the
// address it went to.
struct Answer
{
    CURLcode code = CURLE_OK;
    long status = 0;
    QUrl location;
    QByteArray address;
    curl_off_t announced = -1;
};

Answer request(const QUrl &url, const QByteArray &pinned, Transfer &transfer)
{
    Answer a;
    CURL *h = curl_easy_init();
    if (!h) {
        a.code = CURLE_OUT_OF_MEMORY;
        return a;
    }
    const QByteArray u = url.toString(QUrl::FullyEncoded).toUtf8();
    curl_slist *resolve = nullptr;
    if (!pinned.isEmpty()) {
        const QByteArray address = pinned.contains(':') ? '[' + pinned + ']' : pinned;
        const QByteArray entry =
            url.host(QUrl::FullyEncoded).toUtf8() + ':' + QByteArray::number(url.port(80)) + ':' + address;
        resolve = curl_slist_append(nullptr, entry.constData());
    }
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // an empty proxy: none, whatever the environment names
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(HttpFetch::TIMEOUT_SECONDS));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(HttpFetch::TIMEOUT_SECONDS));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (resolve)
        curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
    a.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.status);
    char *ip = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip)
        a.address = QByteArray(ip);
    char *location = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        a.location = QUrl(QString::fromUtf8(location));
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &a.announced);
    curl_easy_cleanup(h);
    curl_slist_free_all(resolve);
    return a;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QByteArray HttpFetch::Pins::addressOf(const QString &host) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_addresses.value(host);
}

void HttpFetch::Pins::pin(const QString &host, const QByteArray &address)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_addresses.contains(host))
        m_addresses.insert(host, address);
}

QString HttpFetch::originOf(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    int port = url.port(-1);
    if (port < 0)
        port = scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : -1;
    QString origin = scheme + QLatin1String("://") +
                     (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host);
    if (port >= 0)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

bool HttpFetch::fetch(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop,
                      qint64 maxBytes, QUrl *readFrom, Pins *pins)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        data.clear();
        return false;
    };
    data.clear();
    if (readFrom)
        *readFrom = url;
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return fail(QStringLiteral("Only http URLs are read: %1").arg(url.toString()));
    initCurl();
    Pins own;
    if (!pins)
        pins = &own;
    const QString origin = originOf(url);
    QUrl at = url;
    for (int hop = 0;; ++hop) {
        if (stop && stop->load(std::memory_order_relaxed))
            return fail(QStringLiteral("Stopped"));
        const QString shown = at.toString();
        const QString host = at.host(QUrl::FullyEncoded).toLower();
        const bool named = !isAddress(host.toUtf8());
        data.clear();
        Transfer transfer{&data, maxBytes, stop};
        const Answer a = request(at, named ? pins->addressOf(host) : QByteArray(), transfer);
        if (named && !a.address.isEmpty())
            pins->pin(host, a.address);
        if (a.code != CURLE_OK) {
            if (stop && stop->load(std::memory_order_relaxed))
                return fail(QStringLiteral("Stopped"));
            if (transfer.tooLarge || a.code == CURLE_FILESIZE_EXCEEDED)
                return fail(QStringLiteral("%1 is larger than %2 bytes").arg(shown).arg(maxBytes));
            if (a.code == CURLE_PARTIAL_FILE)
                return fail(QStringLiteral("%1 broke off after %2 of %3 bytes")
                                .arg(shown)
                                .arg(data.size())
                                .arg(qint64(a.announced)));
            if (a.code == CURLE_OPERATION_TIMEDOUT)
                return fail(QStringLiteral("%1 did not answer within %2 seconds").arg(shown).arg(TIMEOUT_SECONDS));
            if (a.code == CURLE_COULDNT_RESOLVE_HOST || a.code == CURLE_COULDNT_CONNECT)
                return fail(QStringLiteral("Cannot connect to %1").arg(shown));
            return fail(QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromUtf8(curl_easy_strerror(a.code))));
        }
        if (isRedirect(a.status)) {
            // Each hop is judged here: it stays where the request was made.
            if (!a.location.isValid() || a.location.isEmpty())
                return fail(QStringLiteral("%1 answered %2 without a place to go").arg(shown).arg(a.status));
            if (originOf(a.location) != origin)
                return fail(QStringLiteral("%1 redirects to another origin than %2").arg(shown, origin));
            if (hop >= MAX_REDIRECTS)
                return fail(QStringLiteral("%1 redirects more than %2 times").arg(url.toString()).arg(MAX_REDIRECTS));
            at = a.location;
            if (readFrom)
                *readFrom = at;
            continue;
        }
        if (a.status != 200)
            return fail(QStringLiteral("%1 answered %2").arg(shown).arg(a.status));
        return true;
    }
}

} // namespace arbolex
