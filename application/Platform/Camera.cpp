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

std::function<std::unique_ptr<CameraSession>()>& factoryOverride() {
    static std::function<std::unique_ptr<CameraSession>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<CameraSession> CameraSession::make() {
    if (const auto& factory = factoryOverride()) return factory();
    using Factory = CameraSession* (*)();
    static const auto made = reinterpret_cast<Factory>(ProgramModule::factory(
        "libtessik-camera.so", "tessikCreateCameraSession", QStringLiteral("camera module")));
    if (made)
        if (CameraSession* session = made()) return std::unique_ptr<CameraSession>(session);
    return std::make_unique<NoCameraSession>();
}

void CameraSession::setFactory(std::function<std::unique_ptr<CameraSession>()> factory) {
    factoryOverride() = std::move(factory);
}

} // namespace tessik
