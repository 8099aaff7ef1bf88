#pragma once

// The settings window and its content. The window is always 753 wide; its
// height may grow without limit but never below the pane title bar plus 380.
// Closing only hides it. The content is the pane list on the leading side
// and, beside it, the selected pane under its title; a hairline under the
// title shows once the pane is scrolled.

#include "Settings/SettingsTab.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QAbstractScrollArea;
class QLabel;
class QVBoxLayout;

namespace tessik {

class AppState;
class SettingsModel;
class SettingsSidebar;

namespace SettingsWindowSize {
constexpr int width = 753;
constexpr int minimumPaneHeight = 380;
constexpr int defaultHeight = 560;
// The pane title bar above the pane.
constexpr int titleBarHeight = 44;
// What any resize request becomes: width 753, height at least the chrome
// above the pane plus 380.
QSize allowed(const QSize& proposed, int chrome = titleBarHeight);
} // namespace SettingsWindowSize

// The title above the pane, in the title-bar font, marked as a heading.
class SettingsPaneTitle final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPaneTitle(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString titleForTesting() const;
    // The hairline along the bottom edge: shown while the pane is scrolled.
    void setScrolled(bool scrolled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    bool m_scrolled = false;
};

class SettingsWindowView final : public QWidget {
    Q_OBJECT
public:
    SettingsWindowView(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    SettingsSidebar* sidebarForTesting() const { return m_sidebar; }
    SettingsPaneTitle* paneTitleForTesting() const { return m_title; }
    QWidget* paneForTesting() const { return m_pane; }

private:
    void showPane();
    void followScrolling();

    AppState& m_state;
    SettingsModel& m_model;
    SettingsSidebar* m_sidebar;
    SettingsPaneTitle* m_title;
    QVBoxLayout* m_detail;
    QPointer<QWidget> m_pane;
    QPointer<QAbstractScrollArea> m_scrollArea;
};

class SettingsWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);
    // Applies the width and the minimum height again (the desktop may have
    // changed them, as when the window was maximised).
    void applySizeLimits();

protected:
    void changeEvent(QEvent* event) override;
    // Escape that no control used closes the window, as every dialog-like
    // window of the desktop does.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tessik
