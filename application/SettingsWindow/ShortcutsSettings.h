#pragma once

// The Shortcuts pane: the two global hot keys, each refusing the other's
// combination, and the two fixed reference lists. No reset footer.

#include <QWidget>

namespace tessik {

class AppState;
class SettingsModel;
class ShortcutRecorder;

class ShortcutsSettings final : public QWidget {
    Q_OBJECT
public:
    ShortcutsSettings(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    ShortcutRecorder* pickRecorderForTesting() const { return m_pick; }
    ShortcutRecorder* dockRecorderForTesting() const { return m_dock; }

private:
    void refresh();

    AppState& m_state;
    ShortcutRecorder* m_pick = nullptr;
    ShortcutRecorder* m_dock = nullptr;
};

} // namespace tessik
