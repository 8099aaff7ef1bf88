#pragma once

// The library window's toolbar: sidebar and inspector toggles, the layout
// switch, the colour-vision menu, pick and settings.

#include <QString>

class QAction;
class QMainWindow;
class QToolBar;

namespace tessik {

class AppState;
class MainWindowModel;

class Toolbar {
public:
    Toolbar(QMainWindow& window, AppState& state, MainWindowModel& model);

    QToolBar* bar() const { return m_bar; }
    QAction* sidebarButtonForTesting() const { return m_sidebar; }
    QAction* inspectorButtonForTesting() const { return m_inspector; }
    QAction* layoutButtonForTesting() const { return m_layout; }
    QAction* pickButtonForTesting() const { return m_pick; }

private:
    void refresh();

    AppState& m_state;
    MainWindowModel& m_model;
    QToolBar* m_bar = nullptr;
    QAction* m_sidebar = nullptr;
    QAction* m_inspector = nullptr;
    QAction* m_layout = nullptr;
    QAction* m_pick = nullptr;
    QAction* m_settings = nullptr;
};

} // namespace tessik
