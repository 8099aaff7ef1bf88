#include "SwatchList.h"

#include "Color/NamedColors.h"
#include "Formats/FormatRenderer.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Swatches/ApartLater.h"
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchSelectionMenu.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/ScaleRules.h"
#include "Views/ContextMenu.h"
#include "Views/ElisionCache.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/SwatchTile.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <utility>

namespace tessik {

std::optional<QList<SwatchTableGroup>> SwatchTableGroup::palette(const Palette& palette) {
    if (palette.children.isEmpty()) return std::nullopt;
    QList<SwatchTableGroup> groups;
    const auto uuidText = [](const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); };
    if (!palette.swatches.isEmpty()) groups.append({uuidText(palette.id), std::nullopt, palette.swatches});
    for (const Palette& child : palette.children)
        groups.append({uuidText(child.id), child.name, child.swatches});
    return groups;
}

QList<SwatchTableGroup> SwatchTableGroup::dates(const QList<History::DateGroup>& groups) {
    QList<SwatchTableGroup> list;
    for (const auto& group : groups)
        list.append({group.title, group.title, group.entries});
    return list;
}

// The rows as a model: what a row says is asked of the list, which works it
// out when the row is first drawn or read.
class SwatchRows final : public QAbstractListModel {
public:
    explicit SwatchRows(SwatchList& list) : QAbstractListModel(&list), m_list(list) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_list.count();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return {};
        if (!m_list.swatchAt(index.row())) return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int row = index.row();
        if (const auto title = m_list.headerAt(row)) {
            if (role == SwatchList::headerRole) return true;
            if (role == Qt::DisplayRole) return *title;
            return {};
        }
        const Swatch* swatch = m_list.swatchAt(row);
        if (!swatch) return {};
        switch (role) {
        case SwatchList::headerRole:
            return false;
        case SwatchList::swatchIDRole:
            return swatch->id;
        case Qt::DisplayRole: {
            // What a screen reader and the type-ahead read: a long name by its ends.
            const SwatchRowText* text = m_list.rowTextAt(row);
            return TextElision::bounded(text->name, m_list.font()) + QLatin1Char(' ') + text->value;
        }
        case Qt::ToolTipRole:
            if (m_list.rowTextAt(row)->outsideSRGB) return SwatchList::gamutHelp;
            return {};
        default:
            return {};
        }
    }

    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    SwatchList& m_list;
};

namespace {

constexpr int tileSize = 20;
constexpr int spacing = 12;
constexpr int nameWidth = 150;
constexpr int rowPadding = 3;
constexpr int warningSize = 12;
const QColor orange(255, 149, 0);

// The name as its column shows it: a long one gives way where it agrees with the other rows' names.
QString shownName(const SwatchRowText& text, const QFont& font) {
    return ElisionCache::elideApart(text.name, text.apart, nameWidth, font);
}

class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(SwatchList& list, AppState& state)
        : QStyledItemDelegate(&list), m_list(list), m_state(state) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Headers and swatches alike: the list lays out rows of one height
        // without asking each row.
        Q_UNUSED(index);
        const int line = option.fontMetrics.height();
        return {0, std::max(tileSize, line) + 2 * rowPadding + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (index.data(SwatchList::headerRole).toBool()) {
            QFont font = opt.font;
            font.setBold(true);
            painter->save();
            painter->setFont(font);
            painter->setPen(opt.palette.color(QPalette::WindowText));
            const QRect title = opt.rect.adjusted(8, 6, -8, 0);
            painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                              ElisionCache::elideName(opt.text, title.width(), font));
            painter->restore();
            return;
        }
        const SwatchRowText* text = m_list.rowTextAt(index.row());
        if (!text) return;
        opt.text.clear();
        opt.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor primary = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = primary;
        secondary.setAlphaF(selected ? 0.85 : 0.6);
        QColor tertiary = primary;
        tertiary.setAlphaF(selected ? 0.7 : 0.4);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect.adjusted(8, rowPadding, -8, -rowPadding);
        int x = r.left();
        const QRectF tile(x, r.center().y() - tileSize / 2.0 + 0.5, tileSize, tileSize);
        const Swatch* swatch = m_list.swatchAt(index.row());
        const ColorValue color = swatch ? swatch->color : ColorValue();
        paintSwatchTile(*painter, tile, color, m_state.shown(color), 5, false, opt.palette);
        x += tileSize + spacing;

        const QFontMetrics& fm = opt.fontMetrics;
        // On the highlight a faint placeholder would not read: it takes the
        // secondary ink there.
        const QColor placeholder = selected ? secondary : tertiary;
        painter->setPen(text->placeholder ? placeholder
                                          : (m_list.property("showsNames").toBool() ? primary : secondary));
        const QString name = shownName(*text, opt.font);
        const QRect nameRect(x, r.top(), nameWidth, r.height());
        // A name with colour emoji is drawn from its kept line: laid out
        // afresh at each paint it would decode every emoji picture again.
        if (ElisionCache::holdsPictures(name) && !name.contains(QLatin1Char('\n')) &&
            !name.contains(QLatin1Char('\r')))
            ElisionCache::drawKeptLine(*painter, nameRect, name, painter->font());
        else
            painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
        x += nameWidth + spacing;

        int valueRight = r.right();
        const int valueWidth = fm.horizontalAdvance(text->value);
        const int room = valueRight - x - (text->outsideSRGB ? warningSize + spacing : 0);
        painter->setPen(secondary);
        const QString value = fm.elidedText(text->value, Qt::ElideRight, std::max(0, room));
        painter->drawText(QRect(x, r.top(), std::max(0, room), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          value);
        if (text->outsideSRGB) {
            const int wx = x + std::min(valueWidth, std::max(0, room)) + spacing;
            const QIcon icon = makeIcon(Icon::warning, orange);
            icon.paint(painter, QRect(wx, r.center().y() - warningSize / 2, warningSize, warningSize));
        }
        painter->restore();
        // The row the arrow keys go on from, while the keyboard is on the list.
        if ((opt.state & QStyle::State_HasFocus) && (opt.state & QStyle::State_KeyboardFocusChange))
            drawFocusRing(*painter, opt.palette, QRectF(opt.rect).adjusted(1, 1, -1, -1), 4);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const SwatchRowText* text = m_list.rowTextAt(index.row());
        // A shortened name is told whole over its column.
        const int nameLeft = option.rect.left() + 8 + tileSize + spacing;
        if (event->type() == QEvent::ToolTip && text && event->pos().x() >= nameLeft &&
            event->pos().x() < nameLeft + nameWidth && shownName(*text, option.font) != text->name) {
            QToolTip::showText(event->globalPos(), TextElision::bounded(text->name, option.font), view);
            return true;
        }
        if (event->type() == QEvent::ToolTip && text && text->outsideSRGB) {
            QToolTip::showText(event->globalPos(), SwatchList::gamutHelp, view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    SwatchList& m_list;
    AppState& m_state;
};

} // namespace

SwatchList::SwatchList(AppState& state, MainWindowModel& model, QWidget* parent)
    : QListView(parent), m_state(state), m_model(model), m_rowModel(new SwatchRows(*this)),
      m_selection(state, model) {
    setObjectName(QStringLiteral("swatchList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Swatches and colour text cannot be dropped onto the list, nor pass
    // through it to the page beneath: the list takes such drags and refuses
    // the drop. Files are left to reach the window's import.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setModel(m_rowModel);
    setUniformItemSizes(true);
    // Scrolled by the pixel: by the item, every layout lists where each of
    // 200,000 rows starts once more to count a page's steps.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new RowDelegate(*this, state));
    setContextMenuPolicy(Qt::CustomContextMenu);
    fillContextMenu = [this](QMenu& menu, const QList<Swatch>& targets) {
        SwatchSelectionMenu::build(menu, m_state, m_model, targets, m_source);
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SwatchList::selectionFromList);
    connect(&model, &MainWindowModel::selectedSwatchIDsChanged, this, &SwatchList::selectionFromModel);
    connect(&state.settings(), &AppSettings::defaultFormatIDChanged, this, &SwatchList::rebuild);
    connect(&state, &AppState::currentColorChanged, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        if (!index.isValid() || !swatchAt(index.row())) return;
        const QList<Swatch> targets = menuTargets(index.row());
        if (targets.isEmpty() || !fillContextMenu) return;
        QMenu menu(this);
        fillContextMenu(menu, targets);
        if (!menu.isEmpty()) ContextMenu::exec(menu, viewport()->mapToGlobal(at));
    });
}

SwatchList::~SwatchList() {
    m_apartCancel.set();
}

void SwatchList::setContent(const SwatchArray& swatches, bool showsNames,
                            const std::optional<QList<SwatchTableGroup>>& groups,
                            const SwatchSource& source) {
    m_swatches = swatches;
    m_source = source;
    m_selection.setSwatches(swatches, source);
    m_showsNames = showsNames;
    m_groups = groups;
    setProperty("showsNames", showsNames);
    rebuild();
}

SwatchRowText SwatchList::rowText(const Swatch& swatch) const {
    SwatchRowText text;
    if (m_showsNames) {
        text.placeholder = swatch.name.isEmpty();
        text.name = text.placeholder ? QStringLiteral("Untitled") : swatch.name;
    } else {
        text.name = ScaleRules::capitalized(NamedColors::nearest(swatch.color).name);
    }
    const ColorFormat format = m_state.library().format(m_state.settings().defaultFormatID());
    text.value = FormatRenderer::render(format.templateText, swatch.color);
    text.outsideSRGB = !swatch.color.isInSRGBGamut();
    return text;
}

QString SwatchList::shownNameAtForTesting(int row) const {
    const SwatchRowText* text = rowTextAt(row);
    return text ? shownName(*text, font()) : QString();
}

SwatchList::Row SwatchList::rowAt(int row) const {
    if (!m_groups) return {-1, row, row};
    return m_rows[row];
}

int SwatchList::count() const {
    return m_groups ? int(m_rows.size()) : int(m_swatches.size());
}

const Swatch* SwatchList::swatchAt(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    const Row at = rowAt(row);
    if (at.entry < 0) return nullptr;
    if (at.group < 0 || !m_groups) return &m_swatches[at.entry];
    return &(*m_groups)[at.group].entries[at.entry];
}

std::optional<QString> SwatchList::headerAt(int row) const {
    if (row < 0 || row >= count() || !m_groups || m_rows[row].entry >= 0) return std::nullopt;
    return (*m_groups)[m_rows[row].group].title.value_or(QString());
}

bool SwatchList::isRowSelected(int row) const {
    return selectionModel()->isSelected(model()->index(row, 0));
}

const SwatchRowText* SwatchList::rowTextAt(int row) const {
    const Swatch* swatch = swatchAt(row);
    if (!swatch) return nullptr;
    auto known = m_texts.find(row);
    if (known == m_texts.end()) {
        SwatchRowText text = rowText(*swatch);
        text.apart = m_aparts.value(rowAt(row).textIndex);
        known = m_texts.emplace(row, std::move(text)).first;
    }
    return &known->second;
}

int SwatchList::rowOf(const QUuid& id) const {
    for (int row = 0; row < count(); ++row)
        if (const Swatch* swatch = swatchAt(row); swatch && swatch->id == id) return row;
    return -1;
}

QList<Swatch> SwatchList::menuTargets(int row) const {
    const Swatch* swatch = swatchAt(row);
    if (!swatch) return {};
    QSet<QUuid> ids;
    if (isRowSelected(row))
        ids = m_model.selectedSwatchIDs();
    else
        ids.insert(swatch->id);
    QList<Swatch> targets;
    for (const Swatch& each : m_swatches)
        if (ids.contains(each.id)) targets.append(each);
    return targets;
}

void SwatchList::copy() {
    m_selection.copySelection();
}

void SwatchList::selectAll() {
    m_selection.selectAll();
}

void SwatchList::dragEnterEvent(QDragEnterEvent* event) {
    if (SwatchDrag::canRead(*event->mimeData()))
        event->accept();
    else
        event->ignore();
}

void SwatchList::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}

void SwatchList::dropEvent(QDropEvent* event) {
    event->ignore();
}

void SwatchList::keyPressEvent(QKeyEvent* event) {
    // The list moves through its rows itself; the selection's other keys
    // (delete, copy, Return, Escape) act as on the grid.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QListView::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (m_selection.keyPress(*event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void SwatchList::rebuild() {
    m_syncing = true;
    // The current row goes with the rows: the same swatch's new row takes its place.
    if (const QModelIndex current = currentIndex(); current.isValid() && isRowSelected(current.row()))
        if (const Swatch* swatch = swatchAt(current.row())) m_keptCurrent = swatch->id;
    // A comparison of the names before is of no use any more.
    m_apartCancel.set();
    m_apartCancel = CancelToken();
    m_rowModel->reset([this] {
        m_rows.clear();
        m_texts.clear();
        m_aparts.clear();
        // A flat list's row is its swatch's place (rowAt()): a list of
        // 200,000 colours makes no rows.
        if (!m_groups) return;
        qint32 texts = 0;
        for (qint32 g = 0; g < m_groups->size(); ++g) {
            const SwatchTableGroup& group = (*m_groups)[g];
            if (group.title) m_rows.push_back({g, -1, -1});
            for (qint32 e = 0; e < group.entries.size(); ++e)
                m_rows.push_back({g, e, texts++});
        }
    });
    startApart();
    m_syncing = false;
    selectionFromModel();
}

void SwatchList::startApart() {
    SwatchArray inOrder = m_swatches;
    if (m_groups) {
        // Only the rows shown: deeper palettes' swatches have none.
        inOrder.clear();
        for (const SwatchTableGroup& group : std::as_const(*m_groups))
            inOrder.append(group.entries);
    }
    const qsizetype count = inOrder.size();
    // The names as rowText() gives them, made where they are compared.
    auto names = [inOrder = std::move(inOrder), showsNames = m_showsNames] {
        QStringList out;
        out.reserve(inOrder.size());
        for (const Swatch& swatch : inOrder) {
            if (showsNames)
                out.append(swatch.name.isEmpty() ? QStringLiteral("Untitled") : swatch.name);
            else
                out.append(ScaleRules::capitalized(NamedColors::nearest(swatch.color).name));
        }
        return out;
    };
    ApartLater::start(m_state, this, m_apartCancel, count, std::move(names),
                      TextElision::mostShownOnScreen(font()), [this](QList<TextElision::Apart> aparts) {
                          m_aparts = std::move(aparts);
                          for (auto& [row, text] : m_texts)
                              text.apart = m_aparts.value(rowAt(row).textIndex);
                          viewport()->update();
                      });
}

void SwatchList::selectionFromList() {
    if (m_syncing) return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (const Swatch* swatch = swatchAt(index.row())) ids.insert(swatch->id);
    m_syncing = true;
    m_model.setSelectedSwatchIDs(ids);
    m_syncing = false;
    selectionChangedReaction();
}

void SwatchList::selectionFromModel() {
    if (!m_syncing) {
        m_syncing = true;
        // The rows of the selected swatches, as runs of neighbours: one
        // selection range each rather than one a row.
        const QSet<QUuid>& ids = m_model.selectedSwatchIDs();
        QItemSelection wanted;
        if (!ids.isEmpty()) {
            int runStart = -1;
            for (int row = 0; row <= count(); ++row) {
                const Swatch* swatch = row < count() ? swatchAt(row) : nullptr;
                const bool want = swatch && ids.contains(swatch->id);
                if (want && runStart < 0) runStart = row;
                if (!want && runStart >= 0) {
                    wanted.select(model()->index(runStart, 0), model()->index(row - 1, 0));
                    runStart = -1;
                }
            }
        }
        selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
        currentFollowsSelection();
        m_syncing = false;
    }
    selectionChangedReaction();
}

void SwatchList::currentFollowsSelection() {
    // The arrow keys go on from the current row. Rows made again (a rename,
    // a new colour) or a selection set from elsewhere (the grid, Select All)
    // leave it on no row, or on one no longer selected, and the list would
    // start again from its first row: it goes to the row it was on, else the
    // anchor, else the first selected row.
    const QUuid kept = std::exchange(m_keptCurrent, QUuid());
    const QModelIndex current = currentIndex();
    if (current.isValid() && isRowSelected(current.row())) return;
    const QSet<QUuid>& ids = m_model.selectedSwatchIDs();
    if (ids.isEmpty()) return;
    int row = ids.contains(kept) ? rowOf(kept) : -1;
    if (const auto anchor = m_model.selectionAnchor(); row < 0 && anchor && ids.contains(*anchor))
        row = rowOf(*anchor);
    for (int i = 0; row < 0 && i < count(); ++i)
        if (swatchAt(i) && isRowSelected(i)) row = i;
    if (row >= 0) selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void SwatchList::selectionChangedReaction() {
    if (m_syncing) return;
    const QSet<QUuid>& ids = m_model.selectedSwatchIDs();
    if (ids.size() == 1) {
        const QUuid id = *ids.begin();
        for (const Swatch& swatch : m_swatches)
            if (swatch.id == id) {
                if (m_state.currentColor() != swatch.color) m_state.setCurrentColor(swatch.color);
                break;
            }
    }
    // The list takes the focus when the selection becomes a new one, not
    // when it re-syncs the same selection after a library change: the
    // inspector's name field in use keeps its focus.
    const bool changed = ids != m_focusedSelection;
    m_focusedSelection = ids;
    if (changed && !ids.isEmpty() && isVisible()) setFocus(Qt::OtherFocusReason);
}

} // namespace tessik
