#include "UpdaterController.h"

#include "Foundation/Links.h"

#include "FeedUpdateBackend.h"
#include "Foundation/Log.h"
#include "Platform/Dialogs.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

UpdaterController* sharedController = nullptr;

} // namespace

UpdaterController::UpdaterController(AppSettings& settings_, QObject* parent)
    : UpdaterController(settings_, FeedUpdateBackend::createConfigured(), QStringLiteral(TESSIK_VERSION),
                        parent) {}

UpdaterController::UpdaterController(AppSettings& settings_, std::unique_ptr<UpdateBackend> backend_,
                                     QString version_, QObject* parent, const Clock* clock_)
    : QObject(parent), settings(settings_), clock(clock_ ? *clock_ : SystemClock::shared()),
      backend(std::move(backend_)), version(std::move(version_)) {
    sharedController = this;
    if (!backend) return;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &UpdaterController::runScheduledCheck);
    applySchedule();
    // Re-read on every change of the preference, one event-loop turn later,
    // so a switch in the settings takes effect without a restart.
    connect(&settings, &AppSettings::automaticUpdatesChanged, this, &UpdaterController::applySchedule,
            Qt::QueuedConnection);
}

UpdaterController::~UpdaterController() {
    *alive = false;
    if (sharedController == this) sharedController = nullptr;
}

UpdaterController* UpdaterController::shared() {
    return sharedController;
}

std::optional<QDateTime> UpdaterController::lastCheck() const {
    const QVariant stored = settings.defaults().object(lastCheckTimeKey());
    bool ok = false;
    const double seconds = stored.toDouble(&ok);
    if (!stored.isValid() || !ok || !std::isfinite(seconds)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

void UpdaterController::recordCheck() {
    settings.defaults().set(lastCheckTimeKey(), double(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

void UpdaterController::applySchedule() {
    if (!settings.automaticUpdates()) {
        timer.stop();
        return;
    }
    if (timer.isActive()) return;
    // The day counts from the last check, across restarts. With none yet, it
    // counts from now, and that moment is kept for the next launch.
    std::optional<QDateTime> last = lastCheck();
    if (!last) {
        recordCheck();
        last = clock.now();
    }
    const qint64 elapsed = last->msecsTo(clock.now());
    const qint64 remaining = std::clamp<qint64>(qint64(checkIntervalSeconds) * 1000 - elapsed, 0,
                                                qint64(checkIntervalSeconds) * 1000);
    // An overdue check waits until launch is over: it loads the network and
    // TLS stack, which nothing on screen needs.
    timer.start(int(std::max<qint64>(remaining, launchGraceMilliseconds)));
}

void UpdaterController::checkForUpdates() {
    if (!backend) {
        Alert alert;
        alert.message = QStringLiteral("Updates are not available in this build");
        alert.informativeText = QStringLiteral(
            "Development builds have no update feed. Release builds check for updates automatically.");
        Dialogs::shared().runAlert(alert);
        return;
    }
    if (pending) {
        // The release found earlier is still waiting: bring its offer forward.
        showUpdate(*pending);
        return;
    }
    if (checking) {
        // A scheduled check is under way; its answer now goes to the user.
        probing = true;
        return;
    }
    startCheck(Origin::user);
}

void UpdaterController::runScheduledCheck() {
    if (!backend || checking || pending) return;
    startCheck(Origin::scheduled);
}

void UpdaterController::startCheck(Origin origin) {
    checking = true;
    probing = origin == Origin::user;
    const std::weak_ptr<bool> token = alive;
    backend->check(version, [this, token](const UpdateBackend::Outcome& outcome) {
        const auto held = token.lock();
        if (!held || !*held) return;
        // Answer after the backend's own callback has returned.
        QMetaObject::invokeMethod(
            this, [this, outcome] { checkFinished(outcome); }, Qt::QueuedConnection);
    });
}

void UpdaterController::checkFinished(const UpdateBackend::Outcome& outcome) {
    checking = false;
    recordCheck();
    // The next scheduled check is a full day after this one.
    timer.stop();
    applySchedule();
    const bool wasProbe = probing;
    probing = false;
    if (wasProbe) {
        // A found release wins over an error.
        if (outcome.update)
            finishProbe(outcome.update);
        else if (outcome.error)
            failProbe(*outcome.error);
        else
            finishProbe(std::nullopt);
        return;
    }
    if (outcome.update) {
        // Found in the background: remind, don't interrupt.
        pending = outcome.update;
        remind(outcome.update->version);
    } else if (outcome.error) {
        Log::error(QStringLiteral("scheduled update check failed: ") + *outcome.error);
    }
}

void UpdaterController::finishProbe(const std::optional<AvailableUpdate>& found) {
    if (found) {
        pending = found;
        showUpdate(*found);
        return;
    }
    Alert alert;
    alert.message = QStringLiteral("You’re up to date");
    alert.informativeText = QStringLiteral("Tessik ") + version + QStringLiteral(" is the newest version.");
    alert.buttons = {QStringLiteral("OK")};
    Dialogs::shared().runAlert(alert);
}

void UpdaterController::failProbe(const QString& error) {
    Alert alert;
    alert.message = QStringLiteral("Couldn’t check for updates");
    alert.informativeText = error + QStringLiteral("\n\nThe latest version is always at ") + Links::domain() +
                            QStringLiteral("/download.");
    alert.buttons = {QStringLiteral("OK")};
    Dialogs::shared().runAlert(alert);
}

void UpdaterController::showUpdate(const AvailableUpdate& update) {
    // The user is looking at the release now.
    remind(std::nullopt);
    Alert alert;
    alert.message = QStringLiteral("A new version of Tessik is available");
    alert.informativeText = QStringLiteral("Tessik ") + update.version +
                            QStringLiteral(" is available — you have ") + version + QStringLiteral(".");
    if (!update.notes.isEmpty()) alert.informativeText += QStringLiteral("\n\n") + update.notes;
    alert.buttons = {downloadButtonTitle(), laterButtonTitle()};
    const QPointer<UpdaterController> self(this);
    const int choice = Dialogs::shared().runAlert(alert);
    if (!self) return;
    if (choice == 0) openURLOrExplain(Workspace::shared(), update.downloadURL);
    // The offer is over either way; the next check starts afresh.
    pending.reset();
    remind(std::nullopt);
}

void UpdaterController::remind(const std::optional<QString>& version_) {
    if (onReminder) onReminder(version_);
}

} // namespace tessik
