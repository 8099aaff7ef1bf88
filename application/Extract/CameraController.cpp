#include "Extract/CameraController.h"

namespace tessik {

CameraController::CameraController(std::unique_ptr<CameraSession> session, QObject* parent)
    : QObject(parent), m_session(std::move(session)) {
    m_session->onStarted = [this](bool ok) { setState(ok ? State::running : State::denied); };
    m_session->onPhoto = [this](const QImage& photo) {
        if (!m_completion) return;
        const auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion(photo.isNull() ? std::nullopt : std::optional<QImage>(photo));
    };
    m_session->onFrame = [this](const QImage& image) { emit frame(image); };
}

CameraController::~CameraController() {
    m_session->onStarted = nullptr;
    m_session->onPhoto = nullptr;
    m_session->onFrame = nullptr;
    m_session->stop();
}

void CameraController::start() {
    if (!m_configured) {
        if (!m_session->configure()) {
            setState(State::unavailable);
            return;
        }
        const QSize size = m_session->frameSize();
        if (size.height() >= 1) {
            m_aspect = double(size.width()) / double(size.height());
            emit aspectChanged();
        }
        m_configured = true;
    }
    m_session->start();
}

void CameraController::stop() {
    m_session->stop();
}

void CameraController::capture(std::function<void(std::optional<QImage>)> completion) {
    m_completion = std::move(completion);
    m_session->capturePhoto();
}

void CameraController::setState(State state) {
    if (state == m_state) return;
    m_state = state;
    emit stateChanged();
}

} // namespace tessik
