#include "Network.h"

#include "Platform/ProgramModule.h"

#include <QFile>
#include <QTimer>

namespace tessik {
namespace {

class UnavailableHTTPClient final : public HTTPClient {
public:
    void send(const Request&, Completion done) override {
        // Answered from the event loop, as a real exchange would be.
        QTimer::singleShot(0, [done = std::move(done)] {
            Answer answer;
            answer.failure = Failure::error;
            answer.error = NetworkServices::unavailableError();
            if (done) done(answer);
        });
    }
};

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
    UnavailableHTTPClient client;
};

// Loaded once, on first use. HTTP runs in the tessik-fetch helper, found
// where the module is; without it the module's exchanges fail as if it were
// missing.
NetworkServices* systemNetwork() {
    static NetworkServices* const loaded = [] {
        const QString helper = ProgramModule::locate("tessik-fetch", QStringLiteral("network helper"));
        return ProgramModule::make<NetworkServices>("libtessik-network.so", "tessikCreateSystemNetwork",
                                                    QStringLiteral("network module"),
                                                    QFile::encodeName(helper).constData());
    }();
    return loaded;
}

NetworkServices* sharedOverride = nullptr;

} // namespace

NetworkServices& NetworkServices::shared() {
    if (sharedOverride) return *sharedOverride;
    if (NetworkServices* network = systemNetwork()) return *network;
    return unavailable();
}

bool NetworkServices::hasSystemNetwork() { return systemNetwork() != nullptr; }

void NetworkServices::setShared(NetworkServices* override) { sharedOverride = override; }

NetworkServices& NetworkServices::unavailable() {
    static UnavailableNetwork network;
    return network;
}

} // namespace tessik
