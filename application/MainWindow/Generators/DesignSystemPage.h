#pragma once

// The page of the design-system generator: the seeds (the first is the brand
// colour), the hue count, range, shades, gamut and neutrals; one strip per
// generated scale; the "Editing …" line while a saved system is open; and an
// action bar with save or update, and export.

#include "MainWindow/Generators/DesignSystemPageModel.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace tessik {

class AppState;
class EditingLine;
class InfoTip;
class MainWindowModel;
class SaveControl;
class ScaleStrip;
class TwoArrangements;

// One seed: its tile, the brand marker on the first, the seed in the default
// format as help, and the seed's menu.
class SeedChip : public QWidget {
    Q_OBJECT
public:
    SeedChip(AppState& state, DesignSystemPageModel& page, int index, const ColorValue& color,
             QWidget* parent = nullptr);
    void fillMenu(QMenu& menu);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppState& m_state;
    DesignSystemPageModel& m_page;
    int m_index;
    ColorValue m_color;
};

class DesignSystemPage : public QWidget {
    Q_OBJECT
public:
    DesignSystemPage(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);

    DesignSystemPageModel& pageModelForTesting() { return m_page; }
    QList<ScaleStrip*> stripsForTesting() const { return m_strips; }
    QList<SeedChip*> chips() const;
    EditingLine* editingLineForTesting() const { return m_editing; }
    SaveControl* saveControlForTesting() const { return m_save; }
    QLabel* pasteErrorLabelForTesting() const { return m_pasteErrorLabel; }
    QLineEdit* nameFieldForTesting() const { return m_name; }
    QButtonGroup* huesForTesting() const { return m_hues; }
    TwoArrangements* controlsForTesting() const { return m_controls; }
    QMenu* addSeedMenuForTesting() const { return m_addMenu; }

private:
    void refreshSeeds();
    void refreshScales();
    void refreshSettings();
    void refreshSource();

    AppState& m_state;
    MainWindowModel& m_model;
    DesignSystemPageModel m_page;

    QHBoxLayout* m_chipRow = nullptr;
    QWidget* m_chipBox = nullptr;
    QMenu* m_addMenu = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_pasteErrorLabel = nullptr;
    QButtonGroup* m_hues = nullptr;
    QComboBox* m_range = nullptr;
    QComboBox* m_shades = nullptr;
    QComboBox* m_gamut = nullptr;
    QCheckBox* m_neutrals = nullptr;
    QHBoxLayout* m_footnoteSlot = nullptr;
    InfoTip* m_footnote = nullptr;
    TwoArrangements* m_controls = nullptr;
    QVBoxLayout* m_stripColumn = nullptr;
    QList<QWidget*> m_blocks;
    QList<QLabel*> m_blockNames;
    QList<ScaleStrip*> m_strips;
    EditingLine* m_editing = nullptr;
    SaveControl* m_save = nullptr;
};

} // namespace tessik
