/*
 * Opens a fresh settings window for each test and gives short ways to its model, sidebar and
 * current pane. SetUp makes the state, builds the controller on it and shows the window, so a test
 * begins with General on screen. The accessors ask the controller on each call and so follow a
 * change of pane.
 */
#pragma once

// A settings window over the doubles of the central state. Tests that show
// the window skip without an X display.

#include "SettingsWindow/SettingsSidebar.h"
#include "SettingsWindow/SettingsWindow.h"
#include "SettingsWindow/SettingsWindowController.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QWindow>
#include <memory>

namespace tessik::settingstest {

class SettingsWindowTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<SettingsWindowController> controller;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        controller = std::make_unique<SettingsWindowController>(*state);
        state->showSettings = [this](std::optional<SettingsTab> tab) { controller->show(tab); };
        EXPECT_FALSE(controller->windowForTesting()) << "the window is built on its first showing";
        controller->show(std::nullopt);
    }
    void TearDown() override {
        // The controller refers to the state, so it goes first.
        controller.reset();
        AppStateTest::TearDown();
    }

    static bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    SettingsWindow& window() { return *controller->windowForTesting(); }
    SettingsModel& model() { return controller->modelForTesting(); }
    SettingsSidebar& sidebar() { return *controller->viewForTesting()->sidebarForTesting(); }
    QWidget* pane() { return controller->viewForTesting()->paneForTesting(); }
    // Null when the current pane is of another type.
    template <typename Pane> Pane* paneAs() { return qobject_cast<Pane*>(pane()); }

    bool shownAndExposed() {
        return testing::waitUntil([this] {
            // A window counts as visible before the window system has exposed it.
            return window().isVisible() && window().windowHandle() && window().windowHandle()->isExposed();
        });
    }
    void screenshot(const QString& name) {
        // Lets pending layout and paint events run before the grab.
        testing::nextEventLoopPass();
        window().grab().save(testing::artifactPath(name));
    }
};

} // namespace tessik::settingstest
