/*
 * Carries out copy, add, move and delete for a fixed list of swatches and the source they came
 * from. The library changes run inside transactions, and moving is built from add and remove,
 * joined by the list of swatches that add reports. The removing path also brings the window's
 * selection up to date. The static functions work on a single swatch and need no such list.
 */
#include "MainWindow/Swatches/SwatchActions.h"

#include "Formats/ColorFormat.h"
#include "Formats/FormatRenderer.h"
#include "MainWindow/MainWindowModel.h"
#include "Picker/Sounds.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QDateTime>
#include <QStringList>

namespace tessik {

SwatchActions::SwatchActions(AppState& state, MainWindowModel& model, QList<Swatch> swatches,
                             SwatchSource source)
    : m_state(state), m_model(model), m_swatches(std::move(swatches)), m_source(source) {}

QList<ColorValue> SwatchActions::colors() const {
    QList<ColorValue> out;
    out.reserve(m_swatches.size());
    for (const Swatch& swatch : m_swatches)
        out.append(swatch.color);
    return out;
}

QString SwatchActions::addName(qsizetype count) {
    return Library::stepName(QStringLiteral("Add"), count, QStringLiteral("Color"), QStringLiteral("Colors"));
}

QString SwatchActions::moveName(qsizetype count) {
    return Library::stepName(QStringLiteral("Move"), count, QStringLiteral("Color"),
                             QStringLiteral("Colors"));
}

QString SwatchActions::deleteName(const SwatchSource& source, qsizetype count) {
    if (source.isHistory())
        return Library::stepName(QStringLiteral("Remove"), count, QStringLiteral("Pick"),
                                 QStringLiteral("Picks"));
    return Library::stepName(QStringLiteral("Delete"), count, QStringLiteral("Color"),
                             QStringLiteral("Colors"));
}

void SwatchActions::copy(const ColorFormat& format) {
    // Nothing to copy leaves the clipboard alone and announces nothing.
    if (m_swatches.isEmpty()) return;
    // A single swatch hands over its colour with the text; several become text alone, in the order
    // of the list.
    if (m_swatches.size() == 1) {
        const Swatch& swatch = m_swatches.first();
        m_state.copyColor(FormatRenderer::render(format.templateText, swatch.color), swatch.color,
                          std::nullopt);
        m_state.sound(Sounds::Event::copy);
        return;
    }
    QStringList lines;
    for (const ColorValue& color : colors())
        lines.append(FormatRenderer::render(format.templateText, color));
    m_state.copyText(lines.join(QLatin1Char('\n')), true, true);
}

QList<Swatch> SwatchActions::add(const QUuid& paletteID) {
    Library& library = m_state.library();
    return library.transaction(addName(m_swatches.size()), [&] {
        QList<Swatch> added;
        // The empty list tells move that nothing arrived, so it removes nothing.
        if (!library.palette(paletteID)) return added;
        for (const Swatch& swatch : std::as_const(m_swatches)) {
            library.addSwatch(swatch.color, swatch.name, paletteID);
            // The original is reported, not the copy, because remove looks swatches up by their
            // old ids.
            added.append(swatch);
        }
        return added;
    });
}

void SwatchActions::move(const QUuid& paletteID) {
    // The transaction that add opens runs inside this one, so that adding and removing undo
    // together as a single move.
    m_state.library().transaction(moveName(m_swatches.size()), [&] {
        // Only what reached the target leaves its place, so a target that
        // vanished meanwhile loses no colour.
        const QList<Swatch> added = add(paletteID);
        if (!added.isEmpty()) remove(added);
    });
}

void SwatchActions::delete_() {
    m_state.library().transaction(deleteName(m_source, m_swatches.size()), [&] { remove(m_swatches); });
}

void SwatchActions::remove(const QList<Swatch>& which) {
    Library& library = m_state.library();
    if (m_source.isHistory()) {
        for (const Swatch& swatch : which)
            library.removeFromHistory(swatch.id);
    } else {
        // One copy of the source tree serves every lookup below; removing a swatch from the
        // library does not alter it.
        const std::optional<Palette> palette = library.palette(m_source.paletteID);
        // With the source palette gone, the selection stays as it is and no sound is played.
        if (!palette) return;
        // The swatch may sit in a sub-palette of the source, so it is removed from the palette
        // that owns it. One found nowhere in the tree is skipped.
        for (const Swatch& swatch : which)
            if (const auto owner = palette->owner(swatch.id)) library.removeSwatch(swatch.id, *owner);
    }
    // Takes out just the ids handled here; other selected swatches stay selected. Ids skipped
    // above are dropped as well.
    QSet<QUuid> selection = m_model.selectedSwatchIDs();
    for (const Swatch& swatch : which)
        selection.remove(swatch.id);
    m_model.setSelectedSwatchIDs(selection);
    m_state.sound(Sounds::Event::delete_);
}

void SwatchActions::newPalette() {
    const Palette made = m_state.library().addPalette(QStringLiteral("New palette"));
    add(made.id);
    // Routed to last, so the palette already holds its colours when it is shown.
    m_model.setRoute(MainWindowRoute::palette(made.id));
}

void SwatchActions::generateScale(MainWindowModel& model, const Swatch& swatch) {
    model.setGeneratorBase(swatch.color);
    model.setGeneratorName(swatch.name);
    model.setScaleSourceID(std::nullopt);
    // The route changes after the generator's values, so the page opens on this swatch and not on
    // the previous one.
    model.setRoute(MainWindowRoute::scale());
}

std::optional<QUuid> SwatchActions::owner(const AppState& state, const SwatchSource& source,
                                          const QUuid& swatch) {
    // Recent picks belong to no palette, so there is no owner to find.
    if (source.isHistory()) return std::nullopt;
    const std::optional<Palette> palette = state.library().palette(source.paletteID);
    return palette ? palette->owner(swatch) : std::nullopt;
}

// The owner must be the palette that holds the swatch directly, as the function owner returns it:
// the loop below looks through that palette's own swatches and not into its sub-palettes.
void SwatchActions::duplicate(AppState& state, const QUuid& owner, const QUuid& swatch) {
    // A swatch that has gone meanwhile gives no empty undo step.
    const std::optional<Palette> palette = state.library().palette(owner);
    if (!palette || !palette->owner(swatch)) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    state.library().updatePalette(
        owner, QStringLiteral("Duplicate Color"), std::nullopt, [&](Palette& palette) {
            for (qsizetype i = 0; i < palette.swatches.size(); ++i) {
                if (palette.swatches[i].id != swatch) continue;
                // Refers into the list that is about to change. The copy is complete before insert
                // runs, and the reference must not be read after it, since the insertion can move
                // the elements.
                const Swatch& original = palette.swatches[i];
                // A swatch at index 2 gets its copy at index 3, and the later ones move down by
                // one.
                palette.swatches.insert(
                    i + 1, Swatch(QUuid::createUuid(), original.color, original.name, original.note, now));
                return;
            }
        });
}

} // namespace tessik
