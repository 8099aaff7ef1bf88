#pragma once

// A TCP listener on one loopback address (127.0.0.1 or ::1, never another
// interface) and the connections it accepts. Everything happens on the main
// thread, and callbacks run from the event loop. The network module
// implements it (see Network.h).

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tessik {

class LoopbackConnection {
public:
    // An open connection is aborted.
    virtual ~LoopbackConnection() = default;

    // At most this much of what the peer sent is held between reads; the
    // rest waits in the kernel.
    virtual void setReadBufferSize(qint64 bytes) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maximum) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // What was written and has not yet left the program for the kernel.
    virtual qint64 bytesToWrite() const = 0;
    // Closes once everything written has gone out; onClosed follows.
    virtual void close() = 0;
    // Ends the sending side once everything written has gone out, then reads
    // and drops whatever the peer still sends until it closes too (onClosed
    // follows) or the connection is aborted. For an answer given before the
    // peer is done sending: closing with its bytes unread would reset the
    // connection, and the peer could lose the answer.
    virtual void closeDiscardingInput() = 0;
    // Closes at once, dropping anything not yet sent.
    virtual void abort() = 0;
    // "address:port" of the client.
    virtual QString peerForTesting() const = 0;

    std::function<void()> onReadable;
    // Everything written so far has left the program (bytesToWrite() is 0).
    std::function<void()> onWritten;
    std::function<void()> onClosed;
    // A failure of the connection; `peerClosed` when it is only the peer
    // having closed the connection.
    std::function<void(bool peerClosed)> onError;
};

class LoopbackListener {
public:
    enum class Address { ipv4, ipv6 };
    enum class ListenResult {
        listening,
        addressUnavailable, // the machine has no such loopback address (no IPv6)
        failed,             // errorString() says why
    };

    // Stops listening; connections already accepted stay open.
    virtual ~LoopbackListener() = default;

    // Port 0 picks a free one.
    virtual ListenResult listen(Address address, quint16 port) = 0;
    // The port listened on; 0 when not listening.
    virtual quint16 port() const = 0;
    virtual QString errorString() const = 0;

    // Each accepted connection, handed over to the receiver.
    std::function<void(std::unique_ptr<LoopbackConnection>)> onConnection;
    // Accepting failed (errorString() says why); the listener is of no more use.
    std::function<void()> onAcceptError;
};

} // namespace tessik
