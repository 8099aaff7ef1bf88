/*
 * Serves canned bodies to a client under measurement and keeps a timed log of what was asked. The
 * constructor opens the listening socket and starts one thread, which polls the listener and the
 * open connections, gathers bytes per connection and answers each request once its header block is
 * complete. Requests are handled one after another on that thread. The log is the state both
 * threads change, so it sits behind a mutex; the body table is only read once the thread runs and
 * needs no lock.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for benchmarks, on its own thread so
// that it answers at the same pace whatever the measured client does with
// the benchmark's thread. It keeps connections open (keep-alive), answers
// GETs from a fixed table by path (404 otherwise), and notes when each
// request arrived and when each answer went out.

#include <QByteArray>
#include <QHash>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessik::bench {

class KeepAliveServer {
public:
    using Clock = std::chrono::steady_clock;
    // Times come from the steady clock, so they can be compared with the benchmark's own readings
    // of that clock in this process.
    struct Event {
        QByteArray path;
        Clock::time_point arrived;
        Clock::time_point answered;
    };

    explicit KeepAliveServer(QHash<QByteArray, QByteArray> bodies) : m_bodies(std::move(bodies)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays zero, which lets the kernel pick a free one; getsockname then reads back
        // the choice for port().
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, in the body, because the thread uses the listener, the mutex and the event
        // list at once.
        m_thread = std::thread([this] { run(); });
    }

    ~KeepAliveServer() {
        m_stop = true;
        // Joined before the listener is closed, since the thread still polls it; run() closes the
        // connections on its way out.
        m_thread.join();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }

    // Hands over the events gathered so far and leaves the list empty, so each event is returned
    // once.
    std::vector<Event> takeEvents() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }

private:
    struct Connection {
        int fd;
        QByteArray buffer;
    };

    void run() {
        std::vector<Connection> connections;
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const Connection& c : connections)
                fds.push_back({c.fd, POLLIN, 0});
            // The 20 ms timeout bounds how long an idle thread takes to notice m_stop.
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) connections.push_back({fd, {}});
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                // Slot 0 is the listener, so fds[3] belongs to connections[2]. A connection
                // accepted this round sits past the polled ones and waits for the next round.
                Connection& c = connections[i - 1];
                char chunk[16384];
                const ssize_t count = ::read(c.fd, chunk, sizeof chunk);
                if (count <= 0) {
                    ::close(c.fd);
                    // Only marked here: erasing inside the loop would shift the later connections
                    // away from their poll slots.
                    c.fd = -1;
                    continue;
                }
                c.buffer.append(chunk, count);
                serve(c);
            }
            std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        }
        for (const Connection& c : connections)
            ::close(c.fd);
    }

    // Answers every whole request (GETs: no body) in the buffer.
    void serve(Connection& c) {
        // An incomplete header stays in the buffer until a later read finishes it; several
        // requests read together are answered in order.
        for (qsizetype end; (end = c.buffer.indexOf("\r\n\r\n")) >= 0;) {
            const Clock::time_point arrived = Clock::now();
            // "GET /a.css HTTP/1.1" splits at spaces into "GET", "/a.css" and the rest, so
            // value(1) is the path; with no space it is empty.
            const QByteArray path = c.buffer.left(end).split(' ').value(1);
            c.buffer.remove(0, end + 4);
            const auto found = m_bodies.constFind(path);
            const bool ok = found != m_bodies.constEnd();
            const QByteArray body = ok ? *found : QByteArray("missing");
            const QByteArray answer =
                QByteArray(ok ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                "\r\nContent-Type: text/css\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n" + body;
            // A write may take only part of the answer, so the loop carries on from what was sent.
            for (qsizetype at = 0; at < answer.size();) {
                const ssize_t count = ::write(c.fd, answer.constData() + at, size_t(answer.size() - at));
                if (count <= 0) break;
                at += count;
            }
            std::lock_guard lock(m_mutex);
            m_events.push_back({path, arrived, Clock::now()});
        }
    }

    QHash<QByteArray, QByteArray> m_bodies;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

} // namespace tessik::bench
