#pragma once

// The page of the one-hue scale generator: base colour, name, step count and
// range; the scale as a strip; the "Editing …" line while a saved scale is
// open; the step table; and an action bar with expand, save or update, and
// export. Every input lives in the window model.

#include "MainWindow/Generators/ScaleGenerator.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tessik {

class AppState;
class ColorInputField;
class EditingLine;
class MainWindowModel;
class SaveControl;
class ScaleStrip;
class StepTableView;
class SwatchTile;
class TwoArrangements;

class ScaleGeneratorPage : public QWidget {
    Q_OBJECT
public:
    ScaleGeneratorPage(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);

    ScaleStrip* stripForTesting() const { return m_strip; }
    StepTableView* tableForTesting() const { return m_table; }
    EditingLine* editingLineForTesting() const { return m_editing; }
    SaveControl* saveControlForTesting() const { return m_save; }
    QLineEdit* nameFieldForTesting() const { return m_name; }
    TwoArrangements* controlsForTesting() const { return m_controls; }

    // Runs the save control's main action on the scale as shown.
    void save();
    void update();

private:
    void refresh();
    void refreshSource();

    AppState& m_state;
    MainWindowModel& m_model;
    ScaleGenerator m_generator;
    CurrentScale m_shown;

    SwatchTile* m_baseTile = nullptr;
    ColorInputField* m_baseField = nullptr;
    QLineEdit* m_name = nullptr;
    QSpinBox* m_steps = nullptr;
    QComboBox* m_range = nullptr;
    TwoArrangements* m_controls = nullptr;
    ScaleStrip* m_strip = nullptr;
    EditingLine* m_editing = nullptr;
    StepTableView* m_table = nullptr;
    SaveControl* m_save = nullptr;
};

} // namespace tessik
