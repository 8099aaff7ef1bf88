#pragma once

#include "Platform/KeyCombo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;

namespace tessik {

// The field with which the user sets a global hot key. It shows the current
// shortcut; a click, or Space or Return while it has the focus, starts
// recording and the next key press becomes the new shortcut, unless another
// of the application's shortcuts or another program already holds that
// combination. Escape while recording keeps the old one; Tab and Shift+Tab
// keep it too and move the focus on or back, as from any other control, so
// neither ever becomes a hot key. A combination other programs use for
// editing (Ctrl+V) is kept only once the user says so: No is the default.
//
// While recording, the recorder watches the whole application through one
// event filter: it swallows every other key press (so no window or menu
// shortcut sees it) and ends recording on any mouse press elsewhere or when
// the focus window changes. The filter exists exactly while recording; hiding or
// destroying the recorder ends recording, so a recorder that goes away never
// leaves the application's keyboard dead behind it.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    // The application's other shortcuts and their names.
    using Taken = QList<QPair<KeyCombo, QString>>;

    // A key press as the recorder sees it: the stored key code (nothing for
    // keys that have none) and the held modifier flags.
    struct Key {
        std::optional<std::uint16_t> keyCode;
        std::uint64_t modifiers = 0;
        QString name; // the key as the desktop names it, for the hint
    };

    // Whether the system would let the application grab the combination now.
    using AvailabilityProbe = std::function<bool(const KeyCombo&)>;

    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    std::optional<KeyCombo> comboForTesting() const { return current; }
    // Shows a shortcut set elsewhere; emits nothing.
    void setCombo(const std::optional<KeyCombo>& combo);

    void setTaken(const Taken& taken) { takenCombos = taken; }

    bool isRecordingForTesting() const { return recording; }
    void setRecording(bool on);

    // "Type shortcut" while recording, "Record Shortcut" without a shortcut,
    // else the shortcut's display string.
    QString label() const;
    // The label is drawn in the secondary (placeholder) style.
    bool labelIsSecondary() const { return recording || !current; }
    bool showsClearButton() const { return current.has_value() && !recording; }

    // The field was pressed: starts recording, or stops it.
    void press() { setRecording(!recording); }
    // The clear button: no shortcut.
    void clear();

    // One caught key press (nothing when the key could not be read).
    void handleKey(const std::optional<Key>& key);

    // The refusal alert for a combination, through the shared dialogs.
    void reject(const KeyCombo& combo, const QString& reason);

    // What the field sets, in the question about a common editing key
    // ("the pick key"). Default: "the shortcut".
    void setPurpose(const QString& purpose) { keyPurpose = purpose; }

    // What most programs do on the combination ("Paste" for Ctrl+V), with or
    // without Shift; empty for a combination no editing habit holds. A
    // desktop-wide grab of one would take it from every program, so the
    // field asks before keeping it.
    static QString commonEditingRole(const KeyCombo& combo);

    // Default: the shared hot-key registry's probe.
    void setAvailabilityProbeForTesting(AvailabilityProbe probe) { availability = std::move(probe); }

    // Called with true when recording starts and false when it ends. Default:
    // the shared hot-key registry lets go of the app's own grabs meanwhile, so
    // pressing one of our shortcuts reaches the recorder (and its "already the
    // shortcut for" answer) instead of running the action.
    using GrabSuspension = std::function<void(bool suspend)>;
    void setGrabSuspensionForTesting(GrabSuspension suspension) { grabSuspension = std::move(suspension); }

    // Why the last key could not be used, shown while recording goes on;
    // empty otherwise.
    QString hintForTesting() const { return keyHint; }

    // Fixed size of the field.
    static constexpr int fieldWidth = 150;
    static constexpr int fieldHeight = 22;
    static constexpr qreal cornerRadius = 6;

    QSize sizeHint() const override { return {fieldWidth, fieldHeight}; }

signals:
    // The user set a new shortcut, or cleared it (nothing). The owner stores it.
    void comboEdited(std::optional<KeyCombo> combo);
    void recordingChanged(bool recording);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setComboAndEmit(const std::optional<KeyCombo>& combo);
    // Asks whether to take a common editing key; true for yes.
    bool confirmCommonKey(const KeyCombo& combo, const QString& role);
    void installMonitor();
    void removeMonitor();
    void refresh();

    std::optional<KeyCombo> current;
    Taken takenCombos;
    bool recording = false;
    bool monitoring = false;
    AvailabilityProbe availability;
    GrabSuspension grabSuspension;
    bool grabsSuspended = false;
    QString keyHint;
    QString keyPurpose = QStringLiteral("the shortcut");
    QAbstractButton* clearButton = nullptr;
    QMetaObject::Connection focusWatch;
};

} // namespace tessik
