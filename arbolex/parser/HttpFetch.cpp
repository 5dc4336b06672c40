#include "arbolex/parser/HttpFetch.h"

#include "arbolex/util/ShownText.h"

#include <QDeadlineTimer>

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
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

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// One request's body as it arrives, and whether it may go on.
struct Transfer
{
    QByteArray *data = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool tooLarge = false;

    static size_t write(char *bytes, size_t size, size_t count, void *context)
    {
        auto *t = static_cast<Transfer *>(context);
        const size_t n = size * count;
        t->received += qint64(n);
        // The server may announce no length: the cap holds for what arrives.
        if (qint64(t->data->size()) + qint64(n) > t->maxBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->data->append(bytes, qsizetype(n));
        return n;
    }
};

// What one request brought: its answer, where its redirect leads, and the
// address it went to.
struct Answer
{
    CURLcode code = CURLE_OK;
    bool notSet = false; // a setting could not be made: nothing was sent
    bool stopped = false;
    bool timedOut = false; // the read's time ran out while it waited
    long status = 0;
    QUrl location;
    QByteArray address;
    curl_off_t announced = -1;
};

// Sets up h for one request to url; false when any setting cannot be made,
// as each of them keeps the request where it was judged to go, or bounds
// it.
bool configure(CURL *h, const QByteArray &url, curl_slist *resolve, Transfer &transfer)
{
    CURLcode e = CURLE_OK;
    const auto set = [&e](CURLcode c) {
        if (e == CURLE_OK)
            e = c;
    };
    set(curl_easy_setopt(h, CURLOPT_URL, url.constData()));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http"));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http"));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    // an empty proxy: none, whatever the environment names
    set(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    set(curl_easy_setopt(h, CURLOPT_NOPROXY, "*"));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(HttpFetch::CONNECT_SECONDS)));
    // The read's time in all is kept by perform(), not here: the clock that
    // ends a read is the one that says its time ran out.
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(HttpFetch::LOW_SPEED_BYTES)));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(HttpFetch::LOW_SPEED_SECONDS)));
    set(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.maxBytes)));
    // a stopped request leaves a name lookup that is still waiting behind
    // instead of waiting for it
    set(curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
    if (resolve)
        set(curl_easy_setopt(h, CURLOPT_RESOLVE, resolve));
    return e == CURLE_OK;
}

// Runs the request on h, looking at the stop flag between short waits, and
// ends it when deadline passes (a.timedOut).
void perform(CURL *h, const std::atomic<bool> *stop, const QDeadlineTimer &deadline, Answer &a)
{
    CURLM *m = curl_multi_init();
    if (!m || curl_multi_add_handle(m, h) != CURLM_OK) {
        curl_multi_cleanup(m);
        a.code = CURLE_OUT_OF_MEMORY;
        return;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            a.code = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg *msg = curl_multi_info_read(m, &left))
                if (msg->msg == CURLMSG_DONE)
                    a.code = msg->data.result;
            break;
        }
        // One reading of the clock decides both whether the read's time has
        // run out and how long to wait for the next event.
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            a.timedOut = true;
            a.code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        const int wait = int(std::min<qint64>(HttpFetch::STOP_CHECK_MS, left));
        if (stopped(stop) || curl_multi_poll(m, nullptr, 0, wait, nullptr) != CURLM_OK || stopped(stop)) {
            a.stopped = stopped(stop);
            a.code = a.stopped ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
            break;
        }
    }
    curl_multi_remove_handle(m, h);
    curl_multi_cleanup(m);
}

// deadline: when the read's time runs out.
Answer request(const QUrl &url, const QByteArray &pinned, Transfer &transfer, const QDeadlineTimer &deadline,
               const std::atomic<bool> *stop)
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
    if (!configure(h, u, resolve, transfer)) {
        a.notSet = true;
    } else {
        perform(h, stop, deadline, a);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.status);
        char *ip = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip)
            a.address = QByteArray(ip);
        char *location = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            a.location = QUrl(QString::fromUtf8(location));
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &a.announced);
    }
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

HttpFetch::Result HttpFetch::read(const QUrl &url, QByteArray &data, const Limits &limits)
{
    Result r;
    r.readFrom = url;
    auto fail = [&](const QString &why) {
        r.error = why;
        data.clear();
        return r;
    };
    data.clear();
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return fail(QStringLiteral("Only http URLs are read: %1").arg(shownUrl(url)));
    initCurl();
    Pins own;
    Pins *pins = limits.pins ? limits.pins : &own;
    const QString origin = originOf(url);
    // The time holds for the read as a whole, redirect hops and all. It is
    // kept here, on one clock: the read ends when that clock says the time
    // has run out, and only then is the read's time said to have run out.
    const QDeadlineTimer deadline(std::max<qint64>(0, limits.totalMs));
    const auto outOfTime = [&](const QString &shown) {
        r.timedOut = true;
        return fail(QStringLiteral("%1 was too slow: a read may take %2 seconds in all")
                        .arg(shown, QString::number(double(limits.totalMs) / 1000)));
    };
    // what the http client's own bounds on one request end
    const auto tooSlow = [&](const QString &shown) {
        return fail(QStringLiteral("%1 was too slow: a request gives up when it cannot connect within %2 seconds, "
                                   "or when less than %3 bytes a second arrive for %4 seconds")
                        .arg(shown, QString::number(CONNECT_SECONDS), QString::number(LOW_SPEED_BYTES),
                             QString::number(LOW_SPEED_SECONDS)));
    };
    QUrl at = url;
    for (int hop = 0;; ++hop) {
        if (stopped(limits.stop))
            return fail(QStringLiteral("Stopped"));
        if (limits.beforeRequest) {
            const QString refused = limits.beforeRequest();
            if (!refused.isEmpty())
                return fail(refused);
        }
        // a URL as a message shows it: encoded, as a redirect may name it
        // with any character
        const QString shown = shownUrl(at);
        const QString host = at.host(QUrl::FullyEncoded).toLower();
        const bool named = !isAddress(host.toUtf8());
        data.clear();
        // the cap holds for the read as a whole, redirect hops and all
        Transfer transfer{&data, limits.maxBytes - r.received};
        if (transfer.maxBytes <= 0) {
            r.tooLarge = true;
            return fail(QStringLiteral("%1 is larger than %2 bytes").arg(shown, QString::number(limits.maxBytes)));
        }
        if (deadline.hasExpired())
            return outOfTime(shown);
        const Answer a = request(at, named ? pins->addressOf(host) : QByteArray(), transfer, deadline, limits.stop);
        r.received += transfer.received;
        if (named && !a.address.isEmpty())
            pins->pin(host, a.address);
        if (a.stopped || stopped(limits.stop))
            return fail(QStringLiteral("Stopped"));
        if (a.notSet)
            return fail(QStringLiteral("Cannot read %1: the http client cannot be set up to read it safely").arg(shown));
        if (a.timedOut)
            return outOfTime(shown);
        if (a.code != CURLE_OK) {
            if (transfer.tooLarge || a.code == CURLE_FILESIZE_EXCEEDED) {
                r.tooLarge = true;
                return fail(QStringLiteral("%1 is larger than %2 bytes").arg(shown, QString::number(limits.maxBytes)));
            }
            if (a.code == CURLE_PARTIAL_FILE)
                return fail(QStringLiteral("%1 broke off after %2 of %3 bytes")
                                .arg(shown, QString::number(data.size()), QString::number(qint64(a.announced))));
            if (a.code == CURLE_OPERATION_TIMEDOUT)
                return tooSlow(shown);
            if (a.code == CURLE_COULDNT_RESOLVE_HOST || a.code == CURLE_COULDNT_CONNECT)
                return fail(QStringLiteral("Cannot connect to %1").arg(shown));
            return fail(QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromUtf8(curl_easy_strerror(a.code))));
        }
        if (isRedirect(a.status)) {
            // Each hop is judged here: it stays where the request was made.
            const QString status = QString::number(a.status);
            if (!a.location.isValid() || a.location.isEmpty())
                return fail(QStringLiteral("%1 answered %2 without a place to go").arg(shown, status));
            if (originOf(a.location) != origin)
                return fail(QStringLiteral("%1 redirects to another origin than %2").arg(shown, shownText(origin)));
            if (hop >= MAX_REDIRECTS)
                return fail(QStringLiteral("%1 redirects more than %2 times")
                                .arg(shownUrl(url), QString::number(MAX_REDIRECTS)));
            at = a.location;
            r.readFrom = at;
            continue;
        }
        if (a.status != 200)
            return fail(QStringLiteral("%1 answered %2").arg(shown, QString::number(a.status)));
        r.ok = true;
        return r;
    }
}

bool HttpFetch::fetch(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop,
                      qint64 maxBytes, QUrl *readFrom)
{
    Limits limits;
    limits.stop = stop;
    limits.maxBytes = maxBytes;
    const Result r = read(url, data, limits);
    if (error && !r.ok)
        *error = r.error;
    if (readFrom)
        *readFrom = r.readFrom;
    return r.ok;
}

} // namespace arbolex
