#pragma once

// What the program does on the network: HTTP exchanges with outside
// services, loopback listeners, and checking Ed25519 signatures of what was
// downloaded. All of it comes from the network module (libtessik-network.so,
// on Qt Network and libsodium) loaded on first use: the network, TLS and
// proxy stack has no part in start-up. Main thread only.

#include "Platform/HTTPClient.h"
#include "Platform/LoopbackListener.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace tessik {

class NetworkServices {
public:
    static constexpr qsizetype ed25519PublicKeyBytes = 32;
    static constexpr qsizetype ed25519SignatureBytes = 64;

    virtual ~NetworkServices() = default;

    virtual HTTPClient& http() = 0;
    virtual std::unique_ptr<LoopbackListener> makeLoopbackListener() = 0;
    // True when `signature` is the detached Ed25519 signature of `message`
    // by the holder of `publicKey`.
    virtual bool verifyEd25519(const QByteArray& message, const QByteArray& signature,
                               const QByteArray& publicKey) = 0;

    // The module's services, loaded on first use; where the module is
    // missing, unavailable() (after one log line).
    static NetworkServices& shared();
    static bool hasSystemNetwork();               // loads the module if need be
    static void setShared(NetworkServices* override); // tests install a double; nullptr restores
    // Services that all fail with unavailableError(): exchanges end with
    // Failure::error, listeners do not listen, no signature verifies.
    static NetworkServices& unavailable();
    // Inline: the network module gives it too, for a missing helper.
    static QString unavailableError() { return QStringLiteral("The network module is not installed"); }
};

} // namespace tessik
