/*
 * Reads the texts one parse needs, either local files or over http. A fetched URL is kept in
 * memory with how its read ended, and HttpFetch asks mayRequest() before each request. That gate
 * counts requests, bytes and time against the parse's limits, and refuses once a stop is asked,
 * the network is off, or the parse has asked for another local file. readResource() makes a single
 * read with a fresh ParseReads.
 */
#include "arbolex/parser/ParseReads.h"

#include "arbolex/parser/LibxmlParse.h"
#include "arbolex/util/ShownText.h"
#include "arbolex/util/UriText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace arbolex {

namespace {

// Read once by each ParseReads constructor, so a new value only affects parses constructed after
// it is set.
std::atomic<qint64> g_networkTime{ParseReads::NETWORK_MS};

} // namespace

qint64 ParseReads::networkTime()
{
    return g_networkTime.load(std::memory_order_relaxed);
}

void ParseReads::setNetworkTime(qint64 ms)
{
    g_networkTime.store(ms, std::memory_order_relaxed);
}

ParseReads::ParseReads(const std::atomic<bool> *stop, bool network)
    : m_stop(stop), m_network(network), m_networkTime(networkTime())
{
}

qint64 ParseReads::networkTimeLeft() const
{
    return m_sinceFirstRequest.isValid() ? m_networkTime - m_sinceFirstRequest.elapsed() : m_networkTime;
}

QString ParseReads::networkTimeSpent() const
{
    // Whole minutes are shown as minutes, anything else as seconds. For example, 600000 ms gives
    // "10 minutes" and 1500 ms gives "1.5 seconds".
    const QString time = m_networkTime % 60000 == 0 ? QStringLiteral("%1 minutes").arg(m_networkTime / 60000)
                                                    : QStringLiteral("%1 seconds").arg(double(m_networkTime) / 1000);
    return QStringLiteral("it is not read: the parse's time for reading over the network (%1 from its first "
                          "request) ran out")
        .arg(time);
}

bool ParseReads::read(const QUrl &url, Source source, QByteArray &data, QString &why, QUrl *readFrom)
{
    // Set before anything else, so that a refused local read still reports the URL it was given.
    if (readFrom)
        *readFrom = url;
    if (isHttpUrl(url))
        return fetch(url, data, why, readFrom);
    // a place refused here touches no file, and so tells no server anything
    QString path;
    if (!localPathOf(url, path, &why))
        return false;
    // shut before the file is touched
    if (source == OTHER_FILE)
        m_askedForLocalFile = true;
    return readFile(path, data, why);
}

bool ParseReads::readFile(const QString &path, QByteArray &data, QString &why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        why = QStringLiteral("No such file: %1").arg(shownText(path));
        return false;
    }
    // The size is checked before the file is opened, so an oversized file is never read into
    // memory.
    if (info.size() > MAX_FILE_BYTES) {
        why = QStringLiteral("%1 is too large").arg(shownText(path));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("Cannot read %1").arg(shownText(path));
        return false;
    }
    data = f.readAll();
    return true;
}

QString ParseReads::mayRequest()
{
    // The checks run in order, and the first one that fails gives the reason. Only a request that
    // passes them all starts the clock and is counted.
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return QStringLiteral("Stopped");
    if (!m_network)
        return QStringLiteral("it is not read: a parse of part of a document reads nothing from the network");
    if (m_askedForLocalFile)
        return QStringLiteral("it is not read from the network because the parse has read local files; "
                              "add it to the XML catalog or keep a local copy");
    if (m_requests >= MAX_REQUESTS)
        return QStringLiteral("it is not read: the parse has sent %1 requests over the network, the most one "
                              "parse sends")
            .arg(MAX_REQUESTS);
    if (m_networkBytes >= MAX_NETWORK_BYTES)
        return QStringLiteral("it is not read: the parse has read %1 MB from the network, the most one parse reads")
            .arg(MAX_NETWORK_BYTES / (1024 * 1024));
    if (m_networkTimeSpent || networkTimeLeft() <= 0)
        return networkTimeSpent();
    if (!m_sinceFirstRequest.isValid())
        m_sinceFirstRequest.start();
    ++m_requests;
    return QString();
}

bool ParseReads::fetch(const QUrl &url, QByteArray &data, QString &why, QUrl *readFrom)
{
    // A failed read is kept too, so the same URL is not requested again and gives the same reason.
    const QString key = url.toString(QUrl::FullyEncoded);
    auto kept = m_kept.constFind(key);
    if (kept == m_kept.constEnd()) {
        HttpFetch::Limits limits;
        limits.stop = m_stop;
        limits.pins = &m_pins;
        // The limit is whatever is left of the parse's budget. For example, after 60 MB the read
        // may take at most 4 MB.
        limits.maxBytes = std::min(HttpFetch::DEFAULT_MAX_BYTES, MAX_NETWORK_BYTES - m_networkBytes);
        // what is left of the parse's time, when that is less than a read's
        // own bound (the clock starts at the parse's first request)
        const qint64 readMs = qint64(HttpFetch::TOTAL_SECONDS) * 1000;
        const qint64 left = networkTimeLeft();
        const bool parseBound = left < readMs;
        limits.totalMs = std::min(readMs, left);
        limits.beforeRequest = [this] { return mayRequest(); };
        Kept k;
        const HttpFetch::Result r = HttpFetch::read(url, k.data, limits);
        // Bytes received count against the budget even when the read fails.
        m_networkBytes += r.received;
        k.ok = r.ok;
        k.readFrom = r.readFrom;
        k.why = r.error;
        // The reason names the parse's limit only when that limit, not the read's own, cut the
        // read short.
        if (r.tooLarge && limits.maxBytes < HttpFetch::DEFAULT_MAX_BYTES)
            k.why = QStringLiteral("it is not read: with it the parse would read more than %1 MB from the network, "
                                   "the most one parse reads")
                        .arg(MAX_NETWORK_BYTES / (1024 * 1024));
        // A read given what was left of the parse's time that ran out of
        // it used up the parse's time: decided by what the read was given,
        // not by asking a clock again, so that it holds however close to
        // that time the read ended.
        if (r.timedOut && parseBound) {
            m_networkTimeSpent = true;
            k.why = networkTimeSpent();
        }
        // a stopped read is not an answer
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            why = QStringLiteral("Stopped");
            return false;
        }
        // Only an answer that was not stopped is kept; a stopped read may be tried again.
        kept = m_kept.insert(key, k);
    }
    if (readFrom)
        *readFrom = kept->readFrom;
    if (!kept->ok) {
        why = kept->why;
        return false;
    }
    data = kept->data;
    return true;
}

// ---------------------------------------------------------------------------

bool readResource(const QUrl &url, QByteArray &data, QString *error, const std::atomic<bool> *stop, QUrl *readFrom)
{
    // The text is read as the parse's own text, so this read never shuts the network. It is the
    // only read this ParseReads makes.
    ParseReads reads(stop, true);
    QString why;
    const bool ok = reads.read(url, ParseReads::OWN_TEXT, data, why, readFrom);
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace arbolex
