#pragma once

// The window's content: the sidebar, then the page chosen by the route with
// the inspector column at its trailing edge. The inspector is shown beside
// the page while the detail column is at least 700 wide, the route has one
// and the user wants it; narrower, it lies over the page when called there.

#include "MainWindow/InspectorRules.h"
#include "MainWindow/Pages.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QSplitter;
class QHBoxLayout;
class QShortcut;
class QVariantAnimation;

namespace tessik {

class AppState;
class InspectorPane;
class MainWindowModel;

class DetailColumn final : public QWidget {
    Q_OBJECT
public:
    DetailColumn(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);
    QWidget* pageForTesting() const { return m_page; }
    InspectorPane* inspectorForTesting() const { return m_inspector; }
    // Whether the inspector is wanted and shows, beside the page or over it
    // (it may still be sliding).
    bool inspectorVisibleForTesting() const { return m_placement != InspectorRules::Placement::hidden; }
    InspectorRules::Placement inspectorPlacementForTesting() const { return m_placement; }
    // The inspector's content waits for this (or for a change it follows):
    // the window's first frame goes out without it.
    void buildDeferred();
    static constexpr int slideMilliseconds = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPage();
    void refreshInspector();
    // Where the inspector ends up once a slide is over, and where it is now.
    void settleInspector();
    void placeInspector();
    static int inspectorRoom(); // the column and its separator

    AppState& m_state;
    MainWindowModel& m_model;
    QHBoxLayout* m_layout = nullptr;
    QWidget* m_page = nullptr;
    Pages::Key m_pageKey;
    QFrame* m_separator = nullptr;
    InspectorPane* m_inspector = nullptr;
    InspectorRules::Placement m_placement = InspectorRules::Placement::hidden;
    // Where the keyboard was when the inspector was called over the page: it
    // goes back there when Escape sends the inspector away.
    QPointer<QWidget> m_focusBeforeOverPage;
    QShortcut* m_sendAway = nullptr; // Escape, while the inspector is over the page
    int m_shown = 0;                 // how much of the inspector's room shows, sliding or not
    QVariantAnimation* m_slide = nullptr;
};

class MainWindowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 230;
    static constexpr int sidebarMaximumWidth = 300;

    MainWindowView(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);
    QWidget* sidebar() const { return m_sidebar; }
    DetailColumn* detail() const { return m_detail; }

private:
    void refreshColumns();

    MainWindowModel& m_model;
    QSplitter* m_split = nullptr;
    QWidget* m_sidebar = nullptr;
    DetailColumn* m_detail = nullptr;
};

} // namespace tessik
