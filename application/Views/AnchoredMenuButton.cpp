#include "Views/AnchoredMenuButton.h"

#include "Views/FocusMark.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace tessik {

QPoint anchoredMenuPosition(const QRect& button, const QSize& menuSize) {
    return {button.left() + button.width() - menuSize.width(), button.top() + button.height() + 4};
}

AnchoredMenuButton::AnchoredMenuButton(std::function<QMenu*()> menu, QWidget* label, QWidget* parent)
    : QAbstractButton(parent), m_menu(std::move(menu)), m_label(nullptr) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // As large as its label and no larger.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
    connect(this, &QAbstractButton::clicked, this, &AnchoredMenuButton::openMenu);
}

void AnchoredMenuButton::setLabel(QWidget* label) {
    if (m_label) m_label->deleteLater();
    m_label = label;
    if (!label) return;
    label->setParent(this);
    // The whole label is the hit area: clicks pass through it to the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
    label->setGeometry(rect());
    setAccessibleName(label->accessibleName());
    updateGeometry();
}

QSize AnchoredMenuButton::sizeHint() const {
    return m_label ? m_label->sizeHint() : QSize(16, 16);
}

void AnchoredMenuButton::paintEvent(QPaintEvent*) {
    // The label draws the button; the ring goes round it.
    QPainter painter(this);
    paintFocusMark(painter, this, rect());
}

void AnchoredMenuButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_label) m_label->setGeometry(rect());
}

void AnchoredMenuButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
}

void AnchoredMenuButton::openMenu() {
    // A click before the button is on screen (or after it went) does nothing.
    if (!isVisible() || !window()->isVisible() || !m_menu) return;
    QMenu* menu = m_menu();
    if (!menu) return;
    QPointer<AnchoredMenuButton> self(this);
    menu->ensurePolished();
    const QRect frame(mapToGlobal(QPoint(0, 0)), size());
    const QPoint position = anchoredMenuPosition(frame, menu->sizeHint());
    emit menuAboutToShowForTesting(menu, position);
    menu->exec(position);
    delete menu;
    Q_UNUSED(self);
}

} // namespace tessik
