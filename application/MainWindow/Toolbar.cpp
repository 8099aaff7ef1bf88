/*
 * Builds the window's toolbar and connects its buttons to the window model and the app state.
 * Clicks only change the model or start an app action; the buttons' look follows the other way,
 * through refresh(), which runs once at the end of construction and again when the route or the
 * swatch layout changes.
 */
#include "Toolbar.h"

#include "MainWindow/InspectorRules.h"
#include "MainWindow/MainWindowModel.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "Views/IconView.h"
#include "Views/ViewAsMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QSizePolicy>
#include <QToolBar>

namespace tessik {
namespace {
// The bar owns the action it creates. Title and help may be empty when refresh() supplies them.
QAction* button(QToolBar* bar, const QString& name, const QString& title, const QString& help, Icon icon) {
    auto* action = bar->addAction(makeIcon(icon), title);
    action->setObjectName(name);
    action->setToolTip(help);
    return action;
}
} // namespace

Toolbar::Toolbar(QMainWindow& window, AppState& state, MainWindowModel& model)
    : m_state(state), m_model(model) {
    m_bar = new QToolBar(QStringLiteral("Toolbar"), &window);
    // QMainWindow::saveState identifies toolbars by object name, so changing it loses a saved
    // position.
    m_bar->setObjectName(QStringLiteral("toolbar"));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    // Keeps a right click from reaching the main window's own menu, which could hide the toolbar.
    m_bar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window.addToolBar(Qt::TopToolBarArea, m_bar);

    // The handlers capture these pointers by value, so the model and state must outlive the bar's
    // connections. With m_bar as context, the connections end when the bar is destroyed.
    MainWindowModel* m = &model;
    AppState* s = &state;
    m_sidebar = button(m_bar, QStringLiteral("sidebarButton"), QStringLiteral("Sidebar"),
                       QStringLiteral("Show or hide the sidebar"), Icon::sidebar);
    QObject::connect(m_sidebar, &QAction::triggered, m_bar, [m] {
        // Every visibility other than detailOnly counts as shown and collapses to detailOnly.
        m->setColumns(m->columns() == ColumnVisibility::detailOnly ? ColumnVisibility::all
                                                                   : ColumnVisibility::detailOnly);
    });

    // Takes up the free width, which pushes the buttons added after it to the far end. Order of
    // creation is the order on the bar.
    auto* spacer = new QWidget(m_bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->addWidget(spacer);

    m_inspector = button(m_bar, QStringLiteral("inspectorButton"), QStringLiteral("Inspector"),
                         QStringLiteral("Show or hide the inspector"), Icon::inspector);
    QObject::connect(m_inspector, &QAction::triggered, m_bar, [m] { m->toggleInspector(); });

    m_layout = button(m_bar, QStringLiteral("layoutButton"), QString(), QString(), Icon::list);
    QObject::connect(m_layout, &QAction::triggered, m_bar, [m] {
        m->setSwatchLayout(m->swatchLayout() == SwatchLayout::grid ? SwatchLayout::list : SwatchLayout::grid);
    });

    auto* viewAs = new ViewAsMenu(state.settings(), false, m_bar);
    viewAs->setObjectName(QStringLiteral("viewAsMenu"));
    m_bar->addWidget(viewAs);

    m_pick = button(m_bar, QStringLiteral("pickButton"), QStringLiteral("Pick"), QString(), Icon::pick);
    QObject::connect(m_pick, &QAction::triggered, m_bar, [m, s] {
        // The route is read at the click, so the same button serves all pages.
        const auto route = m->route();
        if (route && route->kind == MainWindowRoute::Kind::scale) {
            QPointer<MainWindowModel> model(m);
            // Set before picking starts, so the colour goes to the scale generator's base. The
            // QPointer lets the handler do nothing if the model is destroyed before a colour
            // arrives.
            s->pickHandler = [model](const ColorValue& color) {
                if (model) model->setGeneratorBase(color);
            };
        }
        s->startPicking();
    });

    m_settings = button(m_bar, QStringLiteral("settingsButton"), QStringLiteral("Settings"),
                        QStringLiteral("Settings"), Icon::settings);
    QObject::connect(m_settings, &QAction::triggered, m_bar, [s] {
        // Does nothing while no callback is set.
        if (s->showSettings) s->showSettings(std::nullopt);
    });

    QObject::connect(&model, &MainWindowModel::routeChanged, m_bar, [this] { refresh(); });
    QObject::connect(&model, &MainWindowModel::swatchLayoutChanged, m_bar, [this] { refresh(); });
    // Has to come after all buttons exist, because refresh() uses their pointers unchecked. It
    // also gives the layout button its first title.
    refresh();
}

void Toolbar::refresh() {
    const bool swatchPage = InspectorRules::routeHasInspector(m_model.route());
    m_inspector->setEnabled(swatchPage);
    m_layout->setEnabled(swatchPage);
    // The layout button names the layout it switches to.
    const QString layoutTitle = m_model.swatchLayout() == SwatchLayout::list ? QStringLiteral("View as grid")
                                                                             : QStringLiteral("View as list");
    m_layout->setText(layoutTitle);
    m_layout->setIcon(makeIcon(m_model.swatchLayout() == SwatchLayout::list ? Icon::grid : Icon::list));
    m_layout->setToolTip(layoutTitle);
    const auto route = m_model.route();
    // Uses the same route test as the pick handler; change both together, or the tooltip promises
    // the wrong target.
    m_pick->setToolTip(route && route->kind == MainWindowRoute::Kind::scale
                           ? QStringLiteral("Pick the base color from the screen")
                           : QStringLiteral("Pick a color from the screen"));
}

} // namespace tessik
