#include "Views/DestructiveMenuStyle.h"

#include <QAction>
#include <QMenu>
#include <QPalette>
#include <QStyleOptionMenuItem>

namespace tessik {

namespace {
constexpr const char* destructiveProperty = "destructive";
}

void markDestructive(QAction* action) {
    action->setProperty(destructiveProperty, true);
}

bool isDestructive(const QAction* action) {
    return action && action->property(destructiveProperty).toBool();
}

QColor destructiveInk(const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return dark ? QColor(255, 69, 58) : QColor(215, 0, 21);
}

DestructiveMenuStyle::DestructiveMenuStyle(QStyle* base) : QProxyStyle(base) {}

void DestructiveMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The option does not name its action; the menu knows which one sits there.
    if (element != CE_MenuItem || !menu || !item || !(item->state & State_Enabled) ||
        !isDestructive(menu->actionAt(item->rect.center())))
        return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionMenuItem red = *item;
    // The highlighted item keeps the highlight's own text colour.
    const QColor ink = destructiveInk(red.palette);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            red.palette.setColor(group, role, ink);
    QProxyStyle::drawControl(element, &red, painter, widget);
}

} // namespace tessik
