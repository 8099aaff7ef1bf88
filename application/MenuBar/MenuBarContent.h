#pragma once

// The rules behind the popover's content, apart from its widgets: which
// recent picks show, how a colour is named and warned about, how the copy
// formats are grouped, what a copy does, the save-to-palette menu and the
// readout above the history strip.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Palettes/History.h"
#include "Palettes/Palette.h"
#include "Tokens/TokenName.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace tessik {

class AppState;

namespace MenuBarContent {

constexpr int historyChipCount = 24;
constexpr int copiedMilliseconds = 1200;

using FormatGroups = std::vector<std::pair<QString, std::vector<ColorFormat>>>;

// The newest picks, newest first, at most 24.
QList<Swatch> historyChips(const History& history);

// A gamma-encoded sRGB component below -0.000001 or above 1.000001.
bool isOutsideSRGB(const ColorValue& color);

// "≈ " (unless the match is exact), the token, then " · " and the set when there is one.
QString tokenLabel(const TokenName::Match& match);

// The nearest CSS colour name, each word capitalised.
QString colorName(const ColorValue& color);

// By group: Web, CSS, Swift, Android, Other, Custom, then the other groups by
// title; formats keep their order inside a group.
FormatGroups groupedFormats(const std::vector<ColorFormat>& formats);

// "Copy as " and the name of the format with that id, or "Hex" when none has it.
QString copyAsTitle(const FormatGroups& groups, const QString& selection);

// Copies in the default format (never the per-application rules): clipboard,
// last copied, heads-up panel and sound as the preferences say.
void copy(AppState& state, const ColorValue& color);

// One undo step "New Palette": a top-level palette named "New palette" (made
// unique) holding the colour; then the library window opens on it.
Palette newPaletteWithColor(AppState& state, const ColorValue& color);

// Fills the save menu: one entry per top-level palette (a submenu with
// "Add to …" for palettes with children), a separator, "New palette with this color…".
void fillSaveMenu(QMenu* menu, AppState& state, const ColorValue& color);

} // namespace MenuBarContent

// The text above the history strip: "Copied " and the copied colour for
// 1.2 s after the last click on a chip, else the hovered chip's colour. The
// hover belongs to one pick of the strip, known by its id.
class HistoryReadout : public QObject {
    Q_OBJECT
public:
    explicit HistoryReadout(QObject* parent = nullptr);

    void enter(const Swatch& entry) { setHovered(entry); }
    // Leaving a chip clears the hover only if no other chip took it meanwhile.
    void leave(const Swatch& entry);
    // The strip now shows these picks: a hovered one no longer among them is forgotten.
    void keepHoverAmong(const QList<Swatch>& shown);
    void copied(const ColorValue& color);

    std::optional<ColorValue> hoveredForTesting() const;
    const std::optional<ColorValue>& copiedColorForTesting() const { return m_copied; }
    // The readout, with colours rendered by `render`; `emphasised` is true for "Copied".
    QString text(const std::function<QString(const ColorValue&)>& render, bool* emphasised = nullptr) const;

signals:
    void changed();

private:
    void setHovered(const std::optional<Swatch>& entry);

    std::optional<Swatch> m_hovered;
    std::optional<ColorValue> m_copied;
    QTimer m_reset;
};

} // namespace tessik
