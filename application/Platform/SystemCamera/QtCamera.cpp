// The camera on Qt Multimedia, built as a module of its own: the media
// framework and its plug-ins load when the camera panel first opens, not with
// the program.

#include "Platform/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

namespace tessik {
namespace {

class QtCameraSession final : public CameraSession {
public:
    ~QtCameraSession() override {
        // Disconnect before the objects go, so no callback reaches a half-gone session.
        m_context.reset();
        if (m_camera) m_camera->stop();
        m_session.reset();
    }

    bool configure() override {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) return false;
        m_camera = std::make_unique<QCamera>(device);
        if (m_camera->error() != QCamera::NoError) {
            m_camera.reset();
            return false;
        }
        m_context = std::make_unique<QObject>();
        // The capture pipeline is built only once there is a camera for it.
        m_session = std::make_unique<QMediaCaptureSession>();
        m_capture = std::make_unique<QImageCapture>();
        m_sink = std::make_unique<QVideoSink>();
        m_session->setCamera(m_camera.get());
        m_session->setImageCapture(m_capture.get());
        m_session->setVideoSink(m_sink.get());
        m_size = m_camera->cameraFormat().isNull() ? QSize() : m_camera->cameraFormat().resolution();
        if (!m_size.isValid() || m_size.height() < 1) {
            const auto formats = device.videoFormats();
            if (!formats.isEmpty()) m_size = formats.first().resolution();
        }
        QObject::connect(m_camera.get(), &QCamera::activeChanged, m_context.get(), [this](bool active) {
            if (active && onStarted) onStarted(true);
        });
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, m_context.get(),
                         [this](QCamera::Error error, const QString&) {
                             if (error != QCamera::NoError && !m_camera->isActive() && onStarted)
                                 onStarted(false);
                         });
        QObject::connect(m_capture.get(), &QImageCapture::imageCaptured, m_context.get(),
                         [this](int, const QImage& image) {
                             if (onPhoto) onPhoto(image);
                         });
        QObject::connect(m_capture.get(), &QImageCapture::errorOccurred, m_context.get(),
                         [this](int, QImageCapture::Error, const QString&) {
                             if (onPhoto) onPhoto(QImage());
                         });
        QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_context.get(),
                         [this](const QVideoFrame& frame) {
                             if (onFrame) onFrame(frame.toImage());
                         });
        return true;
    }

    QSize frameSize() const override { return m_size; }

    void start() override {
        if (!m_camera) return;
        if (m_camera->isActive()) {
            if (onStarted) onStarted(true);
            return;
        }
        m_camera->start();
    }

    void stop() override {
        if (m_camera) m_camera->stop();
    }

    void capturePhoto() override {
        if (!m_capture || !m_capture->isReadyForCapture()) {
            if (onPhoto) onPhoto(QImage());
            return;
        }
        m_capture->capture();
    }

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_capture;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QObject> m_context;
    QSize m_size;
};

} // namespace
} // namespace tessik

extern "C" Q_DECL_EXPORT tessik::CameraSession* tessikCreateCameraSession() {
    return new tessik::QtCameraSession;
}
