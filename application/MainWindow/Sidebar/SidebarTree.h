#pragma once

// The sidebar's palette tree as plain state: which palettes are open, the
// rows that are visible, which palette is being renamed, and the edits the
// sidebar makes (new palette, rename, reorder). The widget only draws it.

#include "Palettes/Palette.h"
#include "State/MainWindowRoute.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

class Library;
class MainWindowModel;

class SidebarTree final : public QObject {
    Q_OBJECT
public:
    struct VisiblePalette {
        Palette palette;
        int depth = 0;
        std::optional<QUuid> parentID;
    };

    // A visible palette as its row shows it: cheap to make and to compare,
    // so a change in a big library finds the few rows it touches quickly.
    struct VisibleRow {
        QUuid id;
        std::optional<QUuid> parentID;
        int depth = 0;
        QString name;
        qsizetype count = 0;
        bool hasChildren = false;
        std::optional<QString> sourcePath;
        bool operator==(const VisibleRow&) const = default;
    };

    SidebarTree(Library& library, MainWindowModel& model, QObject* parent = nullptr);

    // Depth first; a closed palette hides everything below it, also the
    // descendants that are open themselves (they show again with it).
    QList<VisiblePalette> visiblePalettes() const;
    static QList<VisiblePalette> visiblePalettes(const QList<Palette>& palettes, const QSet<QUuid>& expanded);
    // The same rows, in the same order, as the sidebar shows them.
    QList<VisibleRow> visibleRows() const;

    const QSet<QUuid>& expandedForTesting() const { return m_expanded; }
    bool isExpanded(const QUuid& id) const { return m_expanded.contains(id); }
    void setExpanded(const QUuid& id, bool open);
    // Opens every ancestor of a routed palette (never the palette itself, never closes).
    void revealSelection(const std::optional<MainWindowRoute>& route);

    // The keys that open and close a row, as in the desktop's tree views:
    // Right opens a closed palette and goes on to the first sub-palette of an
    // open one; Left closes an open palette and goes up to the parent of any
    // other; + and − only open and close.
    enum class DisclosureKey { right, left, plus, minus };
    struct DisclosureStep {
        enum class Kind { none, open, close, select };
        Kind kind = Kind::none;
        QUuid id; // the palette opened, closed or selected
        bool operator==(const DisclosureStep&) const = default;
    };
    // What the key does on `row`, open or not; `next` is the row shown below
    // it (none at the end), which is its first sub-palette when it is open.
    static DisclosureStep disclosureStep(const VisibleRow& row, bool open, const VisibleRow* next,
                                         DisclosureKey key);

    // Moves the first source row among its siblings only, as one "Move
    // Palette" step; `destination` is a position in `visible` (0...count).
    void moveVisible(const QList<VisiblePalette>& visible, const QList<qsizetype>& source,
                     qsizetype destination);

    // A new palette ("New palette", or "Sub-palette" under `parent`), routed
    // to and being renamed.
    Palette newPalette(const std::optional<QUuid>& parent);

    std::optional<QUuid> renamingID() const { return m_renamingID; }
    const QString& renameText() const { return m_renameText; }
    void setRenameText(const QString& text) { m_renameText = text; }
    void startRename(const QUuid& id);
    // Stores the trimmed name ("Untitled" when empty) as "Rename Palette";
    // nothing when that rename is no longer running.
    void commitRename(const QUuid& id);
    void cancelRename();

signals:
    void expandedChanged();
    void renamingChanged();

private:
    Library& m_library;
    MainWindowModel& m_model;
    QSet<QUuid> m_expanded;
    std::optional<QUuid> m_renamingID;
    QString m_renameText;
};

// "Brand, 3 colors", "Brand, 1 color, linked to a file".
QString accessibleLabel(const QString& name, qsizetype count, bool linked);

} // namespace tessik
