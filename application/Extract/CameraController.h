#pragma once

// The camera of the extraction sheet: one session on the default camera,
// what the panel shows of it (starting, running, denied, unavailable), the
// preview's aspect ratio, and one photo per capture. The session is
// configured once and started again each time the panel appears. Main thread.
//
// There is no camera permission to ask for on the Linux desktop: the state
// becomes running when the device is active, and denied only when the device
// refuses to open.

#include "Platform/Camera.h"

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace tessik {

class CameraController : public QObject {
    Q_OBJECT
public:
    enum class State { starting, running, denied, unavailable };

    explicit CameraController(std::unique_ptr<CameraSession> session = CameraSession::make(),
                              QObject* parent = nullptr);
    ~CameraController() override;

    State state() const { return m_state; }
    double aspect() const { return m_aspect; }
    CameraSession& sessionForTesting() { return *m_session; }

    // Configures the session on first use and starts it.
    void start();
    // Stops the session; the state stays as it is.
    void stop();
    // Takes one photo for `completion`, replacing a receiver still waiting.
    // The first photo to arrive goes to the receiver waiting then; later ones
    // are dropped.
    void capture(std::function<void(std::optional<QImage>)> completion);

signals:
    void stateChanged();
    void aspectChanged();
    void frame(const QImage& image);

private:
    void setState(State state);

    std::unique_ptr<CameraSession> m_session;
    State m_state = State::starting;
    double m_aspect = 16.0 / 9.0;
    std::function<void(std::optional<QImage>)> m_completion;
    bool m_configured = false;
};

} // namespace tessik
