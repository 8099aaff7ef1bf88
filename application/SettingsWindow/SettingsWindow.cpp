#include "SettingsWindow.h"

#include "SettingsModel.h"
#include "SettingsPages.h"
#include "SettingsSidebar.h"
#include "Views/ViewStyle.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtGlobal>
#include <algorithm>

namespace tessik {

QSize SettingsWindowSize::allowed(const QSize& proposed, int chrome) {
    return {width, std::max(proposed.height(), chrome + minimumPaneHeight)};
}

SettingsPaneTitle::SettingsPaneTitle(QWidget* parent) : QWidget(parent) {
    setFixedHeight(SettingsWindowSize::titleBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 12, 0);
    m_label = new QLabel(this);
    QFont font = styledFont(TextStyle::headline);
    font.setPointSizeF(font.pointSizeF() + 1);
    m_label->setFont(font);
    m_label->setAccessibleDescription(QStringLiteral("heading"));
    layout->addWidget(m_label);
    layout->addStretch(1);
}

void SettingsPaneTitle::setTitle(const QString& title) {
    m_label->setText(title);
    m_label->setAccessibleName(title);
}

QString SettingsPaneTitle::titleForTesting() const {
    return m_label->text();
}

void SettingsPaneTitle::setScrolled(bool scrolled) {
    if (scrolled == m_scrolled) return;
    m_scrolled = scrolled;
    update();
}

void SettingsPaneTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_scrolled) return;
    painter.setPen(withOpacity(primaryInk(palette()), 0.15));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

SettingsWindowView::SettingsWindowView(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model) {
    setFocusPolicy(Qt::ClickFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SettingsSidebar(model, this);
    row->addWidget(m_sidebar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, withOpacity(primaryInk(palette()), 0.12));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    auto* detail = new QWidget(this);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);
    m_title = new SettingsPaneTitle(detail);
    m_detail->addWidget(m_title);
    row->addWidget(detail, 1);

    connect(&model, &SettingsModel::tabChanged, this, &SettingsWindowView::showPane);
    showPane();
}

void SettingsWindowView::showPane() {
    if (m_pane) {
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_title->setTitle(settingsTabTitle(m_model.tab()));
    m_title->setScrolled(false);
    m_model.setPaneScrolls(false);
    m_pane = SettingsPages::view(m_model.tab(), m_state, m_model, m_detail->parentWidget());
    m_pane->setObjectName(QStringLiteral("settingsPane"));
    m_detail->addWidget(m_pane, 1);
    m_pane->show();
    // The title's hairline follows the pane's own scrolling.
    m_scrollArea = m_pane->findChild<QAbstractScrollArea*>();
    if (m_scrollArea) {
        connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, m_title,
                [this] { followScrolling(); });
    }
}

void SettingsWindowView::followScrolling() {
    m_title->setScrolled(m_scrollArea && m_scrollArea->verticalScrollBar()->value() > 0);
}

SettingsWindow::SettingsWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("TessikSettingsWindow"));
    applySizeLimits();
    resize(SettingsWindowSize::width, SettingsWindowSize::defaultHeight);
}

void SettingsWindow::applySizeLimits() {
    // The menu bar sits inside the window on this desktop: it is chrome too.
    const int chrome =
        SettingsWindowSize::titleBarHeight + (menuWidget() ? menuWidget()->sizeHint().height() : 0);
    setMinimumSize(SettingsWindowSize::allowed({SettingsWindowSize::width, 0}, chrome));
    setMaximumSize(SettingsWindowSize::width, QWIDGETSIZE_MAX);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void SettingsWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
        applySizeLimits();
}

} // namespace tessik
