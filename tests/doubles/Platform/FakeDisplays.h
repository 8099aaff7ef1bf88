/*
 * Reports whatever display list the test has set, empty until then.
 */
#pragma once

#include "Platform/Displays.h"

namespace tessik {

class FakeDisplays : public Displays {
public:
    QList<DisplayInfo> list;
    QList<DisplayInfo> screens() const override { return list; }
};

} // namespace tessik
