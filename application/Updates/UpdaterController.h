#pragma once

#include "UpdateBackend.h"

#include "Foundation/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tessik {

class AppSettings;

// The application's one update controller. It checks for new releases once
// a day while the preference automaticUpdates is on, and on the user's
// request. A release found by a scheduled check is never pushed in front of
// the user: it becomes a reminder (onReminder with its version) that the
// status item and the popover show, until the user looks at it. A check the
// user asked for ends in the update offer, "You’re up to date" or "Couldn’t
// check for updates". Nothing is downloaded or installed here: the offer
// opens the release's download page in the browser.
//
// The time of the last check is kept in the preferences, so a day counts
// across restarts: someone who logs out every evening still gets a check at
// the first launch after the day has passed.
//
// A build without an update source (no backend) has no updates; its checks
// only say so. Main thread only.
class UpdaterController final : public QObject {
    Q_OBJECT
public:
    static constexpr int checkIntervalSeconds = 86400;
    // How long network work waits after launch (a scheduled check, the
    // install notification): it loads the network and TLS stack, which
    // nothing on screen at launch needs.
    static constexpr int launchGraceMilliseconds = 2000;
    // Seconds since 1970 (UTC) of the last check, or of the moment automatic
    // checks were first scheduled when there was none yet.
    static QString lastCheckTimeKey() { return QStringLiteral("lastUpdateCheckTime"); }

    // Over this build's configured feed, if any.
    explicit UpdaterController(AppSettings& settings, QObject* parent = nullptr);
    // Over a given backend (null: no updates in this build) and version.
    UpdaterController(AppSettings& settings, std::unique_ptr<UpdateBackend> backend, QString version,
                      QObject* parent = nullptr, const Clock* clock = nullptr);
    ~UpdaterController() override;

    // The controller most recently created, or nothing before launch made one.
    static UpdaterController* shared();

    bool isAvailableForTesting() const { return backend != nullptr; }

    // Receives the version of a release waiting for the user's attention, or
    // nothing once the user attended to it or its offer ended.
    void setOnReminder(std::function<void(std::optional<QString>)> handler) {
        onReminder = std::move(handler);
    }

    // The user's check ("Check for Updates…").
    void checkForUpdates();

    // The scheduled check; the daily timer calls it.
    void runScheduledCheck();
    bool automaticChecksScheduledForTesting() const { return timer.isActive(); }
    int scheduleIntervalSecondsForTesting() const { return timer.interval() / 1000; }

    // A release was found and its offer has not ended yet.
    bool sessionInProgressForTesting() const { return pending.has_value(); }
    bool isCheckingForTesting() const { return checking; }

    // The alert button titles of the update offer.
    static QString downloadButtonTitle() { return QStringLiteral("Download"); }
    static QString laterButtonTitle() { return QStringLiteral("Remind Me Later"); }

private:
    enum class Origin { scheduled, user };
    void startCheck(Origin origin);
    void checkFinished(const UpdateBackend::Outcome& outcome);
    void finishProbe(const std::optional<AvailableUpdate>& found);
    void failProbe(const QString& error);
    void showUpdate(const AvailableUpdate& update);
    void remind(const std::optional<QString>& version);
    void applySchedule();
    void recordCheck();
    std::optional<QDateTime> lastCheck() const;

    AppSettings& settings;
    const Clock& clock;
    std::unique_ptr<UpdateBackend> backend;
    QString version;
    std::function<void(std::optional<QString>)> onReminder;
    QTimer timer;
    bool checking = false;
    bool probing = false; // the check running was asked for by the user
    std::optional<AvailableUpdate> pending;
    // Ends the backend's callbacks when the controller goes away first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace tessik
