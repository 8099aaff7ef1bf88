#pragma once

// What the design-system page does, without widgets: the generated scales
// (made once per change of the inputs, not on every paint), the seed rules
// (add, paste, pick, remove, make brand), the footnote, and save, update,
// start fresh and export. The inputs live in the window model.

#include "Color/ColorValue.h"
#include "Palettes/DesignSystemGenerator.h"
#include "Palettes/Palette.h"
#include "Views/UIState.h"

#include "State/MainWindowRoute.h"

#include <QObject>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tessik {

class AppState;
class MainWindowModel;

class DesignSystemPageModel : public QObject {
    Q_OBJECT
public:
    DesignSystemPageModel(AppState& state, MainWindowModel& model, QObject* parent = nullptr);

    // How the window is sent to another page; by default at once. The page
    // defers it, since showing another page deletes the one that asked.
    std::function<void(const MainWindowRoute&)> navigate;

    // Neutrals first, then one scale per hue; none without seeds.
    const std::vector<DesignSystemGenerator::Scale>& scales() const { return m_scales; }
    // The ten labels every strip shares.
    QStringList labels() const;
    QString systemName() const;
    std::optional<Palette> sourcePalette() const;
    // How many times the system was generated (one per change of the inputs).
    int generationsForTesting() const { return m_generations; }

    // True after a paste found no colour, until the next seed is added.
    UIState<bool>& pasteError() { return m_pasteError; }

    // Appends a seed unless it is already one (same components and source)
    // or the seeds already fill the hue count.
    void addSeed(const ColorValue& color);
    // Adds the clipboard's colour, or each colour of a list on it.
    void pasteSeed();
    void addCurrentColor();
    // The next picked colour becomes a new seed, or replaces seed `index`.
    void pickNewSeed();
    void pickAgain(int index);
    void makeBrand(int index);
    void useAsBrand(const ColorValue& color);
    bool canRemoveSeeds() const;
    void removeSeed(int index);

    // Help of seed chip `index`: the seed in the default format, the brand's
    // with "Brand color · " before it.
    QString seedHelp(int index) const;
    QString footnote() const;

    // A new palette with one sub-palette per scale, as one undo step; the
    // page then edits it and the window shows it.
    QUuid save();
    // Rewrites the source palette as one undo step. A palette deleted
    // meanwhile is left alone: no sound, no navigation. Returns whether it
    // was found.
    bool update(const Palette& source);
    void startFresh();
    void exportSystem();

signals:
    void scalesChanged();

private:
    void go(const MainWindowRoute& route);
    void regenerate();
    Palette generatedPalette() const;

    AppState& m_state;
    MainWindowModel& m_model;
    std::vector<DesignSystemGenerator::Scale> m_scales;
    int m_generations = 0;
    UIState<bool> m_pasteError{false};
};

// The footnote for these scales and this many seeds.
QString designSystemFootnote(const std::vector<DesignSystemGenerator::Scale>& scales, std::size_t seedCount);

} // namespace tessik
