#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <mutex>

namespace arbolex {

// Reads one "http" URL (no other scheme) into data: answer 200 only, at most
// maxBytes arriving and TOTAL_SECONDS in all (redirect hops included). Each
// request is bounded too: CONNECT_SECONDS to connect, and it gives up once
// fewer than LOW_SPEED_BYTES a second arrive for LOW_SPEED_SECONDS. A set
// stop flag ends the read within STOP_CHECK_MS, whatever the server does.
// Blocks the calling thread: never call it on the GUI thread.
//
// Connections are direct: a proxy named in the environment is not used, as
// it would decide where a request goes. A redirect is followed only to the
// origin the request was made to (scheme, host and port), each hop judged
// here, at most MAX_REDIRECTS of them. Every request of one Pins goes to the
// address its host name had at the first request to it. A setting of the
// http client that cannot be made stops the request before it is sent.
class HttpFetch
{
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = 16 * 1024 * 1024;
    static constexpr int CONNECT_SECONDS = 60;
    static constexpr int TOTAL_SECONDS = 300;
    static constexpr int LOW_SPEED_BYTES = 1024;
    static constexpr int LOW_SPEED_SECONDS = 30;
    static constexpr int MAX_REDIRECTS = 10;
    static constexpr int STOP_CHECK_MS = 100;

    // The addresses host names were resolved to, for the requests of one
    // parse: a name is resolved once, and a server that moves its name to
    // another address meanwhile (into the user's own network, say) is not
    // followed there.
    class Pins
    {
    public:
        // The address pinned for host (as text), or an empty one.
        QByteArray addressOf(const QString &host) const;
        // Pins host to address unless it is pinned already.
        void pin(const QString &host, const QByteArray &address);

    private:
        mutable std::mutex m_lock;
        QHash<QString, QByteArray> m_addresses;
    };

    // What one read may do.
    struct Limits
    {
        const std::atomic<bool> *stop = nullptr;
        qint64 maxBytes = DEFAULT_MAX_BYTES;
        // The time the read may take in all, redirect hops included (each
        // hop has what is left of it; 0 or less: none).
        qint64 totalMs = qint64(TOTAL_SECONDS) * 1000;
        // The requests this read shares its addresses with (none: it has
        // its own, for its redirects).
        Pins *pins = nullptr;
        // Asked before every request of the read, each redirect hop
        // included: an empty text lets it go, any other says why it may not.
        std::function<QString()> beforeRequest;
    };

    // What a read brought.
    struct Result
    {
        bool ok = false;
        QString error;        // why not, when not
        QUrl readFrom;        // the URL finally read (after redirects)
        qint64 received = 0;  // bytes of the bodies that arrived, read whole or not
        bool tooLarge = false;
        bool timedOut = false; // the read's time (totalMs) ran out, which ended it
    };

    static Result read(const QUrl &url, QByteArray &data, const Limits &limits);

    // The same, false with the reason in error when the resource could not
    // be read whole; readFrom, when given, receives the URL finally read.
    static bool fetch(const QUrl &url, QByteArray &data, QString *error = nullptr,
                      const std::atomic<bool> *stop = nullptr, qint64 maxBytes = DEFAULT_MAX_BYTES,
                      QUrl *readFrom = nullptr);

    // The origin of a URL: "scheme://host:port", host in lower case, the
    // scheme's default port filled in; an empty string for a URL with no
    // host.
    static QString originOf(const QUrl &url);
};

} // namespace arbolex
