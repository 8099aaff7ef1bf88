#pragma once

// The default video camera as one capture session: configure it once, run
// and stop it, show its live picture and take one still photo on request.
// The system session lives in a module of its own (Qt Multimedia and the
// media framework load only when the camera panel first opens); tests
// install a double. Main thread only: every callback arrives there.

#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

namespace tessik {

class CameraSession {
public:
    virtual ~CameraSession() = default;

    // Takes the default video camera and gives the session a still-photo
    // output; false when there is no camera or its input cannot be made.
    virtual bool configure() = 0;
    // The width and height in pixels of the camera's current format; a height
    // of 0 when it does not say.
    virtual QSize frameSize() const = 0;
    // Starts the configured session; `onStarted` reports whether the device
    // came up (false when it refuses to open).
    virtual void start() = 0;
    virtual void stop() = 0;
    // Asks for one still photo; `onPhoto` receives it, or a null image when
    // the photo had no usable data.
    virtual void capturePhoto() = 0;

    std::function<void(bool)> onStarted;
    std::function<void(const QImage&)> onPhoto;
    // Each new preview frame while running.
    std::function<void(const QImage&)> onFrame;

    // The system session from the camera module; without the module, a
    // session that finds no camera.
    static std::unique_ptr<CameraSession> make();
};

} // namespace tessik
