#include "DockController.h"

#include "State/AppState.h"
#include "State/Library.h"
#include "Platform/Screens.h"
#include "Settings/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace tessik {

DockController::DockController(AppState& state, QObject* parent) : QObject(parent), m_state(state) {
    connect(&m_state.settings(), &AppSettings::dockEnabledChanged, this, &DockController::sync);
    connect(&m_state.library(), &Library::historyChanged, this, &DockController::sync);
    sync();
}

DockController::~DockController() { delete m_window; }

bool DockController::isShown() const { return m_window && m_window->isVisible(); }

void DockController::toggle() {
    AppSettings& settings = m_state.settings();
    settings.setDockEnabled(!settings.dockEnabled());
    m_state.sound(settings.dockEnabled() ? Sounds::Event::toggleOn : Sounds::Event::toggleOff);
}

void DockController::sync() {
    if (!m_state.settings().dockEnabled()) {
        if (m_window) m_window->hide();
        return;
    }
    if (!m_window) {
        m_window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        new QHBoxLayout(m_window);
    }
    QLayout* layout = m_window->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& entries = m_state.library().history().entries;
    for (qsizetype i = 0; i < qMin<qsizetype>(entries.size(), 8); ++i) {
        auto* chip = new QLabel(m_window);
        chip->setFixedSize(28, 28);
        chip->setToolTip(entries[i].displayName());
        chip->setStyleSheet(QStringLiteral("background:#%1;border-radius:6px").arg(m_state.shown(entries[i].color).hex()));
        layout->addWidget(chip);
    }
    m_window->adjustSize();
    if (QScreen* screen = screenUnderMouse()) {
        const QRect area = screen->availableGeometry();
        m_window->move(area.center().x() - m_window->width() / 2, area.bottom() - m_window->height() - 8);
    }
    m_window->show();
}

} // namespace tessik
