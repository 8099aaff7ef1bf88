#pragma once

// One colour of a palette or of the pick history. Its functions are defined
// in Palette.cpp with the rest of the library's data.

#include "Color/ColorValue.h"
#include "Palettes/NameBound.h"
#include "Palettes/OptionalColor.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <limits>
#include <optional>

namespace tessik {

struct Swatch {
private:
    struct OKLabCache {
        double lr = std::numeric_limits<double>::quiet_NaN(), lg = 0, lb = 0;
        OKLab lab;
        bool operator==(const OKLabCache&) const { return true; }
    };

public:
    QUuid id;
    ColorValue color;

private:
    // Right after the colour: the nearest-swatch search reads both for every
    // swatch of the library, and together they span two cache lines, not three.
    mutable OKLabCache okLabCache;

public:
    QString name;
    QString note;
    QDateTime createdAt;
    OptionalColor original;

    // The colour's OKLab, kept from the last time it was asked for while the
    // colour stays the same: the nearest-swatch search reads it for every
    // swatch of the library on every pick. Main thread only; no part of the
    // swatch's value (copies and comparisons ignore it).
    OKLab oklab() const;

    Swatch() = default;
    Swatch(QUuid id, ColorValue color, QString name, QString note, QDateTime createdAt);

    QString slug() const;
    QString displayName() const;
    void edit(const ColorValue& color);
    void reset();

    // Lenient: only "color" is required; null counts as missing. The name
    // and note are cut (NameBound), counted in `cuts` when given.
    static std::optional<Swatch> fromJSON(const QJsonValue& value, NameBound::Cuts* cuts = nullptr);
    QJsonObject toJSON() const;
    bool operator==(const Swatch&) const = default;
};

} // namespace tessik
