#pragma once

// The application delegate reads the standard user defaults, the shared
// preferences and the data directory from the environment on first use, and
// keeps them for the life of the process. Each delegate test therefore runs
// again in a child process of this test program whose home, preferences,
// data and runtime folders lie in a fresh temporary folder: the parent only
// starts the child and checks that the test passed there.

#include "App/AppDelegate.h"
#include "Picker/HUDPanel.h"
#include "Picker/Sounds.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeColorSampler.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeScreenCaptureAccess.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/Pasteboard.h"
#include "Platform/ScreenCaptureAccess.h"
#include "Platform/SystemColorSampler.h"
#include "Platform/TrayHostDouble.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tessik::apptest {

using tessik::testing::waitUntil;

inline const char* const childMarker = "TESSIK_ISOLATED_TEST_ROOT";

inline bool isIsolatedChild() {
    return qEnvironmentVariableIsSet(childMarker);
}

// The temporary folder of this child: home/, config/, data/, run/.
inline QString isolatedRoot() {
    return qEnvironmentVariable(childMarker);
}

// Runs the current test in a child process with its own folders. `prepare`
// may put files into the folder before the child starts (e.g. a preference file).
inline void runCurrentTestInChild(const std::function<void(const QString& root)>& prepare = {}) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char* sub : {"home", "config", "data", "run"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (prepare) prepare(root.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMarker), root.path());
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("TESSIK_DATA_DIR"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TESSIK_INSTALL_PING_URL"), QStringLiteral("http://127.0.0.1:9/installed"));

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(90000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!ended) child.kill();
    EXPECT_TRUE(ended) << "child did not end:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    if (output.contains(QStringLiteral("[  SKIPPED ] 1 test"))) GTEST_SKIP() << output.toStdString();
    // A filter that matched nothing would also exit with 0.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// First statement of every isolated test: in the parent, runs the test in a
// child and returns; in the child, goes on with the test body.
#define TESSIK_RUN_ISOLATED(...)                                                                             \
    do {                                                                                                     \
        if (!::tessik::apptest::isIsolatedChild()) {                                                         \
            ::tessik::apptest::runCurrentTestInChild(__VA_ARGS__);                                           \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

// Writes a preference file for the child before it starts (kind-tagged JSON,
// the store's own format).
inline void writePreferences(const QString& root, const QJsonObject& values) {
    QDir(root).mkpath(QStringLiteral("config/app.tessik"));
    QFile file(root + QStringLiteral("/config/app.tessik/app.tessik.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(values).toJson());
}

inline QJsonObject boolean(bool value) {
    return QJsonObject{{QStringLiteral("boolean"), value}};
}

// A later launch: the first-run step and the install notification stay quiet.
inline void notFirstRun(const QString& root) {
    writePreferences(root, QJsonObject{{QStringLiteral("hasCompletedOnboarding"), boolean(true)}});
}

// The delegate over the platform doubles, in the child only.
class DelegateTest : public ::testing::Test {
protected:
    MemoryPasteboard pasteboard;
    FakeDialogs dialogs;
    FakeColorSampler sampler;
    FakeScreenCaptureAccess access;
    FakeWorkspace workspace;
    // A tray host is running: a later launch shows only the tray icon.
    TrayHostDouble trayHost{true};
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override {
        if (!isIsolatedChild()) return;
        Pasteboard::setSharedForTesting(&pasteboard);
        Dialogs::setSharedForTesting(&dialogs);
        SystemColorSampler::setSharedForTesting(&sampler);
        ScreenCaptureAccess::setSharedForTesting(&access);
        Workspace::setSharedForTesting(&workspace);
        TrayHost::setSharedForTesting(&trayHost);
        Sounds::shared().played.clear();
    }

    void TearDown() override {
        if (!isIsolatedChild()) return;
        delegate.reset();
        Pasteboard::setSharedForTesting(nullptr);
        Dialogs::setSharedForTesting(nullptr);
        SystemColorSampler::setSharedForTesting(nullptr);
        ScreenCaptureAccess::setSharedForTesting(nullptr);
        Workspace::setSharedForTesting(nullptr);
        TrayHost::setSharedForTesting(nullptr);
    }

    AppDelegate& launch() {
        delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    AppState& state() { return *delegate->stateForTesting(); }
    AppSettings& settings() { return AppSettings::shared(); }
    Library& library() { return *delegate->libraryForTesting(); }

    static QString dataPath(const QString& sub) { return isolatedRoot() + QStringLiteral("/data/") + sub; }
};

} // namespace tessik::apptest
