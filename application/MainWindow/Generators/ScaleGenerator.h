#pragma once

// What the scale page does, without widgets: the current scale from the
// window model, the palette it edits, and save, update, start fresh, export
// and the hand-over of the base colour to the design-system generator.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include "State/MainWindowRoute.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tessik {

class AppState;
class MainWindowModel;

struct CurrentScale {
    std::vector<ColorValue> colors; // lightest first
    QStringList labels;
    int baseIndex = 0;
};

class ScaleGenerator {
public:
    ScaleGenerator(AppState& state, MainWindowModel& model) : m_state(state), m_model(model) {}

    // How the window is sent to another page; by default at once. The page
    // defers it, since showing another page deletes the one that asked.
    std::function<void(const MainWindowRoute&)> navigate;

    CurrentScale current() const;
    PaletteRecipe recipe() const;
    // The palette being edited, while it still exists.
    std::optional<Palette> sourcePalette() const;

    // A new top-level palette with the recipe and one swatch per step, as one
    // undo step; the page then edits it and the window shows it.
    QUuid save(const std::vector<ColorValue>& colors, const QStringList& labels);
    // Writes the scale back into the source palette as one undo step. A
    // palette deleted meanwhile is left alone: no sound, no navigation.
    // Returns whether the palette was found.
    bool update(const Palette& source, const std::vector<ColorValue>& colors, const QStringList& labels);
    // Stops editing the saved palette; the next save makes a new one.
    void startFresh();
    void exportScale();
    void expandIntoSystem();
    void useAsBase(const ColorValue& color);
    void useCurrentColor();

private:
    void go(const MainWindowRoute& route);
    AppState& m_state;
    MainWindowModel& m_model;
};

} // namespace tessik
