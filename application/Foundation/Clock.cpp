#include "Clock.h"

#include <algorithm>
#include <optional>

namespace tessik {

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

} // namespace tessik
