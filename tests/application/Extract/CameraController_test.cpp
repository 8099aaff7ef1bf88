#include "Extract/CameraController.h"
#include "Platform/CameraDouble.h"
#include "Platform/ProgramModule.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

struct Camera {
    CameraDouble* device;
    std::unique_ptr<CameraController> controller;
};

Camera makeCamera(const std::function<void(CameraDouble&)>& setUp = {}) {
    auto session = std::make_unique<CameraDouble>();
    CameraDouble* device = session.get();
    if (setUp) setUp(*device);
    return {device, std::make_unique<CameraController>(std::move(session))};
}

TEST(CameraController, StatesFollowWhatTheDeviceAnswers) {
    using State = CameraController::State;
    struct Case {
        const char* name;
        bool hasCamera;
        std::optional<bool> startAnswer;
        State expected;
        int starts;
    };
    const Case cases[] = {
        {"no device: never started", false, std::nullopt, State::unavailable, 0},
        {"not answered yet", true, std::nullopt, State::starting, 1},
        {"device came up", true, true, State::running, 1},
        {"device refused to open", true, false, State::denied, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = makeCamera([&](CameraDouble& d) { d.hasCamera = c.hasCamera; });
        EXPECT_EQ(camera.controller->state(), State::starting);
        camera.controller->start();
        if (c.startAnswer) camera.device->finishStart(*c.startAnswer);
        EXPECT_EQ(camera.controller->state(), c.expected);
        EXPECT_EQ(camera.device->startCalls, c.starts);
    }
}

TEST(CameraController, AspectComesFromTheFormatUnlessItHasNoHeight) {
    auto hd = makeCamera([](CameraDouble& d) { d.size = QSize(1920, 1080); });
    hd.controller->start();
    EXPECT_DOUBLE_EQ(hd.controller->aspect(), 1920.0 / 1080.0);

    auto flat = makeCamera([](CameraDouble& d) { d.size = QSize(640, 0); });
    flat.controller->start();
    EXPECT_DOUBLE_EQ(flat.controller->aspect(), 16.0 / 9.0);
}

TEST(CameraController, StoppedAndStartedAgainWithoutNewConfigurationOrLeavingRunning) {
    auto camera = makeCamera();
    camera.controller->start();
    camera.device->finishStart(true);
    camera.controller->stop();
    EXPECT_EQ(camera.controller->state(), CameraController::State::running);
    camera.controller->start();
    camera.device->finishStart(true);
    EXPECT_EQ(camera.device->configureCalls, 1);
    EXPECT_EQ(camera.device->startCalls, 2);
    EXPECT_EQ(camera.device->stopCalls, 1);
    EXPECT_EQ(camera.controller->state(), CameraController::State::running);
}

TEST(CameraController, APluggedInCameraIsFoundOnTheNextStart) {
    auto camera = makeCamera([](CameraDouble& d) { d.hasCamera = false; });
    camera.controller->start();
    EXPECT_EQ(camera.controller->state(), CameraController::State::unavailable);
    camera.device->hasCamera = true;
    camera.controller->start();
    camera.device->finishStart(true);
    EXPECT_EQ(camera.controller->state(), CameraController::State::running);
}

TEST(CameraController, TwoQuickCapturesGiveOnePhotoToTheLatestReceiver) {
    auto camera = makeCamera();
    camera.controller->start();
    camera.device->finishStart(true);
    QList<QString> got;
    camera.controller->capture([&](std::optional<QImage>) { got.append(QStringLiteral("first")); });
    camera.controller->capture([&](std::optional<QImage> photo) {
        got.append(photo ? QStringLiteral("second %1").arg(photo->width()) : QStringLiteral("second none"));
    });
    EXPECT_EQ(camera.device->captureCalls, 2);
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::red);
    camera.device->deliver(photo);
    camera.device->deliver(photo); // the later photo has no receiver
    EXPECT_EQ(got, QList<QString>{QStringLiteral("second 40")});

    // A photo without data reaches the receiver as none.
    camera.controller->capture(
        [&](std::optional<QImage> p) { got.append(p ? QStringLiteral("image") : QStringLiteral("none")); });
    camera.device->deliver(QImage());
    EXPECT_EQ(got.last(), QStringLiteral("none"));
}

} // namespace
} // namespace tessik

namespace tessik {
namespace {

// The system camera is a module beside the program: it loads, and on a
// machine without a camera the panel says so and never starts a session.
TEST(SystemCamera, ModuleLoadsAndAnswers) {
    EXPECT_TRUE(ProgramModule::factory("libtessik-camera.so", "tessikCreateCameraSession",
                                       QStringLiteral("camera module")));
    CameraController controller(CameraSession::make());
    controller.start();
    if (controller.state() == CameraController::State::unavailable) SUCCEED() << "no camera on this machine";
    EXPECT_NE(controller.state(), CameraController::State::denied);
}

} // namespace
} // namespace tessik
