// The update controller's flows over a scripted update source.

#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "Updates/UpdaterController.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

// Holds each check until the test answers it.
class ScriptedBackend final : public UpdateBackend {
public:
    QStringList checkedVersions;
    QList<Completion> waiting;

    void check(const QString& currentVersion, Completion completion) override {
        checkedVersions << currentVersion;
        waiting << std::move(completion);
    }
    void answer(const Outcome& outcome) {
        ASSERT_FALSE(waiting.isEmpty());
        waiting.takeFirst()(outcome);
        QCoreApplication::processEvents();
    }
};

UpdateBackend::Outcome found(const QString& version) {
    UpdateBackend::Outcome outcome;
    outcome.update =
        AvailableUpdate{version, QUrl("https://tessik.app/download"), QStringLiteral("Faster picks.")};
    return outcome;
}
UpdateBackend::Outcome failed(const QString& error) {
    UpdateBackend::Outcome outcome;
    outcome.error = error;
    return outcome;
}

class UpdaterTest : public ::testing::Test {
protected:
    UserDefaults defaults{std::make_shared<MemoryDefaultsStorage>(), QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    FakeDialogs dialogs;
    FakeWorkspace workspace;
    ScriptedBackend* backend = nullptr;
    // A still clock: the schedule is counted in milliseconds, so a real clock
    // ticking between two looks would turn a full day into 86399 seconds.
    ManualClock stillClock;
    std::unique_ptr<UpdaterController> updater;
    QList<std::optional<QString>> reminders;

    void SetUp() override {
        Dialogs::setSharedForTesting(&dialogs);
        Workspace::setSharedForTesting(&workspace);
    }
    void TearDown() override {
        updater.reset();
        Dialogs::setSharedForTesting(nullptr);
        Workspace::setSharedForTesting(nullptr);
    }
    UpdaterController& make(const QString& version = QStringLiteral("1.2.3")) {
        auto scripted = std::make_unique<ScriptedBackend>();
        backend = scripted.get();
        updater =
            std::make_unique<UpdaterController>(settings, std::move(scripted), version, nullptr, &stillClock);
        updater->setOnReminder([this](std::optional<QString> v) { reminders << v; });
        return *updater;
    }
};

TEST_F(UpdaterTest, WithoutAnUpdateSourceEveryCheckSaysSo) {
    UpdaterController controller(settings, nullptr, QStringLiteral("1.0"));
    EXPECT_EQ(UpdaterController::shared(), &controller);
    EXPECT_FALSE(controller.isAvailableForTesting());
    EXPECT_FALSE(controller.automaticChecksScheduledForTesting());
    controller.checkForUpdates();
    controller.checkForUpdates();
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[0].message, "Updates are not available in this build");
    EXPECT_EQ(dialogs.alerts[0].informativeText,
              "Development builds have no update feed. Release builds check for updates automatically.");
}

TEST_F(UpdaterTest, SharedIsTheLatestControllerUntilItGoes) {
    make();
    EXPECT_EQ(UpdaterController::shared(), updater.get());
    updater.reset();
    EXPECT_EQ(UpdaterController::shared(), nullptr);
}

TEST_F(UpdaterTest, UserCheckThatFindsNothingSaysUpToDate) {
    for (const QString& version : {QStringLiteral("1.2.3"), QString()}) {
        dialogs.alerts.clear();
        make(version).checkForUpdates();
        ASSERT_EQ(backend->checkedVersions, QStringList{version});
        EXPECT_TRUE(updater->isCheckingForTesting());
        backend->answer({});
        ASSERT_EQ(dialogs.alerts.size(), 1);
        EXPECT_EQ(dialogs.alerts[0].message, "You’re up to date");
        EXPECT_EQ(dialogs.alerts[0].informativeText, "Tessik " + version + " is the newest version.");
        EXPECT_EQ(dialogs.alerts[0].buttons, QStringList{"OK"});
        EXPECT_FALSE(updater->isCheckingForTesting());
    }
    // With no version the name and the rest are two spaces apart.
    EXPECT_EQ(dialogs.alerts[0].informativeText, "Tessik  is the newest version.");
}

TEST_F(UpdaterTest, UserCheckThatFailsExplainsWhereTheLatestVersionIs) {
    make().checkForUpdates();
    backend->answer(failed(QStringLiteral("Host tessik.app not found")));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Couldn’t check for updates");
    EXPECT_EQ(dialogs.alerts[0].informativeText,
              "Host tessik.app not found\n\nThe latest version is always at tessik.app/download.");
}

TEST_F(UpdaterTest, UserCheckThatFindsARelease_OffersItsDownloadPage) {
    make().checkForUpdates();
    dialogs.nextButton = 0;
    // A found release wins over an error reported with it.
    UpdateBackend::Outcome outcome = found(QStringLiteral("1.3.0"));
    outcome.error = QStringLiteral("ignored");
    backend->answer(outcome);

    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "A new version of Tessik is available");
    EXPECT_TRUE(dialogs.alerts[0].informativeText.startsWith("Tessik 1.3.0 is available"));
    EXPECT_TRUE(dialogs.alerts[0].informativeText.endsWith("Faster picks."));
    EXPECT_EQ(dialogs.alerts[0].buttons,
              (QStringList{UpdaterController::downloadButtonTitle(), UpdaterController::laterButtonTitle()}));
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl("https://tessik.app/download")});
    EXPECT_FALSE(updater->sessionInProgressForTesting());

    // "Later" opens nothing.
    dialogs.nextButton = 1;
    updater->checkForUpdates();
    backend->answer(found(QStringLiteral("1.3.0")));
    EXPECT_EQ(workspace.opened.size(), 1);
}

TEST_F(UpdaterTest, ScheduledFindBecomesAReminderUntilTheUserLooks) {
    make().runScheduledCheck();
    backend->answer(found(QStringLiteral("2.0")));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_EQ(reminders, (QList<std::optional<QString>>{QStringLiteral("2.0")}));
    EXPECT_TRUE(updater->sessionInProgressForTesting());

    // A further scheduled check waits for the user; the user's check shows
    // the waiting release without asking again.
    updater->runScheduledCheck();
    dialogs.nextButton = 1;
    updater->checkForUpdates();
    EXPECT_EQ(backend->checkedVersions.size(), 1);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_TRUE(dialogs.alerts[0].informativeText.startsWith("Tessik 2.0 is available"));
    ASSERT_GE(reminders.size(), 2);
    EXPECT_EQ(reminders.last(), std::nullopt);
    EXPECT_FALSE(updater->sessionInProgressForTesting());
}

TEST_F(UpdaterTest, ScheduledChecksStayQuietWhenNothingOrAnErrorComesBack) {
    make().runScheduledCheck();
    backend->answer({});
    updater->runScheduledCheck();
    ::testing::internal::CaptureStderr();
    backend->answer(failed(QStringLiteral("offline")));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(reminders.isEmpty());
    EXPECT_NE(log.find("offline"), std::string::npos);
}

TEST_F(UpdaterTest, UserCheckDuringAScheduledOneTakesItsAnswer) {
    make().runScheduledCheck();
    updater->checkForUpdates();
    EXPECT_EQ(backend->checkedVersions.size(), 1);
    backend->answer({});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "You’re up to date");
}

TEST_F(UpdaterTest, AutomaticChecksFollowThePreference) {
    settings.setAutomaticUpdates(true);
    make();
    EXPECT_TRUE(updater->automaticChecksScheduledForTesting());
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(), 86400);

    settings.setAutomaticUpdates(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(updater->automaticChecksScheduledForTesting());

    settings.setAutomaticUpdates(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(updater->automaticChecksScheduledForTesting());
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(), 86400);

    settings.setAutomaticUpdates(false);
    updater.reset();
    UserDefaults offDefaults{std::make_shared<MemoryDefaultsStorage>(), QStringLiteral("app.tessik")};
    offDefaults.setBool(QStringLiteral("automaticUpdates"), false);
    AppSettings off(offDefaults);
    UpdaterController quiet(off, std::make_unique<ScriptedBackend>(), QStringLiteral("1.0"));
    EXPECT_FALSE(quiet.automaticChecksScheduledForTesting());
}

TEST_F(UpdaterTest, TheDayCountsAcrossRestartsFromTheStoredLastCheck) {
    settings.setAutomaticUpdates(true);
    ManualClock clock;
    const auto secondsAgo = [&](qint64 seconds) {
        return double(clock.now().toMSecsSinceEpoch()) / 1000.0 - double(seconds);
    };
    const auto launch = [&] {
        auto scripted = std::make_unique<ScriptedBackend>();
        backend = scripted.get();
        updater = std::make_unique<UpdaterController>(settings, std::move(scripted), QStringLiteral("1.2.3"),
                                                      nullptr, &clock);
    };

    // Never checked: the day starts now, and that moment is kept.
    launch();
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(), 86400);
    EXPECT_DOUBLE_EQ(defaults.object(UpdaterController::lastCheckTimeKey()).toDouble(), secondsAgo(0));

    // Last checked an hour ago (before a restart): the rest of the day.
    defaults.set(UpdaterController::lastCheckTimeKey(), secondsAgo(3600));
    launch();
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(), 86400 - 3600);
    EXPECT_TRUE(backend->checkedVersions.isEmpty());

    // Last checked 25 hours ago: a check once launch is over, its time stored, the next a day later.
    defaults.set(UpdaterController::lastCheckTimeKey(), secondsAgo(25 * 3600));
    launch();
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(),
              UpdaterController::launchGraceMilliseconds / 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend->checkedVersions.isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return backend->checkedVersions.size() == 1; }, 5000));
    clock.advance(5000);
    backend->answer(UpdateBackend::Outcome{});
    EXPECT_DOUBLE_EQ(defaults.object(UpdaterController::lastCheckTimeKey()).toDouble(), secondsAgo(0));
    EXPECT_EQ(updater->scheduleIntervalSecondsForTesting(), 86400);
}

TEST_F(UpdaterTest, AnswerAfterTheControllerWentIsDropped) {
    make().checkForUpdates();
    UpdateBackend::Completion late = backend->waiting.takeFirst();
    updater.reset();
    late({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

} // namespace
} // namespace tessik
