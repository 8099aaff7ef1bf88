#pragma once

// The floating colour dock. PLACEHOLDER: the hand-drawn edge dock replaces the
// window; the controller already shows it while "dockEnabled" is on and
// toggles it with the switch sounds.

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessik {

class AppState;

class DockController : public QObject {
    Q_OBJECT
public:
    explicit DockController(AppState& state, QObject* parent = nullptr);
    ~DockController() override;

    void toggle();
    bool isShown() const;

private:
    void sync();

    AppState& m_state;
    QPointer<QWidget> m_window;
};

} // namespace tessik
