// The network module on Qt Network and libsodium: Qt Network with its
// Kerberos, proxy and resolver libraries and libsodium load when the bridge
// first listens or a download's signature is first checked, not at start-up.
// HTTP is not here: it runs in the tessik-fetch helper.

#include "Platform/Network.h"

#include "Platform/SystemNetwork/QtLoopbackListener.h"

#include <sodium.h>

namespace tessik {
namespace {

static_assert(NetworkServices::ed25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(NetworkServices::ed25519SignatureBytes == crypto_sign_BYTES);

class SystemNetwork final : public NetworkModule {
public:
    std::unique_ptr<LoopbackListener> makeLoopbackListener() override {
        return std::make_unique<QtLoopbackListener>();
    }

    bool verifyEd25519(const QByteArray& message, const QByteArray& signature,
                       const QByteArray& publicKey) override {
        static const bool ready = sodium_init() >= 0;
        if (!ready || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
            return false;
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                           reinterpret_cast<const unsigned char*>(message.constData()),
                                           static_cast<unsigned long long>(message.size()),
                                           reinterpret_cast<const unsigned char*>(publicKey.constData())) ==
               0;
    }
};

} // namespace
} // namespace tessik

// The module's one entry point; the program resolves it by name.
extern "C" Q_DECL_EXPORT tessik::NetworkModule* tessikCreateNetworkModule() {
    static tessik::SystemNetwork module;
    return &module;
}
