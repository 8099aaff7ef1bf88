#pragma once

// What the export sheet can make: one of the core's exporter kinds, or a
// colour list for the colour panel of Mac colleagues. The menu's groups,
// titles, detail lines and file extensions live here.

#include "Palettes/Exporters.h"

#include <QList>
#include <QString>
#include <optional>

namespace tessik {

struct ExportChoice {
    // No kind: the colour list.
    std::optional<PaletteExporter::Kind> kind;

    static ExportChoice of(PaletteExporter::Kind kind) { return ExportChoice{kind}; }
    static ExportChoice colorList() { return ExportChoice{}; }

    bool isColorList() const { return !kind.has_value(); }
    // Binary outputs are saved only: no preview, no copy.
    bool isBinary() const { return isColorList() || *kind == PaletteExporter::Kind::ase; }
    bool usesColorFormat() const { return kind && PaletteExporter::usesColorFormat(*kind); }
    QString title() const;
    QString detail() const;
    QString fileExtension() const;
    // A stable id, the kind's raw value or "appleColorList".
    QString id() const;

    bool operator==(const ExportChoice&) const = default;

    struct Group {
        QString title;
        QList<ExportChoice> choices;
    };
    // The menu: the core's groups in order, the colour list after the kinds
    // of "Design tools".
    static QList<Group> menu();
};

} // namespace tessik
