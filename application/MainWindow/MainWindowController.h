#pragma once

// Owns the single library window: builds it with its model, shows it on a
// page (restoring it when minimised), keeps its frame between runs, binds
// Undo and Redo to the library and presents the export and extract sheets.
// The window is hidden on close, never destroyed, so every field of the model
// survives closing and reopening.

#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/PaletteDeletion.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
class QMainWindow;
class QTimer;

namespace tessik {

class AppState;
class UserDefaults;

class MainWindowView;
class Toolbar;

class MainWindowController : public QObject {
    Q_OBJECT
public:
    // The sheets come from features above this one; start-up installs them.
    // Without them (tests of this floor alone) a plain titled dialog stands in.
    struct Sheets {
        // `onCreate` is called with the palette the sheet saved.
        std::function<QDialog*(const ExtractRequest&, std::function<void(const Palette&)> onCreate,
                               QWidget* parent)>
            extract;
        std::function<QDialog*(const Palette&, QWidget* parent)> exportSheet;
    };

    explicit MainWindowController(AppState& state, QObject* parent = nullptr);
    ~MainWindowController() override;

    // The window on screen at once, with nothing in it yet, where its first
    // showing would put it: a first launch shows it before the launch
    // sequence. The controller made later takes it over with adoptWindow()
    // and builds its content on its first show().
    static std::unique_ptr<LibraryWindow> showEarly(const UserDefaults& defaults);
    void adoptWindow(std::unique_ptr<LibraryWindow> window);

    MainWindowModel& model() { return m_model; }
    // The window and its parts are built on the first show (or sheet); null before.
    QMainWindow* window() const;
    LibraryWindow* libraryWindowForTesting() const { return m_window; }
    MainWindowView* viewForTesting() const { return m_view; }
    Toolbar* toolbarForTesting() const { return m_toolbar.get(); }
    QDialog* extractSheetForTesting() const { return m_extractSheet; }
    QDialog* exportSheetForTesting() const { return m_exportSheet; }
    const Sheets& sheets() const { return m_sheets; }
    void setSheets(Sheets sheets) { m_sheets = std::move(sheets); }

    // Selects the page when one is given, then shows the window (restored if
    // minimised), raised and active. Without a saved frame the first showing
    // fills the available area of the screen under the mouse.
    void show(std::optional<MainWindowRoute> route = std::nullopt);

    // Writes the window's frame now (it is otherwise written shortly after it changes).
    void saveFrame();

signals:
    // The window's first frame has gone to the display (once, after the first show).
    void firstFrameShown();

private:
    void buildWindow();
    void makeWindow();
    void wireWindow();
    void watchFrame();
    // The toolbar and the view; false when they were there already.
    bool buildContent();
    void showAddedContent();
    void presentExtract();
    void presentExport();
    void bindEditing();

    AppState& m_state;
    MainWindowModel m_model;
    QPointer<LibraryWindow> m_window;
    MainWindowView* m_view = nullptr;
    std::unique_ptr<Toolbar> m_toolbar;
    QTimer* m_saveTimer = nullptr;
    bool m_fillScreenOnFirstShow = false;
    bool m_editingBound = false;
    bool m_shownOnce = false;
    bool m_firstFrameShown = false;
    Sheets m_sheets;
    QPointer<QDialog> m_extractSheet;
    QPointer<QDialog> m_exportSheet;
};

} // namespace tessik
