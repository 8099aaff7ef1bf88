#include "MainWindow/NavigateLater.h"

#include "MainWindow/MainWindowModel.h"

#include <QPointer>

namespace tessik {

void navigateLater(MainWindowModel& model, const MainWindowRoute& route) {
    QPointer<MainWindowModel> target(&model);
    QMetaObject::invokeMethod(
        &model,
        [target, route] {
            if (target) target->setRoute(route);
        },
        Qt::QueuedConnection);
}

std::function<void(const MainWindowRoute&)> navigateLater(MainWindowModel& model) {
    QPointer<MainWindowModel> target(&model);
    return [target](const MainWindowRoute& route) {
        if (target) navigateLater(*target, route);
    };
}

} // namespace tessik
