#pragma once

// One loupe pick. PLACEHOLDER: the magnifying loupe (overlays on every screen,
// capture around the cursor, keys and clicks) replaces this class. Until then
// start() reports the capture as unavailable, so a loupe pick falls back to the
// desktop's colour sampler exactly as a failed capture would.

#include "Color/ColorValue.h"

#include <QObject>
#include <QString>
#include <functional>

namespace tessik {

class AppSettings;

class PickerSession : public QObject {
    Q_OBJECT
public:
    struct Result {
        ColorValue color;
        bool keepPicking = false;
        bool wantsToken = false;
    };
    struct Readout {
        QString primary;
        QString secondary;
        QString token;
        bool tokenExact = true;
    };

    AppSettings* settings = nullptr;
    std::function<void(const Result&)> onPick;
    std::function<void()> onEnd;
    std::function<void()> onCaptureUnavailable;
    std::function<Readout(const ColorValue&)> formatter;

    bool isActive() const { return m_active; }
    void start();
    void end();

private:
    bool m_active = false;
};

} // namespace tessik
