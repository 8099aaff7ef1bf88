#pragma once

// The extraction sheet: the source picker, the panel of the chosen source
// (image drop zone, live camera, website address), the settings, the result
// strip of colours to click out, the palette name and the bottom bar. It
// shows and edits an ExtractSheetModel and adds no state of its own.

#include "Extract/ExtractSheetModel.h"
#include "Platform/Camera.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSlider;
class QStackedWidget;

namespace tessik {

class AppState;
class CameraPanel;
class ResultTile;

class ExtractSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;

    // The camera panel takes its session from `cameraSessions` (the system
    // camera by default).
    ExtractSheet(AppState& state, WebsiteFetcher fetcher, const ExtractRequest& request,
                 std::function<void(const Palette&)> onCreate, QWidget* parent = nullptr,
                 std::function<std::unique_ptr<CameraSession>()> cameraSessions = &CameraSession::make);

    ExtractSheetModel& modelForTesting() { return *m_model; }
    QList<ResultTile*> tilesForTesting() const { return m_tiles; }
    CameraPanel* cameraPanelForTesting() const;
    QString title() const;
    QString resultCountText() const;
    QString footerText() const;

    void reject() override; // Escape and Cancel
    void chooseImage();     // "Choose…"

public slots:
    // The Edit menu's Paste reaches the sheet through the focus chain.
    void paste();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildImageArea();
    QWidget* buildCameraArea();
    QWidget* buildWebsiteArea();
    void refresh();
    void refreshTiles();
    void refreshCamera();
    void captureOrRetake();

    AppState& m_state;
    ExtractSheetModel* m_model;
    std::function<std::unique_ptr<CameraSession>()> m_cameraSessions;
    bool m_appeared = false;
    bool m_refreshing = false;

    QLabel* m_title = nullptr;
    QButtonGroup* m_sources = nullptr;
    QStackedWidget* m_sourceArea = nullptr;
    // Image panel
    QWidget* m_imageDrop = nullptr;
    QWidget* m_imageEmpty = nullptr;
    QWidget* m_imageShown = nullptr;
    QWidget* m_imagePicture = nullptr;
    QLabel* m_imageName = nullptr;
    // Camera panel
    QWidget* m_cameraArea = nullptr;
    QWidget* m_captured = nullptr;
    QWidget* m_capturedPicture = nullptr;
    QPointer<CameraPanel> m_cameraPanel;
    // Website panel
    QLineEdit* m_url = nullptr;
    QString m_shownUrl; // the model's address last put in m_url
    QPushButton* m_fetch = nullptr;
    QLabel* m_webExplanation = nullptr;
    QWidget* m_webResults = nullptr;
    QButtonGroup* m_webTabs = nullptr;
    QWidget* m_webSnapshot = nullptr;
    QLabel* m_webNoSnapshot = nullptr;
    QLabel* m_webCount = nullptr;
    QLabel* m_webUnreadable = nullptr; // the stylesheets left out or cut off, with why
    // Settings
    QSlider* m_count = nullptr;
    QLabel* m_countValue = nullptr;
    QButtonGroup* m_modes = nullptr;
    QCheckBox* m_ignoreBackground = nullptr;
    QCheckBox* m_nameColors = nullptr;
    QLabel* m_footer = nullptr;
    // Result
    QProgressBar* m_spinner = nullptr;
    QLabel* m_resultCount = nullptr;
    QWidget* m_strip = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_resultPlaceholder = nullptr;
    QList<ResultTile*> m_tiles;
    QStringList m_tileHexes;
    QLineEdit* m_name = nullptr;
    // Bottom bar
    QLabel* m_error = nullptr;
    QPushButton* m_create = nullptr;
    QShortcut* m_space = nullptr;
};

} // namespace tessik
