#pragma once

// The design-tool bridge on the loopback interface. PLACEHOLDER: the JSON
// routes replace the answer; the server already listens on 127.0.0.1:48123
// while its setting is on and answers every request with 503.

#include "Color/ColorValue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;

namespace tessik {

class Library;

class BridgeServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 port = 48123;

    Library* library = nullptr;
    std::function<void(const ColorValue&, const std::optional<QString>&)> onColor;
    std::function<std::pair<ColorValue, qint64>()> current;

    QPointer<QTcpServer> listener;
    bool isRunning = false;
    std::optional<QString> lastError;
    qint64 requestCount = 0;

    // Opens the listener when there is none; a failure is kept in lastError and logged.
    void start();
    // Cancels the listener; lastError and requestCount stay.
    void stop();

    quint16 listeningPort = port; // tests listen elsewhere
};

} // namespace tessik
