/*
 * Runs a real main window controller over the application state of the base fixture, with helpers
 * to wait for its window, place it and save its picture. SetUp connects the state's request for
 * the main window to the controller but creates none, so a test calls open() before window() or
 * model(), which use the controller unchecked. The window system answers late, so the helpers let
 * events run before they look.
 */
#pragma once

// A library window over the doubles of the central state, shown on the
// virtual display. Tests that need a real window manager skip without X11.

#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/MainWindowView.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace tessik::mainwindowtest {

class WindowTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowController> controller;

    void SetUp() override {
        AppStateTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        makeState();
        // The controller is looked up when the request comes, so a request before open() does
        // nothing.
        state->showMainWindow = [this](std::optional<MainWindowRoute> route) {
            if (controller) controller->show(route);
        };
    }
    void TearDown() override {
        // The controller was built on the state, so it goes before the base fixture is torn down.
        controller.reset();
        AppStateTest::TearDown();
    }

    MainWindowController& open() {
        controller = std::make_unique<MainWindowController>(*state);
        return *controller;
    }
    LibraryWindow& window() { return *controller->libraryWindowForTesting(); }
    MainWindowModel& model() { return controller->model(); }
    // Being visible only means Qt was asked to show the window. The native handle may not exist
    // yet, and exposure comes later from the window system.
    bool shownAndExposed() {
        return testing::waitUntil([this] {
            return window().isVisible() && window().windowHandle() && window().windowHandle()->isExposed() &&
                   !window().framePendingForTesting();
        });
    }
    // Places the window and waits until the window manager has settled on it.
    bool place(const QRect& geometry) {
        testing::waitUntil([] { return false; }, 100); // lets earlier requests land first
        window().showNormal();
        window().setGeometry(geometry);
        // geometry() can report the requested rectangle before the window manager has had its say,
        // so each comparison follows a 50 ms pause. If the manager insists on another rectangle,
        // the result is false.
        return testing::waitUntil([&] {
            testing::waitUntil([] { return false; }, 50);
            return window().geometry() == geometry;
        });
    }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static bool near(const QRect& a, const QRect& b, int slack = 4) {
        return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
               std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
    }
    void screenshot(const QString& name) {
        testing::waitUntil([] { return false; },
                           DetailColumn::slideMilliseconds + 50); // the inspector settles
        window().grab().save(testing::artifactPath(name));
    }
};

} // namespace tessik::mainwindowtest
