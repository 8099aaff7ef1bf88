#pragma once

// One loupe pick from start to end: an overlay on every screen showing the
// snapshot taken before it appeared, the loupe following the cursor, a
// sampling loop, keys, clicks and wheel, and delivery of the picked colour.
// While it runs it holds the keyboard and the pointer (override-redirect
// overlays get no focus from the window manager); every end path lets go.

#include "Color/ColorValue.h"
#include "Picker/SampledRegion.h"
#include "Picker/ScreenSampler.h"
#include "Platform/KeyCombo.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QScreen;

namespace tessik {

class AppSettings;
class Clock;
class HotKeyCenter;
class LoupeView;
class OverlayWindow;
class PickDesktop;
class ScreenCapture;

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

    // What the session talks to; the defaults are the shared services.
    struct Environment {
        ScreenCapture* capture = nullptr;
        PickDesktop* desktop = nullptr;
        HotKeyCenter* hotKeys = nullptr;
        const Clock* clock = nullptr;
        bool grabInput = true; // hold keyboard and pointer while running
    };

    static constexpr std::array<double, 7> zoomLevels{2, 3, 4, 6, 8, 12, 16};
    static const std::array<KeyCombo, 26> sessionKeys;
    // Position in zoomLevels of the first level not below z.
    static int zoomIndex(double z);
    static constexpr double minimumScale = 0.6;
    static constexpr double maximumScale = 2.6;
    // A stored aperture or loupe scale as the nearest value the keys offer.
    static int offeredAperture(qint64 stored);
    static double boundedScale(double stored);

    explicit PickerSession(QObject* parent = nullptr);
    explicit PickerSession(Environment environment, QObject* parent = nullptr);
    ~PickerSession() override;

    AppSettings* settings = nullptr;
    std::function<void(const Result&)> onPick;
    std::function<void()> onEnd;
    std::function<void()> onCaptureUnavailable;
    std::function<Readout(const ColorValue&)> formatter;

    bool isActiveForTesting() const { return m_active; }
    bool isPinnedForTesting() const { return m_pinned; }
    bool isScrollingThroughForTesting() const { return m_scrollingThrough; }
    const std::optional<ColorValue>& currentColorForTesting() const { return m_currentColor; }
    const std::optional<SampledRegion>& regionForTesting() const { return m_region; }
    LoupeView* loupeForTesting() const { return m_loupe.get(); }
    std::vector<OverlayWindow*> overlays() const;
    const std::vector<std::uint32_t>& sessionHotKeysForTesting() const { return m_sessionHotKeys; }
    ScreenSampler& samplerForTesting() { return m_sampler; }

    void start();
    void end();
    void pick(bool keepPicking, bool token, const QString& source);
    void sample(const QPointF& at, bool exact);
    void updateColor();
    void positionLoupe(const QPointF& at);
    void setPinned(bool pinned);

    // Input (PickerInput.cpp).
    bool handle(QEvent* event, QObject* receiver = nullptr);
    bool handleKey(std::uint16_t code, std::uint64_t modifiers);
    void registerSessionHotKeys();
    void unregisterSessionHotKeys();
    void beginScrollPassThrough();
    void extendScrollPassThrough();
    void endScrollPassThrough();
    void changeSize(double delta);
    void nudge(int dx, int dy);
    // The key code of a key event as the session's key table counts it: by
    // the key's place when the event carries a scan code, else by its character.
    static std::optional<std::uint16_t> sessionKeyCode(int qtKey, Qt::KeyboardModifiers modifiers,
                                                       std::uint32_t nativeScanCode = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void scheduleTick();
    void teardown();
    void grabInput();
    void releaseInput();
    void setZoom(double zoom);
    void applyScale(double scale);
    void showOverlays(bool visible);
    bool isOurs(QObject* object) const;

    Environment m_env;
    ScreenSampler m_sampler;
    std::unique_ptr<LoupeView> m_loupe;
    std::vector<QPointer<OverlayWindow>> m_overlays;
    bool m_monitor = false;
    QTimer m_loop;
    std::optional<SampledRegion> m_region;
    std::optional<ColorValue> m_currentColor;
    bool m_frozen = false;
    bool m_active = false;
    bool m_pinned = false;
    bool m_scrollingThrough = false;
    QTimer m_scrollIdle;
    std::vector<std::uint32_t> m_sessionHotKeys;

    int m_tick = 0;
    std::optional<QPointF> m_lastLocation;
    QPointer<OverlayWindow> m_grabbed;
    QTimer m_grabRetry;
    int m_grabAttempts = 0;
};

} // namespace tessik
