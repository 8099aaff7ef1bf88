#include "PaneServices.h"

namespace tessik {

PaneServices& PaneServices::shared() {
    static PaneServices services;
    return services;
}

} // namespace tessik
