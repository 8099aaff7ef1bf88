#pragma once

// The first column of the library window: "Library" with the recent picks,
// "Palettes" with the palette tree, "Tools" with the two generators. The
// selected row is the window's route.

#include "MainWindow/Sidebar/SidebarList.h"
#include "MainWindow/Sidebar/SidebarTree.h"
#include "Views/Icon.h"
#include "Views/TextElision.h"
#include "Views/UIState.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <optional>
class QLabel;
class QToolButton;

namespace tessik {

class AppState;
class MainWindowModel;
class MiddleElidedLabel;

class Sidebar final : public QWidget {
    Q_OBJECT
public:
    Sidebar(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);

    SidebarTree& treeForTesting() { return m_tree; }
    SidebarList* listForTesting() const { return m_list; }
    QToolButton* addButtonForTesting() const { return m_addButton; }
    // The row of a route's item, -1 when none.
    int rowOf(const MainWindowRoute& route) const;
    QLineEdit* renameField() const { return m_renameField; }

    void newPalette(const std::optional<QUuid>& parent);

    // How many palette rows, once made, stay made out of view: making a
    // row's widgets is most of what a scroll costs. Past it, rows out of view
    // are let go again.
    static constexpr qsizetype keptRows = 1500;
    // The palette row's widget over a list row, null for other rows and for
    // rows without their widget in the list.
    QWidget* paletteRowWidgetForTesting(int listRow) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyGround();
    // A palette row as shown: what it was last set from, and its widget's
    // parts. A row that changes shape (depth, chevron, rename field, link)
    // gets a new widget; otherwise its texts and chevron are set in place.
    // The rows' widgets lie on one sheet as tall as the list's content, which
    // a scroll moves whole: a thousand widgets straight in the viewport would
    // each be moved by every scroll and walked by every insert and layout.
    // The sidebar places them over their rows itself, not as the list's item
    // widgets, for which the list lays all its rows out again each time one
    // is set. Only rows in and near the view (and the row being renamed) are
    // placed; a row made once waits out of view, parked beside the sheet's
    // visible part, up to `keptRows`, and comes back without being made or
    // shown again.
    struct ShownRow {
        SidebarTree::VisibleRow row;
        bool renaming = false;
        bool expanded = false;
        QWidget* widget = nullptr; // made, over its row or parked
        bool placed = false;       // over its row
        MiddleElidedLabel* name = nullptr;
        QLabel* count = nullptr;
        UIState<bool>* open = nullptr;
    };

    // Brings the palette rows in line with the library and the tree: rows
    // that left are removed, new ones inserted, moved ones moved with their
    // widget, changed ones updated, and the rest left alone, so a change in a
    // big library costs the rows it touches, not all of them.
    void sync();
    // The rows shown all stay in place and new ones follow them: inserts
    // those and updates the changed rows. False (nothing done) otherwise.
    bool appendRows(const QList<SidebarTree::VisibleRow>& rows);
    // Puts the selection back when the rows took it elsewhere and gives the
    // rows near the view their widgets.
    void finishSync(int scroll);
    void selectRoute();
    ShownRow paletteRow(const SidebarTree::VisibleRow& row);
    void updateRow(qsizetype index, const SidebarTree::VisibleRow& row);
    void insertPaletteRow(qsizetype index, const SidebarTree::VisibleRow& row);
    void forgetRenameFieldOf(const ShownRow& shown);
    // Long names shown together give way where they agree, not where they
    // differ: where a row's name parts from the others, worked out when a
    // name that does not fit first asks after a change of the rows.
    TextElision::Apart nameApart(const QUuid& id) const;
    // Gives the rows in and near the view their widgets and takes them from
    // rows further away.
    void realizeRowsInView();
    // Puts a made row over its list row; parks it out of view; lets it go
    // (deleted later: it may be the sender of the signal that brought the
    // change).
    void placeRow(qsizetype index);
    void holdRow(qsizetype index);
    void dropRow(qsizetype index);
    // Moves the sheet and the placed rows over the list's rows once the list
    // laid them out.
    void followRowGeometries();
    QRect rowRect(qsizetype index) const; // on the sheet
    void addHeader(const QString& title, QWidget* trailing = nullptr);
    void addRouteRow(const QString& title, Icon icon, const MainWindowRoute& route);

    AppState& m_state;
    MainWindowModel& m_model;
    SidebarTree m_tree;
    SidebarList* m_list = nullptr;
    QToolButton* m_addButton = nullptr;
    QPointer<QLineEdit> m_renameField;
    QWidget* m_rowSheet = nullptr;
    int m_firstPaletteRow = 0;
    QList<ShownRow> m_shown; // the palette rows as shown, in order
    bool m_realizing = false;
    bool m_syncing = false;
    mutable std::optional<QHash<QUuid, TextElision::Apart>> m_namesApart;
    // The rows and names the last places of parting were worked out for.
    mutable QStringList m_namesApartFor;
    mutable QList<QUuid> m_namesApartIDs;
    mutable QHash<QUuid, TextElision::Apart> m_namesApartKept;
};

} // namespace tessik
