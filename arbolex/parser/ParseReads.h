#pragma once

// Library-internal: nothing outside arbolex includes this header.

#include "arbolex/parser/HttpFetch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QUrl>

#include <atomic>

namespace arbolex {

// Everything one parse reads for its DTD and entities, local files and
// http alike, goes through its ParseReads, and so does the one way to the
// network, which holds the parse's pins, its counters and its stop flag.
//
// A parse has two texts of its own: the document, and the DTD its DOCTYPE
// names, in the one read of it as the external subset (the same file named
// again as an entity is any other file). Once the parse has asked for any
// other local file (whether or not it can be read, so that no server learns
// which files exist), the network is shut for the rest of the parse: no
// request, no redirect hop. What the catalog supplies counts as neither.
// Each parse sends at most MAX_REQUESTS requests and reads at most
// MAX_NETWORK_BYTES from the network, and all its network reads end within
// networkTime() of its first request (each read has what is left of it, at
// most HttpFetch's bound for one read); each URL is read once and then
// served again from memory, as libxml2 reads an external parameter entity
// again at every reference in markup.
class ParseReads
{
public:
    static constexpr int MAX_REQUESTS = 500;
    static constexpr qint64 MAX_NETWORK_BYTES = qint64(64) * 1024 * 1024;
    static constexpr qint64 MAX_FILE_BYTES = qint64(512) * 1024 * 1024;
    static constexpr qint64 NETWORK_MS = qint64(10) * 60 * 1000;

    // The time all network reads of one parse may take, from its first
    // request: NETWORK_MS, or what a test set (for the parses that start
    // after it).
    static qint64 networkTime();
    static void setNetworkTime(qint64 ms);

    // What a local file is to the parse.
    enum Source { OWN_TEXT, CATALOG_TEXT, OTHER_FILE };

    // network: whether the parse may use the network at all (a parse that
    // reuses another parse's DTD and entities does not).
    ParseReads(const std::atomic<bool> *stop, bool network);
    ParseReads(const ParseReads &) = delete;
    ParseReads &operator=(const ParseReads &) = delete;

    // Reads url: a local file (a file: URL on this computer, or a path
    // without a scheme), seen by the parse as source, or an http URL; no
    // other scheme, and no file: URL on another host. False with the reason
    // when it cannot be read. readFrom receives the URL finally read (after
    // redirects).
    bool read(const QUrl &url, Source source, QByteArray &data, QString &why, QUrl *readFrom = nullptr);

    // Whether the network is shut for the rest of the parse: it has asked
    // for a local file other than its own texts and the catalog's, or it
    // may not use the network at all.
    bool networkShut() const { return m_askedForLocalFile || !m_network; }

private:
    bool readFile(const QString &path, QByteArray &data, QString &why);
    bool fetch(const QUrl &url, QByteArray &data, QString &why, QUrl *readFrom);
    // The one check on the way to the network, asked before every request:
    // an empty text lets it go.
    QString mayRequest();
    // What is left of the parse's time for network reads, and why a read is
    // refused or cut once it has run out.
    qint64 networkTimeLeft() const;
    QString networkTimeSpent() const;

    // A URL's read as it ended.
    struct Kept
    {
        bool ok = false;
        QByteArray data;
        QString why;
        QUrl readFrom;
    };

    const std::atomic<bool> *m_stop = nullptr;
    const bool m_network;
    bool m_askedForLocalFile = false;
    int m_requests = 0;
    qint64 m_networkBytes = 0;
    // what the parse's network reads may take, and when its first request
    // went out (not yet: invalid)
    const qint64 m_networkTime;
    QElapsedTimer m_sinceFirstRequest;
    bool m_networkTimeSpent = false;
    HttpFetch::Pins m_pins;
    QHash<QString, Kept> m_kept;
};

} // namespace arbolex
