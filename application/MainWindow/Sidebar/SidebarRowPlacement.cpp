#include "Sidebar.h"

#include "Views/SidebarRow.h"

#include <algorithm>

// Which palette rows have their widgets, and where: over their rows in and
// near the view, parked beside the sheet out of it, or let go.

namespace tessik {
namespace {

// Where parked rows wait: left of the sheet, where nothing is drawn.
constexpr int parkedX = -30000;

} // namespace

void Sidebar::realizeRowsInView() {
    if (m_realizing || m_shown.isEmpty()) return;
    m_realizing = true;
    // The palette rows the viewport shows, and a few more either side so a
    // small scroll finds them ready.
    constexpr int spare = 8;
    const QRect view = m_list->viewport()->rect();
    const auto paletteIndexAt = [&](const QPoint& point, qsizetype fallback) {
        const QModelIndex index = m_list->indexAt(point);
        return index.isValid() ? qsizetype(index.row() - m_firstPaletteRow) : fallback;
    };
    qsizetype first = paletteIndexAt(view.topLeft(), 0);
    // Past the list's end (or before its first layout) the rows that would fit count.
    qsizetype last =
        paletteIndexAt(view.bottomLeft(), first + view.height() / SidebarRowStyle::minimumHeight + 1);
    // Above the palette rows the section rows show: the range starts at the first.
    first = std::clamp<qsizetype>(first - spare, 0, m_shown.size() - 1);
    last = std::clamp<qsizetype>(last + spare, first, m_shown.size() - 1);
    // A row made once stays made, up to `keptRows`, parked while out of
    // view: coming back costs it a move, not its widgets.
    qsizetype made = 0;
    for (const ShownRow& shown : std::as_const(m_shown))
        if (shown.widget) ++made;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        ShownRow& shown = m_shown[i];
        const bool inView = (i >= first && i <= last) || shown.renaming;
        if (inView) {
            if (shown.placed) continue;
            if (!shown.widget) {
                shown = paletteRow(shown.row);
                ++made;
            }
            placeRow(i);
        } else if (shown.widget && made > keptRows) {
            dropRow(i);
            --made;
        } else if (shown.placed) {
            holdRow(i);
        }
    }
    m_realizing = false;
}

QRect Sidebar::rowRect(qsizetype index) const {
    return m_list->visualItemRect(m_list->item(m_firstPaletteRow + int(index)))
        .translated(0, m_list->contentOffset());
}

void Sidebar::placeRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    QWidget* row = shown.widget;
    if (row->parentWidget() != m_rowSheet) row->setParent(m_rowSheet);
    row->setGeometry(rowRect(index));
    // Shown once, when first placed: a parked row stays shown.
    if (row->isHidden()) row->show();
    shown.placed = true;
}

void Sidebar::holdRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    shown.widget->move(parkedX, 0);
    shown.placed = false;
}

void Sidebar::dropRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    if (shown.widget) {
        shown.widget->hide();
        shown.widget->deleteLater();
    }
    shown = ShownRow{shown.row, shown.renaming, shown.expanded};
}

void Sidebar::followRowGeometries() {
    const QRect view = m_list->viewport()->rect();
    m_rowSheet->setGeometry(0, -m_list->contentOffset(), view.width(),
                            std::max(m_list->contentHeight(), view.height()));
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].placed) m_shown[i].widget->setGeometry(rowRect(i));
}

QWidget* Sidebar::paletteRowWidgetForTesting(int listRow) const {
    const qsizetype index = listRow - m_firstPaletteRow;
    if (index < 0 || index >= m_shown.size() || !m_shown[index].placed) return nullptr;
    return m_shown[index].widget;
}

} // namespace tessik
