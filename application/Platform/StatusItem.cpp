#include "Platform/StatusItem.h"

#include "Platform/QtStatusItem.h"
#include "Platform/X11StatusItem.h"

#include <QCursor>
#include <QGuiApplication>

namespace tessik {

StatusItem::Click StatusItem::lastClick() const {
    return {QGuiApplication::queryKeyboardModifiers(), geometry(), QCursor::pos()};
}

std::unique_ptr<StatusItem> StatusItem::make() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto docked = std::make_unique<X11StatusItem>();
        if (docked->foundHost()) return docked;
    }
    return std::make_unique<QtStatusItem>();
}

} // namespace tessik
