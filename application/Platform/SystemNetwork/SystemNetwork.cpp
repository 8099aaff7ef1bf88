// The network services on Qt Network and libsodium, built as a module of its
// own: Qt Network with its Kerberos, proxy and resolver libraries, TLS and
// libsodium load when the program first needs the network, not at start-up.

#include "Platform/Network.h"

#include "Platform/SystemNetwork/QtHTTPClient.h"
#include "Platform/SystemNetwork/QtLoopbackListener.h"

#include <QCoreApplication>
#include <sodium.h>

namespace tessik {
namespace {

static_assert(NetworkServices::ed25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(NetworkServices::ed25519SignatureBytes == crypto_sign_BYTES);

class SystemNetwork final : public NetworkServices {
public:
    HTTPClient& http() override { return m_http; }

    std::unique_ptr<LoopbackListener> makeLoopbackListener() override {
        return std::make_unique<QtLoopbackListener>();
    }

    bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) override {
        static const bool ready = sodium_init() >= 0;
        if (!ready || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
            return false;
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                           reinterpret_cast<const unsigned char*>(message.constData()),
                                           static_cast<unsigned long long>(message.size()),
                                           reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
    }

    // Before the application object goes: the network manager must not outlive it.
    void shutDown() { m_http.shutDown(); }

private:
    QtHTTPClient m_http;
};

SystemNetwork* systemNetwork = nullptr;

void shutDownSystemNetwork() {
    // Left allocated: code running after the application may still hold a reference.
    if (systemNetwork) systemNetwork->shutDown();
}

} // namespace
} // namespace tessik

// The module's one entry point; the program resolves it by name.
extern "C" Q_DECL_EXPORT tessik::NetworkServices* tessikCreateSystemNetwork() {
    using namespace tessik;
    if (!systemNetwork) {
        systemNetwork = new SystemNetwork;
        qAddPostRoutine(shutDownSystemNetwork);
    }
    return systemNetwork;
}
