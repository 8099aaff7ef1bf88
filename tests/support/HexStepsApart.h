#pragma once

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace tessik::testing {

// The largest difference of one channel between two "rrggbb" texts: how far a
// colour that went through a format of limited precision came back from what
// was sent.
inline int stepsApart(const QString& a, const QString& b) {
    int most = 0;
    for (int i = 0; i < 6; i += 2)
        most = std::max(most, std::abs(a.mid(i, 2).toInt(nullptr, 16) - b.mid(i, 2).toInt(nullptr, 16)));
    return most;
}

} // namespace tessik::testing
