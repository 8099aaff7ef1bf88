#include "ShortcutRecorder.h"

#include "Foundation/Log.h"
#include "HotKeyCenter.h"
#include "Platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QWindow>

namespace tessik {
namespace {

// Key codes the recorder treats specially, whatever modifiers are held.
constexpr std::uint16_t escapeKeyCode = 53;
constexpr std::uint16_t deleteKeyCode = 51;
constexpr std::uint16_t tabKeyCode = 48;

constexpr int clearIconSize = 13;
constexpr int clearTrailingPadding = 5;
// The clear button's icon with room round it for the focus ring.
constexpr int clearRingRoom = 2;
constexpr int clearButtonSide = clearIconSize + 2 * clearRingRoom;
constexpr int labelPadding = 22;

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Tab and Shift+Tab (Qt's Backtab) are how a keyboard user leaves a control;
// they move the focus on and are never taken as a hot key, or a user who only
// wanted out of the field would lose Shift+Tab in every program.
bool movesFocus(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) && held == Qt::NoModifier;
}

QIcon clearIcon(const QColor& color) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(clearIconSize, clearIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, clearIconSize, clearIconSize));
    // The cross is cut out of the filled circle.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
    const qreal a = clearIconSize * 0.32;
    const qreal b = clearIconSize - a;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return QIcon(pixmap);
}

// The style's mark of the control the Tab key reached, round `area` of the
// widget being painted, as every control of the window shows it.
void paintKeyboardFocus(QPainter& painter, const QWidget* widget, const QRect& area) {
    if (!widget->hasFocus()) return;
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    option.rect = area;
    if (option.state & QStyle::State_KeyboardFocusChange)
        widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

// The round "x" at the field's trailing end: a Tab stop of its own (a click
// does not take the focus), ringed while the keyboard's focus is on it.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(clearButtonSide, clearButtonSide);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect iconArea(clearRingRoom, clearRingRoom, clearIconSize, clearIconSize);
        icon().paint(&p, iconArea);
        paintKeyboardFocus(p, this, rect());
    }
};

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QWidget(parent) {
    setFixedSize(fieldWidth, fieldHeight);
    // A Tab stop like every control: Space or Return starts recording. The
    // keys it records come through the application-wide filter, whichever
    // widget has the focus.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    clearButton = new ClearButton(this);
    clearButton->setToolTip(QStringLiteral("Clear shortcut"));
    clearButton->setAccessibleName(QStringLiteral("Clear shortcut"));
    clearButton->move(fieldWidth - clearTrailingPadding - clearIconSize - clearRingRoom,
                      (fieldHeight - clearButtonSide) / 2);
    connect(clearButton, &QAbstractButton::clicked, this, &ShortcutRecorder::clear);

    availability = [](const KeyCombo& combo) { return HotKeyCenter::shared().isAvailable(combo); };
    grabSuspension = [](bool suspend) {
        if (suspend)
            HotKeyCenter::shared().suspend();
        else
            HotKeyCenter::shared().resume();
    };
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() {
    removeMonitor();
    // A recorder that goes away while recording gives the grabs back.
    if (grabsSuspended && grabSuspension) grabSuspension(false);
}

void ShortcutRecorder::setCombo(const std::optional<KeyCombo>& combo) {
    current = combo;
    refresh();
}

void ShortcutRecorder::setComboAndEmit(const std::optional<KeyCombo>& combo) {
    current = combo;
    refresh();
    emit comboEdited(combo);
}

void ShortcutRecorder::clear() {
    // The button hides with the shortcut: the focus it held goes to the
    // field, not to whatever control follows.
    const bool keyboardOnButton = window()->focusWidget() == clearButton;
    setComboAndEmit(std::nullopt);
    if (keyboardOnButton) setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorder::setRecording(bool on) {
    if (recording == on) return;
    recording = on;
    keyHint.clear();
    if (on)
        installMonitor();
    else
        removeMonitor();
    if (on != grabsSuspended) {
        grabsSuspended = on;
        if (grabSuspension) grabSuspension(on);
    }
    refresh();
    emit recordingChanged(on);
}

QString ShortcutRecorder::label() const {
    if (recording) return QStringLiteral("Type shortcut");
    if (!current) return QStringLiteral("Record Shortcut");
    return current->displayString();
}

void ShortcutRecorder::handleKey(const std::optional<Key>& key) {
    // A key that stored shortcuts have no code for can't be kept: recording
    // goes on, and the hint says why, instead of ending without a word.
    if (key && !key->keyCode) {
        const QString name =
            key->name.isEmpty() ? QStringLiteral("This key") : QStringLiteral("“%1”").arg(key->name);
        keyHint =
            name + QStringLiteral(" can’t be part of a shortcut. Use a letter, digit, function, arrow or "
                                  "editing key.");
        if (recording && isVisible()) QToolTip::showText(mapToGlobal(QPoint(0, height())), keyHint, this);
        return;
    }
    // Every other key press ends recording, whatever follows.
    setRecording(false);
    if (!key || *key->keyCode == escapeKeyCode) return;
    if (*key->keyCode == deleteKeyCode) {
        setComboAndEmit(std::nullopt);
        return;
    }
    const std::uint64_t modifiers = key->modifiers & KeyCombo::allModifiers;
    // Tab and Shift+Tab leave the field (see movesFocus), whichever way they
    // arrive: never a hot key.
    if (modifiers == 0 || (*key->keyCode == tabKeyCode && modifiers == KeyCombo::shift)) return;
    const KeyCombo combo{*key->keyCode, modifiers};
    if (current && *current == combo) return;
    for (const auto& [other, name] : std::as_const(takenCombos)) {
        if (other == combo) {
            reject(combo, QStringLiteral("It’s already the shortcut for ") + name + QStringLiteral("."));
            return;
        }
    }
    if (const QString role = commonEditingRole(combo); !role.isEmpty() && !confirmCommonKey(combo, role))
        return;
    if (!availability || !availability(combo)) {
        reject(combo,
               QStringLiteral(
                   "The desktop or another app has already claimed it. Pick a different combination."));
        return;
    }
    setComboAndEmit(combo);
}

QString ShortcutRecorder::commonEditingRole(const KeyCombo& combo) {
    // Ctrl, alone or with Shift, on the keys every editor and browser gives
    // the same meaning. Other modifiers (Alt, Super) are free for hot keys.
    static const QHash<std::uint16_t, QString> plain{
        {0, QStringLiteral("Select All")}, {8, QStringLiteral("Copy")},     {9, QStringLiteral("Paste")},
        {7, QStringLiteral("Cut")},        {6, QStringLiteral("Undo")},     {16, QStringLiteral("Redo")},
        {1, QStringLiteral("Save")},       {3, QStringLiteral("Find")},     {31, QStringLiteral("Open")},
        {45, QStringLiteral("New")},       {35, QStringLiteral("Print")},   {13, QStringLiteral("Close")},
        {12, QStringLiteral("Quit")},      {17, QStringLiteral("New Tab")}, {15, QStringLiteral("Reload")},
    };
    // With Shift: terminals copy, cut and paste there; the rest is the
    // second meaning of the same key.
    static const QHash<std::uint16_t, QString> shifted{
        {8, QStringLiteral("Copy")},        {9, QStringLiteral("Paste")},
        {7, QStringLiteral("Cut")},         {6, QStringLiteral("Redo")},
        {1, QStringLiteral("Save As")},     {45, QStringLiteral("New Window")},
        {17, QStringLiteral("Reopen Tab")},
    };
    if (combo.modifiers == KeyCombo::command) return plain.value(combo.keyCode);
    if (combo.modifiers == (KeyCombo::command | KeyCombo::shift)) return shifted.value(combo.keyCode);
    return {};
}

bool ShortcutRecorder::confirmCommonKey(const KeyCombo& combo, const QString& role) {
    Alert alert;
    alert.message = combo.displayString() + QStringLiteral(" is the key for ") + role +
                    QStringLiteral(" in most programs.");
    alert.informativeText = QStringLiteral("Use it as ") + keyPurpose + QStringLiteral(" anyway?");
    alert.buttons = {QStringLiteral("Use Anyway"), QStringLiteral("No")};
    // No keeps the old key: Return, Escape and closing the question choose it.
    alert.defaultButton = 1;
    alert.warning = true;
    const bool yes = Dialogs::shared().runAlert(alert) == 0;
    // Which key the user was asked about and what they said: a pick key that
    // later takes Paste everywhere is explained by the log.
    Log::info(QStringLiteral("Hot key question: ") + alert.message + QLatin1Char(' ') +
              alert.informativeText + (yes ? QStringLiteral(" Yes") : QStringLiteral(" No")));
    return yes;
}

void ShortcutRecorder::reject(const KeyCombo& combo, const QString& reason) {
    Alert alert;
    alert.message = combo.displayString() + QStringLiteral(" can’t be used");
    alert.informativeText = reason;
    Dialogs::shared().runAlert(alert);
}

void ShortcutRecorder::installMonitor() {
    if (monitoring || !qApp) return;
    qApp->installEventFilter(this);
    focusWatch = connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { setRecording(false); },
        Qt::QueuedConnection);
    monitoring = true;
}

void ShortcutRecorder::removeMonitor() {
    if (!monitoring) return;
    if (qApp) qApp->removeEventFilter(this);
    disconnect(focusWatch);
    monitoring = false;
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!monitoring) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim the key before any menu or window shortcut can act on it.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Modifiers on their own are part of the combination being typed.
        if (isModifierKey(keyEvent->key())) return true;
        // Tab and Shift+Tab end recording, keeping the old shortcut, and go
        // on to move the focus as from any other control. Recording ends
        // before the key goes on, so the filter lets it through from here.
        if (movesFocus(*keyEvent)) {
            setRecording(false);
            return false;
        }
        const Key key{KeyCombo::keyCodeForQtKey(keyEvent->key()),
                      KeyCombo::modifiersForQt(keyEvent->modifiers()),
                      QKeySequence(keyEvent->key()).toString(QKeySequence::NativeText)};
        // Handled after the current event, like every other key of the
        // recording; a recorder destroyed meanwhile drops it.
        QMetaObject::invokeMethod(
            this, [this, key] { handleKey(key); }, Qt::QueuedConnection);
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
        // Only presses delivered to widgets count, once each; a press on the
        // field itself toggles recording through the field.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == this || isAncestorOf(widget)) return false;
        QMetaObject::invokeMethod(
            this, [this] { setRecording(false); }, Qt::QueuedConnection);
        return false;
    }
    default:
        return false;
    }
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        press();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    // Only reached while not recording: the filter takes every key meanwhile.
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            setRecording(true);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    // A recorder taken off the screen stops listening.
    setRecording(false);
    QWidget::hideEvent(event);
}

void ShortcutRecorder::refresh() {
    clearButton->setVisible(showsClearButton());
    clearButton->setIcon(clearIcon(palette().color(QPalette::PlaceholderText)));
    setAccessibleName(label());
    update();
}

void ShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF field = QRectF(rect());

    QPainterPath shape;
    shape.addRoundedRect(field, cornerRadius, cornerRadius);
    p.fillPath(shape, palette().color(QPalette::Base));

    // The border is stroked inside the shape.
    const qreal lineWidth = recording ? 2.0 : 1.0;
    QColor border = palette().color(QPalette::Highlight);
    if (!recording) {
        border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.15f);
    }
    const qreal inset = lineWidth / 2;
    QPainterPath inner;
    inner.addRoundedRect(field.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                         cornerRadius - inset);
    p.setPen(QPen(border, lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner);

    // While recording the accent border already says where the keys go.
    if (!recording) paintKeyboardFocus(p, this, rect());

    p.setPen(palette().color(labelIsSecondary() ? QPalette::PlaceholderText : QPalette::Text));
    const QRect textRect = rect().adjusted(labelPadding, 0, -labelPadding, 0);
    p.drawText(textRect, Qt::AlignCenter,
               fontMetrics().elidedText(label(), Qt::ElideRight, textRect.width()));
}

} // namespace tessik
