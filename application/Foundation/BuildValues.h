#pragma once

// What the build recorded about itself: version, build number and build
// date, written by CMake into a generated source. A value the build left
// empty is absent.

#include <QString>
#include <optional>

namespace tessik {

struct BuildValues {
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> buildDate;
    std::optional<QString> name;

    // This program's values.
    static BuildValues current();
};

} // namespace tessik
