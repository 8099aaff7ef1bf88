#pragma once

// The Library pane: backup export and import with their result line, where
// the library lives on disk, bringing back the built-in palette, and the
// design-tool bridge with its status when the plug-in is installed. The
// bridge's fields change without notice, so the status is read again every
// second while the pane is shown.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessik {

class AppState;
class FormSection;
class SettingsModel;

class BackupSections final : public QWidget {
    Q_OBJECT
public:
    BackupSections(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    // The actions of "Export…" and "Import…".
    void exportBackup();
    void importBackup();
    void restoreStarterPalette();
    void showLibraryFolder();
    void showPluginFolder();

    // The result line of the last export or import, if any.
    const std::optional<QString>& messageForTesting() const { return m_message; }
    QLabel* messageLabelForTesting() const { return m_messageLabel; }
    QString abbreviatedLibraryPath() const;
    QLabel* locationLabelForTesting() const { return m_location; }
    QPushButton* restoreButtonForTesting() const { return m_restore; }
    QLabel* starterCaptionForTesting() const { return m_starterCaption; }
    // Null when the plug-in is not installed.
    FormSection* pluginSectionForTesting() const { return m_plugin; }
    QCheckBox* bridgeToggleForTesting() const { return m_bridge; }
    QLabel* statusLabelForTesting() const { return m_status; }
    bool statusShownForTesting() const;

    // Works out everything that depends on the library, the preferences
    // and the bridge again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setMessage(const std::optional<QString>& message);

    AppState& m_state;
    QString m_pluginFolder;
    std::optional<QString> m_message;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_location = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_starterCaption = nullptr;
    FormSection* m_plugin = nullptr;
    QCheckBox* m_bridge = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_statusTimer;
};

} // namespace tessik
