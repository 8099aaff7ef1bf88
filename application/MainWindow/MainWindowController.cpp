#include "MainWindowController.h"

#include "State/AppState.h"
#include "State/Library.h"
#include "Picker/Sounds.h"
#include "Platform/Dialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMainWindow>
#include <QScreen>
#include "Platform/Screens.h"

namespace tessik {

MainWindowController::MainWindowController(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_model(state.defaults()) {
    connect(&m_model, &MainWindowModel::routeChanged, this, &MainWindowController::refresh);
    connect(&m_state.library(), &Library::palettesChanged, this, &MainWindowController::refresh);
}

MainWindowController::~MainWindowController() { delete m_window; }

void MainWindowController::show(std::optional<MainWindowRoute> route) {
    if (route) m_model.setRoute(route);
    if (!m_window) {
        m_window = new QMainWindow;
        m_window->setWindowTitle(QStringLiteral("Tessik"));
        m_page = new QLabel(m_window);
        m_page->setAlignment(Qt::AlignCenter);
        m_window->setCentralWidget(m_page);
        if (m_state.installMenuBar) m_state.installMenuBar(m_window);
    }
    refresh();
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (QScreen* screen = screenUnderMouse())
            m_window->setGeometry(screen->availableGeometry().adjusted(40, 40, -40, -40));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::refresh() {
    if (!m_page) return;
    const auto route = m_model.route();
    QString text = QStringLiteral("Recent picks");
    if (route && route->kind == MainWindowRoute::Kind::palette) {
        const auto palette = m_state.library().palette(route->paletteID);
        text = palette ? palette->name : QStringLiteral("Palette not found");
    } else if (route && route->kind == MainWindowRoute::Kind::scale) {
        text = QStringLiteral("Scale");
    } else if (route && route->kind == MainWindowRoute::Kind::system) {
        text = QStringLiteral("Design System");
    }
    m_page->setText(text);
}

void deletePaletteWithConfirmation(const Palette& palette, AppState& state, MainWindowModel& model) {
    Alert alert;
    alert.message = QStringLiteral("Delete “") + palette.name + QStringLiteral("”?");
    alert.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    if (Dialogs::shared().runAlert(alert) != 0) return;

    // The page goes when it showed the palette or one of its direct children.
    bool leavePage = false;
    if (const auto route = model.route(); route && route->kind == MainWindowRoute::Kind::palette) {
        leavePage = route->paletteID == palette.id;
        for (const Palette& child : palette.children)
            leavePage = leavePage || route->paletteID == child.id;
    }
    state.library().deletePalette(palette.id);
    state.sound(Sounds::Event::delete_);
    if (leavePage) model.setRoute(MainWindowRoute::history());
}

} // namespace tessik
