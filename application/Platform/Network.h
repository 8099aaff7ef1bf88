#pragma once

// What the program does on the network: HTTP exchanges with outside
// services, loopback listeners, and checking Ed25519 signatures of what was
// downloaded. Listeners and signatures come from the network module
// (libtessik-network.so, on Qt Network and libsodium) loaded on first use;
// HTTP runs in the tessik-fetch helper, one short process per exchange or
// per session of exchanges (FetchProcessClient). Neither the network stack nor TLS has any part in
// start-up, and TLS never loads into the program. Main thread only.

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

    // The program's services: HTTP through the helper, the rest from the
    // module, loaded on first use; what is missing fails as unavailable()
    // does (after one log line).
    static NetworkServices& shared();
    static void setSharedForTesting(NetworkServices* override); // tests install a double; nullptr restores
    // Services that all fail with unavailableError(): exchanges end with
    // Failure::error, listeners do not listen, no signature verifies.
    static NetworkServices& unavailable();
    static QString unavailableError() { return QStringLiteral("The network module is not installed"); }
};

// What the network module itself provides; its one factory
// (tessikCreateNetworkModule) makes it.
class NetworkModule {
public:
    virtual ~NetworkModule() = default;
    virtual std::unique_ptr<LoopbackListener> makeLoopbackListener() = 0;
    virtual bool verifyEd25519(const QByteArray& message, const QByteArray& signature,
                               const QByteArray& publicKey) = 0;
};

} // namespace tessik
