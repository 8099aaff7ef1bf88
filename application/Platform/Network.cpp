/*
 * Routes HTTP to a client for a helper process, and loopback listeners and signature checks to a
 * module loaded at run time. Both are set up on first use and then kept. Without the module,
 * callers still get a listener object, one whose listen() fails, and signature checks answer
 * false, so they need no null checks. The cached pointers have no lock, which is why use stays on
 * the main thread.
 */
#include "Network.h"

#include "Platform/FetchProcessClient.h"
#include "Platform/ProgramModule.h"

#include <QCoreApplication>

namespace tessik {
namespace {

class UnavailableListener final : public LoopbackListener {
public:
    ListenResult listen(Address, quint16) override { return ListenResult::failed; }
    quint16 port() const override { return 0; }
    QString errorString() const override { return NetworkServices::unavailableError(); }
};

class UnavailableNetwork final : public NetworkServices {
public:
    HTTPClient& http() override { return client; }
    std::unique_ptr<LoopbackListener> makeLoopbackListener() override {
        return std::make_unique<UnavailableListener>();
    }
    bool verifyEd25519(const QByteArray&, const QByteArray&, const QByteArray&) override { return false; }

private:
    // Without a helper every exchange ends with unavailableError().
    FetchProcessClient client{QString()};
};

NetworkModule* networkModule() {
    // The static local keeps a null result too: a module that could not be loaded is not tried
    // again in this process.
    static NetworkModule* const loaded = ProgramModule::make<NetworkModule>(
        "libtessik-network.so", "tessikCreateNetworkModule", QStringLiteral("network module"));
    return loaded;
}

// Stays null until the first http() call, so a run without HTTP has nothing to stop at exit.
FetchProcessClient* fetchClient = nullptr;

// Before the application object goes: helpers still running are stopped.
void shutDownFetchClient() {
    // Left allocated: code running after the application may still hold a reference.
    if (fetchClient) fetchClient->shutDown();
}

class ProgramNetwork final : public NetworkServices {
public:
    HTTPClient& http() override {
        if (!fetchClient) {
            fetchClient = new FetchProcessClient(
                ProgramModule::locate("tessik-fetch", QStringLiteral("network helper")));
            // Registered along with the single creation, so it is added once; Qt runs it while the
            // application object is being destroyed.
            qAddPostRoutine(shutDownFetchClient);
        }
        return *fetchClient;
    }
    std::unique_ptr<LoopbackListener> makeLoopbackListener() override {
        if (NetworkModule* module = networkModule()) return module->makeLoopbackListener();
        return unavailable().makeLoopbackListener();
    }
    bool verifyEd25519(const QByteArray& message, const QByteArray& signature,
                       const QByteArray& publicKey) override {
        NetworkModule* module = networkModule();
        // Without the module the result is false: nothing counts as verified unless the module
        // said so.
        return module && module->verifyEd25519(message, signature, publicKey);
    }
};

NetworkServices* sharedOverride = nullptr;

} // namespace

NetworkServices& NetworkServices::shared() {
    // Checked on each call, so a double takes effect at once, but references handed out earlier
    // still lead to the previous object.
    if (sharedOverride) return *sharedOverride;
    static ProgramNetwork network;
    return network;
}

void NetworkServices::setSharedForTesting(NetworkServices* override) {
    sharedOverride = override;
}

NetworkServices& NetworkServices::unavailable() {
    static UnavailableNetwork network;
    return network;
}

} // namespace tessik
