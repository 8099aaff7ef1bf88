#include "Sidebar.h"

#include "MainWindow/MainWindowModel.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/UIState.h"

#include <QScrollBar>
#include <QSet>

// Bringing the palette rows in line with the library and the tree, row by
// row, and the names they show.

namespace tessik {
namespace {

constexpr int routeRole = SidebarList::routeRole;
constexpr int paletteRole = SidebarList::paletteRole;

} // namespace

void Sidebar::insertPaletteRow(qsizetype index, const SidebarTree::VisibleRow& row) {
    auto* item = new QListWidgetItem;
    item->setData(routeRole, int(MainWindowRoute::Kind::palette));
    item->setData(paletteRole, row.id.toString());
    item->setData(Qt::AccessibleTextRole, accessibleLabel(row.name, row.count, row.sourcePath.has_value()));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    item->setSizeHint(QSize(0, 28));
    m_list->insertItem(m_firstPaletteRow + int(index), item);
    ShownRow shown;
    shown.row = row;
    shown.renaming = m_tree.renamingID() == row.id;
    shown.expanded = m_tree.isExpanded(row.id);
    m_shown.insert(index, shown);
}

void Sidebar::updateRow(qsizetype index, const SidebarTree::VisibleRow& row) {
    ShownRow& shown = m_shown[index];
    const bool renaming = m_tree.renamingID() == row.id;
    const bool expanded = m_tree.isExpanded(row.id);
    if (shown.row == row && shown.renaming == renaming && shown.expanded == expanded) return;
    QListWidgetItem* item = m_list->item(m_firstPaletteRow + int(index));
    const QString label = accessibleLabel(row.name, row.count, row.sourcePath.has_value());
    if (item->data(Qt::AccessibleTextRole).toString() != label) item->setData(Qt::AccessibleTextRole, label);
    if (!shown.widget) {
        shown.row = row;
        shown.renaming = renaming;
        shown.expanded = expanded;
        return; // it gets its widget when it comes near the view
    }
    if (row.depth != shown.row.depth || row.hasChildren != shown.row.hasChildren ||
        row.sourcePath != shown.row.sourcePath || renaming != shown.renaming) {
        // The replaced widget goes later; its rename field no longer counts.
        forgetRenameFieldOf(shown);
        const bool placed = shown.placed;
        dropRow(index);
        shown = paletteRow(row);
        if (placed) placeRow(index);
        return;
    }
    shown.row = row;
    shown.expanded = expanded;
    shown.widget->setAccessibleName(label);
    if (shown.name) shown.name->setText(row.name);
    shown.count->setText(QString::number(row.count));
    // The chevron turns with the tree (a reveal opens ancestors); setting the
    // state it already has does nothing.
    if (shown.open) shown.open->set(expanded);
}

void Sidebar::forgetRenameFieldOf(const ShownRow& shown) {
    // Only the row's own field: another row may have started a rename since.
    if (m_renameField && shown.widget && shown.widget->isAncestorOf(m_renameField)) m_renameField = nullptr;
}

void Sidebar::sync() {
    m_syncing = true;
    m_realizing = true; // the rows are in flux until the end
    const int scroll = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    const QList<SidebarTree::VisibleRow> rows = m_tree.visibleRows();

    if (appendRows(rows)) {
        finishSync(scroll);
        return;
    }
    // Rows that are no longer shown go first, so the rest only need moving,
    // inserting and updating.
    QSet<QUuid> wanted;
    wanted.reserve(rows.size());
    for (const auto& row : rows)
        wanted.insert(row.id);
    for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_shown[i].row.id)) continue;
        forgetRenameFieldOf(m_shown[i]);
        dropRow(i);
        delete m_list->takeItem(m_firstPaletteRow + int(i));
        m_shown.removeAt(i);
    }
    QSet<QUuid> shownIDs;
    shownIDs.reserve(m_shown.size());
    for (const ShownRow& shown : m_shown)
        shownIDs.insert(shown.row.id);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QUuid& id = rows[i].id;
        if (i >= m_shown.size() || m_shown[i].row.id != id) {
            if (!shownIDs.contains(id)) {
                insertPaletteRow(i, rows[i]);
                shownIDs.insert(id);
                continue;
            }
            // Shown further down: the item moves up, its widget with it.
            qsizetype from = i + 1;
            while (m_shown[from].row.id != id)
                ++from;
            m_list->model()->moveRow(QModelIndex(), m_firstPaletteRow + int(from), QModelIndex(),
                                     m_firstPaletteRow + int(i));
            m_shown.move(from, i);
        }
        updateRow(i, rows[i]);
    }
    finishSync(scroll);
}

bool Sidebar::appendRows(const QList<SidebarTree::VisibleRow>& rows) {
    // The usual change of a big library, a palette added at the end, keeps
    // every shown row where it is: one pass finds that without the sets.
    if (rows.size() < m_shown.size()) return false;
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].row.id != rows[i].id) return false;
    for (qsizetype i = m_shown.size(); i < rows.size(); ++i)
        insertPaletteRow(i, rows[i]);
    for (qsizetype i = 0; i < rows.size(); ++i)
        updateRow(i, rows[i]);
    return true;
}

TextElision::Apart Sidebar::nameApart(const QUuid& id) const {
    if (!m_namesApart) {
        QStringList names;
        names.reserve(m_shown.size());
        for (const ShownRow& shown : m_shown)
            names.append(shown.row.name);
        // Most changes (a colour added, a count) leave every name as it was:
        // where they part is then what it was.
        if (m_namesApartIDs.size() == m_shown.size() && names == m_namesApartFor) {
            bool sameRows = true;
            for (qsizetype i = 0; i < m_shown.size() && sameRows; ++i)
                sameRows = m_namesApartIDs[i] == m_shown[i].row.id;
            if (sameRows) {
                m_namesApart = m_namesApartKept;
                return m_namesApart->value(id);
            }
        }
        // Only what could show on the widest screen is compared.
        const QList<TextElision::Apart> aparts =
            TextElision::apart(names, TextElision::mostShownOnScreen(font()));
        m_namesApart.emplace();
        m_namesApart->reserve(m_shown.size());
        for (qsizetype i = 0; i < m_shown.size(); ++i)
            m_namesApart->insert(m_shown[i].row.id, aparts[i]);
        m_namesApartFor = names;
        m_namesApartKept = *m_namesApart;
        m_namesApartIDs.clear();
        m_namesApartIDs.reserve(m_shown.size());
        for (const ShownRow& shown : m_shown)
            m_namesApartIDs.append(shown.row.id);
    }
    return m_namesApart->value(id);
}

void Sidebar::finishSync(int scroll) {
    m_syncing = false;
    // The names shown may have changed: those that give way ask again, and
    // only a row whose shortening moved is drawn again.
    m_namesApart.reset();
    // Rows held out of view work theirs out when they come back.
    for (const ShownRow& shown : std::as_const(m_shown))
        if (shown.name && shown.placed) shown.name->refreshShown();
    // The current item follows its row through inserts and moves: only a
    // selection that no longer matches the route is set again (and scrolled to).
    const auto route = m_model.route();
    const QListWidgetItem* current = m_list->currentItem();
    const bool selectionHolds = route && current && current->isSelected() &&
                                current->data(routeRole).toInt() == int(route->kind) &&
                                (route->kind != MainWindowRoute::Kind::palette ||
                                 QUuid(current->data(paletteRole).toString()) == route->paletteID);
    if (!selectionHolds) {
        selectRoute();
        if (m_list->verticalScrollBar()) m_list->verticalScrollBar()->setValue(scroll);
    }
    m_realizing = false;
    realizeRowsInView();
}

} // namespace tessik
