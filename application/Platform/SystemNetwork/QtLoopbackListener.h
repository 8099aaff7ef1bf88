#pragma once

#include "Platform/LoopbackListener.h"

#include <QObject>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tessik {

// An accepted QTcpSocket, owned here rather than by its server, so stopping
// the listener leaves it open.
class QtLoopbackConnection final : public LoopbackConnection {
public:
    explicit QtLoopbackConnection(QTcpSocket* socket);
    ~QtLoopbackConnection() override;

    void setReadBufferSize(qint64 bytes) override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maximum) override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    void close() override;
    void closeDiscardingInput() override;
    void abort() override;
    QString peerForTesting() const override;

private:
    void shutDownSendingOnceWritten();

    QTcpSocket* m_socket;
    bool m_discarding = false;
    QObject m_context; // receives the socket's signals for as long as this lives
};

// A QTcpServer on 127.0.0.1 or ::1.
class QtLoopbackListener final : public LoopbackListener {
public:
    QtLoopbackListener();
    ~QtLoopbackListener() override;

    ListenResult listen(Address address, quint16 port) override;
    quint16 port() const override;
    QString errorString() const override;

private:
    void acceptPending();

    QTcpServer* m_server;
    QObject m_context;
    // Cleared when this goes, which a callback may cause.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessik
