#include "QtLoopbackListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace tessik {
namespace {

// A copy runs, so a receiver may drop the object (and with it the callback) from inside.
template <typename Callback, typename... Args> void call(const Callback& callback, Args&&... args) {
    if (!callback) return;
    const Callback copy = callback;
    copy(std::forward<Args>(args)...);
}

} // namespace

QtLoopbackConnection::QtLoopbackConnection(QTcpSocket* socket) : m_socket(socket) {
    m_socket->setParent(nullptr);
    QObject::connect(m_socket, &QTcpSocket::readyRead, &m_context, [this] {
        if (m_discarding)
            m_socket->readAll();
        else
            call(onReadable);
    });
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, &m_context, [this] {
        if (m_socket->bytesToWrite() == 0) call(onWritten);
    });
    QObject::connect(m_socket, &QTcpSocket::disconnected, &m_context, [this] { call(onClosed); });
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, &m_context,
                     [this](QAbstractSocket::SocketError error) {
                         call(onError, error == QAbstractSocket::RemoteHostClosedError);
                     });
}

QtLoopbackConnection::~QtLoopbackConnection() {
    // Aborting announces the close: nobody is listening any more.
    QObject::disconnect(m_socket, nullptr, &m_context, nullptr);
    m_socket->abort();
    // Possibly inside one of the socket's own signals.
    m_socket->deleteLater();
}

void QtLoopbackConnection::setReadBufferSize(qint64 bytes) {
    m_socket->setReadBufferSize(bytes);
}

qint64 QtLoopbackConnection::bytesAvailable() const {
    return m_socket->bytesAvailable();
}

QByteArray QtLoopbackConnection::read(qint64 maximum) {
    return m_socket->read(maximum);
}

void QtLoopbackConnection::write(const QByteArray& bytes) {
    m_socket->write(bytes);
}

qint64 QtLoopbackConnection::bytesToWrite() const {
    return m_socket->bytesToWrite();
}

void QtLoopbackConnection::close() {
    m_socket->disconnectFromHost();
}

void QtLoopbackConnection::closeDiscardingInput() {
    if (m_discarding) return;
    m_discarding = true;
    m_socket->readAll();
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, &m_context,
                     [this] { shutDownSendingOnceWritten(); });
    m_socket->flush();
    shutDownSendingOnceWritten();
}

// The peer reads the end of the answer and closes its side; the socket then
// sees the end of its input and closes.
void QtLoopbackConnection::shutDownSendingOnceWritten() {
    if (m_socket->bytesToWrite() > 0 || m_socket->state() != QAbstractSocket::ConnectedState) return;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void QtLoopbackConnection::abort() {
    m_socket->abort();
}

QString QtLoopbackConnection::peerForTesting() const {
    const QHostAddress address = m_socket->peerAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(m_socket->peerPort());
}

QtLoopbackListener::QtLoopbackListener() : m_server(new QTcpServer) {
    QObject::connect(m_server, &QTcpServer::newConnection, &m_context, [this] { acceptPending(); });
    QObject::connect(m_server, &QTcpServer::acceptError, &m_context, [this] { call(onAcceptError); });
}

QtLoopbackListener::~QtLoopbackListener() {
    *m_alive = false;
    QObject::disconnect(m_server, nullptr, &m_context, nullptr);
    m_server->close();
    // Possibly inside one of the server's own signals. Accepted sockets were
    // handed out and no longer belong to it.
    m_server->deleteLater();
}

LoopbackListener::ListenResult QtLoopbackListener::listen(Address address, quint16 port) {
    const QHostAddress host = address == Address::ipv4 ? QHostAddress(QHostAddress::LocalHost)
                                                       : QHostAddress(QHostAddress::LocalHostIPv6);
    if (m_server->listen(host, port)) return ListenResult::listening;
    switch (m_server->serverError()) {
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::UnsupportedSocketOperationError:
        return ListenResult::addressUnavailable;
    default:
        return ListenResult::failed;
    }
}

quint16 QtLoopbackListener::port() const {
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QString QtLoopbackListener::errorString() const {
    return m_server->errorString();
}

// Hands over every connection waiting, in one turn of the event loop: what
// earlier connections wrote has not left for the kernel meanwhile, so the
// receiver must not take a written answer for a delivered one.
void QtLoopbackListener::acceptPending() {
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket) return;
        auto connection = std::make_unique<QtLoopbackConnection>(socket);
        if (onConnection) call(onConnection, std::move(connection));
        // Nobody took it: it is aborted and goes.
    }
}

} // namespace tessik
