/*
 * Reports an installation to a web endpoint and remembers in the user defaults whether that is
 * still owed. A first launch sets the pending flag, run() posts the version and system while the
 * flag is set, and a successful answer clears it, so a failed attempt is made again by a later
 * run().
 */
#include "InstallPing.h"

#include "Platform/Network.h"
#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace tessik::InstallPing {
namespace {
const QString pendingKey = QStringLiteral("installPingPending");
}

QUrl url() {
    // The build setting, unless the environment names another endpoint (tests
    // point it at a local address so no run of theirs reaches the service).
    const QString override = qEnvironmentVariable("TESSIK_INSTALL_PING_URL");
    // An unset variable and an empty one both read as empty text and fall back to the build
    // setting.
    return QUrl(override.isEmpty() ? QStringLiteral(TESSIK_INSTALL_PING_URL) : override);
}

QByteArray body(const QString& version, const QString& osVersion) {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("os"), osVersion}})
        .toJson(QJsonDocument::Compact);
}

QString majorMinor(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    // A missing part and an empty one both count as "0", so an empty version text gives "0.0".
    const QString major = parts.value(0).isEmpty() ? QStringLiteral("0") : parts.value(0);
    const QString minor = parts.value(1).isEmpty() ? QStringLiteral("0") : parts.value(1);
    return major + QLatin1Char('.') + minor;
}

void markPending(UserDefaults& defaults) {
    defaults.setBool(pendingKey, true);
}

void run(UserDefaults& defaults, bool isFirstLaunch, const QUrl& endpoint, HTTPClient* client,
         std::function<void()> finished) {
    // Marked before the endpoint is checked: a first launch without a usable endpoint still leaves
    // the flag set for a later one.
    if (isFirstLaunch) markPending(defaults);
    if (!defaults.boolValue(pendingKey) || !endpoint.isValid() || endpoint.isEmpty()) {
        if (finished) finished();
        return;
    }

    HTTPClient::Request request;
    request.method = "POST";
    request.url = endpoint;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body(QStringLiteral(TESSIK_VERSION), majorMinor(QSysInfo::productVersion()));
    request.timeoutMilliseconds = 15000;
    HTTPClient& http = client ? *client : NetworkServices::shared().http();
    UserDefaults* store = &defaults;
    // The answer arrives after run() has returned, and the callback holds a plain pointer to the
    // defaults, so they must outlive the exchange.
    http.send(request, [store, finished](const HTTPClient::Answer& answer) {
        // Only the status code is read; the body is never logged or kept.
        if (answer.failure != HTTPClient::Failure::timedOut && answer.status >= 200 && answer.status <= 299)
            store->remove(pendingKey);
        // Called whatever the answer was, as in the early return above, so a waiting caller is
        // also released after a failure.
        if (finished) finished();
    });
}

} // namespace tessik::InstallPing
