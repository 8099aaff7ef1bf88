#pragma once

#include "Platform/Camera.h"

namespace tessik {

// Test double: a scripted camera. Starting and photos complete only when the
// test says so, like the real device's answers arriving later.
class CameraDouble final : public CameraSession {
public:
    bool hasCamera = true;
    QSize size{1920, 1080};
    int configureCalls = 0;
    int startCalls = 0;
    int stopCalls = 0;
    int captureCalls = 0;

    bool configure() override {
        ++configureCalls;
        return hasCamera;
    }
    QSize frameSize() const override { return size; }
    void start() override { ++startCalls; }
    void stop() override { ++stopCalls; }
    void capturePhoto() override { ++captureCalls; }

    void finishStart(bool ok) {
        if (onStarted) onStarted(ok);
    }
    void deliver(const QImage& photo) {
        if (onPhoto) onPhoto(photo);
    }
};

} // namespace tessik
