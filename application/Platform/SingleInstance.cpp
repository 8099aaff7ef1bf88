#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace tessik {
namespace {
const QByteArray reopenLine = "reopen";
const QByteArray urlPrefix = "url ";
constexpr qsizetype maxMessage = 64 * 1024;
} // namespace

QString SingleInstance::socketPath(const QString& dataDir) {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists()) runtime = QDir::tempPath();
    QString name = QStringLiteral("app.tessik-%1").arg(getuid());
    if (!dataDir.isEmpty()) {
        // A separate instance per data folder, so test runs never meet the user's app.
        const QByteArray hash = QCryptographicHash::hash(QDir(dataDir).absolutePath().toUtf8(),
                                                         QCryptographicHash::Sha256);
        name += QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(12));
    }
    return QDir(runtime).filePath(name + QStringLiteral(".socket"));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const QString& url) const {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(1000)) return false;
    const QByteArray message = (url.isEmpty() ? reopenLine : urlPrefix + url.toUtf8()) + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(2000)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return true;
}

bool SingleInstance::listen() {
    // With access options Qt binds elsewhere and renames the socket into
    // place, which would silently take the path from a running instance: ask first.
    {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(300)) return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // A socket left by a crashed instance answers nobody: take it over.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    QByteArray line = socket->readLine(maxMessage);
                    line.chop(line.endsWith('\n') ? 1 : 0);
                    if (line == reopenLine) emit reopenRequested();
                    else if (line.startsWith(urlPrefix)) emit urlReceived(QString::fromUtf8(line.mid(urlPrefix.size())));
                }
                if (socket->bytesAvailable() > maxMessage) socket->abort();
            });
        }
    });
    return true;
}

} // namespace tessik
