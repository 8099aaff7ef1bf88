/*
 * Prepares what the popover shows and carries out its copy and save commands. The free functions
 * keep no state of their own: they compute from their arguments or act through AppState and its
 * library, and the save menu's handlers do so when an item is chosen. HistoryReadout does hold
 * state, a hovered pick and a copied colour that a timer clears. It emits changed() when either is
 * updated, and text() then works out the line afresh from both.
 */
#include "MenuBarContent.h"

#include "Color/NamedColors.h"
#include "Formats/FormatRenderer.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/MainWindowRoute.h"
#include "Views/MenuAction.h"
#include "Views/TextElision.h"

#include <QMenu>
#include <algorithm>
#include <map>

namespace tessik::MenuBarContent {
namespace {

QAction* addAction(QMenu* menu, const QString& title, std::function<void()> handler) {
    auto* action = new MenuAction(title, std::move(handler), menu);
    menu->addAction(action);
    return action;
}

// Calls itself for the children, so the menu nests as deep as the palettes do. An item that opens
// a submenu can't also add the colour, hence the separate "Add to" entry at its top.
void addPaletteItem(QMenu* menu, const Palette& palette, const ColorValue& color, AppState& state) {
    const QUuid id = palette.id;
    // Keeps the id and colour by value, so the handler doesn't depend on the palette reference
    // after the menu is built. The state is held by reference and must outlive the menu.
    auto add = [&state, id, color] { state.library().addSwatch(color, QString(), id); };
    if (palette.children.isEmpty()) {
        addAction(menu, TextElision::menuName(palette.name, menu->font()), add);
        return;
    }
    QMenu* sub = menu->addMenu(TextElision::menuName(palette.name, menu->font()));
    addAction(sub, QStringLiteral("Add to ") + TextElision::menuName(palette.name, sub->font()), add);
    sub->addSeparator();
    for (const Palette& child : palette.children)
        addPaletteItem(sub, child, color, state);
}

} // namespace

QList<Swatch> historyChips(const History& history) {
    return history.entries.mid(0, historyChipCount);
}

bool isOutsideSRGB(const ColorValue& color) {
    const RGB c = color.srgb();
    // The margin absorbs rounding: 1.0000005 still counts as inside, 1.00001 does not.
    for (double v : {c.r, c.g, c.b})
        if (v < -0.000001 || v > 1.000001) return true;
    return false;
}

QString tokenLabel(const TokenName::Match& match) {
    QString label = match.isExact() ? QString() : QStringLiteral("≈ ");
    label += match.token;
    if (!match.set.isEmpty()) label += QStringLiteral(" · ") + match.set;
    return label;
}

QString colorName(const ColorValue& color) {
    QStringList words = NamedColors::nearest(color).name.split(QLatin1Char(' '));
    for (QString& word : words) {
        word = word.toLower();
        // Two spaces in a row would give an empty word, which has no first letter to change.
        if (!word.isEmpty()) word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

FormatGroups groupedFormats(const std::vector<ColorFormat>& formats) {
    std::map<QString, std::vector<ColorFormat>> byGroup;
    for (const ColorFormat& format : formats)
        byGroup[format.group].push_back(format);
    FormatGroups groups;
    for (const QString& title : ColorFormat::groupOrder()) {
        auto it = byGroup.find(title);
        if (it == byGroup.end()) continue;
        groups.emplace_back(title, std::move(it->second));
        // Taken out once placed, so the loop below meets only titles that groupOrder doesn't list.
        // Without this the group would appear a second time, with its formats already moved away.
        byGroup.erase(it);
    }
    for (auto& [title, members] : byGroup)
        groups.emplace_back(title, std::move(members)); // ascending titles
    return groups;
}

QString copyAsTitle(const FormatGroups& groups, const QString& selection) {
    for (const auto& [title, formats] : groups)
        for (const ColorFormat& format : formats)
            if (format.id == selection) return QStringLiteral("Copy as ") + format.name;
    return QStringLiteral("Copy as Hex");
}

void copy(AppState& state, const ColorValue& color) {
    const ColorFormat format = state.library().format(state.settings().defaultFormatID());
    state.copyColor(FormatRenderer::render(format.templateText, color), color, std::nullopt);
    state.sound(Sounds::Event::copy);
}

Palette newPaletteWithColor(AppState& state, const ColorValue& color) {
    Library& library = state.library();
    // One transaction around both calls makes them a single undo step. The palette returned is a
    // copy taken before the swatch was added, so use its id to look up the current contents.
    const Palette palette = library.transaction(QStringLiteral("New Palette"), [&] {
        const Palette made = library.addPalette(QStringLiteral("New palette"));
        library.addSwatch(color, QString(), made.id);
        return made;
    });
    if (state.showMainWindow) state.showMainWindow(MainWindowRoute::palette(palette.id));
    // The window shows the new palette; the popover would cover its toolbar.
    if (state.closePopover) state.closePopover();
    return palette;
}

void fillSaveMenu(QMenu* menu, AppState& state, const ColorValue& color) {
    const QList<Palette>& palettes = state.library().palettes();
    for (const Palette& palette : palettes)
        addPaletteItem(menu, palette, color, state);
    // With no palettes the menu holds just the item below, without a separator above it.
    if (!palettes.isEmpty()) menu->addSeparator();
    addAction(menu, QStringLiteral("New palette with this color…"),
              [&state, color] { newPaletteWithColor(state, color); });
}

} // namespace tessik::MenuBarContent

namespace tessik {

HistoryReadout::HistoryReadout(QObject* parent) : QObject(parent) {
    m_reset.setSingleShot(true);
    m_reset.setInterval(MenuBarContent::copiedMilliseconds);
    connect(&m_reset, &QTimer::timeout, this, [this] {
        m_copied.reset();
        emit changed();
    });
}

// Compared by id because the next chip's enter can come first: after enter(A), enter(B), leave(A)
// the hover stays on B.
void HistoryReadout::leave(const Swatch& entry) {
    if (m_hovered && m_hovered->id == entry.id) setHovered(std::nullopt);
}

void HistoryReadout::keepHoverAmong(const QList<Swatch>& shown) {
    if (!m_hovered) return;
    const QUuid id = m_hovered->id;
    if (std::none_of(shown.cbegin(), shown.cend(), [&id](const Swatch& entry) { return entry.id == id; }))
        setHovered(std::nullopt);
}

std::optional<ColorValue> HistoryReadout::hoveredForTesting() const {
    if (!m_hovered) return std::nullopt;
    return m_hovered->color;
}

void HistoryReadout::setHovered(const std::optional<Swatch>& entry) {
    // The first test makes sure both sides hold a value before they are dereferenced. A new name
    // alone counts as the same pick, since text() renders only the colour.
    const bool same = entry.has_value() == m_hovered.has_value() &&
                      (!entry || (entry->id == m_hovered->id && entry->color == m_hovered->color));
    if (same) return;
    m_hovered = entry;
    emit changed();
}

void HistoryReadout::copied(const ColorValue& color) {
    m_copied = color;
    m_reset.start(); // a later click restarts the 1.2 s
    emit changed();
}

QString HistoryReadout::text(const std::function<QString(const ColorValue&)>& render,
                             bool* emphasised) const {
    if (emphasised) *emphasised = m_copied.has_value();
    // The copied colour hides the hover but doesn't stop it being tracked: when the timer clears
    // m_copied, the text goes straight to the pick hovered by then, or to nothing.
    if (m_copied) return QStringLiteral("Copied ") + render(*m_copied);
    if (m_hovered) return render(m_hovered->color);
    return QString();
}

} // namespace tessik
