#include "HUDPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include "Platform/Screens.h"
#include <QTimer>

namespace tessik {

HUDPanel& HUDPanel::shared() {
    static HUDPanel panel;
    return panel;
}

bool HUDPanel::isVisible() const { return m_label && m_label->isVisible(); }

void HUDPanel::show(const QString& text, const std::optional<ColorValue>& color,
                    const std::optional<QString>& detail) {
    lastShown = Content{text, color, detail};
    ++showCount;
    if (!m_label) {
        m_label = new QLabel;
        m_label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_label->setAttribute(Qt::WA_ShowWithoutActivating);
        m_label->setMargin(12);
        m_timer = new QTimer(m_label);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_label, &QLabel::hide);
    }
    QString html = text.toHtmlEscaped();
    if (color) {
        const QString hex = QStringLiteral("#") + color->hex();
        html = QStringLiteral("<span style='color:%1'>&#9632;</span> ").arg(hex) + html;
    }
    if (detail) html += QStringLiteral("<br><small>") + detail->toHtmlEscaped() + QStringLiteral("</small>");
    m_label->setText(html);
    m_label->adjustSize();
    if (QScreen* screen = screenUnderMouse()) {
        const QRect area = screen->availableGeometry();
        m_label->move(area.center().x() - m_label->width() / 2, area.top() + 40);
    }
    m_label->show();
    m_timer->start(1300);
}

} // namespace tessik
