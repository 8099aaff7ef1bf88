/*
 * Runs one pick at a time: start() covers each screen with an overlay showing its snapshot, then a
 * timer drives tick(), which samples under the cursor and moves the loupe until end(). Clicks and
 * keys come in through an application-wide event filter and registered hot keys. The flags for
 * active, frozen, pinned and scrolling through decide what each step may do. Callbacks to the
 * owner may destroy the session, so code that goes on after them checks a guarded pointer first.
 * Both end() and the destructor clear the active flag before teardown() releases everything.
 */
#include "PickerSession.h"

#include "Foundation/Log.h"
#include "Picker/HUDPanel.h"
#include "Picker/LoupeView.h"
#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Platform/ColorBridging.h"
#include "Platform/PickDesktop.h"
#include "Settings/AppSettings.h"
#include "Settings/HotKeyCenter.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

PickDesktop& desktopOf(const PickerSession::Environment& env) {
    return env.desktop ? *env.desktop : PickDesktop::shared();
}

} // namespace

// Index of the first level not below z, so a zoom between two levels counts as the higher one, and
// one beyond the last level as the last. It relies on the levels being in rising order.
int PickerSession::zoomIndex(double z) {
    for (int i = 0; i < int(zoomLevels.size()); ++i)
        if (z <= zoomLevels[size_t(i)]) return i;
    return int(zoomLevels.size()) - 1;
}

int PickerSession::offeredAperture(qint64 stored) {
    // 1, 3, 5 or 7, the nearest; a value between two takes the smaller.
    const qint64 bounded = std::clamp<qint64>(stored, 1, 7);
    // An even value steps down to the odd one below: 4 gives 3 and 6 gives 5. The clamp has
    // already turned 0 into 1 and 100 into 7.
    return int(bounded % 2 == 1 ? bounded : bounded - 1);
}

double PickerSession::boundedScale(double stored) {
    // std::clamp would hand a NaN straight back, since every comparison with it is false.
    if (!std::isfinite(stored)) return 1.0;
    return std::clamp(stored, minimumScale, maximumScale);
}

PickerSession::PickerSession(QObject* parent) : PickerSession(Environment{}, parent) {}

PickerSession::PickerSession(Environment environment, QObject* parent)
    : QObject(parent), m_env(environment), m_sampler(environment.capture, environment.clock),
      m_loupe(std::make_unique<LoupeView>()) {
    // Single shot: tick() starts it again at its end, so a slow capture delays the next round
    // instead of letting rounds pile up.
    m_loop.setSingleShot(true);
    connect(&m_loop, &QTimer::timeout, this, &PickerSession::tick);
    m_scrollIdle.setSingleShot(true);
    // Scrolling counts as over after 300 ms without a step.
    m_scrollIdle.setInterval(300);
    connect(&m_scrollIdle, &QTimer::timeout, this, &PickerSession::endScrollPassThrough);
    m_grabRetry.setSingleShot(true);
    connect(&m_grabRetry, &QTimer::timeout, this, &PickerSession::grabInput);
}

PickerSession::~PickerSession() {
    // Dropped while running: let go of everything, but the owner that drops
    // it is not called back.
    m_active = false;
    // With the session already inactive, a scroll pass-through still under way is dropped without
    // bringing the overlays back.
    teardown();
}

// The overlays still alive, as a list of its own: the guarded pointers of destroyed windows are
// left out.
std::vector<OverlayWindow*> PickerSession::overlays() const {
    std::vector<OverlayWindow*> out;
    for (const QPointer<OverlayWindow>& overlay : m_overlays)
        if (overlay) out.push_back(overlay);
    return out;
}

void PickerSession::start() {
    if (m_active) return;
    m_active = true;

    // Stored preferences may hold values the keys never produce: a zoom of
    // zero or below takes the nearest level; the aperture and the scale are
    // read as the nearest the keys offer, since a huge aperture stalls every
    // tick while the keyboard and the pointer are held, and a huge scale
    // builds bitmaps of hundreds of megabytes.
    if (settings) {
        // The zoom may lie between the levels and is kept as stored; the next zoom key moves it
        // onto a level.
        const double zoom = double(settings->loupeZoom());
        m_loupe->zoom = zoom > 0 ? zoom : zoomLevels.front();
        m_loupe->scale = boundedScale(settings->loupeScale());
        m_loupe->layoutBand();
        const int side = int(std::lround(180 * m_loupe->scale + 64));
        m_loupe->resize(side, side);
        m_loupe->aperture = offeredAperture(settings->aperture());
        m_loupe->showGrid = settings->showLoupeGrid();
        m_loupe->chromeBand = settings->loupeChrome();
        m_loupe->layoutBand();
        m_loupe->update();
    }

    // A pick started just after a copy finds the copy's card still up: it
    // steps aside for the snapshot, or the loupe would show and sample it,
    // and comes back above the overlays.
    QPointer<PickerSession> self(this);
    const bool cardAside = HUDPanel::shared().stepAside();
    if (const std::optional<QString> error = m_sampler.refreshContent()) {
        Log::error(QStringLiteral("screen capture content failed: ") + *error);
        // No overlay exists yet, so there is nothing to tear down; clearing the flag lets start()
        // be called again. The owner hears of it through onCaptureUnavailable, not onEnd.
        m_active = false;
        if (cardAside) HUDPanel::shared().stepBack();
        if (onCaptureUnavailable) onCaptureUnavailable();
        return;
    }
    // The session may have ended or gone during the refresh. The card belongs to a shared panel,
    // so it can be put back even then.
    if (!self || !m_active) {
        if (cardAside) HUDPanel::shared().stepBack();
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    Log::info(QStringLiteral("picker session started, permission=true, screens=") +
              QString::number(screens.size()));

    for (QScreen* screen : screens) {
        auto* overlay = new OverlayWindow(screen);
        if (const CaptureDisplay* display = m_sampler.display(screenID(screen));
            display && display->snapshot) {
            QImage snapshot = *display->snapshot;
            snapshot.setDevicePixelRatio(display->scale);
            overlay->contentView()->setSnapshot(snapshot);
        }
        // The loupe stands in for the cursor.
        overlay->setCursor(Qt::BlankCursor);
        overlay->contentView()->setCursor(Qt::BlankCursor);
        m_overlays.emplace_back(overlay);
        overlay->orderFront();
        // Entered by window id so the sampler leaves the overlay out of its captures; teardown()
        // removes the same id.
        ScreenSampler::excludedWindowIDs().insert(overlay->windowNumber());
    }

    if (cardAside) HUDPanel::shared().stepBack();

    PickDesktop& desktop = desktopOf(m_env);
    // Read before makeKey() can change the stacking; once the focus and the grab are done, each
    // own window is put back below the foreign one that covered it.
    const std::vector<CoveredWindow> covered = desktop.windowsAndWhatCoversThem();
    if (!m_overlays.empty()) m_overlays.front()->makeKey();
    m_grabAttempts = 0;
    grabInput();
    for (const CoveredWindow& pair : covered)
        desktop.orderBelow(pair.own, pair.foreign);

    m_sampler.refreshContent(); // so the overlays are known; a failure here changes nothing
    if (!self || !m_active) return;
    // Installed on the application, so it sees the events of every object in this thread; isOurs()
    // narrows them to the overlays. m_monitor records it for teardown().
    qApp->installEventFilter(this);
    m_monitor = true;
    registerSessionHotKeys();
    // Puts the loupe onto an overlay before the first tick draws into it.
    positionLoupe(desktop.cursorPosition());
    m_tick = 0;
    // With no last location the first tick counts as moving, so its sample is not an exact one.
    m_lastLocation.reset();
    tick();
}

// Asks for keyboard and pointer on the first overlay. It also runs from the retry timer, so every
// state in which the grab is unwanted is checked anew on each call.
void PickerSession::grabInput() {
    if (!m_env.grabInput || !m_active || m_pinned || m_scrollingThrough || m_overlays.empty() ||
        !m_overlays.front())
        return;
    OverlayWindow* overlay = m_overlays.front();
    // Noted before trying, so releaseInput() also lets go when only one of the two grabs
    // succeeded.
    m_grabbed = overlay;
    QWindow* window = overlay->windowHandle();
    if (!window) return;
    const bool keyboard = window->setKeyboardGrabEnabled(true);
    const bool pointer = window->setMouseGrabEnabled(true);
    if (keyboard && pointer) return;
    // The key that started the pick may still be held under another
    // client's grab: try again shortly.
    if (++m_grabAttempts < 50) {
        // Up to 50 tries 20 ms apart, about a second in all. After the last one the session goes
        // on without the full grab.
        m_grabRetry.start(20);
    } else {
        Log::error(QStringLiteral("picker could not grab keyboard=") + flag(keyboard) +
                   QStringLiteral(" pointer=") + flag(pointer));
    }
}

void PickerSession::releaseInput() {
    // Stopped first, or a retry still waiting would grab again after the release.
    m_grabRetry.stop();
    if (m_grabbed) {
        if (QWindow* window = m_grabbed->windowHandle()) {
            window->setKeyboardGrabEnabled(false);
            window->setMouseGrabEnabled(false);
        }
    }
    m_grabbed = nullptr;
}

// Undoes start(). Its callers clear m_active beforehand; otherwise endScrollPassThrough() could
// bring the overlays back and grab the input again.
void PickerSession::teardown() {
    m_loop.stop();
    if (m_monitor) {
        qApp->removeEventFilter(this);
        m_monitor = false;
    }
    endScrollPassThrough();
    unregisterSessionHotKeys();
    releaseInput();
    if (m_loupe) {
        m_loupe->hide();
        // The loupe is owned by this session, but a parent widget deletes its children: left in
        // the overlay, it would be deleted twice.
        m_loupe->setParent(nullptr);
    }
    for (QPointer<OverlayWindow>& overlay : m_overlays) {
        if (!overlay) continue;
        // Done while the native window still exists, since windowNumber() would create a new one
        // with another id after that.
        ScreenSampler::excludedWindowIDs().remove(overlay->windowNumber());
        overlay->orderOut();
        overlay->close();
        // Deferred because a click or key on this very overlay may have led here, and its event is
        // still being delivered.
        overlay->deleteLater();
    }
    m_overlays.clear();
}

void PickerSession::end() {
    if (!m_active) return;
    // Cleared first, so a nested call returns at once. onEnd comes last, as the owner may destroy
    // the session in it.
    m_active = false;
    teardown();
    if (onEnd) onEnd();
}

void PickerSession::scheduleTick() {
    // About 60 rounds a second while sampling, 25 while frozen or pinned, when there is less to
    // follow.
    if (m_active) m_loop.start(m_frozen || m_pinned ? 40 : 16);
}

void PickerSession::tick() {
    if (!m_active) return;
    ++m_tick;
    // The screenshot UI is looked for every third round, about every 48 ms at the fast rate. Its
    // disappearance ends the session inside setPinned(), hence the check after it.
    if (m_tick % 3 == 0) {
        const bool visible = desktopOf(m_env).screenshotUIVisible();
        if (visible != m_pinned) setPinned(visible);
        if (!m_active) return;
    }
    if (!m_pinned) {
        const QPointF location = desktopOf(m_env).cursorPosition();
        // A cursor at rest since the last round asks for an exact sample; a moving one does not.
        const bool still = m_lastLocation && *m_lastLocation == location;
        if (!m_frozen) {
            sample(location, still);
            if (!m_active) return;
            positionLoupe(location);
            m_lastLocation = location;
        } else if (!still) {
            positionLoupe(location);
            m_lastLocation = location;
        }
    }
    scheduleTick();
}

void PickerSession::sample(const QPointF& at, bool exact) {
    const double zoom = m_loupe->zoom > 0 ? m_loupe->zoom : zoomLevels.front();
    // Half the captured pixels across the lens, rounded up, plus one for the rim: zoom 8 gives
    // 11.25, then 12, then 13. The scale drops out, as it enlarges lens and pixels alike.
    const int radius = int(std::ceil(180.0 / zoom / 2.0)) + 1;
    const ProfileOverride profile = settings ? settings->profileOverride() : ProfileOverride::display;
    ScreenSampler::Capture result = m_sampler.capture(at, radius, profile, exact);
    if (result.region) {
        if (!m_active) return;
        m_region = std::move(result.region);
        m_loupe->region = m_region;
        m_loupe->update();
        updateColor();
    } else if (result.error && !m_region) {
        // Logged only while no region has ever arrived; after that a failed capture leaves the
        // last region and colour showing.
        Log::error(QStringLiteral("capture failed: ") + *result.error);
    }
}

void PickerSession::updateColor() {
    // The aperture keys can call this before the first capture has arrived.
    if (!m_region) return;
    const std::optional<ColorValue> color = m_region->centerColor(m_loupe->aperture);
    if (!color) return;
    m_currentColor = color;
    m_loupe->currentColor = color;
    const RGB encoded = color->srgb();
    // The margin of a millionth absorbs rounding: 1.0000005 counts as inside, 1.00001 as outside.
    const auto outside = [](double c) { return c < -0.000001 || c > 1.000001; };
    m_loupe->outOfGamut = outside(encoded.r) || outside(encoded.g) || outside(encoded.b);
    const Readout readout = formatter
                                ? formatter(*color)
                                : Readout{QStringLiteral("#") + color->hex(), QString(), QString(), true};
    m_loupe->readout = readout.primary;
    m_loupe->secondaryReadout = readout.secondary;
    m_loupe->tokenReadout = readout.token;
    m_loupe->tokenExact = readout.tokenExact;
    m_loupe->update();
}

void PickerSession::pick(bool keepPicking, bool token, const QString& source) {
    QPointer<PickerSession> self(this);
    // Run from the event loop, so that onPick and end() do not act inside the click, key or hot
    // key callback that asked for the pick. The session may end in the meantime, so it is checked
    // again.
    QTimer::singleShot(0, this, [self, keepPicking, token, source] {
        if (!self || !self->m_active) return;
        // Samples anew where the cursor is now, since the last tick may have seen another place; a
        // frozen or pinned loupe gives the colour it holds.
        if (!self->m_frozen && !self->m_pinned) self->sample(desktopOf(self->m_env).cursorPosition(), true);
        if (!self->m_currentColor) return;
        Log::info(QStringLiteral("pick via ") + source + QStringLiteral(" pinned=") + flag(self->m_pinned) +
                  QStringLiteral(" keep=") + flag(keepPicking) + QStringLiteral(" token=") + flag(token));
        // A copy, since onPick may destroy the session that holds the original.
        const ColorValue color = *self->m_currentColor;
        if (self->onPick) self->onPick(Result{color, keepPicking, token});
        if (!self) return;
        if (keepPicking) {
            self->m_loupe->pickedColors.append(color);
            self->m_loupe->update();
        } else {
            self->end();
        }
    });
}

void PickerSession::positionLoupe(const QPointF& at) {
    QScreen* screen = screenContaining(at);
    if (!screen) return;
    OverlayWindow* target = nullptr;
    for (const QPointer<OverlayWindow>& overlay : m_overlays)
        if (overlay && overlay->targetScreen() == screen) {
            target = overlay;
            break;
        }
    // No overlay holds this screen object, so the one whose area contains the point is taken;
    // without one, the loupe stays where it is.
    if (!target)
        for (const QPointer<OverlayWindow>& overlay : m_overlays)
            if (overlay && overlay->geometry().contains(at.toPoint())) {
                target = overlay;
                break;
            }
    if (!target) return;

    // Only on reaching another overlay, which then takes the focus as well.
    if (m_loupe->parentWidget() != target->contentView()) {
        m_loupe->setParent(target->contentView());
        m_loupe->show();
        target->makeKey();
    }
    const double s = screen->devicePixelRatio();
    const QPointF local = at - QPointF(target->geometry().topLeft());
    const double h = (180 * m_loupe->scale + 64) / 2;
    // Moves to the centre of the device pixel under the cursor: x = 100.4 at ratio 2 gives pixel
    // 200, then 200.5 / 2 = 100.25. At scale 1, with h = 122, the loupe's left edge lands on -22.
    const double cx = (std::floor(local.x() * s) + 0.5) / s;
    const double cy = (std::floor(local.y() * s) + 0.5) / s;
    m_loupe->move(int(std::lround(cx - h)), int(std::lround(cy - h)));
    // Near the bottom of the screen the pill moves to the top of the lens.
    m_loupe->readoutAtTop = cy + 90 * m_loupe->scale > target->contentView()->height() - 8;
    m_loupe->update();
}

// Pinning goes one way: the first change gives up keys, grab and mouse so the screenshot UI can
// have them, and the change back ends the session instead of resuming it.
void PickerSession::setPinned(bool pinned) {
    if (pinned == m_pinned) return;
    m_pinned = pinned;
    if (pinned) {
        Log::info(QStringLiteral("screenshot UI up, loupe pinned"));
        unregisterSessionHotKeys();
        releaseInput();
        for (OverlayWindow* overlay : overlays())
            overlay->setIgnoresMouseEvents(true);
    } else {
        Log::info(QStringLiteral("screenshot UI gone, ending picker"));
        end();
    }
}

// Compares top-level windows, so events for the content view or the loupe inside an overlay count
// as well.
bool PickerSession::isOurs(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    QWidget* window = widget->window();
    for (const QPointer<OverlayWindow>& overlay : m_overlays)
        if (overlay && overlay == window) return true;
    return false;
}

bool PickerSession::eventFilter(QObject* watched, QEvent* event) {
    if (!m_active || !isOurs(watched)) return false;
    return handle(event, watched);
}

} // namespace tessik
