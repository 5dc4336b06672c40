#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>

namespace arbolex {

// Reads one "http" URL (no other scheme) into data: answer 200 only,
// redirects followed, at most maxBytes, each connect and read bounded by
// libxml2's timeout (60 seconds). A set stop flag ends the read between
// two blocks. Blocks the calling thread: never call it on the GUI thread.
// False, with a reason in error, when the resource could not be read whole.
// readFrom, when given, receives the URL finally read (after redirects).
class HttpFetch
{
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = 16 * 1024 * 1024;
    static constexpr int TIMEOUT_SECONDS = 60;

    static bool fetch(const QUrl &url, QByteArray &data, QString *error = nullptr,
                      const std::atomic<bool> *stop = nullptr, qint64 maxBytes = DEFAULT_MAX_BYTES,
                      QUrl *readFrom = nullptr);
};

} // namespace arbolex
