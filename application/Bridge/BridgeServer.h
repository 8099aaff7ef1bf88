#pragma once

// The design-tool bridge: a small HTTP/1.1 server on the loopback addresses
// 127.0.0.1 and ::1 (never on other interfaces) that answers one JSON request
// per connection while its preference is on. Everything runs on the main
// thread. Connections are bounded: at most maximumConnections at a time, and
// one that has not sent a whole request within the deadline is dropped, so
// idle or trickling clients cannot use up the descriptors the library needs.

#include "Bridge/BridgeAnswer.h"
#include "Bridge/HTTPRequest.h"
#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessik {

class Library;
class LoopbackConnection;
class LoopbackListener;
class UserDefaults;

class BridgeServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 port = 48123;
    static constexpr int maximumConnections = 64;
    static constexpr int requestDeadlineMilliseconds = 10'000;

    // Listens on `listeningPort` once started (0: any free port, for tests).
    explicit BridgeServer(quint16 listeningPort = port, QObject* parent = nullptr);
    ~BridgeServer() override;

    Library* library = nullptr;
    // The hidden-palette list lives here; the standard store when unset.
    UserDefaults* defaults = nullptr;
    std::function<void(const ColorValue&, const std::optional<QString>&)> onColor;
    std::function<std::pair<ColorValue, qint64>()> current;

    // From the network module (Platform/Network.h).
    std::shared_ptr<LoopbackListener> listener;   // 127.0.0.1, present while started
    std::shared_ptr<LoopbackListener> listenerV6; // ::1, when the machine has it
    bool isRunning = false;
    std::optional<QString> lastError;
    qint64 requestCount = 0;

    quint16 listeningPort = port;
    int requestDeadline = requestDeadlineMilliseconds;

    // Random, upper-case, made once per run.
    static const QString& launchID();

    // Opens the listeners when there are none; a failure (also a missing
    // network module) is kept in lastError and logged, and the server stays
    // stopped.
    void start();
    // Closes the listeners; lastError and requestCount stay, and connections
    // already accepted are still answered.
    void stop();

    // The port actually listened on (listeningPort unless that was 0); 0 when stopped.
    quint16 serverPort() const;
    int openConnectionsForTesting() const { return connectionCount; }
    // How often the palette list was written afresh: it is kept until the
    // library changes, so a client polling it costs one copy per request.
    qint64 paletteListBuildsForTesting() const { return listBuilds; }

    using Reply = std::function<void(const BridgeAnswer&)>;
    // The answer to one trusted request, handed to `reply` on the main
    // thread: at once, or, for a request that waits on the disk (DELETE
    // /palettes/<id> waits for the file to go), once that is done, the event
    // loop turning meanwhile.
    void handle(const HTTPRequest& request, Reply reply);
    // The answer to a request answered at once: every route but a delete.
    BridgeAnswer handle(const HTTPRequest& request);
    // Whether the request reads or changes the library while its contents
    // are still being read: its answer then waits for them.
    bool waitsForLibrary(const HTTPRequest& request) const;

    static void applyRenames(const QJsonValue& renames, Palette& palette);

private:
    class Connection;
    friend class Connection;

    void accept(std::unique_ptr<LoopbackConnection> connection);
    void listenerFailed(LoopbackListener* from);
    void respond(const HTTPRequest& request, std::function<void(const QByteArray&)> send);
    UserDefaults& store() const;

    // Library, colours and hidden palettes.
    BridgeAnswer ping() const;
    BridgeAnswer getPalettes(const QStringList& segments) const;
    void deletePalette(const QStringList& segments, Reply reply);
    BridgeAnswer postColors(const std::optional<QJsonObject>& body);
    BridgeAnswer postPalettes(const std::optional<QJsonObject>& body);
    BridgeAnswer getCurrent() const;
    BridgeAnswer getHidden() const;
    BridgeAnswer putHidden(const std::optional<QJsonObject>& body);
    // Generators, dark variants and export.
    BridgeAnswer getGenerate() const;
    BridgeAnswer postGenerate(const std::optional<QJsonObject>& body);
    BridgeAnswer postScale(const std::optional<QJsonObject>& body);
    BridgeAnswer postDark(const std::optional<QJsonObject>& body) const;
    BridgeAnswer getExport() const;
    BridgeAnswer postExport(const std::optional<QJsonObject>& body) const;
    // Saves a generated palette when the body asks for it; the "saved" entry.
    std::optional<QJsonObject> saveIfAsked(const QJsonObject& body, Palette& palette);

    // The palette list's JSON as last written, for `listedLibrary`; dropped on
    // the library's change signal.
    const QByteArray& paletteListJSON() const;
    mutable std::optional<QByteArray> listJSON;
    mutable QPointer<Library> listedLibrary;
    mutable QMetaObject::Connection listWatch;
    mutable qint64 listBuilds = 0;

    int connectionCount = 0;
    // The port of the last start: the Host a trusted request names, also for
    // connections still being answered after a stop.
    quint16 boundPort = port;
};

} // namespace tessik
