/*
 * Flattens the library's nested palettes into rows and keeps two pieces of state: the ids that are
 * open and the rename in progress. Both flattenings descend only below ids in m_expanded, so
 * setExpanded and revealSelection change what the next listing holds and report it through
 * expandedChanged. Rows are rebuilt on each request rather than stored. A rename goes from
 * startRename or newPalette, through setRenameText, to commitRename or cancelRename; edits to the
 * palettes themselves go through the library.
 */
#include "SidebarTree.h"

#include "MainWindow/MainWindowModel.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"
#include "State/Library.h"
#include "Views/TextElision.h"

namespace tessik {
namespace {

void walk(const Palette& palette, int depth, const std::optional<QUuid>& parent, const QSet<QUuid>& expanded,
          QList<SidebarTree::VisiblePalette>& rows) {
    // The row goes in before its children, which puts a parent directly above its first
    // sub-palette.
    rows.append({palette, depth, parent});
    if (!expanded.contains(palette.id)) return;
    for (const Palette& child : palette.children)
        walk(child, depth + 1, palette.id, expanded, rows);
}

// Must keep the order and the stopping rule of walk, because the two lists are meant to match row
// for row.
void walkRows(const Palette& palette, int depth, const std::optional<QUuid>& parent,
              const QSet<QUuid>& expanded, QList<SidebarTree::VisibleRow>& rows) {
    // The fields are filled by position: here the parent comes before the depth, the reverse of
    // VisiblePalette.
    rows.append({palette.id, parent, depth, palette.name, palette.totalCount(), !palette.children.isEmpty(),
                 palette.sourcePath});
    if (!expanded.contains(palette.id)) return;
    for (const Palette& child : palette.children)
        walkRows(child, depth + 1, palette.id, expanded, rows);
}

} // namespace

SidebarTree::SidebarTree(Library& library, MainWindowModel& model, QObject* parent)
    : QObject(parent), m_library(library), m_model(model) {}

QList<SidebarTree::VisiblePalette> SidebarTree::visiblePalettes(const QList<Palette>& palettes,
                                                                const QSet<QUuid>& expanded) {
    QList<VisiblePalette> rows;
    for (const Palette& palette : palettes)
        walk(palette, 0, std::nullopt, expanded, rows);
    return rows;
}

QList<SidebarTree::VisiblePalette> SidebarTree::visiblePalettes() const {
    return visiblePalettes(m_library.palettes(), m_expanded);
}

QList<SidebarTree::VisibleRow> SidebarTree::visibleRows() const {
    QList<VisibleRow> rows;
    // Room for the top level only; the list grows further when open palettes add their children.
    rows.reserve(m_library.palettes().size());
    for (const Palette& palette : m_library.palettes())
        walkRows(palette, 0, std::nullopt, m_expanded, rows);
    return rows;
}

void SidebarTree::setExpanded(const QUuid& id, bool open) {
    // True only when the call would alter the set, so repeating a state emits no signal.
    const bool changed = open ? !m_expanded.contains(id) : m_expanded.contains(id);
    if (!changed) return;
    if (open)
        m_expanded.insert(id);
    else
        m_expanded.remove(id);
    emit expandedChanged();
}

// Only works out the step; the caller carries it out. A step of kind none carries a null id.
SidebarTree::DisclosureStep SidebarTree::disclosureStep(const VisibleRow& row, bool open,
                                                        const VisibleRow* next, DisclosureKey key) {
    using Kind = DisclosureStep::Kind;
    // Both are false for a palette without children, so plus, minus and Right do nothing on it
    // while Left still goes to its parent.
    const bool opens = row.hasChildren && !open;
    const bool closes = row.hasChildren && open;
    switch (key) {
    case DisclosureKey::plus:
        return opens ? DisclosureStep{Kind::open, row.id} : DisclosureStep{};
    case DisclosureKey::minus:
        return closes ? DisclosureStep{Kind::close, row.id} : DisclosureStep{};
    case DisclosureKey::right:
        if (opens) return {Kind::open, row.id};
        // The parent check keeps Right from jumping to an unrelated row if the one below is not a
        // child.
        if (closes && next && next->parentID == row.id) return {Kind::select, next->id};
        return {};
    case DisclosureKey::left:
        if (closes) return {Kind::close, row.id};
        if (row.parentID) return {Kind::select, *row.parentID};
        return {};
    }
    return {};
}

void SidebarTree::revealSelection(const std::optional<MainWindowRoute>& route) {
    if (!route || route->kind != MainWindowRoute::Kind::palette) return;
    const QUuid id = route->paletteID;
    const auto root = m_library.rootPalette(id);
    // A top-level palette has no ancestors to open.
    if (!root || root->id == id) return;
    bool changed = false;
    // Points into the tree that root holds, so root has to stay alive for the whole walk.
    const Palette* node = &*root;
    // Opens each palette on the way down and stops before the target. For A > B > C with C routed,
    // A and B are opened and C keeps its state.
    while (node && node->id != id) {
        if (!m_expanded.contains(node->id)) {
            m_expanded.insert(node->id);
            changed = true;
        }
        const Palette* next = nullptr;
        for (const Palette& child : node->children) {
            if (child.find(id)) {
                next = &child;
                break;
            }
        }
        node = next;
    }
    // One signal for the whole path, and none when every ancestor was open already.
    if (changed) emit expandedChanged();
}

void SidebarTree::moveVisible(const QList<VisiblePalette>& visible, const QList<qsizetype>& source,
                              qsizetype destination) {
    if (source.isEmpty()) return;
    const qsizetype first = source.first();
    if (first < 0 || first >= visible.size()) return;
    const VisiblePalette& moving = visible[first];
    // Translates row positions into positions among the siblings. With rows A, A1, A2, B and A
    // moved to destination 4, the siblings are A and B, so from is 0 and to is 2. Destination 2,
    // between A1 and A2, gives to 1. The moving row itself is counted in to, so to is a position
    // in the list as it was before the move.
    qsizetype from = -1, to = 0, count = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible[i].parentID != moving.parentID) continue;
        if (i == first) from = count;
        if (i < destination) ++to;
        ++count;
    }
    if (!moving.parentID) {
        m_library.transaction(QStringLiteral("Move Palette"), std::nullopt,
                              [&] { m_library.movePalettes({from}, to); });
    } else {
        m_library.moveChildren(*moving.parentID, {from}, to);
    }
}

Palette SidebarTree::newPalette(const std::optional<QUuid>& parent) {
    const QString name = parent ? QStringLiteral("Sub-palette") : QStringLiteral("New palette");
    const Palette palette = m_library.addPalette(name, parent);
    if (palette.id.isNull()) return palette; // too deep: nothing was made
    // The route is set first because revealSelection opens the ancestors of the routed palette; a
    // new sub-palette under a closed parent would otherwise have no row to rename.
    m_model.setRoute(MainWindowRoute::palette(palette.id));
    revealSelection(m_model.route());
    // Text and id are both in place before the signal, so a listener reads a matching pair.
    m_renameText = palette.name;
    m_renamingID = palette.id;
    emit renamingChanged();
    return palette;
}

void SidebarTree::startRename(const QUuid& id) {
    const auto palette = m_library.palette(id);
    // Starting again on the palette already being renamed keeps the text typed so far.
    if (!palette || m_renamingID == id) return;
    m_renameText = palette->name;
    m_renamingID = id;
    emit renamingChanged();
}

void SidebarTree::commitRename(const QUuid& id) {
    if (m_renamingID != id) return;
    const QString name = NameBound::entered(m_renameText);
    // Ended before the library changes, so a commit repeated during that change stops at the check
    // above.
    m_renamingID.reset();
    // The palette may have been removed during the rename; then the rename just ends.
    if (m_library.rootPalette(id)) {
        m_library.updatePalette(id, QStringLiteral("Rename Palette"), std::nullopt, [&](Palette& palette) {
            palette.name = name.isEmpty() ? QStringLiteral("Untitled") : name;
        });
    }
    emit renamingChanged();
}

void SidebarTree::cancelRename() {
    if (!m_renamingID) return;
    m_renamingID.reset();
    emit renamingChanged();
}

QString accessibleLabel(const QString& name, qsizetype count, bool linked) {
    QString label = TextElision::bounded(name, TextElision::spokenMost) + QStringLiteral(", ") +
                    QString::number(count) + QStringLiteral(" color");
    // Zero takes the plural too: "Brand, 0 colors".
    if (count != 1) label += QLatin1Char('s');
    if (linked) label += QStringLiteral(", linked to a file");
    return label;
}

} // namespace tessik
