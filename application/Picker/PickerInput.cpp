// The user's control of a running pick: clicks, keys, the session hot keys,
// the wheel, the scroll pass-through, zoom, loupe size and cursor nudges.

#include "Picker/HUDPanel.h"
#include "Picker/LoupeView.h"
#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Picker/PickerSession.h"
#include "Platform/ColorBridging.h"
#include "Platform/PhysicalKeys.h"
#include "Platform/PickDesktop.h"
#include "Settings/AppSettings.h"
#include "Settings/HotKeyCenter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

constexpr std::uint64_t none = 0;
constexpr std::uint64_t shift = KeyCombo::shift;
constexpr std::uint64_t option = KeyCombo::option;
constexpr std::uint64_t command = KeyCombo::command;

PickDesktop& desktopOf(PickDesktop* desktop) {
    return desktop ? *desktop : PickDesktop::shared();
}

} // namespace

// The combinations registered as hot keys, each with a case in handleKey(). A key that also acts
// with Shift or Option is listed once per modifier, so 36 stands here three times and 123 twice.
// The count in the type has to change with the list: one set too high would add value-initialised
// entries, and those would be registered too.
const std::array<KeyCombo, 26> PickerSession::sessionKeys{{
    {53, none},   {49, none},  {36, none},   {36, shift},  {36, option}, {76, none},   {76, shift},
    {76, option}, {24, none},  {69, none},   {27, none},   {78, none},   {18, none},   {20, none},
    {23, none},   {26, none},  {5, none},    {8, command}, {123, none},  {123, shift}, {124, none},
    {124, shift}, {126, none}, {126, shift}, {125, none},  {125, shift},
}};

// Turns a Qt key press into the key numbering that handleKey() switches on. No value means the key
// is unknown, and handle() then lets the event through.
std::optional<std::uint16_t> PickerSession::sessionKeyCode(int qtKey, Qt::KeyboardModifiers modifiers,
                                                           std::uint32_t nativeScanCode) {
    // A real key press names its place on the keyboard; only a synthesised
    // one (no scan code) is read by its character.
    if (nativeScanCode != 0 && scanCodesArePositions()) return keyCodeForX11KeyCode(nativeScanCode);
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (qtKey) {
    case Qt::Key_Enter:
        return 76;
    case Qt::Key_Return:
        return 36;
    case Qt::Key_Equal:
        return 24;
    case Qt::Key_Plus:
        return keypad ? 69 : 24; // Shift+= arrives as "+"
    case Qt::Key_Minus:
        return keypad ? 78 : 27;
    case Qt::Key_Underscore:
        return 27;
    default:
        return KeyCombo::keyCodeForQtKey(qtKey);
    }
}

// Returns true when the event is used up and must not reach the widget. A pinned session takes
// nothing. The receiver serves only to name the clicked window in the log, so the replayed wheel
// step can do without one.
bool PickerSession::handle(QEvent* event, QObject* receiver) {
    if (m_pinned) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a fast pair arrives as a double click; taking both lets quick Shift
    // clicks pick each time.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // tick() looks for the screenshot UI only on every third round, so a click can come
            // before it notices. Such a click pins the loupe and passes on instead of picking.
            if (desktopOf(m_env.desktop).screenshotUIVisible()) {
                setPinned(true);
                return false;
            }
            QString window = QStringLiteral("nowindow");
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->window())
                window = QString::fromLatin1(widget->window()->metaObject()->className())
                             .section(QStringLiteral("::"), -1);
            const Qt::KeyboardModifiers mods = mouse->modifiers();
            // Shift keeps the session open after the pick, Alt sets the token flag of the result.
            pick(mods & Qt::ShiftModifier, mods & Qt::AltModifier, QStringLiteral("mouseDown ") + window);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            end();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<std::uint16_t> code =
            sessionKeyCode(key->key(), key->modifiers(), key->nativeScanCode());
        if (!code) return false;
        return handleKey(*code, KeyCombo::modifiersForQt(key->modifiers()));
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const Qt::KeyboardModifiers mods = wheel->modifiers();
        const bool withOption = mods & Qt::AltModifier;
        const bool withCommand = mods & Qt::ControlModifier;
        // A plain step is used up here to move the overlays aside; the steps after it go to the
        // windows below.
        if (!withOption && !withCommand) {
            beginScrollPassThrough();
            return true;
        }
        // A touchpad gives pixels; a wheel gives eighths of a degree, 120 a
        // notch. Alt turns a wheel's vertical steps horizontal under X11.
        const bool precise = !wheel->pixelDelta().isNull();
        const QPoint raw = precise ? wheel->pixelDelta() : wheel->angleDelta();
        // One wheel notch of 120 gives 1.0, and 15 touchpad pixels give 15.0. The horizontal part
        // counts only when the vertical one is zero.
        const double delta = (raw.y() != 0 ? raw.y() : raw.x()) / (precise ? 1.0 : 120.0);
        // Tiny steps are swallowed without effect: a wheel delta of 15 gives 0.125 and is dropped,
        // 30 gives 0.25 and counts.
        if (std::abs(delta) > 0.2) {
            if (withOption) {
                // Alt wins when Ctrl is held too. One event moves one level however large its
                // delta, and the clamp keeps the index from 0 to 6.
                const int index = std::clamp(zoomIndex(m_loupe->zoom) + (delta > 0 ? 1 : -1), 0, 6);
                setZoom(zoomLevels[size_t(index)]);
            } else {
                // changeSize() takes hundredths of the scale: a wheel notch becomes 8 and adds
                // 0.08, while 15 touchpad pixels add 0.15.
                changeSize(delta * (precise ? 1 : 8));
            }
        }
        return true;
    }
    // Moves are only swallowed: tick() reads the cursor position itself, so the loupe does not
    // depend on these events.
    case QEvent::MouseMove:
        return true;
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
        // A pinch multiplies the scale, where the wheel adds to it: a value of 0.05 takes 1.0 to
        // 1.05 and 2.0 to 2.1, within the bounds.
        const double scale = std::clamp(m_loupe->scale * (1 + gesture->value()), minimumScale, maximumScale);
        if (scale != m_loupe->scale) applyScale(scale);
        return true;
    }
    default:
        return false;
    }
}

// Both key presses and the registered hot keys end up here, so a key acts alike by either path.
// False leaves a key press to the widget; the hot keys ignore the result.
bool PickerSession::handleKey(std::uint16_t code, std::uint64_t modifiers) {
    const int step = (modifiers & shift) ? 10 : 1;
    switch (code) {
    case 5:
        m_loupe->showGrid = !m_loupe->showGrid;
        m_loupe->update();
        if (settings) settings->setShowLoupeGrid(m_loupe->showGrid);
        return true;
    case 8:
        // Without the command modifier this key is not ours and goes on to the widget.
        if (!(modifiers & command)) return false;
        pick(true, false, QStringLiteral("cmd-c"));
        return true;
    case 18:
    case 20:
    case 23:
    case 26: {
        const int aperture = code == 18 ? 1 : code == 20 ? 3 : code == 23 ? 5 : 7;
        m_loupe->aperture = aperture;
        m_loupe->update();
        if (settings) settings->setAperture(aperture);
        // The colour is worked out again from the region already held, so a new aperture takes
        // effect even while frozen.
        updateColor();
        return true;
    }
    case 24:
    case 69:
        setZoom(zoomLevels[size_t(std::min(zoomIndex(m_loupe->zoom) + 1, 6))]);
        return true;
    case 27:
    case 78:
        setZoom(zoomLevels[size_t(std::max(zoomIndex(m_loupe->zoom) - 1, 0))]);
        return true;
    case 36:
    case 76:
        pick(modifiers & shift, modifiers & option, QStringLiteral("return key"));
        return true;
    case 49:
        // Freezing stops the sampling in tick() and pick(), so a pick takes the colour held; the
        // loupe still follows the cursor.
        m_frozen = !m_frozen;
        m_loupe->isFrozen = m_frozen;
        m_loupe->update();
        return true;
    case 53:
        end();
        return true;
    case 123:
        nudge(-step, 0);
        return true;
    case 124:
        nudge(step, 0);
        return true;
    case 125:
        // nudge() counts upwards as positive, so down is negative here and is turned round there:
        // with Shift, -10 becomes 10 device pixels down the screen.
        nudge(0, -step);
        return true;
    case 126:
        nudge(0, step);
        return true;
    default:
        return false;
    }
}

void PickerSession::setZoom(double zoom) {
    m_loupe->zoom = zoom;
    m_loupe->update();
    // The setting is a whole number, so a fractional zoom is stored without its fraction.
    if (settings) settings->setLoupeZoom(qint64(zoom));
}

// Applies a scale that the caller has already bounded. The field is set first because layoutBand()
// and positionLoupe() read it.
void PickerSession::applyScale(double scale) {
    m_loupe->scale = scale;
    m_loupe->layoutBand();
    m_loupe->update();
    // The lens plus 32 on each side, a margin that does not scale: 1.0 gives 244, 1.5 gives 334.
    // start() uses the same sum, and positionLoupe() takes half of it.
    const int side = int(std::lround(180 * scale + 64));
    m_loupe->resize(side, side);
    // Stored to two decimals, 1.2345 as 1.23, while the loupe keeps the exact value.
    if (settings) settings->setLoupeScale(std::round(scale * 100) / 100);
    // A resize keeps the top left corner, so the loupe has to be centred on the cursor again.
    positionLoupe(desktopOf(m_env.desktop).cursorPosition());
}

void PickerSession::changeSize(double delta) {
    const double scale = std::clamp(m_loupe->scale + delta * 0.01, minimumScale, maximumScale);
    if (scale == m_loupe->scale) return;
    applyScale(scale);
}

void PickerSession::nudge(int dx, int dy) {
    PickDesktop& desktop = desktopOf(m_env.desktop);
    if (!screenContaining(desktop.cursorPosition())) return;
    // Device pixels; the screen's y grows downwards.
    desktop.moveCursorBy(dx, -dy);
}

void PickerSession::registerSessionHotKeys() {
    // Ids still held mean the keys are registered; a second round would register them twice.
    if (!m_sessionHotKeys.empty()) return;
    HotKeyCenter& center = m_env.hotKeys ? *m_env.hotKeys : HotKeyCenter::shared();
    QPointer<PickerSession> self(this);
    for (const KeyCombo& combo : sessionKeys) {
        // The callback holds a guarded pointer, so a key arriving after the session has ended or
        // been destroyed does nothing.
        const std::optional<std::uint32_t> id = center.registerHotKey(combo, [self, combo] {
            if (self && self->m_active) self->handleKey(combo.keyCode, combo.modifiers);
        });
        // A combination that gets no id is left out, and the others still work.
        if (id) m_sessionHotKeys.push_back(*id);
    }
}

void PickerSession::unregisterSessionHotKeys() {
    if (m_sessionHotKeys.empty()) return;
    HotKeyCenter& center = m_env.hotKeys ? *m_env.hotKeys : HotKeyCenter::shared();
    for (std::uint32_t id : m_sessionHotKeys)
        center.unregisterHotKey(id);
    m_sessionHotKeys.clear();
}

void PickerSession::showOverlays(bool visible) {
    for (OverlayWindow* overlay : overlays()) {
        if (visible)
            overlay->orderFront();
        else
            overlay->orderOut();
    }
}

// X11 cannot pass scrolling through an opaque snapshot: the overlays step
// aside while it lasts and come back over a fresh snapshot.
void PickerSession::beginScrollPassThrough() {
    if (!m_scrollingThrough) {
        // Set before anything else, since grabInput() refuses to grab while it is true.
        m_scrollingThrough = true;
        // A grab still held would keep the scrolling from the windows below.
        releaseInput();
        // Every further step keeps the overlays aside; a step with Ctrl or
        // Alt is for the loupe: the pass-through ends and it zooms or resizes.
        // The watch is in place before the overlays step aside, so no step
        // made once they are gone can fall between the two.
        QPointer<PickerSession> self(this);
        desktopOf(m_env.desktop)
            .watchScrolling(
                [self] {
                    if (self && self->m_scrollingThrough) self->extendScrollPassThrough();
                },
                [self](PickDesktop::WheelStep step) {
                    if (!self || !self->m_active) return;
                    // Ended first, so the overlays are back and the grab is asked for again before
                    // the step acts on the loupe.
                    self->endScrollPassThrough();
                    if (!self) return;
                    // Makes one whole notch: a direction of (0, 1) becomes 120, which handle()
                    // turns back into 1.0, one zoom level with Alt.
                    const QPoint notch = step.direction * 120;
                    QWheelEvent wheel(QPointF(), desktopOf(self->m_env.desktop).cursorPosition(), QPoint(),
                                      notch, Qt::NoButton, step.modifiers, Qt::NoScrollPhase, false);
                    self->handle(&wheel);
                });
        for (OverlayWindow* overlay : overlays())
            overlay->setIgnoresMouseEvents(true);
        showOverlays(false);
    }
    extendScrollPassThrough();
}

void PickerSession::extendScrollPassThrough() {
    // Starting a running timer restarts it, so each step puts the end off by the full interval.
    m_scrollIdle.start();
}

// Reached from the idle timer, from a step with Ctrl or Alt, and from teardown(). The flag is
// cleared before grabInput(), which would otherwise return at once.
void PickerSession::endScrollPassThrough() {
    m_scrollIdle.stop();
    if (!m_scrollingThrough) return;
    m_scrollingThrough = false;
    PickDesktop& desktop = desktopOf(m_env.desktop);
    // An ended or pinned session only drops the watch: its overlays stay hidden and nothing is
    // grabbed again.
    if (!m_active || m_pinned) {
        desktop.stopWatchingScrolling();
        return;
    }
    // The screen has changed under the overlays: a fresh snapshot, taken
    // with a copy's card out of the way.
    const bool cardAside = HUDPanel::shared().stepAside();
    m_sampler.refreshContent();
    for (OverlayWindow* overlay : overlays()) {
        // An overlay whose display has no snapshot keeps its earlier picture.
        if (const CaptureDisplay* display = m_sampler.display(screenID(overlay->targetScreen()));
            display && display->snapshot) {
            // A copy, so setting the pixel ratio leaves the sampler's own image as it is.
            QImage snapshot = *display->snapshot;
            snapshot.setDevicePixelRatio(display->scale);
            overlay->contentView()->setSnapshot(snapshot);
        }
        overlay->setIgnoresMouseEvents(false);
    }
    // Shown only after every snapshot is in place, so no overlay comes back with the old picture
    // while a new one is at hand.
    showOverlays(true);
    if (cardAside) HUDPanel::shared().stepBack();
    // Hiding the overlays gave up the keyboard focus, so the first one asks for it again.
    if (!m_overlays.empty() && m_overlays.front()) m_overlays.front()->makeKey();
    m_grabAttempts = 0;
    grabInput();
    // Only now, with the pointer held again, are the Ctrl and Alt steps let
    // go: a step in between would reach neither the loupe nor the windows below.
    desktop.stopWatchingScrolling();
}

} // namespace tessik
