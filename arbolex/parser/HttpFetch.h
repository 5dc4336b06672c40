#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <atomic>
#include <mutex>

namespace arbolex {

// Reads one "http" URL (no other scheme) into data: answer 200 only, at most
// maxBytes, the connection and each stretch without data bounded by
// TIMEOUT_SECONDS. A set stop flag ends the read promptly. Blocks the calling
// thread: never call it on the GUI thread. False, with a reason in error,
// when the resource could not be read whole. readFrom, when given, receives
// the URL finally read (after redirects).
//
// Connections are direct: a proxy named in the environment is not used, as
// it would decide where a request goes. A redirect is followed only to the
// origin the request was made to (scheme, host and port), each hop judged
// here, at most MAX_REDIRECTS of them. Every request of one Pins goes to the
// address its host name had at the first request to it.
class HttpFetch
{
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = 16 * 1024 * 1024;
    static constexpr int TIMEOUT_SECONDS = 60;
    static constexpr int MAX_REDIRECTS = 10;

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

    // pins: the requests this one shares its addresses with (none: it has
    // its own, for its redirects).
    static bool fetch(const QUrl &url, QByteArray &data, QString *error = nullptr,
                      const std::atomic<bool> *stop = nullptr, qint64 maxBytes = DEFAULT_MAX_BYTES,
                      QUrl *readFrom = nullptr, Pins *pins = nullptr);

    // The origin of a URL: "scheme://host:port", host in lower case, the
    // scheme's default port filled in; an empty string for a URL with no
    // host.
    static QString originOf(const QUrl &url);
};

} // namespace arbolex
