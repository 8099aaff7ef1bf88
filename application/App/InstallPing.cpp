#include "InstallPing.h"

#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>

namespace tessik::InstallPing {
namespace {
const QString pendingKey = QStringLiteral("installPingPending");
}

QUrl url() {
    // The build setting, unless the environment names another endpoint (tests
    // point it at a local address so no run of theirs reaches the service).
    const QString override = qEnvironmentVariable("TESSIK_INSTALL_PING_URL");
    return QUrl(override.isEmpty() ? QStringLiteral(TESSIK_INSTALL_PING_URL) : override);
}

QByteArray body(const QString& version, const QString& osVersion) {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("os"), osVersion}})
        .toJson(QJsonDocument::Compact);
}

QString majorMinor(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    const QString major = parts.value(0).isEmpty() ? QStringLiteral("0") : parts.value(0);
    const QString minor = parts.value(1).isEmpty() ? QStringLiteral("0") : parts.value(1);
    return major + QLatin1Char('.') + minor;
}

void markPending(UserDefaults& defaults) { defaults.setBool(pendingKey, true); }

void run(UserDefaults& defaults, bool isFirstLaunch, const QUrl& endpoint, QNetworkAccessManager* network,
         std::function<void()> finished) {
    if (isFirstLaunch) markPending(defaults);
    if (!defaults.boolValue(pendingKey) || !endpoint.isValid() || endpoint.isEmpty()) {
        if (finished) finished();
        return;
    }

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(15000);
    // Certificate verification stays at Qt's default (on).
    if (!network) {
        static QNetworkAccessManager* shared = new QNetworkAccessManager();
        network = shared;
    }
    QNetworkReply* reply =
        network->post(request, body(QStringLiteral(TESSIK_VERSION), majorMinor(QSysInfo::productVersion())));
    UserDefaults* store = &defaults;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, store, finished] {
        // Only the status code is read; the body is never logged or kept.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply->error() != QNetworkReply::NetworkError::OperationCanceledError && status.isValid()) {
            const int code = status.toInt();
            if (code >= 200 && code <= 299) store->remove(pendingKey);
        }
        reply->deleteLater();
        if (finished) finished();
    });
}

} // namespace tessik::InstallPing
