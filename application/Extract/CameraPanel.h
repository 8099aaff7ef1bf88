#pragma once

// The live camera in the extraction sheet: a spinner while the camera comes
// up, then its picture with "Capture" (Space), or why there is none. Each
// panel has its own controller: the camera starts when the panel is shown
// and stops when it is hidden.

#include "Extract/CameraController.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tessik {

// The newest preview frame, fitted whole into the widget on black,
// letterboxed as needed.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    void setAspect(double aspect);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    double m_aspect = 16.0 / 9.0;
};

class CameraPanel : public QWidget {
    Q_OBJECT
public:
    CameraPanel(std::unique_ptr<CameraSession> session, std::function<void(const QImage&)> onCapture,
                QWidget* parent = nullptr);

    CameraController& cameraForTesting() { return m_camera; }
    // What the Space key and the button do while the camera runs.
    void capture();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    CameraController m_camera;
    std::function<void(const QImage&)> m_onCapture;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_starting = nullptr;
    QWidget* m_running = nullptr;
    QLabel* m_message = nullptr;
    CameraPreview* m_preview = nullptr;
};

} // namespace tessik
