#pragma once

// The CSS named colours: lookup by name for the parser, and the nearest name
// of any colour for labels and the "name" copy token.

#include "ColorValue.h"

#include <QString>
#include <optional>
#include <vector>

namespace tessik::NamedColors {

struct Entry {
    QString name; // lower case
    QString hex;  // "rrggbb", lower case, no "#"
};

struct Match {
    QString name;
    double deltaE = 0; // OKLab distance to the input
};

// The 148 CSS colours in alphabetical order, both "gray" and "grey" spellings.
const std::vector<Entry>& all();

// Lower-cases the name (no trimming) and looks it up exactly.
std::optional<QString> hex(const QString& name);

// Closest named colour by OKLab distance. Never answers with a "grey"
// spelling, and a near-neutral input only gets a neutral name.
Match nearest(const ColorValue& color);

} // namespace tessik::NamedColors
