// The network services on Qt Network and libsodium, built as a module of its
// own: Qt Network with its Kerberos, proxy and resolver libraries and
// libsodium load when the program first needs the network, not at start-up.
// HTTP goes further out, into the tessik-fetch helper (FetchProcessClient):
// TLS never loads into the program at all.

#include "Platform/Network.h"

#include "Platform/SystemNetwork/FetchProcessClient.h"
#include "Platform/SystemNetwork/QtLoopbackListener.h"

#include <QCoreApplication>
#include <QFile>
#include <sodium.h>

namespace tessik {
namespace {

static_assert(NetworkServices::ed25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(NetworkServices::ed25519SignatureBytes == crypto_sign_BYTES);

class SystemNetwork final : public NetworkServices {
public:
    explicit SystemNetwork(const QString& fetchHelper) : m_http(fetchHelper) {}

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
    FetchProcessClient m_http;
};

SystemNetwork* systemNetwork = nullptr;

void shutDownSystemNetwork() {
    // Left allocated: code running after the application may still hold a reference.
    if (systemNetwork) systemNetwork->shutDown();
}

} // namespace
} // namespace tessik

// The module's entry point; the program resolves it by name. `fetchHelper`:
// the path of tessik-fetch as the program found it, empty when it has none.
extern "C" Q_DECL_EXPORT tessik::NetworkServices* tessikCreateSystemNetwork(const char* fetchHelper) {
    using namespace tessik;
    if (!systemNetwork) {
        systemNetwork = new SystemNetwork(QFile::decodeName(fetchHelper));
        qAddPostRoutine(shutDownSystemNetwork);
    }
    return systemNetwork;
}

// An HTTP client on a given helper, for tests of how the program copes with
// the helper's failures; the caller owns it.
extern "C" Q_DECL_EXPORT tessik::HTTPClient* tessikCreateFetchClient(const char* fetchHelper) {
    return new tessik::FetchProcessClient(QFile::decodeName(fetchHelper));
}
