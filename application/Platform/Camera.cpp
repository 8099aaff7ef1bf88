#include "Platform/Camera.h"

#include "Platform/ProgramModule.h"

namespace tessik {
namespace {

class NoCameraSession final : public CameraSession {
public:
    bool configure() override { return false; }
    QSize frameSize() const override { return {}; }
    void start() override {}
    void stop() override {}
    void capturePhoto() override {}
};

} // namespace

std::unique_ptr<CameraSession> CameraSession::make() {
    using Factory = CameraSession* (*)();
    static const auto made = reinterpret_cast<Factory>(ProgramModule::factory(
        "libtessik-camera.so", "tessikCreateCameraSession", QStringLiteral("camera module")));
    if (made)
        if (CameraSession* session = made()) return std::unique_ptr<CameraSession>(session);
    return std::make_unique<NoCameraSession>();
}

} // namespace tessik
