#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// An http server on the loopback interface: fixed answers by path, and a
// record of every request and connection it got. A path served slowly is answered on a
// thread of its own, a few bytes a second, while the server answers others.
class LoopbackServer
{
public:
    explicit LoopbackServer(const char *address = "127.0.0.1", int port = 0)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        a.sin_port = htons(uint16_t(port));
        socklen_t len = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(m_fd, 16) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (std::thread &t : m_slow)
            t.join();
        if (m_fd >= 0)
            close(m_fd);
    }

    int port() const { return m_port; }
    void serve(const QByteArray &path, const QByteArray &body)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_slowBodies.remove(path);
        m_bodies.insert(path, body);
    }
    // answers path with response as it stands, then closes the connection
    void answerRaw(const QByteArray &path, const QByteArray &response)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_raw.insert(path, response);
    }
    // answers path with body at bytesPerSecond (the headers at once)
    void serveSlowly(const QByteArray &path, const QByteArray &body, int bytesPerSecond = 2)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bodies.remove(path);
        m_slowBodies.insert(path, {body, bytesPerSecond});
    }
    // Slow answers still being sent, and those the client broke off by
    // closing the connection before the body was all sent.
    int slowAnswersOpen() const { return m_slowOpen; }
    int slowAnswersCut() const { return m_slowCut; }
    // answers path with response as it stands, one byte every intervalMs,
    // until it is all sent or the client has gone (on the server's thread)
    void trickle(const QByteArray &path, const QByteArray &response, int intervalMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_trickles.insert(path, {response, intervalMs});
    }
    // every connection accepted, whatever came over it (an ftp client
    // waiting for a greeting sends nothing)
    int connections() const { return m_connections; }
    void redirect(const QByteArray &path, const QByteArray &location)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_redirects.insert(path, location);
    }
    QList<QByteArray> requests() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    void clearRequests()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.clear();
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept(m_fd, nullptr, nullptr);
            if (c >= 0)
                ++m_connections;
            if (c >= 0 && !answer(c))
                close(c);
        }
    }
    // True when the connection was handed to a slow answer's thread.
    bool answer(int c)
    {
        QByteArray in;
        char buf[4096];
        while (!in.contains("\r\n\r\n")) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            in.append(buf, qsizetype(n));
        }
        const QList<QByteArray> words = in.left(in.indexOf("\r\n")).split(' ');
        const QByteArray target = words.value(1);
        QByteArray out;
        int interval = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.append(target);
            if (m_slowBodies.contains(target)) {
                const Slow slow = m_slowBodies.value(target);
                ++m_slowOpen;
                m_slow.emplace_back([this, c, slow] { answerSlowly(c, slow); });
                return true;
            }
            if (m_trickles.contains(target)) {
                out = m_trickles.value(target).first;
                interval = m_trickles.value(target).second;
            } else if (m_raw.contains(target))
                out = m_raw.value(target);
            else if (m_redirects.contains(target))
                out = "HTTP/1.0 302 Found\r\nLocation: " + m_redirects.value(target) + "\r\nContent-Length: 0\r\n\r\n";
            else if (m_bodies.contains(target))
                out = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(m_bodies.value(target).size()) + "\r\n\r\n" + m_bodies.value(target);
            else
                out = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        for (qsizetype sent = 0; sent < out.size() && !m_stop;) {
            if (interval > 0 && sent > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(interval));
            const size_t piece = interval > 0 ? 1 : size_t(out.size() - sent);
            const ssize_t n = send(c, out.constData() + sent, piece, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return false;
    }

    struct Slow
    {
        QByteArray body;
        int bytesPerSecond = 2;
    };
    // Sends the headers, then the body a byte at a time at the rate asked,
    // until it is sent, the client closes the connection or the server ends.
    void answerSlowly(int c, const Slow &slow)
    {
        const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                QByteArray::number(slow.body.size()) + "\r\n\r\n";
        bool cut = send(c, head.constData(), size_t(head.size()), MSG_NOSIGNAL) != ssize_t(head.size());
        const int gapMs = 1000 / std::max(1, slow.bytesPerSecond);
        for (qsizetype at = 0; !cut && at < slow.body.size() && !m_stop;) {
            // the client's end of the connection is watched while waiting
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, gapMs) > 0) {
                char ignored[256];
                if (recv(c, ignored, sizeof ignored, 0) <= 0)
                    cut = true;
                continue;
            }
            if (send(c, slow.body.constData() + at, 1, MSG_NOSIGNAL) != 1)
                cut = true;
            ++at;
        }
        if (cut)
            ++m_slowCut;
        --m_slowOpen;
        close(c);
    }

    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    QHash<QByteArray, QByteArray> m_bodies;
    QHash<QByteArray, QByteArray> m_redirects;
    QHash<QByteArray, QByteArray> m_raw;
    QHash<QByteArray, Slow> m_slowBodies;
    QList<QByteArray> m_requests;
    std::vector<std::thread> m_slow; // touched by the server's thread only, then joined
    std::atomic<int> m_slowOpen{0};
    std::atomic<int> m_slowCut{0};
    QHash<QByteArray, QPair<QByteArray, int>> m_trickles;
    std::atomic<int> m_connections{0};
};
