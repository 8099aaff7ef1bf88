#include "StatusItemController.h"

#include "State/AppState.h"
#include "Platform/Screens.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace tessik {

StatusItemController::StatusItemController(AppState& state, QObject* parent) : QObject(parent), m_state(state) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) togglePopover();
        });
        refreshIcon();
        m_tray->show();
    }
    connect(&m_state, &AppState::currentColorChanged, this, &StatusItemController::refreshIcon);
}

StatusItemController::~StatusItemController() { delete m_panel; }

void StatusItemController::refreshIcon() {
    if (!m_tray) return;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorValue shown = m_state.shown(m_state.currentColor());
    painter.setBrush(QColor(QStringLiteral("#") + shown.hex()));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    painter.end();
    m_tray->setIcon(QIcon(pixmap));
    m_tray->setToolTip(QStringLiteral("Tessik #") + shown.hex());
}

void StatusItemController::togglePopover() {
    if (m_panel) {
        closePopover();
        return;
    }
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("#") + m_state.currentColor().hex(), panel));
    auto* pick = new QPushButton(QStringLiteral("Pick Color"), panel);
    connect(pick, &QPushButton::clicked, &m_state, [this] { m_state.startPicking(); });
    layout->addWidget(pick);
    auto* library = new QPushButton(QStringLiteral("Open Library"), panel);
    connect(library, &QPushButton::clicked, &m_state, [this] {
        closePopover();
        if (m_state.showMainWindow) m_state.showMainWindow(std::nullopt);
    });
    layout->addWidget(library);
    auto* quit = new QPushButton(QStringLiteral("Quit Tessik"), panel);
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);
    layout->addWidget(quit);
    panel->adjustSize();
    QPoint at = QCursor::pos();
    if (m_tray && m_tray->geometry().isValid()) at = m_tray->geometry().bottomLeft();
    if (QScreen* screen = screenUnderMouse()) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), area.right() - panel->width()));
        at.setY(qBound(area.top(), at.y(), area.bottom() - panel->height()));
    }
    panel->move(at);
    m_panel = panel;
    panel->show();
}

void StatusItemController::closePopover() {
    if (!m_panel) return;
    QWidget* panel = m_panel;
    m_panel = nullptr;
    panel->close();
}

} // namespace tessik
