#pragma once

// The export sheet over the library window: header with title and summary,
// "Format" and "Colors as", the detail line, the preview, and Cancel / Copy /
// Save…. A thin view of ExportSheetModel. A left or right click on the
// window behind closes the sheet (and goes no further); no control holds
// keyboard focus when it opens or when its window becomes active again.

#include "Palettes/Palette.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tessik {

class AppState;
class ExportSheetModel;

class ExportSheet : public QDialog {
    Q_OBJECT
public:
    ExportSheet(AppState& state, const Palette& palette, QWidget* parent);
    ~ExportSheet() override;

    ExportSheetModel& modelForTesting() const { return *m_model; }
    QComboBox* colorsAsPickerForTesting() const { return m_colorsAs; }
    QPushButton* copyButtonForTesting() const { return m_copy; }
    QPushButton* saveButtonForTesting() const { return m_save; }
    QLabel* copiedNoteForTesting() const { return m_copiedNote; }
    QPlainTextEdit* previewTextForTesting() const { return m_previewText; }
    QStackedWidget* previewStackForTesting() const { return m_previewStack; }

    // What Copy and Save read while a large file is made for them.
    static const QString copyingText;
    static const QString savingText;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void showWork();
    void fillFormats();
    void save();
    void installOutsideClickMonitor();
    void removeOutsideClickMonitor();
    void dropFocus();

    ExportSheetModel* m_model;
    QLabel* m_summary = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_colorsAs = nullptr;
    QLabel* m_detail = nullptr;
    QStackedWidget* m_previewStack = nullptr;
    QPlainTextEdit* m_previewText = nullptr;
    QLabel* m_copiedNote = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<QPushButton> m_refocus; // the button pressed, given its focus back when the work ends
    int m_monitor = 0;
    int m_dialogsOpen = 0; // the save panel or its alert is running
    bool m_presented = false;
};

} // namespace tessik
