#pragma once

// The General pane: appearance, what happens after a pick, sounds, the
// length of the pick history, the menu-bar icon and popover background,
// login and updates, with the footer that resets every preference. Each
// control writes its preference at once and follows it when it changes
// elsewhere (a reset, another window).

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace tessik {

class AppState;
class AppearancePicker;
class ResetFooter;
class SettingsModel;

// The "Keep N recent picks" stepper: 20 to 1000 in steps of 20. A stored
// value above the range is shown as it is; stepping down from it lands on
// the top of the range.
namespace HistoryStepper {
constexpr int minimum = 20;
constexpr int maximum = 1000;
constexpr int step = 20;
int stepped(int value, int direction); // direction +1 or -1
bool canStep(int value, int direction);
QString label(int value);
} // namespace HistoryStepper

class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    GeneralSettings(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    static const QString footerNote;
    static const QString footerMessage;

    AppearancePicker* appearancePickerForTesting() const { return m_appearance; }
    QCheckBox* toggle(const QString& title) const;
    QComboBox* soundPackPickerForTesting() const { return m_soundPack; }
    QWidget* soundPackRowForTesting() const { return m_soundPackRow; }
    QLabel* historyLabelForTesting() const { return m_historyLabel; }
    QToolButton* historyUpForTesting() const { return m_historyUp; }
    QToolButton* historyDownForTesting() const { return m_historyDown; }
    QButtonGroup* menuBarIconPickerForTesting() const { return m_menuBarIcon; }
    QSlider* opacitySliderForTesting() const { return m_opacity; }
    ResetFooter* footerForTesting() const { return m_footer; }

private:
    void showPreferences();
    void stepHistory(int direction);

    AppState& m_state;
    AppearancePicker* m_appearance;
    QList<QCheckBox*> m_toggles;
    QComboBox* m_soundPack = nullptr;
    QWidget* m_soundPackRow;
    QLabel* m_historyLabel;
    QToolButton* m_historyUp;
    QToolButton* m_historyDown;
    QButtonGroup* m_menuBarIcon;
    QSlider* m_opacity;
    ResetFooter* m_footer;
    bool m_resetting = false;
};

} // namespace tessik
