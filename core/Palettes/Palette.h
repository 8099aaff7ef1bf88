#pragma once

// The library's data: swatches, palette trees and generation recipes. Plain
// values; a copy of a palette shares its lists with the original until one
// of them changes.

#include "Color/ColorValue.h"
#include "Palettes/DesignSystemSpec.h"
#include "Palettes/ScaleRange.h"
#include "Palettes/Swatch.h"
#include "Palettes/SwatchArray.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

namespace tessik {

// The deepest palette tree any reader accepts (files, backups, token imports,
// bridge requests). Qt's JSON reader refuses documents nested past 1024
// levels, so a deeper tree could be written but never read back.
inline constexpr int maximumPaletteDepth = 64;

struct PaletteRecipe {
    struct ScaleRecipe {
        ColorValue base;
        int steps = 0;
        std::optional<ScaleRange> range;
        bool operator==(const ScaleRecipe&) const = default;
    };
    std::variant<ScaleRecipe, DesignSystemGenerator::Spec> value;

    bool isScale() const { return std::holds_alternative<ScaleRecipe>(value); }
    QString toolName() const; // "Scale" or "Design System"

    // Unreadable (nothing) unless exactly one of "scale" and "system" is present
    // and its payload reads.
    static std::optional<PaletteRecipe> fromJSON(const QJsonValue& value);
    QJsonObject toJSON() const;
    bool operator==(const PaletteRecipe&) const = default;
};

struct Palette;

struct LocatedSwatch {
    Swatch swatch;
    QStringList path;
};

struct Palette {
    QUuid id;
    QString name;
    QString note;
    SwatchArray swatches;
    QList<Palette> children;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> sourcePath;
    std::optional<qint64> sortIndex;
    std::optional<PaletteRecipe> recipe;
    // What orders palettes made within one second ("createdAt" is stored to
    // the second): the creation time in microseconds since the epoch, made
    // strictly increasing within a run (nextCreatedOrder). Files written
    // before it have none, and order as before.
    std::optional<qint64> createdOrder;

    Palette() = default;
    Palette(QUuid id, QString name, QString note, SwatchArray swatches, QList<Palette> children,
            QDateTime createdAt, QDateTime updatedAt, std::optional<QString> sourcePath = std::nullopt,
            std::optional<qint64> sortIndex = std::nullopt,
            std::optional<PaletteRecipe> recipe = std::nullopt);

    bool isLinked() const { return sourcePath.has_value(); }
    // The creation order of a palette made at `at`: later than every one
    // this run gave before. Safe from any thread.
    static qint64 nextCreatedOrder(const QDateTime& at);
    QList<Swatch> allSwatches() const;
    // The same swatches in the same order, sharing this palette's storage:
    // as long as the palettes' chunks, not their swatches, so a page of
    // 200,000 colours takes its list without copying one.
    SwatchArray sharedSwatches() const;
    qsizetype totalCount() const;
    std::optional<Palette> find(const QUuid& id) const;
    bool update(const QUuid& id, const std::function<void(Palette&)>& change);
    bool remove(const QUuid& id);
    std::optional<QStringList> path(const QUuid& to) const;
    std::optional<Palette> parent(const QUuid& of) const;
    // The palette of this tree whose own swatches hold `swatch`: this one,
    // else the first hit among the children, depth first.
    std::optional<QUuid> owner(const QUuid& swatch) const;
    // How many levels the tree has: 1 for a palette without sub-palettes.
    int levels() const;
    // The level of the palette with that id in this tree, this one being 1.
    std::optional<int> levelOf(const QUuid& id) const;
    // Every swatch of the subtree with the names of the palettes leading to it,
    // `path` being the names above this palette.
    QList<LocatedSwatch> locatedSwatches(const QStringList& path) const;

    // Lenient: only "name" is required; a recipe that cannot be read is dropped.
    // A tree of more than maximumPaletteDepth levels is unreadable. Names
    // and notes are cut (NameBound), counted in `cuts` when given; the
    // palette's own name as the file holds it, before the cut, goes to
    // `wholeName` when given (for telling apart the palettes of a list).
    static std::optional<Palette> fromJSON(const QJsonValue& value, NameBound::Cuts* cuts = nullptr,
                                           QString* wholeName = nullptr);
    QJsonObject toJSON() const;
    // Written out: a defaulted comparison cannot see through QList<Palette>
    // while Palette is still incomplete.
    bool operator==(const Palette& other) const;

private:
    // `level` is 1 for a top-level palette; deeper than maximumPaletteDepth reads nothing.
    static std::optional<Palette> fromJSONAt(const QJsonValue& value, int level, NameBound::Cuts& cuts);
    const Palette* findNode(const QUuid& id) const;
    void forEachSwatch(const std::function<void(const Swatch&)>& visit) const;
};

} // namespace tessik
