#pragma once

// The Color pane: the profile assumed for screen pixels, the Display P3
// readout switch and the list of screens with their profile and scale. The
// screens are read when the pane is built and when one of its preferences
// changes; plugging a screen in or out does not redraw it by itself.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace tessik {

class AppState;
class FormSection;
class SettingsModel;

class ColorSections final : public QWidget {
    Q_OBJECT
public:
    ColorSections(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    QComboBox* profileMenuForTesting() const { return m_profile; }
    QCheckBox* p3ToggleForTesting() const { return m_p3; }
    // The screens' rows: label and value.
    QList<QPair<QString, QString>> displayRowTextsForTesting() const;

private:
    void refresh();

    AppState& m_state;
    QComboBox* m_profile = nullptr;
    QCheckBox* m_p3 = nullptr;
    QWidget* m_displays = nullptr;
    QVBoxLayout* m_displayRows = nullptr;
};

} // namespace tessik
