#pragma once

// The Picker pane: the picking engine with the screen-capture status, the
// loupe's size, zoom, aperture, grid and chrome band, the palette-name
// options and the reset footer. Controls follow their preferences, which a
// running pick also writes; a stored value the pane does not offer is shown
// as it is and never written back unless the user changes the control.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace tessik {

class AppState;
class IconView;
class ResetFooter;
class SettingsModel;

class PickerSettings final : public QWidget {
    Q_OBJECT
public:
    PickerSettings(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    QButtonGroup* engineGroupForTesting() const { return m_engine; }
    QLabel* captureTextForTesting() const { return m_captureText; }
    // The row that says the desktop's sampler is missing; hidden while it is
    // there or not yet known.
    QWidget* samplerRowForTesting() const { return m_samplerRow; }
    QLabel* samplerTextForTesting() const { return m_samplerText; }
    QSlider* sizeSliderForTesting() const { return m_size; }
    QLabel* sizePercentForTesting() const { return m_percent; }
    QComboBox* zoomMenuForTesting() const { return m_zoom; }
    QComboBox* apertureMenuForTesting() const { return m_aperture; }
    QCheckBox* matchToggleForTesting() const { return m_match; }
    QComboBox* styleMenuForTesting() const { return m_style; }
    ResetFooter* footerForTesting() const { return m_footer; }

private:
    void refresh();

    AppState& m_state;
    QButtonGroup* m_engine = nullptr;
    IconView* m_captureIcon = nullptr;
    QLabel* m_captureText = nullptr;
    QWidget* m_samplerRow = nullptr;
    QLabel* m_samplerText = nullptr;
    QSlider* m_size = nullptr;
    QLabel* m_percent = nullptr;
    QComboBox* m_zoom = nullptr;
    QComboBox* m_aperture = nullptr;
    QCheckBox* m_grid = nullptr;
    QCheckBox* m_chrome = nullptr;
    QCheckBox* m_match = nullptr;
    QComboBox* m_style = nullptr;
    ResetFooter* m_footer = nullptr;
    bool m_refreshing = false;
};

} // namespace tessik
