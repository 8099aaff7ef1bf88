/*
 * Supplies the texts of the recent-picks page and carries out its toolbar's commands. The
 * functions keep no state: each reads what it needs from the library or the settings when called.
 * Saving and clearing change the library, while the copy functions only read it and hand the text
 * to the state.
 */
#include "HistoryPageActions.h"

#include "Formats/FormatRenderer.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/NavigateLater.h"
#include "Platform/ConfirmDestructive.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QStringList>

namespace tessik::HistoryPage {

QString subtitle(qsizetype count) {
    return QString::number(count) + QStringLiteral(" colors");
}

QString emptyDescription(const std::optional<KeyCombo>& hotKey) {
    const QString key = hotKey ? hotKey->displayString() : QStringLiteral("the Pick button");
    return QStringLiteral("Press ") + key + QStringLiteral(" to grab a color from anywhere on screen.");
}

QList<History::DateGroup> groupsForTesting(const Library& library, const QDateTime& now) {
    return library.history().grouped(now);
}

std::optional<QUuid> saveAsPalette(AppState& state, MainWindowModel& model) {
    Library& library = state.library();
    const QList<Swatch> picks = library.history().entries;
    if (picks.isEmpty()) return std::nullopt;
    const QUuid id = library.transaction(saveStepName, [&] {
        const Palette palette = library.addPalette(savedPaletteName);
        // The history holds the newest pick first, so walking it backwards adds the oldest first:
        // picks C, B, A become the swatches A, B, C.
        for (auto it = picks.crbegin(); it != picks.crend(); ++it)
            library.addSwatch(it->color, QString(), palette.id);
        return palette.id;
    });
    // Asked from the page's own button, which the new page replaces.
    navigateLater(model, MainWindowRoute::palette(id));
    return id;
}

QString copyAllTitle(AppState& state) {
    return QStringLiteral("Copy all as ") + state.library().format(state.settings().defaultFormatID()).name;
}

QString allPicksText(const Library& library, const QString& formatID) {
    const ColorFormat format = library.format(formatID);
    QStringList lines;
    for (const Swatch& pick : library.history().entries)
        lines.append(FormatRenderer::render(format.templateText, pick.color));
    // The line break goes only between picks, so the text has none at its end, and an empty
    // history gives an empty string.
    return lines.join(QLatin1Char('\n'));
}

void copyAll(AppState& state) {
    state.copyText(allPicksText(state.library(), state.settings().defaultFormatID()), true, true);
}

bool clear(AppState& state) {
    // Counted before the question, which quotes the number. Without picks nothing is asked and the
    // answer is false, the same as when the user declines.
    const qsizetype count = state.library().history().entries.size();
    if (count == 0) return false;
    if (!confirmDestructive(
            QStringLiteral("Clear recent picks?"),
            QStringLiteral("All ") + QString::number(count) +
                QStringLiteral(" recent picks will be removed. You can undo this with Ctrl+Z."),
            QStringLiteral("Clear")))
        return false;
    state.library().clearHistory();
    state.sound(Sounds::Event::delete_);
    return true;
}

} // namespace tessik::HistoryPage
